#pragma once

#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <shared/common/FocusMark.h>
#include <shared/common/ListReader.h>

#include <functional>

class QCheckBox;
class QMovie;
class QPushButton;
class QRadioButton;
class QTableView;
class RowsInView;
class TaskSortModel;

namespace checktabs {

class FinishedModel;

// The "下载数据" tab of a check module: the user's finished tasks, filtered by download
// state, with the statistics of the selected task and the downloads of one result or of
// the ticked tasks' results as one zip archive. A result is fetched from the service once;
// later downloads copy its cached copy. The subclass owns the form, the statistics panel and
// the service facade, and gives the database and service calls. Graphical thread only; a
// download waits in the service client's local event loop. A refresh reads the list and plans
// its changes on a reader's thread; the window's thread only applies them (listShown()).
class FinishedTab : public QWidget
{
    Q_OBJECT

signals:
    // A refresh's list shows, or was found to be the one shown.
    void listShown();

public slots:
    void setAccountInfo(QMap<QString, QString> info);
    void onDataUpdated();
    void on_radioButtonAll_clicked();
    void on_radioButtonUndown_clicked();
    void on_radioButtonDown_clicked();
    void on_checkBoxAll_clicked();
    void onSingleDownloadClick();
    void on_pushButtonDownload_clicked();

public:
    // A click and a double click on the cell at (row, column) of the table as it shows.
    void on_tableWidget_cellClicked(int row, int column);
    void on_tableWidget_cellDoubleClicked(int row, int column);

protected:
    struct Settings
    {
        // Column 0 holds the task id, the last column the download buttons.
        QStringList keys;
        QStringList headers;
        QList<int> widths;
        QStringList integerKeys;
        QStringList realKeys;
        // Keys of the text cells whose looks adjustCell changes; it is asked of no other.
        QStringList adjustedKeys;
        // Key and column of the release mark ("1": released); empty key: always released.
        QString releaseKey;
        int releaseColumn = -1;
        // The placeholder: rows, the row of its text and movie (one the table shows at its
        // height), and the column of its text.
        int placeholderRows = 8;
        int placeholderRow = 4;
        int placeholderColumn = 6;
        // The service's calls carry the sign-on's login key, not the provider account's.
        bool signOnKey = false;
        // The reply code of a delivered result.
        int successCode = 1;
        // Module folder of the cached copies.
        QString cacheModule;
        // A result counts only once cached (and its task id is a plain name); otherwise the
        // cached copy is a convenience.
        bool cacheRequired = false;
        // Whether the batch's proposed name lists the ticked tasks' ids.
        bool batchNameShowsIds = true;
    };

    struct Widgets
    {
        QTableView *table;
        QRadioButton *all;
        QRadioButton *undown;
        QRadioButton *down;
        QCheckBox *tickAll;
        QPushButton *download;
    };

    // A download's reply.
    struct Result
    {
        int code = 0;
        QString memo;
        QString base64;
    };

    explicit FinishedTab(QWidget *parent);
    ~FinishedTab() override;

    // Called by the subclass once its form is set up; shows the empty table and panel.
    void bind(const Widgets &widgets, const Settings &settings);

    // Reads a list of finished tasks on the reader's thread.
    using TaskReading = std::function<QMultiMap<QString, QString>()>;
    // The reading of the finished tasks of a user, filtered by download mark ("" all, "0",
    // "1"). It runs on the reader's thread, maybe after the tab has gone: it holds by value
    // what it needs beside the database.
    virtual TaskReading finishedTasks(const QString &userCode, const QString &isdeliver) const = 0;
    // The service call; blocks in the client's local event loop.
    virtual Result fetchResult(const QString &taskId, const QString &loginKey) = 0;
    // Ends a fetch in progress at once (the account it was for has gone).
    virtual void abortFetch() = 0;
    virtual QString cachePath(const QString &taskId) = 0;
    // False when the task's row did not take the path.
    virtual bool setCachePath(const QString &taskId, const QString &path) = 0;
    // The folders of the cached copy below the month's cache folder; the task id's alone
    // unless tasks of several accounts share one cache folder.
    virtual QStringList cacheFolders(const QString &taskId) const;
    // The first piece of the proposed file names.
    virtual QString namePrefix() const = 0;
    // The statistics panel.
    virtual void showStatistics(int row) = 0;
    virtual void clearStatistics() = 0;
    // Further looks of a text cell of an adjusted key (Settings::adjustedKeys): its shown value
    // and alignment.
    virtual void adjustCell(const QString &key, const QString &value, QVariant *display,
                            Qt::Alignment *alignment) const;
    // The text of the cell at (row, column) of the table as it shows; empty on a placeholder.
    QString text(int row, int column) const;
    // Packs a batch's downloaded files into one zip archive at archivePath (ResultFiles::archive).
    virtual bool archiveFiles(const QString &archivePath, const QStringList &files) = 0;

    QMap<QString, QString> m_accountInfo;
    int m_accountState = 1;

private:
    struct Reading;

    // The download mark the radio buttons filter by; null when none is checked.
    QString filter() const;
    // A read of the list the tab wants when the read starts.
    ListReader::Read makeRead();
    // Shows what a read brought, unless the tab changed meanwhile: then it reads again.
    void showReading(Reading &reading);
    // The row of the table that shows the task of key; -1 when none.
    int rowOf(const QString &key) const;
    // The rows of the table that show the tasks of keys, in one pass over the rows.
    QList<int> rowsOf(const QStringList &keys) const;
    // Selects the rows of keys (the first row when none was selected, the current row when all of
    // them went) and brings the row of top back to the top of the view, else the scroll value;
    // returns the last row selected. The focus stays where it is (a sync redraws too).
    int reselect(const QStringList &keys, const QString &top, int scroll);
    // Selects the current row alone, or the first made current where none is; returns it.
    int chooseCurrentRow();
    QList<int> tickedRows() const;
    // A task's mark label and download button, once its row is in view; true when made.
    bool makeRowWidgets(int row);
    void showNoData();
    void showPlaceholder(const QString &text);
    void showLoading();
    bool released(int row) const;
    QString chooseBatchSavePath();
    // What became of a task's result.
    enum class Fetched {
        Failed,
        Saved,
        // Saved, but the task's download mark could not be stored: it still shows 未下载.
        SavedNotMarked
    };
    // Whether the task's result reached savePath. account is the one the download began
    // with: a result that arrives after its sign-on changed is not written.
    Fetched fetchResultFile(const QString &taskId, const QString &savePath, bool showMessage,
                            const QMap<QString, QString> &account);
    Fetched copyCachedResult(const QString &savePath, const QString &cachedPath, bool showMessage);
    Fetched downloadResultFile(const QString &savePath, const QString &taskId, bool showMessage,
                               const QMap<QString, QString> &account);
    // Whether the tab still holds the sign-on of account.
    bool stillSignedOnAs(const QMap<QString, QString> &account) const;
    // The result could not be saved at path (none: it was not tried).
    void saveFailed(bool showMessage, const QString &path = QString());

    Widgets m_widgets{};
    Settings m_settings;
    FinishedModel *m_model = nullptr;
    TaskSortModel *m_sorted = nullptr;
    RowsInView *m_rowsInView = nullptr;
    ListReader *m_reader = nullptr;
    // Where the focus was when a filter button asked for the list being read: the table takes the
    // focus once it shows, unless the user moved it on meanwhile. None taken for a sync's list.
    FocusMark m_focusAsked;
    // The digest of the list the table shows (ListDigest); empty while a placeholder shows.
    QByteArray m_shown;
    QMovie *m_movie = nullptr;
};

} // namespace checktabs
