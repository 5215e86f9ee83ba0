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

// A write of the process's connection under way while other code runs: as an operation does,
// it holds the database's lock with its transaction open, its pages partly in the file already.
namespace WriteInProgress {

// True while the thread of that kernel id sleeps in a futex call, as a thread does that
// cannot take a QMutex another thread holds; /proc shows it.
inline bool waitsAtLock(pid_t thread)
{
    QFile file(QStringLiteral("/proc/self/task/%1/syscall").arg(thread));
    return file.open(QIODevice::ReadOnly)
           && file.readLine().split(' ').value(0).trimmed() == QByteArray::number(SYS_futex);
}

// Runs statements in a transaction on the schema's file, with a page cache of ten pages there
// so that their pages reach the file before the commit; meanwhile starts work on a thread of
// its own, and commits once work has ended or waits at a lock (a thread that sleeps on another
// lock for a moment only lets the commit come earlier). True when the statements and the
// commit succeeded and work has ended within the test's bound.
inline bool during(const QString &schema, const QStringList &statements, const std::function<void()> &work)
{
    std::atomic<pid_t> id{0};
    const std::unique_ptr<QThread> thread(QThread::create([&id, work] {
        id = pid_t(::syscall(SYS_gettid));
        work();
    }));
    const int cacheSize = SqlTest::value(QStringLiteral("PRAGMA %1.cache_size").arg(schema)).toInt();
    const bool written = KOVDataBase::runExclusive([&] {
        bool ok = SqlTest::exec(QStringLiteral("PRAGMA %1.cache_size=10").arg(schema))
                  && SqlTest::exec(QStringLiteral("BEGIN"));
        for (const QString &statement : statements)
            ok = ok && SqlTest::exec(statement);
        thread->start();
        ok = TestBound::waitUntil([&] { return thread->isFinished() || (id && waitsAtLock(id)); }) && ok;
        return SqlTest::exec(QStringLiteral("COMMIT")) && ok;
    });
    const bool cacheRestored = SqlTest::exec(QStringLiteral("PRAGMA %1.cache_size=%2").arg(schema).arg(cacheSize));
    return TestBound::waitForThread(*thread, QStringLiteral("the work beside the write")) && written && cacheRestored;
}

} // namespace WriteInProgress
