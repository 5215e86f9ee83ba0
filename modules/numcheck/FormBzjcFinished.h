#pragma once

#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QMovie;
class QTableWidget;

namespace numchk {
class NumChkLink;
}

namespace Ui {
class FormBzjcFinished;
}

// The "下载数据" tab of a number-check page: the finished check batches of the provider
// account, filtered by download state, with the result statistics of the selected batch
// and the downloads of result files, one batch or the ticked ones as one archive. It only
// redraws from the database; result files come from the service once and are then copied
// from the user's cache.
class FormBzjcFinished : public QWidget
{
    Q_OBJECT

public:
    explicit FormBzjcFinished(QWidget *parent = nullptr);
    ~FormBzjcFinished() override;

    void setClientID(QString clientID);
    void setClientName(QString name);
    void setHost(QString host, QString port);

public slots:
    void setAccountInfo(QMap<QString, QString> info);
    void onDataUpdated();
    void on_radioButtonAll_clicked();
    void on_radioButtonUndown_clicked();
    void on_radioButtonDown_clicked();
    void on_checkBoxAll_clicked();
    void on_tableWidget_cellClicked(int row, int column);
    void on_tableWidget_cellDoubleClicked(int row, int column);
    void onSingleDownloadClick();
    void on_pushButtonDownload_clicked();

private:
    friend class tst_FormNumCheck;

    // One result category of the statistics panel.
    struct Category
    {
        QLabel *bar;
        QLabel *sample;
        QLabel *text;
        QString defaultText;
        int picture;
    };

    void initVariables();
    void initUI();
    QString currentFilter(bool *chosen) const;
    void refreshTasks(const QString &isdeliver);
    void fillTable(QTableWidget *table, const QStringList &keys, const QMultiMap<QString, QString> &rows,
                   int rowCount);
    void setCellItem(QTableWidget *table, int row, int column, const QString &key, const QString &value,
                     const QMap<QString, QString> &rowMap);
    void showNoData(QTableWidget *table);
    void showLoading(QTableWidget *table);
    bool checkServiceState(int state);
    void showResultStatistics(const QString &resulttj);
    void clearResultStatistics();

    QString chooseSavePath(const QString &batchId);
    QString chooseBatchSavePath();
    bool fetchResultFile(const QString &batchId, const QString &savePath, bool showMessage);
    bool copyCachedResult(const QString &savePath, const QString &cachedPath, bool showMessage);
    bool downloadResultFile(const QString &savePath, const QString &batchId, bool showMessage);
    QString saveToCache(const QString &savePath, const QString &batchId);
    bool archiveFiles(const QString &archivePath, const QStringList &files);
    void saveFailed(bool showMessage);

    Ui::FormBzjcFinished *ui;
    QString m_clientID;
    QString m_clientName;
    QString m_host;
    QString m_port;
    QMap<QString, QString> m_accountInfo;
    QStringList m_keys;
    QStringList m_headers;
    QMovie *m_movie = nullptr;
    numchk::NumChkLink *m_numChk = nullptr;
    int m_accountState = 1;
    QList<Category> m_categories;
};
