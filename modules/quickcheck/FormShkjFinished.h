#pragma once

#include <shared/common/AccountState.h>
#include <shared/common/TaskTable.h>

#include <QMap>
#include <QModelIndex>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QMovie;
class QTableWidget;
class RowsInView;

namespace vorn {
class VornLink2;
}

namespace Ui {
class FormShkjFinished;
}

// The quick-check task tab: the signed-in user's queued uploads (first) and check records
// (after them) in one table, filtered by deal status; a file is queued through DialogSubmit,
// the reply of an upload or record is viewed, rows are deleted, and the clicked record's
// statistics fill the result panel "检测对比", from which its result file is downloaded and
// saved (a cached copy serves later downloads). Every refresh reads the local database.
// Graphical thread; the download's service calls block in the client's loop.
class FormShkjFinished : public QWidget
{
    Q_OBJECT
    friend class tst_FormShkjFinished;

public:
    explicit FormShkjFinished(QWidget *parent = nullptr);
    ~FormShkjFinished() override;

signals:
    // A result file was downloaded, saved and recorded.
    void dataDownload();

public slots:
    void setAccountInfo(QMap<QString, QString> accountInfo);
    void onDataUpdated();
    void onPushButtonViewsUploadClicked();
    void onPushButtonViewsFinishedClicked();
    void on_tableWidget_cellClicked(int row, int column);
    void on_tableWidget_clicked(const QModelIndex &index);
    void on_tableWidget_cellDoubleClicked(int row, int column);
    void on_checkBox_clicked();
    void on_radioButtonAll_clicked();
    void on_radioButtonUndownoad_clicked();
    void on_radioButtonDownload_clicked();
    void on_radioButtonOther_clicked();
    void on_pushButtonDownload_clicked();
    void on_pushButtonDel_clicked();
    void on_pushButtonUpload_clicked();

private:
    void initVariables();
    void initTable();
    void showNoData(QTableWidget *table);
    void showLoading(QTableWidget *table);
    static void appendRows(QTableWidget *table, int rows);
    // The deal status of the checked filter button ("" for all records).
    QString filterStatus() const;
    void refreshTasks(const QString &status);
    // After a refill: the marks of the rows before it and the first record row's id.
    void keepChosenTask(const TaskTable::Marks &marks, const QString &firstRecord);
    void fillUploadRows(QTableWidget *table, const QStringList &keys, const QMultiMap<QString, QString> &rows,
                        int rowCount);
    void setUploadCell(QTableWidget *table, int row, int column, const QString &key, const QString &value,
                       const QMap<QString, QString> &record);
    // Returns the record id of the first row it filled.
    QString fillTaskRows(QTableWidget *table, const QStringList &keys, const QMultiMap<QString, QString> &rows,
                         int rowCount);
    void setTaskCell(QTableWidget *table, int row, int column, const QString &key, const QString &value,
                     const QMap<QString, QString> &record);
    // A record's status label and view button, once its row is in view; true when made.
    bool makeRecordWidgets(int row);
    void addViewButton(QTableWidget *table, int row, bool upload);
    void showRowDetail(int row);
    void showRecordReply(const QString &id);

    // Result panel.
    void initResultPanel();
    void resetResultStatistics();
    void showResultStatistics(const QString &totalText, const QStringList &statistics, const QStringList &lists,
                              const QString &status);

    // Download and save.
    void downloadTask(const QString &recordId, const QString &queryCode);
    QString askSavePath(const QString &queryCode);
    void downloadResultFile(const QString &path, const QString &recordId, const QString &status,
                            const QString &count);
    void copyCachedResult(const QString &path, const QString &cachePath);
    void saveFailed();

    Ui::FormShkjFinished *ui;
    QMap<QString, QString> m_accountInfo;
    AccountState::State m_serviceState = AccountState::NotSignedOn;
    QString m_currentRecordId;
    QString m_currentQueryCode;
    QStringList m_uploadKeys;
    QStringList m_taskKeys;
    QStringList m_headers;
    // Shared with a call in progress, which outlives the tab when the tab goes first.
    QSharedPointer<vorn::VornLink2> m_vornLink;
    QMovie *m_working = nullptr;
    QMovie *m_loading = nullptr;
    RowsInView *m_rowsInView = nullptr;
    // The digest of the lists the table shows (ListDigest); empty while a placeholder shows.
    QByteArray m_shown;
};
