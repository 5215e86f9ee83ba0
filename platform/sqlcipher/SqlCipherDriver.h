#pragma once

#include "kovsqlcipher_global.h"

#include <QElapsedTimer>
#include <QSqlDriver>

#include <atomic>

struct sqlite3;

// Qt SQL driver over SQLCipher: every database file it opens or attaches is encrypted with
// the connection's password.
//
// SQLCipher is loaded privately at the first open(), so it never trades symbols with the system
// SQLite that QtWebKit brings; open() fails with a connection error when it cannot be loaded.
// The connection is opened serialized: one QSqlDatabase handle may run statements from several
// threads, though keeping a transaction's statements together is the caller's business.
class KOVSQLCIPHER_EXPORT SqlCipherDriver : public QSqlDriver
{
    Q_OBJECT
public:
    explicit SqlCipherDriver(QObject *parent = nullptr);
    ~SqlCipherDriver() override;

    // Makes this driver serve the name "QSQLITE" in this process. Safe to call again.
    static void registerAsQSqlite();

    bool hasFeature(DriverFeature feature) const override;
    // db is a file name or ":memory:"; a non-empty password keys it. User, host, port and
    // options are not used.
    bool open(const QString &db, const QString &user, const QString &password,
              const QString &host, int port, const QString &options) override;
    void close() override;
    QSqlResult *createResult() const override;

    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;
    // Whether a transaction is open on the connection (SQLite is out of its autocommit mode).
    bool isInTransaction() const;

    // What a change callback is told of. A committed transaction's row changes are stored; a
    // rolled-back one's did not happen after all (a commit that fails is rolled back). Either
    // report names no table (null schema and table, rowid 0). A statement that fails inside a
    // transaction undoes its own changes unreported; the transaction goes on.
    enum class Change { RowInserted, RowUpdated, RowDeleted, Committed, RolledBack };
    using ChangeCallback = void (*)(void *context, Change change, const char *schema,
                                    const char *table, qint64 rowid);
    // Tells callback, with context, of every row inserted, updated or deleted in a table with
    // rowids and of every rollback, on the thread running the statement, before the statement
    // goes on: the callback must be quick and must not use the connection. While it is set, a
    // DELETE without WHERE on a table of an attached file deletes the rows one by one, so that
    // each is told (SQLite would empty the table unseen); tables of "main" and "temp" are still
    // emptied whole, unseen. Rows that ON CONFLICT REPLACE removes are never told of. nullptr
    // stops it. Kept across close() and open().
    void setChangeCallback(ChangeCallback callback, void *context);
    // Narrows the one-by-one DELETE to the tables for which watched(schema, table) holds when
    // the statement is prepared (called then, on the preparing thread, and must be quick);
    // others are emptied whole, as fast as SQLite can. nullptr: every table of an attached file.
    using WatchedCallback = bool (*)(const char *schema, const char *table);
    void setWatchedTables(WatchedCallback watched);

    // A statement that finds a file another connection holds looks again every millisecond, for
    // busyWaitMs() in all (5 s), each statement's wait timed on its own. A commit waits a
    // twentieth of that at most: meanwhile it holds SQLite's pending lock, which keeps every new
    // reader of the file out, and those wait 5 s in all before they fail.
    static int busyWaitMs();
    static int busyCommitWaitMs();
    // For tests: the whole wait in milliseconds (the commit's scaled with it); 0 restores 5 s.
    static void setBusyWaitMs(int ms);
    // Asked at every look of a wait, on the waiting thread (a commit's from the first fiftieth
    // of its wait on): true ends the wait at once and the statement fails busy. nullptr: every
    // wait runs its time.
    using BusyStop = bool (*)();
    void setBusyStop(BusyStop stop);
    // How many statements of this connection have failed so far because another connection held
    // a file (SQLITE_BUSY).
    quint64 busyRefusals() const { return m_busyRefusals.load(); }
    // How many times so far a wait of this connection for a busy file has looked again.
    quint64 busyLooks() const { return m_busyLooks.load(); }
    // On: a statement that writes a database file (a table, an index or the schema of an attached
    // or on-disk database, or a PRAGMA that sets a value such a file keeps in its header, such as
    // user_version, application_id or journal_mode, or that writes its pages; not of "temp", nor
    // of the in-memory "main" of a connection opened on ":memory:") fails unless it runs inside a
    // transaction, with SQLITE_MISUSE, before it writes anything. SQLite itself refuses to turn a
    // write-ahead log on or off inside a transaction, so the connection keeps its files' journals
    // as they are. Off (the default): SQLite's own behaviour, each such statement its own
    // transaction. Set it while no statement runs.
    void setFileWritesOnlyInTransactions(bool on);

private:
    friend class SqlCipherResult;

    bool failOpen(const QString &text, const QString &detail, int code);
    bool runTransactionStatement(const char *statement, const QString &failure);
    void installChangeHooks();
    static void reportRow(void *driver, int operation, const char *schema, const char *table,
                          long long rowid);
    static void reportRollback(void *driver);
    static int noteCommit(void *driver);
    // Called before every step of a statement, told whether it ends a transaction, and after it
    // with its result: tells of a commit once it has held and counts a refusal for a busy file.
    void stepping(bool commits) const { m_inCommit = commits; }
    void stepped(int rc) const;
    void confirmCommit() const;
    static int authorize(void *driver, int action, const char *table, const char *detail,
                         const char *schema, const char *);
    // Whether a statement prepared on this thread since the last call writes a database file
    // (noted by the authorizer while the statement is prepared); resets the note.
    static bool takeFileWriteNote();
    static int waitWhileBusy(void *driver, int tries);

    sqlite3 *m_db = nullptr;
    ChangeCallback m_changeCallback = nullptr;
    void *m_changeContext = nullptr;
    WatchedCallback m_watched = nullptr;
    // A commit has begun and not yet been told of (set by SQLite's hook, under its lock).
    mutable bool m_committing = false;
    // The last authorizer check was of a DROP: the DELETE check that follows is its table's.
    bool m_dropping = false;
    // Since when the statement in progress has found a file busy (SQLite's busy handler runs
    // under the connection's lock).
    QElapsedTimer m_busySince;
    BusyStop m_busyStop = nullptr;
    // The statement in progress ends a transaction: its wait is the commit's, which holds the
    // pending lock (SQLite takes it before the commit hook runs).
    mutable bool m_inCommit = false;
    mutable std::atomic<quint64> m_busyRefusals{0};
    std::atomic<quint64> m_busyLooks{0};
    bool m_fileWritesOnlyInTransactions = false;
    // The main database is ":memory:": its tables are no file's.
    bool m_memoryMain = false;
    // Kept for the ATTACH statements that name no key of their own.
    QString m_password;
};
