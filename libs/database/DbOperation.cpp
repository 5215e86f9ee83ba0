#include "DbOperation_p.h"

#include "OwnCopyHold_p.h"
#include "ReadInParts_p.h"

#include <sqlcipher/SqlCipherDriver.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSqlError>
#include <QThread>


namespace {

QSqlDatabase &storedConnection()
{
    static QSqlDatabase db;
    return db;
}

std::function<void()> &betweenPartsHook()
{
    static std::function<void()> hook;
    return hook;
}

bool &stepPerWritePart()
{
    static bool on = false;
    return on;
}

// How many scopes of this thread write what is written again when it finds a file busy.
thread_local int writtenAgain = 0;

// The time a write of this thread has lost to refusals (files found busy), all its parts and
// their begins together: the outermost write of the thread keeps it (RefusalBound).
thread_local qint64 *lostToRefusals = nullptr;

SqlCipherDriver *storedDriver()
{
    return qobject_cast<SqlCipherDriver *>(storedConnection().driver());
}

quint64 busyRefusals()
{
    const SqlCipherDriver *driver = storedDriver();
    return driver ? driver->busyRefusals() : 0;
}

bool onWindowThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

// The driver's busy wait ends at once where a write of the background is written again anyway:
// the window waits for the database (which the wait holds), or the thread is asked to stop. Only
// where the lock is held once, so that it can be let go before the next try.
bool givesWay()
{
    return writtenAgain > 0 && DbLock::holdsHere() == 1
           && (DbLock::instance().windowWaiting() || QThread::currentThread()->isInterruptionRequested());
}

// Marks this thread's waits for busy files as giving way (givesWay) for its scope, off the
// window's thread.
class GivingWay
{
public:
    GivingWay()
        : m_on(!onWindowThread())
    {
        writtenAgain += m_on;
    }
    ~GivingWay() { writtenAgain -= m_on; }

private:
    Q_DISABLE_COPY(GivingWay)

    const bool m_on;
};

// Sleeps ms without the database, ending early when the thread is asked to stop.
void pauseUnlessStopped(int ms)
{
    QThread *const thread = QThread::currentThread();
    const QDeadlineTimer until(ms);
    while (!until.hasExpired() && !thread->isInterruptionRequested())
        QThread::msleep(qBound<qint64>(1, until.remainingTime(), 10));
}

// The bound of the refusals of one write: made by the outermost write of a thread, which its
// parts and their tries share.
class RefusalBound
{
public:
    RefusalBound()
        : m_outer(lostToRefusals == nullptr)
    {
        if (m_outer)
            lostToRefusals = &m_lost;
    }
    ~RefusalBound()
    {
        if (m_outer)
            lostToRefusals = nullptr;
    }

    // Counts a refused try of ms; whether the write may try again: time is left and the thread
    // is not asked to stop. The window's thread waits one wait of the driver in all.
    static bool tryAgainAfter(qint64 ms)
    {
        *lostToRefusals += ms;
        const qint64 bound = qint64(onWindowThread() ? 1 : DbOperation::BusyTries) * SqlCipherDriver::busyWaitMs();
        return *lostToRefusals < bound && !QThread::currentThread()->isInterruptionRequested();
    }

private:
    Q_DISABLE_COPY(RefusalBound)

    const bool m_outer;
    qint64 m_lost = 0;
};

std::function<qint64()> &partClock()
{
    static std::function<qint64()> clock;
    return clock;
}

qint64 partClockMs()
{
    if (partClock())
        return partClock()();
    static const QElapsedTimer monotonic = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return monotonic.elapsed();
}

} // namespace

void DbOperation::setConnection(const QSqlDatabase &db)
{
    DbLock::Holder locker;
    storedConnection() = db;
    if (SqlCipherDriver *driver = storedDriver()) {
        driver->setBusyStop(&givesWay);
        // A statement that writes a file outside a transaction would wait for it in a read,
        // unbounded by the tries of a write and its result unseen: every write goes through the
        // write functions.
        driver->setFileWritesOnlyInTransactions(true);
    }
}

QSqlDatabase DbOperation::connection()
{
    DbLock::Holder locker;
    return storedConnection();
}

DbOperation::DbOperation()
    : DbOperation(Read, QString())
{
}

DbOperation::DbOperation(Kind kind, const QString &writtenTable)
    : m_locker()
    , m_query(storedConnection())
    , m_write(kind == Write)
{
    if (m_write)
        m_begun = begin(writtenTable);
}

DbOperation::Begun DbOperation::begin(const QString &writtenTable)
{
    // SQLite refuses a transaction inside another.
    if (inTransaction())
        return Begun::Failed;
    // The process's own backup holds the files: the write waits for it without the lock.
    if (DbLock::holdsHere() == 1 && OwnCopyHold::held())
        return Begun::OwnCopy;
    if (!m_query.exec(QStringLiteral("BEGIN"))) {
        m_refusal = m_query.lastError();
        return Begun::Failed;
    }
    // A statement that writes no row takes the file's write lock, waiting for it as the first
    // of a transaction does. A table not there (yet) leaves it to the statements.
    if (m_query.exec(QLatin1String("delete from ") + writtenTable + QLatin1String(" where 0"))
        || !refusedBusy(m_query.lastError()))
        return Begun::Yes;
    m_refusal = m_query.lastError();
    m_query.exec(QStringLiteral("ROLLBACK"));
    return Begun::Busy;
}

bool DbOperation::isBusy(const QSqlError &error)
{
    // SQLITE_BUSY, SQLITE_LOCKED; extended codes keep the primary one in their low byte.
    const int code = error.nativeErrorCode().toInt() & 0xff;
    return code == 5 || code == 6;
}

bool DbOperation::refusedBusy(const QSqlError &error)
{
    return (error.nativeErrorCode().toInt() & 0xff) == 5;
}

DbOperation::~DbOperation()
{
    // A write not ended by its writer stores nothing.
    rollback();
}

bool DbOperation::commit()
{
    if (!m_write)
        return false;
    m_write = false;
    if (m_begun != Begun::Yes)
        return false;
    m_query.finish();
    // A commit that finds the file read elsewhere holds SQLite's pending lock while it waits,
    // which shuts every new reader out: the driver lets it wait a short while only, and it is
    // not tried again with the transaction open. Rolled back, no transaction stays open for the
    // operations after it.
    if (m_query.exec(QStringLiteral("COMMIT")))
        return true;
    m_refusal = m_query.lastError();
    m_query.exec(QStringLiteral("ROLLBACK"));
    return false;
}

void DbOperation::rollback()
{
    if (!m_write)
        return;
    m_write = false;
    if (m_begun == Begun::Yes) {
        m_query.finish();
        m_query.exec(QStringLiteral("ROLLBACK"));
    }
}

bool DbOperation::exec(const QString &sql, const QVariantList &values)
{
    if (!m_query.prepare(sql))
        return false;
    for (const QVariant &value : values)
        m_query.addBindValue(value);
    return m_query.exec();
}

bool DbOperation::execBatch(const QString &sql, const QList<QVariantList> &columns)
{
    if (!m_query.prepare(sql))
        return false;
    for (const QVariantList &column : columns)
        m_query.addBindValue(column);
    return m_query.execBatch();
}

bool DbOperation::execBatch(const QString &sql, int rowCount,
                            const std::function<QList<QVariantList>(int first, int count)> &part)
{
    // A part holds a few megabytes of values at most; the statement is prepared once a part.
    constexpr int PartRows = 4096;
    for (int first = 0; first < rowCount; first += PartRows) {
        if (!execBatch(sql, part(first, qMin(PartRows, rowCount - first))))
            return false;
    }
    return true;
}

QString DbOperation::text(const QString &sql, const QVariantList &values)
{
    if (exec(sql, values) && m_query.next())
        return m_query.value(0).toString();
    return QString();
}

qlonglong DbOperation::number(const QString &sql, const QVariantList &values)
{
    if (exec(sql, values) && m_query.next())
        return m_query.value(0).toLongLong();
    return 0;
}

bool DbOperation::hasRow(const QString &sql, const QVariantList &values)
{
    return exec(sql, values) && m_query.next();
}

QStringList DbOperation::column(const QString &sql, const QVariantList &values)
{
    QStringList result;
    if (exec(sql, values)) {
        while (m_query.next())
            result.append(m_query.value(0).toString());
    }
    return result;
}

QMultiMap<QString, QString> DbOperation::rows(const QString &sql, const QStringList &keys,
                                              const QVariantList &values)
{
    QMultiMap<QString, QString> map;
    if (exec(sql, values))
        appendRows(m_query, keys, map);
    return map;
}

QMultiMap<QString, QString> DbOperation::rowsInParts(const QString &select, const QStringList &keys,
                                                     const QVariantList &values)
{
    ReadInParts read(select, keys, values);
    if (read.parted() && read.read())
        return read.map();
    if (QThread::currentThread()->isInterruptionRequested())
        return {};
    // Not of the parts' shape, or a part failed: what one statement reads, never a list cut short.
    DbOperation op;
    return op.rows(select, keys, values);
}

bool DbOperation::writeInParts(const QString &writtenTable, int count,
                               const std::function<void(DbOperation &, int, int)> &write,
                               const std::function<void(bool)> &afterPart, const std::function<void(bool)> &partStart)
{
    if (count <= 0)
        return true;
    int first = 0;
    int partFirst = 0;
    return writeSteps(
        writtenTable,
        [&](DbOperation &op) {
            const int n = qMin(WriteStepItems, count - first);
            write(op, first, n);
            first += n;
            return first < count;
        },
        afterPart,
        [&](bool again) {
            if (again)
                first = partFirst;
            else
                partFirst = first;
            if (partStart)
                partStart(again);
        });
}

bool DbOperation::writeSteps(const QString &writtenTable, const std::function<bool(DbOperation &)> &step,
                             const std::function<void(bool)> &afterPart, const std::function<void(bool)> &partStart)
{
    if (inTransaction()) {
        // The caller's transaction holds every step; it is stored when the caller commits.
        DbOperation op;
        while (step(op)) {
        }
        if (afterPart)
            afterPart(true);
        return true;
    }
    // Reads of lists in parts in the background wait meanwhile.
    const DbLock::WritingInParts writing;
    // The refused tries of every part count together.
    const RefusalBound bound;
    QThread *const thread = QThread::currentThread();
    bool stored = true;
    for (bool more = true, first = true; more; first = false) {
        if (!first) {
            DbLock::instance().handOver();
            betweenParts();
        }
        // Asked to stop, no part begins: its begin may wait for a file another program holds.
        if (thread->isInterruptionRequested())
            return false;
        if (partStart)
            partStart(false);
        const Written written = writeAgainWhileBusy(
            writtenTable,
            [&](DbOperation &op) {
                const quint64 refused = busyRefusals();
                const qint64 start = partClockMs();
                do {
                    more = step(op);
                } while (more && busyRefusals() == refused && !stepPerWritePart()
                         && !DbLock::instance().windowWaiting() && !thread->isInterruptionRequested()
                         && partClockMs() - start < LongestWritePartMs);
                return true;
            },
            [&] {
                if (partStart)
                    partStart(true);
            });
        // Refused by a file held elsewhere: steps outside a transaction would each wait for the
        // disk.
        if (written == Written::NotBegun)
            return false;
        const bool committed = written == Written::Stored;
        stored = stored && committed;
        if (afterPart)
            afterPart(committed);
        // A part that found a file busy past the write's bound, or a stop, ends the write.
        if (!committed && (written == Written::Busy || thread->isInterruptionRequested()))
            return false;
    }
    return stored;
}

bool DbOperation::writeWhole(const QString &writtenTable, const std::function<bool(DbOperation &)> &write,
                             QSqlError *refusal)
{
    if (inTransaction()) {
        // Stored, or not, with the caller's transaction.
        DbOperation op;
        return write(op);
    }
    return writeAgainWhileBusy(writtenTable, write, {}, refusal) == Written::Stored;
}

DbOperation::Written DbOperation::writeAgainWhileBusy(const QString &writtenTable,
                                                      const std::function<bool(DbOperation &)> &write,
                                                      const std::function<void()> &again, QSqlError *refusal)
{
    const auto refused = [refusal](const QSqlError &error) {
        if (refusal)
            *refusal = error;
    };
    const RefusalBound bound;
    for (bool tried = false;; tried = true) {
        if (tried) {
            // Rolled back: the threads waiting for the database (the window's first) have it, then
            // the whole is written again from its start.
            DbLock::instance().handOver();
            if (again)
                again();
        }
        QElapsedTimer tryTime;
        tryTime.start();
        Begun begun;
        bool commitRefused = false;
        {
            const GivingWay giving;
            DbOperation op(Write, writtenTable);
            begun = op.m_begun;
            refused(op.m_refusal);
            if (begun == Begun::Failed)
                return Written::NotBegun;
            if (begun == Begun::Yes) {
                const quint64 refusals = busyRefusals();
                const bool ok = write(op);
                if (!ok || busyRefusals() != refusals)
                    refused(op.query().lastError());
                if (busyRefusals() == refusals) {
                    if (!ok) {
                        op.rollback();
                        return Written::Failed;
                    }
                    if (op.commit())
                        return Written::Stored;
                    refused(op.m_refusal);
                    // A commit refused for another cause (no room, the disk) would be again.
                    commitRefused = busyRefusals() != refusals;
                    if (!commitRefused)
                        return Written::Failed;
                } else {
                    op.rollback();
                }
            }
        }
        if (begun == Begun::OwnCopy) {
            // Not a refusal: the copy ends by itself, and the write then goes through.
            if (!OwnCopyHold::waitUntilLetGo())
                return Written::Busy;
            continue;
        }
        if (commitRefused) {
            // Readers elsewhere, whom the refused commit shut out, have the file a while first.
            pauseUnlessStopped(SqlCipherDriver::busyCommitWaitMs());
        } else if (tryTime.elapsed() == 0) {
            // Refused at once (SQLite does not wait where waiting could not help): no try follows
            // sooner than a look of the driver's wait would.
            pauseUnlessStopped(1);
        }
        if (!RefusalBound::tryAgainAfter(tryTime.elapsed()))
            return Written::Busy;
    }
}

bool DbOperation::inTransaction()
{
    // A transaction is open only inside an operation, which holds the lock: this thread's when
    // it holds it.
    if (!DbLock::heldHere())
        return false;
    const auto *driver = qobject_cast<const SqlCipherDriver *>(storedConnection().driver());
    return driver && driver->isInTransaction();
}

void DbOperation::setBetweenParts(const std::function<void()> &hook)
{
    betweenPartsHook() = hook;
}

void DbOperation::setStepPerWritePart(bool on)
{
    stepPerWritePart() = on;
}

void DbOperation::setPartClock(const std::function<qint64()> &clock)
{
    partClock() = clock;
}

void DbOperation::betweenParts()
{
    if (betweenPartsHook())
        betweenPartsHook()();
}

QSqlQuery DbOperation::prepare(const QString &sql)
{
    QSqlQuery statement(storedConnection());
    statement.prepare(sql);
    return statement;
}

bool DbOperation::exec(QSqlQuery &statement, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        statement.bindValue(i, values.at(i));
    return statement.exec();
}

void DbOperation::appendRows(QSqlQuery &query, const QStringList &keys,
                             QMultiMap<QString, QString> &map)
{
    while (query.next()) {
        for (int i = 0; i < keys.size(); ++i)
            map.insert(keys.at(i), query.value(i).toString());
    }
}

QString DbOperation::quoted(const QString &value)
{
    QString escaped = value;
    escaped.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}
