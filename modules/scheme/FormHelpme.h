#pragma once

#include "kovhelpme_global.h"

#include <page/ServicePage.h>

#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QString>
#include <QStringList>

class CacheWebView;
class NumberBuild;
class NumberExport;
class NumberListModel;
class QLabel;
class QListWidgetItem;
class QMovie;

namespace numchk {
class SegmentUpdate;
}

namespace Ui {
class FormHelpme;
}

// The help-me-choose-numbers page: step 1 chooses segments (from DialogSelectSegment2 or one
// at a time from the service), step 2 number rules or a saved scheme, step 3 earlier builds
// whose segments and rules are left out; the page then builds the matching numbers, shows
// them and exports them in groups, recording each finished export in the build history.
//
// Graphical thread only. The build, the export and the quick segment query run in worker
// threads; one of each at a time. Destroying the page aborts and waits for a build or an
// export; a running quick query is left to end and delete itself.
class KOVHELPME_EXPORT FormHelpme : public ServicePage
{
    Q_OBJECT

public:
    explicit FormHelpme(QWidget *parent = nullptr);
    ~FormHelpme() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The number area shows the help page; the numbers are cleared.
    void setDefaultNumberState();

    // Step 1: segment rows are nine texts (city, segment, four shares, sample count,
    // recommendation, age in days).
    QList<QStringList> appendList(QList<QStringList> current, QList<QStringList> added);
    QList<QStringList> getCurrentSegmentsInfo();
    void initTable(int rows);
    void setDefaultSegState();
    void fetchSegments(QList<QStringList> rows);
    void renderViewPort(int first);
    QLabel *createSampleLabel(double value);
    QLabel *createNumberLabel(double value);

    // Step 2.
    void fetchRules();

    // Step 3: the lists without what the selected history rows used.
    void initHistoryTable(int rows);
    void setDefaultHistoryState();
    void fetchHistory();
    QStringList filterSegments(QStringList segments);
    QStringList filterRuleIds(QStringList ruleIds);

    // "10,000" for 10000.
    QString number2Thousandth(int count);

signals:
    void currentIndexChanged(int index);

private slots:
    void on_step1PB_clicked();
    void on_ruleComboBox_currentIndexChanged(int index);
    void on_ruleListWidget_itemClicked(QListWidgetItem *item);
    void on_ruleListWidget_itemChanged(QListWidgetItem *item);
    void on_saveRulePB_clicked();
    void on_delRulePB_clicked();
    void onNumberBuilt(NumberListModel *model);
    void onExportFinished();
    void onProgressMaxUpdated(int max);
    void onProgressUpdated(int current);
    void on_pushButtonClearSeg_clicked();
    void on_pushButtonDelHistory_clicked();
    void on_pushButtonDelSeg_clicked();
    void sortByColumnOffset(int column);
    void on_pushButtonClearHistory_clicked();
    void onSliderMoved(int value);
    void on_ruleListWidget_clicked(const QModelIndex &index);
    void on_ruleListWidget_itemDoubleClicked(QListWidgetItem *item);
    void on_commandLinkButtonBuildNumber_clicked();
    void on_commandLinkButtonClear_clicked();
    void on_commandLinkButtonExport_clicked();
    void on_lineEditSeg_textChanged(const QString &text);
    void on_pushButtonQuick_clicked();
    void onUpdateMessage(QString message, int code);
    void onGetSingleSegDyInfoFinished();
    void on_lineEditSeg_returnPressed();

private:
    // Removes from list every element recorded in column `column` of a selected history row.
    QStringList filterByHistory(QStringList list, int column);
    // Shows model in the number list; the previous model is deleted.
    void showModel(NumberListModel *model);
    void showCount(int count);
    // Ends a build or an export: the progress, the animation and the buttons of the state
    // with numbers shown (or none).
    void endWork();

    Ui::FormHelpme *ui;
    NumberListModel *numberModel = nullptr;
    QStringList buildSegments;
    QStringList buildRuleIds;
    QMovie *workingMovie = nullptr;
    QString buildRegion;
    int buildCount = 0;
    numchk::SegmentUpdate *segmentQuery = nullptr;
    NumberExport *numberExport = nullptr;
    NumberBuild *numberBuild = nullptr;
    CacheWebView *helpView = nullptr;
    QMap<QString, QString> pageAds;
    // The segment the running quick query asks for; the failure an export reported.
    QString m_querySegment;
    QString m_exportError;
    // The running export's files that took a free name, told with its end.
    QStringList m_exportRenamed;
};
