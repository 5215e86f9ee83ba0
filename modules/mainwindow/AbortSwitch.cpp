/*
 * Guards the stop flag and the armed cancel under one mutex, so abort() and arm() never
 * interleave.
 */
#include "AbortSwitch_p.h"

void AbortSwitch::abort()
{
    QMutexLocker lock(&m_mutex);
    m_aborted = true;
    // The cancel runs under the lock, so disarm() waits for it to return before the worker's
    // target can go.
    if (m_cancel)
        m_cancel();
}

bool AbortSwitch::isAborted() const
{
    QMutexLocker lock(&m_mutex);
    return m_aborted;
}

bool AbortSwitch::arm(std::function<void()> cancel)
{
    QMutexLocker lock(&m_mutex);
    if (m_aborted)
        return false;
    m_cancel = std::move(cancel);
    return true;
}

void AbortSwitch::disarm()
{
    QMutexLocker lock(&m_mutex);
    m_cancel = nullptr;
}
