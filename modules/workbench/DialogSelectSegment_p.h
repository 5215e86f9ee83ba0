#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QModelIndex>
#include <QString>
#include <QStringList>

class CustomListView;
class QStandardItemModel;

namespace Ui {
class DialogSelectSegment;
}

// The workbench's dialog "导入号段": a city from the region tree, then all its segments, a
// carrier's or a range of them, listed from the local segment database; the user selects the
// segments whose numbers the page generates. Local data only: no figures, no update.
//
// Graphical thread only.
class DialogSelectSegment : public QDialog
{
    Q_OBJECT

public:
    explicit DialogSelectSegment(QWidget *parent = nullptr);
    ~DialogSelectSegment() override;

    // The selected segments, in the order the list's selection holds them.
    QStringList getSelectedSegments() const;
    // Lists the current city's segments by the checked choice and returns them; without a
    // city the user is told and nothing changes.
    QStringList loadSegments();
    void buildRegionTree();

private slots:
    void on_treeView_clicked(const QModelIndex &index);
    void setSelectedLabel();
    void on_allRB_clicked();
    void on_cmccRB_clicked();
    void on_cutcRB_clicked();
    void on_ctccRB_clicked();
    void on_selfRB_clicked();
    void on_startEdit_textChanged(const QString &text);
    void on_endEdit_textChanged(const QString &text);

private:
    friend class tst_DialogSelectSegment;

    // Loads the range once both ends are whole segments and the range is chosen.
    void loadRange();

    Ui::DialogSelectSegment *m_ui;
    QStandardItemModel *m_regionModel = nullptr;
    QString m_city;
    CustomListView *m_listView = nullptr;
    QElapsedTimer m_started;
};
