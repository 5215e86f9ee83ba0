#pragma once

#include <shared/common/AccountState.h>

#include <QMap>
#include <QModelIndex>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class ListReader;
class QMovie;
class RowsInView;
class ShkjTaskModel;
class TaskSortModel;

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
// saved (a cached copy serves later downloads). Every refresh reads the local database on a
// thread of its own (ListReader); the table shows the rows through a model that a refresh
// changes where the lists changed, and the marks, progress and "查看" buttons are widgets of
// the rows in view only. Graphical thread; the download's service calls block in the client's
// loop.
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
    // A list read for a refresh shows.
    void listShown();

public slots:
    void setAccountInfo(QMap<QString, QString> accountInfo);
    void onDataUpdated();
    void onPushButtonViewsUploadClicked();
    void onPushButtonViewsFinishedClicked();
    void on_tableWidget_clicked(const QModelIndex &index);
    void on_checkBox_clicked();
    void on_radioButtonAll_clicked();
    void on_radioButtonUndownoad_clicked();
    void on_radioButtonDownload_clicked();
    void on_radioButtonOther_clicked();
    void on_pushButtonDownload_clicked();
    void on_pushButtonDel_clicked();
    void on_pushButtonUpload_clicked();

public:
    // A click and a double click on the cell at (row, column) of the table as it shows.
    void on_tableWidget_cellClicked(int row, int column);
    void on_tableWidget_cellDoubleClicked(int row, int column);

private:
    void initVariables();
    void initTable();
    void showNoData();
    void showLoading();
    // The deal status of the checked filter button ("" for all records).
    QString filterStatus() const;
    struct Reading;
    // Reads the lists, and plans the rows' changes, on the reader's thread; they show once read.
    void refreshTasks(const QString &status);
    // Shows a list read (ShkjTasks::read); the rows of a list like the one shown stay untouched.
    void showReading(Reading &reading);
    // After the rows changed: the rows of selected selected again, the chosen task kept current
    // (else the first record row), and top at the top of the view, else the scroll value.
    void keepPlace(const QStringList &selected, const QString &top, int scroll);
    void keepChosenTask();
    // The task of a row of the table as it shows, and the row that shows a task; -1 for none.
    int taskOf(int row) const;
    int rowOfTask(int task) const;
    // A row's status mark, its upload progress and its view button, once it is in view; true
    // when made.
    bool makeRowWidgets(int row);
    void showRowDetail(int task);
    void showRecordReply(const QString &id);

    // Result panel.
    void initResultPanel();
    void resetResultStatistics();
    // The panel's texts and bars as before any record was chosen; the download button stays.
    void clearResultFigures();
    void showResultStatistics(const QString &totalText, const QStringList &statistics, const QStringList &lists,
                              const QString &status);

    // Download and save.
    void downloadTask(const QString &recordId, const QString &queryCode);
    QString askSavePath(const QString &queryCode);
    void downloadResultFile(const QString &path, const QString &recordId, const QString &status,
                            const QString &count);
    void copyCachedResult(const QString &path, const QString &cachePath);
    // The result could not be saved at path.
    void saveFailed(const QString &path);

    Ui::FormShkjFinished *ui;
    QMap<QString, QString> m_accountInfo;
    AccountState::State m_serviceState = AccountState::NotSignedOn;
    QString m_currentRecordId;
    QString m_currentQueryCode;
    // Shared with a call in progress, which outlives the tab when the tab goes first.
    QSharedPointer<vorn::VornLink2> m_vornLink;
    QMovie *m_working = nullptr;
    QMovie *m_loading = nullptr;
    ShkjTaskModel *m_model = nullptr;
    TaskSortModel *m_sorted = nullptr;
    RowsInView *m_rowsInView = nullptr;
    ListReader *m_reader = nullptr;
    // The digest of the lists the table shows (ListDigest); empty while a placeholder shows.
    QByteArray m_shown;
    // A list's changes apply to the rows: the current row the view moves is not chosen.
    bool m_applying = false;
};
