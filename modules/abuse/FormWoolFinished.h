#pragma once

#include <QMap>
#include <QMultiMap>
#include <QString>
#include <QStringList>
#include <QWidget>

class QMovie;

namespace Ui {
class FormWoolFinished;
}

namespace wool {
class WoolLink;
}

// The tab "下载数据": the user's finished anti-abuse tasks, filtered by whether their result
// was downloaded, with the statistics panel of the selected task (normal, abnormal and
// unknown numbers, their shares and bars of up to the panel's 650 pixels) and the downloads
// of one result or of the ticked tasks' results as one zip archive. A result is fetched from
// the service once; later downloads copy its cached copy. Graphical thread only; a download
// waits in the service client's local event loop, and the destructor cancels it.
class FormWoolFinished : public QWidget
{
    Q_OBJECT

public:
    explicit FormWoolFinished(QWidget *parent = nullptr);
    ~FormWoolFinished() override;

public slots:
    void setAccountInfo(QMap<QString, QString> info);
    void onDataUpdated();

private slots:
    void on_radioButtonAll_clicked();
    void on_radioButtonUndown_clicked();
    void on_radioButtonDown_clicked();
    void on_checkBoxAll_clicked();
    // Statistics of the row: total in column 6, normal, abnormal and unknown in 8 to 10.
    void on_tableWidget_cellClicked(int row, int column);
    void on_tableWidget_cellDoubleClicked(int row, int column);
    void onSingleDownloadClick();
    void on_pushButtonDownload_clicked();

private:
    void initVariables();
    void initUI();
    void showNoData();
    void showLoading();
    void resetStatistics();
    void showStatistics(int total, int normal, int abnormal, int unknown);
    // False, after the sign-on refusal, while signed out.
    bool checkUserState();
    void refreshFinished(const QString &isDeliver);
    void fillFinishedTable(const QStringList &keys, const QMultiMap<QString, QString> &rows, int count);
    void setFinishedCell(int row, int column, const QString &key, const QString &value);

    QString askSaveFileName(const QString &taskId);
    QString askBatchSaveFileName();
    // Whether the task's result reached savePath.
    bool downloadTask(const QString &taskId, const QString &savePath, bool showMessage);
    bool downloadFromServer(const QString &savePath, const QString &taskId, bool showMessage);
    bool copyFromCache(const QString &savePath, const QString &cachePath, bool showMessage);
    // The cached copy of a saved result; empty when it could not be made.
    QString copyToCache(const QString &filePath, const QString &taskId);
    void saveFailed(bool showMessage);

    Ui::FormWoolFinished *ui;
    QString m_moduleName;
    QMap<QString, QString> m_accountInfo;
    QStringList m_fieldKeys;
    QStringList m_headerLabels;
    QMovie *m_movieLoading = nullptr;
    wool::WoolLink *m_woolLink = nullptr;
    int m_userState = 1;

    friend class tst_FormWoolFinished;
};
