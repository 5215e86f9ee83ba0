#include "StopRequest.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

void StopRequest::request()
{
    {
        // Under the mutex, so a sleeper cannot miss the wake between its check and its wait.
        QMutexLocker lock(&m_mutex);
        m_requested = true;
    }
    m_wake.wakeAll();
}

bool StopRequest::sleep(int msecs)
{
    const QDeadlineTimer deadline(msecs);
    QMutexLocker lock(&m_mutex);
    while (!m_requested && !deadline.hasExpired())
        m_wake.wait(&m_mutex, deadline);
    return m_requested;
}
