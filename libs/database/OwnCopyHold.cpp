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

// The copies holding the files now, guarded by holdMutex().
int holds = 0;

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
    while (holds > 0) {
        if (self->isInterruptionRequested())
            return false;
        letGo().wait(&holdMutex(), PollMs);
    }
    return true;
}
