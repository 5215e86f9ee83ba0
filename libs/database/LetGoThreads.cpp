#include "LetGoThreads.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QVector>

#include <atomic>

#include <unistd.h>

namespace {

// Made once and never destroyed: a thread past the end still looks at it while exit destroys
// statics.
struct Listed
{
    QMutex mutex;
    // The threads listed, by the graphical thread alone.
    QVector<QPointer<QThread>> threads;
    // The threads still running when the end's wait ran out.
    QVector<const QThread *> outlasted;
    std::atomic_bool over{false};
    bool ended = false;
    bool hooked = false;
    QDeadlineTimer endWait;
};

Listed &listed()
{
    static Listed *const made = new Listed;
    return *made;
}

// The Holding spans the calling thread is in.
thread_local int holding = 0;

void endAtTheApplicationsEnd()
{
    LetGoThreads::end();
}

} // namespace

void LetGoThreads::add(QThread *thread)
{
    Listed &all = listed();
    if (!all.hooked && QCoreApplication::instance()) {
        all.hooked = true;
        qAddPostRoutine(endAtTheApplicationsEnd);
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, endAtTheApplicationsEnd);
    }
    all.threads.removeAll(QPointer<QThread>());
    all.threads.append(thread);
}

bool LetGoThreads::end()
{
    Listed &all = listed();
    if (!all.ended)
        all.endWait = QDeadlineTimer(EndWaitMs);
    all.ended = true;
    for (const QPointer<QThread> &thread : qAsConst(all.threads)) {
        if (thread)
            thread->requestInterruption();
    }
    bool ended = true;
    for (const QPointer<QThread> &thread : qAsConst(all.threads)) {
        if (thread && !thread->wait(all.endWait))
            ended = false;
    }
    if (!ended) {
        const QMutexLocker lock(&all.mutex);
        for (const QPointer<QThread> &thread : qAsConst(all.threads)) {
            if (thread && thread->isRunning())
                all.outlasted.append(thread.data());
        }
        all.over = true;
    }
    return ended;
}

void LetGoThreads::stayOutOfExit()
{
    Listed &all = listed();
    if (!all.over || holding > 0)
        return;
    {
        const QMutexLocker lock(&all.mutex);
        if (!all.outlasted.contains(QThread::currentThread()))
            return;
    }
    // Until the process ends: nothing here is destroyed by exit.
    for (;;)
        pause();
}

bool LetGoThreads::stopAsked()
{
    stayOutOfExit();
    return QThread::currentThread()->isInterruptionRequested();
}

LetGoThreads::Holding::Holding()
{
    ++holding;
}

LetGoThreads::Holding::~Holding()
{
    --holding;
}
