#pragma once

#include <QMutex>

#include <functional>

// Lets one thread stop the work of another: the worker arms the switch with the abort of the
// service client it is about to call, and abort() from any thread sets the stop flag and
// aborts that client. A switch once thrown stays thrown.
class AbortSwitch
{
public:
    // Any thread.
    void abort();
    bool isAborted() const;

    // The worker's thread: cancel is what abort() calls until disarm(). False, and nothing
    // armed, when the switch was thrown already.
    bool arm(std::function<void()> cancel);
    void disarm();

private:
    mutable QMutex m_mutex;
    bool m_aborted = false;
    std::function<void()> m_cancel;
};
