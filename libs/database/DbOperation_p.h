#pragma once

#include "DbLock_p.h"

#include <QElapsedTimer>
#include <QMultiMap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QSqlError;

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
// A Write operation opens a transaction on construction and commits on destruction: a failed
// statement stops nothing and whatever succeeded is committed. Given the table it writes
// ("<schema>.<table>"), it takes that file's write lock as it begins: SQLite refuses a write
// that follows a read of the same transaction at once, without waiting, where another program
// writes the file. A begin that finds the file busy past the connection's wait (another program
// holds it) is tried again for up to BusyTries waits in all on a thread of the background,
// letting the lock go between two tries; the window's thread waits once, as it always did. On
// a thread of the background that wait gives way as soon as the window waits for the database:
// the window has it, then the begin tries again. A commit that finds the file busy waits a
// short while only (SqlCipherDriver::busyCommitWaitMs, 250 ms): it holds SQLite's pending lock
// meanwhile, which keeps every new reader of the file out; then it rolls back, so that no
// transaction stays open for the operations after it. Work that must be stored even so is
// written in parts (writeInParts, writeSteps) or whole (writeWhole), which write it again. A
// thread asked to stop (QThread::requestInterruption) tries no more. Errors are not reported;
// readers return empty values when a statement fails, and a writer whose caller must know ends
// with commitIf().
//
// No thread of the background waits for another program's lock while the window waits for the
// database: a write in parts or whole gives way (the driver's wait ends, the statement fails
// busy), rolls back what it wrote of the part and writes it again once the window has had the
// database. Plain operations of the background name their table, so that their one wait is the
// begin's.
class DbOperation
{
public:
    enum Kind { Read, Write };
    // The waits (the driver's busy wait each: 5 s, so one minute) a begin, a part or a whole
    // write of the background makes in all while another program holds a file.
    static constexpr int BusyTries = 12;

    explicit DbOperation(Kind kind = Read, const QString &writtenTable = QString());
    ~DbOperation();

    // The query every statement of this operation runs through.
    QSqlQuery &query() { return m_query; }

    // For a Write operation that must be all or nothing. began() tells whether its transaction
    // opened. commit() commits now and rolls back when the commit fails; rollback() undoes
    // everything; after either, scope exit does nothing. Neither touches a transaction that
    // this operation did not open.
    bool began() const { return m_began; }
    bool commit();
    void rollback();
    // Commits when ok, else rolls back: true only when everything was stored.
    bool commitIf(bool ok);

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
    // Writes count items a part at a time: write(op, first, n) writes items first to
    // first + n - 1 in op, a Write operation (one transaction) of n <= WriteStepItems items, each
    // item at most a row or two. A part is one transaction of as many such steps as run before
    // the window waits for the database (DbLock::windowWaiting: its thread or one it waits for),
    // or LongestWritePartMs at most: a large write commits every second or so (each commit syncs
    // the disk), and the window has the database after one step. A part holds the files' write
    // locks well within the wait of every other connection to them (SQLite's busy timeout, 5 s
    // here and in the builds before): a reader in another program waits for a part at most.
    // Work in the background that waits has it between two parts; a list read in parts in the
    // background waits for the whole write (rowsInParts). afterPart, when given, runs after each
    // part without the lock, told whether the part was stored. True when every part was.
    // A part that finds a file busy (its begin, any statement of a step, or its commit) is
    // rolled back, and written again from its first item once the threads waiting for the
    // database (the window's first) have had it; after a refused commit, readers elsewhere have
    // the file for busyCommitWaitMs first. Its tries take BusyTries waits of the driver in all
    // (one on the window's thread); past them the write ends, false. partStart, when given, runs
    // as each part begins, told whether the part is written again: the caller puts back what its
    // steps changed since the part began (write(op, first, n) of writeInParts starts again at the
    // part's first item by itself). afterPart hears of a part once, as stored or not.
    // On a thread asked to stop (QThread::requestInterruption) the write ends after its step in
    // progress: that part is committed and no other begins; false then. So does a part that
    // cannot begin, a file held by another program past every try.
    // Inside a transaction of the caller's (an operation of this thread that has begun one),
    // every step is written in that transaction, one part, stored when the caller commits; true
    // then.
    static constexpr int WriteStepItems = 128;
    static constexpr int LongestWritePartMs = 1000;
    // writtenTable, when given, is the table the parts write, whose file's write lock each takes
    // as it begins (a part whose first statement reads).
    static bool writeInParts(int count, const std::function<void(DbOperation &op, int first, int n)> &write,
                             const std::function<void(bool stored)> &afterPart = {},
                             const QString &writtenTable = QString(),
                             const std::function<void(bool again)> &partStart = {});
    // The same for steps that find their own items: step(op) writes the next step's items (at most
    // WriteStepItems) and returns whether any are left.
    static bool writeSteps(const std::function<bool(DbOperation &op)> &step,
                           const std::function<void(bool stored)> &afterPart = {},
                           const QString &writtenTable = QString(),
                           const std::function<void(bool again)> &partStart = {});
    // A write that is all or nothing, outside any transaction: write(op) runs in a Write
    // operation, committed when it returns true, rolled back otherwise. One that finds a file
    // busy is rolled back and run again from scratch, as a part of writeSteps is. True when stored.
    static bool writeWhole(const std::function<bool(DbOperation &op)> &write,
                           const QString &writtenTable = QString());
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

    // Whether this thread runs inside a transaction of its own operations.
    static bool inTransaction();
    // Begins this Write operation's transaction, as the class says.
    bool begin(const QString &writtenTable);
    // How long this thread's tries of a write that finds a file busy take in all; whether time
    // is left since the first, the thread not asked to stop.
    static int busyBoundMs();
    static bool busyTimeLeft(const QElapsedTimer &since);
    // How a write that is tried again while it finds a file busy ended.
    enum class Written { Stored, Failed, Busy, NotBegun };
    // Runs write(op) in a Write operation and commits it unless write says no; rolled back and
    // run again (again() first) while it finds a file busy, as writeSteps says of a part.
    static Written writeAgainWhileBusy(const QString &writtenTable, const std::function<bool(DbOperation &op)> &write,
                                       const std::function<void()> &again);

    DbLock::Holder m_locker;
    QSqlQuery m_query;
    bool m_write;
    bool m_began = false;
};
