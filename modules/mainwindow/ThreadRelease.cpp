/*
 * Waits for a closing worker until a deadline, deletes it if it has ended, and otherwise detaches
 * it so it deletes itself when it finishes.
 */
#include "ThreadRelease_p.h"

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>

#include <QThread>

void ThreadRelease::release(QThread *thread, QDeadlineTimer deadline)
{
    if (!thread)
        return;
    if (KOVDataBase::waitFor(thread, deadline)) {
        delete thread;
        return;
    }
    DebugLine::write(QStringLiteral("Thread %1 still running at close.").arg(thread->metaObject()->className()));
    // Signals the thread emits later then reach no receiver.
    thread->disconnect();
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // It may have ended between the wait and the connection.
    if (thread->isFinished())
        delete thread;
}
