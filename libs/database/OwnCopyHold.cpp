/*
 * Counts the OwnCopyHold objects alive under one function-local mutex. Destroying the last one
 * wakes every thread blocked in waitUntilLetGo, and each such thread counts itself in waiters
 * while it waits.
 */
#include "OwnCopyHold_p.h"

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

namespace {

QMutex &holdMutex()
{
    static QMutex mutex;
    return mutex;
}

QWaitCondition &letGo()
{
    static QWaitCondition condition;
    return condition;
}

// The copies holding the files now and the threads waiting for them, guarded by holdMutex().
int holds = 0;
int waiters = 0;

} // namespace

OwnCopyHold::OwnCopyHold()
{
    const QMutexLocker locker(&holdMutex());
    ++holds;
}

OwnCopyHold::~OwnCopyHold()
{
    const QMutexLocker locker(&holdMutex());
    if (--holds == 0)
        letGo().wakeAll();
}

bool OwnCopyHold::held()
{
    const QMutexLocker locker(&holdMutex());
    return holds > 0;
}

bool OwnCopyHold::waitUntilLetGo()
{
    QThread *const self = QThread::currentThread();
    QMutexLocker locker(&holdMutex());
    ++waiters;
    while (holds > 0 && !self->isInterruptionRequested())
        letGo().wait(&holdMutex(), PollMs);
    --waiters;
    // False only when the loop ended on an interruption while a hold was still alive.
    return holds == 0;
}

int OwnCopyHold::waiting()
{
    const QMutexLocker locker(&holdMutex());
    return waiters;
}
