#include "DbOperation_p.h"

#include "ReadInParts_p.h"

#include <sqlcipher/SqlCipherDriver.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSqlError>
#include <QScopeGuard>
#include <QThread>

#include <utility>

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
// Since when this thread's write that is written again while it finds a file busy has tried: the
// begins of its tries share its bound.
thread_local const QElapsedTimer *triedSince = nullptr;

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
    if (SqlCipherDriver *driver = storedDriver())
        driver->setBusyStop(&givesWay);
}

QSqlDatabase DbOperation::connection()
{
    DbLock::Holder locker;
    return storedConnection();
}

DbOperation::DbOperation(Kind kind, const QString &writtenTable)
    : m_locker()
    , m_query(storedConnection())
    , m_write(kind == Write)
{
    if (m_write)
        m_began = begin(writtenTable);
}

bool DbOperation::begin(const QString &writtenTable)
{
    // SQLite refuses a transaction inside another.
    if (inTransaction())
        return false;
    QElapsedTimer own;
    own.start();
    const QElapsedTimer &since = triedSince ? *triedSince : own;
    for (;;) {
        if (!m_query.exec(QStringLiteral("BEGIN")))
            return false;
        // A statement that writes no row takes the file's write lock, waiting for it as the
        // first of a transaction does. A table not there (yet) leaves it to the statements.
        bool taken;
        {
            const GivingWay giving;
            taken = writtenTable.isEmpty()
                    || m_query.exec(QLatin1String("delete from ") + writtenTable + QLatin1String(" where 0"))
                    || !isBusy(m_query.lastError());
        }
        if (taken)
            return true;
        m_query.exec(QStringLiteral("ROLLBACK"));
        if (!busyTimeLeft(since))
            return false;
        // Between two tries the threads waiting for the database have it.
        if (DbLock::holdsHere() == 1) {
            DbLock &lock = DbLock::instance();
            lock.unlock();
            lock.handOver();
            lock.lock();
        }
    }
}

int DbOperation::busyBoundMs()
{
    return (onWindowThread() ? 1 : BusyTries) * SqlCipherDriver::busyWaitMs();
}

bool DbOperation::busyTimeLeft(const QElapsedTimer &since)
{
    return !since.hasExpired(busyBoundMs()) && !QThread::currentThread()->isInterruptionRequested();
}

bool DbOperation::isBusy(const QSqlError &error)
{
    // SQLITE_BUSY, SQLITE_LOCKED; extended codes keep the primary one in their low byte.
    const int code = error.nativeErrorCode().toInt() & 0xff;
    return code == 5 || code == 6;
}

DbOperation::~DbOperation()
{
    commit();
}

bool DbOperation::commit()
{
    if (!m_write)
        return false;
    m_write = false;
    if (!m_began)
        return false;
    m_query.finish();
    // A commit that finds the file read elsewhere holds SQLite's pending lock while it waits,
    // which shuts every new reader out: the driver lets it wait a short while only, and it is
    // not tried again with the transaction open. Rolled back, no transaction stays open for the
    // operations after it.
    if (m_query.exec(QStringLiteral("COMMIT")))
        return true;
    m_query.exec(QStringLiteral("ROLLBACK"));
    return false;
}

bool DbOperation::commitIf(bool ok)
{
    if (ok)
        return commit();
    rollback();
    return false;
}

void DbOperation::rollback()
{
    if (!m_write)
        return;
    m_write = false;
    if (m_began) {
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

bool DbOperation::writeInParts(int count, const std::function<void(DbOperation &, int, int)> &write,
                               const std::function<void(bool)> &afterPart, const QString &writtenTable,
                               const std::function<void(bool)> &partStart)
{
    if (count <= 0)
        return true;
    int first = 0;
    int partFirst = 0;
    return writeSteps(
        [&](DbOperation &op) {
            const int n = qMin(WriteStepItems, count - first);
            write(op, first, n);
            first += n;
            return first < count;
        },
        afterPart, writtenTable,
        [&](bool again) {
            if (again)
                first = partFirst;
            else
                partFirst = first;
            if (partStart)
                partStart(again);
        });
}

bool DbOperation::writeSteps(const std::function<bool(DbOperation &)> &step, const std::function<void(bool)> &afterPart,
                             const QString &writtenTable, const std::function<void(bool)> &partStart)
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
        // A part that found a file busy past every try, or a stop, ends the write.
        if (!committed && (written == Written::Busy || thread->isInterruptionRequested()))
            return false;
    }
    return stored;
}

bool DbOperation::writeWhole(const std::function<bool(DbOperation &)> &write, const QString &writtenTable)
{
    return writeAgainWhileBusy(writtenTable, write, {}) == Written::Stored;
}

DbOperation::Written DbOperation::writeAgainWhileBusy(const QString &writtenTable,
                                                      const std::function<bool(DbOperation &)> &write,
                                                      const std::function<void()> &again)
{
    QElapsedTimer since;
    since.start();
    const QElapsedTimer *const outer = std::exchange(triedSince, &since);
    const auto restore = qScopeGuard([outer] { triedSince = outer; });
    for (bool commitRefused = false;;) {
        if (commitRefused) {
            // Readers elsewhere, whom the refused commit shut out, have the file a while first.
            pauseUnlessStopped(SqlCipherDriver::busyCommitWaitMs());
        }
        {
            const GivingWay giving;
            DbOperation op(Write, writtenTable);
            if (!op.began())
                return Written::NotBegun;
            const quint64 refused = busyRefusals();
            const bool ok = write(op);
            if (busyRefusals() == refused) {
                if (!ok) {
                    op.rollback();
                    return Written::Failed;
                }
                if (op.commit())
                    return Written::Stored;
                commitRefused = busyRefusals() != refused;
                if (!commitRefused)
                    return Written::Failed;
            } else {
                commitRefused = false;
                op.rollback();
            }
        }
        if (!busyTimeLeft(since))
            return Written::Busy;
        // Rolled back: the threads waiting for the database (the window's first) have it, then
        // the whole is written again from its start.
        DbLock::instance().handOver();
        if (again)
            again();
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
