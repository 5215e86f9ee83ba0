#pragma once

#include "SqlTestHelpers.h"
#include "TestBound.h"

#include <database/KOVDataBase.h>

#include <QFile>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

// A write under way while other code runs, its transaction open and its pages partly in the file
// already: one of the process's connection, holding the database's lock as an operation does,
// or one of another connection to the file, holding SQLite's locks on it as another program does.
namespace WriteInProgress {

// True while the thread of that kernel id sleeps in a futex call, as a thread does that cannot
// take a QMutex another thread holds, or in a sleep, as SQLite's busy handler waits for a file
// another connection holds; /proc shows it.
inline bool waitsAtLock(pid_t thread)
{
    QFile file(QStringLiteral("/proc/self/task/%1/syscall").arg(thread));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray call = file.readLine().split(' ').value(0).trimmed();
    return call == QByteArray::number(SYS_futex) || call == QByteArray::number(SYS_nanosleep)
           || call == QByteArray::number(SYS_clock_nanosleep);
}

namespace Detail {

// work on a thread of its own, started while a write is open.
class Beside
{
public:
    explicit Beside(const std::function<void()> &work)
        : m_thread(QThread::create([this, work] {
            m_id = pid_t(::syscall(SYS_gettid));
            work();
        }))
    {
    }

    // Starts work and returns once it has ended or waits at a lock: the write may commit then (a
    // thread that sleeps on another lock for a moment only lets the commit come earlier). False
    // when the test's bound passed first.
    bool startUntilWaiting()
    {
        m_thread->start();
        return TestBound::waitUntil([this] { return m_thread->isFinished() || (m_id && waitsAtLock(m_id)); });
    }

    // Whether work ended within the test's bound.
    bool ended() { return TestBound::waitForThread(*m_thread, QStringLiteral("the work beside the write")); }

private:
    std::atomic<pid_t> m_id{0};
    const std::unique_ptr<QThread> m_thread;
};

} // namespace Detail

// Runs statements in a transaction of the process's connection on the schema's file, with a
// page cache of ten pages there so that their pages reach the file before the commit;
// meanwhile runs work on a thread of its own, and commits once work has ended or waits at a
// lock. True when the statements and the commit succeeded and work has ended within the test's
// bound.
inline bool during(const QString &schema, const QStringList &statements, const std::function<void()> &work)
{
    Detail::Beside beside(work);
    const int cacheSize = SqlTest::value(QStringLiteral("PRAGMA %1.cache_size").arg(schema)).toInt();
    const bool written = KOVDataBase::runExclusive([&] {
        bool ok = SqlTest::exec(QStringLiteral("PRAGMA %1.cache_size=10").arg(schema))
                  && SqlTest::exec(QStringLiteral("BEGIN"));
        for (const QString &statement : statements)
            ok = ok && SqlTest::exec(statement);
        ok = beside.startUntilWaiting() && ok;
        return SqlTest::exec(QStringLiteral("COMMIT")) && ok;
    });
    const bool cacheRestored = SqlTest::exec(QStringLiteral("PRAGMA %1.cache_size=%2").arg(schema).arg(cacheSize));
    return beside.ended() && written && cacheRestored;
}

// The same through a connection of its own to the database file at path, keyed with password,
// as another program writes it: the statements' pages are in the file (it changed before the
// commit) while work runs. Only SQLite's locks on the file keep work out.
inline bool elsewhere(const QString &path, const QString &password, const QStringList &statements,
                      const std::function<void()> &work)
{
    QFile file(path);
    const QByteArray before = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    file.close();
    Detail::Beside beside(work);
    const bool written = SqlTest::onFile(path, password, [&](QSqlQuery &query) {
        bool ok = query.exec(QStringLiteral("PRAGMA cache_size=10")) && query.exec(QStringLiteral("BEGIN"))
                  && SqlTest::execAll(query, statements);
        ok = ok && file.open(QIODevice::ReadOnly) && file.readAll() != before;
        ok = beside.startUntilWaiting() && ok;
        return query.exec(QStringLiteral("COMMIT")) && ok;
    });
    return beside.ended() && written;
}

} // namespace WriteInProgress
