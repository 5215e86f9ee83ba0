#include "DbLock_p.h"

#include <QDeadlineTimer>

namespace {

// Past this a thread counted as waiting is taken not to want the lock any more: a part-wise
// read or write goes on rather than stand still.
constexpr int MostHandOverMs = 100;

// How often this thread holds the lock now.
thread_local int held = 0;

} // namespace

DbLock &DbLock::instance()
{
    static DbLock lock;
    return lock;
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
        ++m_waiting;
        m_mutex.lock();
        ++m_taken;
        --m_waiting;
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
