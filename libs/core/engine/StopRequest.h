#pragma once

#include <QMutex>
#include <QWaitCondition>

#include <atomic>

// A stop flag that a worker thread can sleep on: request() from any thread sets it and ends a
// sleep in progress at once, so an owner waiting for the worker is released without delay.
class StopRequest
{
public:
    void request();
    void clear() { m_requested = false; }
    bool isRequested() const { return m_requested; }

    // Sleeps msecs, or less once a stop is requested. True when a stop is requested.
    bool sleep(int msecs);

private:
    std::atomic_bool m_requested{false};
    QMutex m_mutex;
    QWaitCondition m_wake;
};
