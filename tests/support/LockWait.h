#pragma once

#include <QFile>
#include <QString>

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

// Whether another thread of this process waits for a lock that the test holds: a thread that
// cannot take a QMutex sleeps in the kernel's futex call, which /proc shows. A test that holds
// a lock and must let a thread reach it waits for this event instead of for a while; a thread
// that sleeps on another lock for a moment only lets the test go on earlier.
namespace LockWait {

// The calling thread's id in the kernel, as /proc names its threads.
inline pid_t threadId()
{
    return pid_t(::syscall(SYS_gettid));
}

// True while the thread of that id sleeps in a futex call.
inline bool waits(pid_t thread)
{
    QFile file(QStringLiteral("/proc/self/task/%1/syscall").arg(thread));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.readLine().split(' ').value(0).trimmed() == QByteArray::number(SYS_futex);
}

} // namespace LockWait
