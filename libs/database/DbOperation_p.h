#pragma once

#include "DbLock_p.h"

#include <QMultiMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>


// The frame every database operation runs in.
//
// The process has one connection; Qt 5 refuses QSqlDatabase::database() outside the thread
// that opened it, so the library keeps its own handle and builds every query on it. One
// process-wide lock (DbLock) is held for the whole of each operation, so operations of the GUI
// thread and of worker threads never interleave inside one transaction. Work on a long list
// goes a part at a time, each part an operation of its own, and lets the threads that wait for
// the lock have it between its parts: the window waits no longer than a step of a part, work in
// the background for the part in progress.
//
// An operation made by its constructor reads: its statements run outside any transaction (or
// in the caller's), and the driver refuses one that writes a database file outside a
// transaction. Every write goes one way: writeWhole (all or nothing), writeInParts or
// writeSteps, each of which tells its caller whether it was stored. A write names the table it
// writes ("<schema>.<table>"): its transaction takes that file's write lock as it begins, since
// SQLite refuses at once, without waiting, a write that follows a read of the same transaction
// where another program writes the file.
//
// A write that finds a file busy (another program holds it: at its begin, in a statement or at
// its commit) is rolled back and written again from its start, once the threads waiting for the
// database (the window's first) have had it. On a thread of the background the driver's wait
// gives way as soon as the window waits for the database, so no thread of the background waits
// for another program while the window waits for it. A commit that finds the file read
// elsewhere waits a short while only (SqlCipherDriver::busyCommitWaitMs, 250 ms), as it holds
// SQLite's pending lock meanwhile, which keeps every new reader of the file out; then it rolls
// back, and readers have the file as long before the write is tried again. The tries refused
// of one write, all its parts and their begins together, take BusyTries waits of the driver in
// all (one on the window's thread); past them the write ends, not stored, whatever another
// program does between its refusals. A thread asked to stop (QThread::requestInterruption)
// tries no more. While this process's own backup copies the files (OwnCopyHold), a write waits
// for the copy before it begins, without the lock and outside its bound.
class DbOperation
{
public:
    // The waits (the driver's busy wait each: 5 s, so one minute) that the refused tries of one
    // write of the background take in all while another program holds a file.
    static constexpr int BusyTries = 12;

    // A read (see the class).
    DbOperation();
    ~DbOperation();

    // The query every statement of this operation runs through.
    QSqlQuery &query() { return m_query; }

    // Prepares sql, binds the values in placeholder order and executes it.
    bool exec(const QString &sql, const QVariantList &values = QVariantList());

    // One prepared insert executed as a batch: columns[i] is the list bound to placeholder i,
    // element j of each list belongs to row j. Rows run in order; the first failing row ends it.
    bool execBatch(const QString &sql, const QList<QVariantList> &columns);
    // The same for rowCount rows whose values part(first, count) gives a part at a time, in
    // the form above, so that no more than one part of the rows is ever held as values.
    bool execBatch(const QString &sql, int rowCount,
                   const std::function<QList<QVariantList>(int first, int count)> &part);

    // First column of the first row, as text ("" without a row).
    QString text(const QString &sql, const QVariantList &values = QVariantList());
    // First column of the first row, as an integer (0 without a row).
    qlonglong number(const QString &sql, const QVariantList &values = QVariantList());
    // True when the statement yields at least one row.
    bool hasRow(const QString &sql, const QVariantList &values = QVariantList());
    // First column of every row, as text, in row order.
    QStringList column(const QString &sql, const QVariantList &values = QVariantList());
    // Every row, columns read by position and stored under keys[position] (row-map form).
    QMultiMap<QString, QString> rows(const QString &sql, const QStringList &keys,
                                     const QVariantList &values = QVariantList());
    // The rows of select ("select <columns> from <schema>.<table> where <condition>", or the
    // same without the condition; no order, limit, grouping, aggregate, distinct or subquery;
    // a table with rowids; no index is used) in the order they were stored, read as rows()
    // does but a part at a time, each under an operation of its own and over a stretch of a
    // fixed number of the table's rows: a list of hundreds of thousands of rows holds the
    // database no longer than a part, and other threads (the window's among them) use it
    // between parts. Writes between the parts change the list as one read would have seen
    // them at some moment: a row deleted behind the read leaves it once the delete commits
    // (a rolled-back delete leaves it listed), rows ahead are read as they are then, a row
    // updated in place behind it stays as it was read, and a row that comes in behind it (the
    // read would miss it) starts the read again, a few times at most; later such rows are
    // taken as having come after the read. Writes to other tables change nothing. In the
    // background (not the window's thread, nor one it waits for) the read waits before each part
    // while another thread writes in parts (writeInParts), so that a finished tab's read of a
    // heavy user's list never takes turns with the sync that stores it.
    // What the writers must keep to, and the product's do: a row's rowid never changes (no
    // "update ... set rowid"); no INSERT OR REPLACE into the table (SQLite does not tell of the
    // row it replaces, which stays listed); and a row deleted ahead of the read and stored
    // again in the same transaction past the table's last rowid at the read's start is taken
    // as new and missed. Deletes of a statement that fails inside a transaction that then
    // commits are taken as done (tables with triggers only).
    // A statement of another shape (a table named without its schema among them), or one
    // whose part fails, is read in one operation. A read on a thread asked to stop
    // (QThread::requestInterruption) gives an empty map at its next part: its owner goes and
    // drops it.
    static QMultiMap<QString, QString> rowsInParts(const QString &select, const QStringList &keys,
                                                   const QVariantList &values = QVariantList());
    // Every write names writtenTable ("<schema>.<table>", a table of the in-memory database as
    // "main.<table>"), the table it writes, whose file's write lock its transaction takes as it
    // begins (a table not there yet leaves the lock to its statements). What each tells is
    // whether everything was stored; a caller that cannot act on it says so where it calls.
    //
    // A write that is all or nothing: write(op) runs in one transaction, committed when it
    // returns true (every statement it needed succeeded), rolled back otherwise. Rolled back and
    // run again from its start while it finds a file busy (the class says how long). Inside a
    // transaction of the caller's (an operation of this thread that has begun one), write(op)
    // runs in that transaction, stored when the caller's write commits. True when stored; else
    // refusal, when given, holds the error of the statement that ended it (its begin, the last
    // statement write(op) ran, its commit), none where nothing failed (write said no, or begun
    // inside a caller's transaction).
    [[nodiscard]] static bool writeWhole(const QString &writtenTable, const std::function<bool(DbOperation &op)> &write,
                                         QSqlError *refusal = nullptr);
    // Writes count items a part at a time: write(op, first, n) writes items first to
    // first + n - 1, n <= WriteStepItems items, each item at most a row or two. A part is one
    // transaction of as many such steps as run before the window waits for the database
    // (DbLock::windowWaiting: its thread or one it waits for), or LongestWritePartMs at most: a
    // large write commits every second or so (each commit syncs the disk), and the window has the
    // database after one step. A part holds the files' write locks well within the driver's wait
    // of every other connection to them: a reader in another program waits for a part at most.
    // Work in the background that waits has it between two parts; a list read in parts in the
    // background waits for the whole write (rowsInParts). afterPart, when given, runs after each
    // part without the lock, told whether the part was stored. True when every part was.
    // A part that finds a file busy is rolled back and written again from its first item, as
    // writeWhole is; the refused tries of all the parts share one bound, past which the write
    // ends, false, and begins no further part. partStart, when given, runs as each part begins,
    // told whether the part is written again: the caller puts back what its steps changed since
    // the part began (write(op, first, n) starts again at the part's first item by itself).
    // afterPart hears of a part once, as stored or not.
    // On a thread asked to stop (QThread::requestInterruption) the write ends after its step in
    // progress: that part is committed and no other begins; false then.
    // Inside a transaction of the caller's every step is written in that transaction, one part,
    // stored when the caller commits; true then.
    static constexpr int WriteStepItems = 128;
    static constexpr int LongestWritePartMs = 1000;
    [[nodiscard]] static bool writeInParts(const QString &writtenTable, int count,
                                           const std::function<void(DbOperation &op, int first, int n)> &write,
                                           const std::function<void(bool stored)> &afterPart = {},
                                           const std::function<void(bool again)> &partStart = {});
    // The same for steps that find their own items: step(op) writes the next step's items (at most
    // WriteStepItems) and returns whether any are left.
    [[nodiscard]] static bool writeSteps(const QString &writtenTable, const std::function<bool(DbOperation &op)> &step,
                                         const std::function<void(bool stored)> &afterPart = {},
                                         const std::function<void(bool again)> &partStart = {});
    // For tests: runs between two parts of a read or write in parts, on its thread, without
    // the lock. Set it while no such work runs; an empty function removes it.
    static void setBetweenParts(const std::function<void()> &hook);
    // For tests: a write part ends after every step, as when the window always waited.
    static void setStepPerWritePart(bool on);
    // For tests: the clock in milliseconds that measures a write part's length; empty: the
    // monotonic clock.
    static void setPartClock(const std::function<qint64()> &clock);
    static void betweenParts();

    // Whether error is SQLite's SQLITE_BUSY or SQLITE_LOCKED: another connection holds the file.
    static bool isBusy(const QSqlError &error);
    // Whether error is SQLITE_BUSY alone: another connection holds the file, and a try later
    // may find it free (SQLITE_LOCKED comes from this connection's own statement in progress).
    static bool refusedBusy(const QSqlError &error);

    // The rows of the current result of query(), read as rows() does.
    static void appendRows(QSqlQuery &query, const QStringList &keys,
                           QMultiMap<QString, QString> &map);

    // The handle every operation uses; set once by createConnection.
    static void setConnection(const QSqlDatabase &db);
    static QSqlDatabase connection();
    // A statement prepared on the connection, to run many times in this operation and in later
    // ones of this thread (prepared once: a statement of many columns costs more to prepare than
    // to run, and its allocations are made while the database is held). Inactive when the
    // statement does not prepare.
    QSqlQuery prepare(const QString &sql);
    // Binds values in placeholder order to a statement of prepare() and executes it.
    static bool exec(QSqlQuery &statement, const QVariantList &values);

    // A value pasted into a statement as an SQL text literal, quotes doubled.
    static QString quoted(const QString &value);

private:
    Q_DISABLE_COPY(DbOperation)

    enum Kind { Read, Write };
    // A Write operation opens its transaction (begin) as it is made, taking writtenTable's
    // file's write lock; writeAgainWhileBusy alone makes one and ends it (commit, rollback).
    DbOperation(Kind kind, const QString &writtenTable);
    // How a write's transaction began.
    enum class Begun { Yes, Failed, Busy, OwnCopy };
    Begun begin(const QString &writtenTable);
    // Commits, rolled back when the commit fails; true when stored.
    bool commit();
    void rollback();

    // Whether this thread runs inside a transaction of its own operations.
    static bool inTransaction();
    // How a write that is tried again while it finds a file busy ended.
    enum class Written { Stored, Failed, Busy, NotBegun };
    // Runs write(op) in a Write operation and commits it unless write says no; rolled back and
    // run again (again() first) while it finds a file busy, as writeWhole says.
    // refusal, when given, then holds the error that ended the last try.
    static Written writeAgainWhileBusy(const QString &writtenTable, const std::function<bool(DbOperation &op)> &write,
                                       const std::function<void()> &again, QSqlError *refusal = nullptr);

    DbLock::Holder m_locker;
    QSqlQuery m_query;
    bool m_write = false;
    Begun m_begun = Begun::Failed;
    // What refused the begin or the commit of a write (the rollback after clears the query's).
    QSqlError m_refusal;
};
