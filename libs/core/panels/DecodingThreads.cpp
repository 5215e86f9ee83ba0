#include "DecodingThreads_p.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QThreadPool>
#include <QtConcurrent>

#include <map>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Lowers the calling decoding thread's share of the processors below the window's thread, once.
void giveWayToTheWindow()
{
    static thread_local bool lowered = false;
    if (!lowered)
        setpriority(PRIO_PROCESS, id_t(gettid()), 10);
    lowered = true;
}

// Made once and never destroyed: a check may still look at it while exit destroys statics.
struct Threads
{
    Threads() { pool.setMaxThreadCount(2); }

    QThreadPool pool;
    QMutex mutex;
    // The flags of the checks asked for and not yet ended, by the number each was given.
    std::map<quint64, std::shared_ptr<std::atomic_bool>> flags;
    quint64 lastId = 0;
    bool ended = false;
    // When the end's wait runs out: its first call sets it, the later ones wait what is left.
    QDeadlineTimer endWait;
    bool endHooked = false;
};

Threads &threads()
{
    static Threads *const made = new Threads;
    return *made;
}

void endAtTheApplicationsEnd()
{
    DecodingThreads::end();
}

} // namespace

QFuture<PanelBody::Checked> DecodingThreads::run(const std::shared_ptr<std::atomic_bool> &cancelled, Check check)
{
    Threads &all = threads();
    quint64 id = 0;
    {
        QMutexLocker lock(&all.mutex);
        if (!all.endHooked && QCoreApplication::instance()) {
            // The first check is asked for on the application's thread: its end comes there.
            all.endHooked = true;
            qAddPostRoutine(endAtTheApplicationsEnd);
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, endAtTheApplicationsEnd);
        }
        if (all.ended)
            *cancelled = true;
        id = ++all.lastId;
        all.flags.emplace(id, cancelled);
    }
    return QtConcurrent::run(&all.pool, [id, check = std::move(check)]() mutable {
        giveWayToTheWindow();
        const PanelBody::Checked checked = check();
        // What the check holds (its fetch's share of the pixels) goes before its end is
        // reported, not as the pool drops the task some time after.
        check = nullptr;
        Threads &all = threads();
        QMutexLocker lock(&all.mutex);
        all.flags.erase(id);
        return checked;
    });
}

bool DecodingThreads::end()
{
    Threads &all = threads();
    QDeadlineTimer wait;
    {
        QMutexLocker lock(&all.mutex);
        if (!all.ended)
            all.endWait = QDeadlineTimer(EndWaitMs);
        all.ended = true;
        wait = all.endWait;
        for (const auto &flag : all.flags)
            *flag.second = true;
    }
    // A check dropped from the queue never ends: its flag goes with it.
    all.pool.clear();
    const bool ended = all.pool.waitForDone(int(wait.remainingTime()));
    QMutexLocker lock(&all.mutex);
    if (ended)
        all.flags.clear();
    return ended;
}
