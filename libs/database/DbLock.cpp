#include "DbLock_p.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace {

// Past this a thread counted as waiting is taken not to want the lock any more: a part-wise
// read or write goes on rather than stand still.
constexpr int MostHandOverMs = 100;

// How often this thread holds the lock now.
thread_local int held = 0;
// The writes in parts this thread runs now.
thread_local int writing = 0;

} // namespace

DbLock &DbLock::instance()
{
    static DbLock lock;
    return lock;
}

bool DbLock::isWindow(QThread *thread) const
{
    const QCoreApplication *application = QCoreApplication::instance();
    return (application && thread == application->thread()) || m_waitedFor.contains(thread);
}

void DbLock::lock()
{
    if (held++ > 0) {
        m_mutex.lock();
        return;
    }
    // Counted as taken before it stops waiting, so that handOver() never sees a waiter gone
    // without its turn counted.
    if (m_mutex.tryLock()) {
        ++m_taken;
    } else {
        QThread *const self = QThread::currentThread();
        {
            QMutexLocker marks(&m_marks);
            const bool window = isWindow(self);
            m_waiters.insert(self, window);
            if (window)
                ++m_windowWaiting;
        }
        ++m_waiting;
        m_mutex.lock();
        ++m_taken;
        --m_waiting;
        QMutexLocker marks(&m_marks);
        if (m_waiters.take(self))
            --m_windowWaiting;
    }
    if (m_handing.load() > 0) {
        QMutexLocker locker(&m_handMutex);
        m_taking.wakeAll();
    }
}

void DbLock::unlock()
{
    --held;
    m_mutex.unlock();
}

bool DbLock::heldHere()
{
    return held > 0;
}

int DbLock::holdsHere()
{
    return held;
}

void DbLock::handOver()
{
    // Work in parts inside another operation keeps the lock between its parts.
    if (held > 0)
        return;
    const quint64 taken = m_taken.load();
    const int waiting = m_waiting.load();
    if (waiting == 0)
        return;
    ++m_handing;
    const quint64 handed = taken + quint64(waiting);
    {
        QMutexLocker locker(&m_handMutex);
        QDeadlineTimer bound(MostHandOverMs);
        while (m_taken.load() < handed && !bound.hasExpired())
            m_taking.wait(&m_handMutex, bound);
    }
    --m_handing;
}

void DbLock::setWaitedFor(QThread *thread, bool waitedFor)
{
    {
        QMutexLocker marks(&m_marks);
        const bool before = isWindow(thread);
        int &count = m_waitedFor[thread];
        count += waitedFor ? 1 : -1;
        if (count <= 0)
            m_waitedFor.remove(thread);
        const bool after = isWindow(thread);
        const auto waiter = m_waiters.find(thread);
        // A thread already waiting for the lock is counted anew.
        if (before != after && waiter != m_waiters.end()) {
            *waiter = after;
            m_windowWaiting += after ? 1 : -1;
        }
    }
    // A read of that thread waiting for writes in parts goes on now.
    if (waitedFor) {
        QMutexLocker locker(&m_writing);
        m_written.wakeAll();
    }
}

DbLock::WaitedFor::WaitedFor(QThread *thread)
    : m_thread(thread ? thread : QThread::currentThread())
{
    instance().setWaitedFor(m_thread, true);
}

DbLock::WaitedFor::~WaitedFor()
{
    instance().setWaitedFor(m_thread, false);
}

void DbLock::waitForWritesInParts()
{
    QThread *const self = QThread::currentThread();
    // A thread holding the lock (a read inside an operation) would keep the write from ending.
    if (writing > 0 || held > 0)
        return;
    // The marks are looked at with m_writing held, which setWaitedFor's wake needs: a mark set
    // after the look wakes the wait.
    QMutexLocker locker(&m_writing);
    const quint64 last = m_lastWrite;
    for (;;) {
        {
            QMutexLocker marks(&m_marks);
            if (isWindow(self))
                return;
        }
        if (m_writesInParts.empty() || *m_writesInParts.begin() > last || self->isInterruptionRequested())
            return;
        m_written.wait(&m_writing, PollMs);
    }
}

DbLock::WritingInParts::WritingInParts()
{
    ++writing;
    DbLock &lock = instance();
    QMutexLocker locker(&lock.m_writing);
    m_number = ++lock.m_lastWrite;
    lock.m_writesInParts.insert(m_number);
}

DbLock::WritingInParts::~WritingInParts()
{
    --writing;
    DbLock &lock = instance();
    QMutexLocker locker(&lock.m_writing);
    lock.m_writesInParts.erase(m_number);
    lock.m_written.wakeAll();
}
