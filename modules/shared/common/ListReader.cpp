#include "ListReader.h"

#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QThreadPool>
#include <QVector>

#include <malloc.h>

struct ListReader::Handover
{
    QMutex mutex;
    // Null once the owner has let go of the thread.
    ListReader *owner;
    std::function<void()> done;
};

ListReader::ListReader(QObject *parent)
    : QObject(parent)
{
    startThread();
}

ListReader::~ListReader()
{
    // A heavy user's list takes seconds to read, and its step in hand still takes its time to
    // stop and to free what it read: the owner going (a page closed, a sign-off, the client
    // quitting) waits for none of it.
    letThreadGo();
}

void ListReader::startThread()
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("ListReader"));
    m_runner = new QObject;
    m_runner->moveToThread(m_thread);
    m_handover = std::make_shared<Handover>();
    m_handover->owner = this;
    m_thread->start();
}

void ListReader::letThreadGo()
{
    std::function<void()> done;
    {
        QMutexLocker locker(&m_handover->mutex);
        m_handover->owner = nullptr;
        done = std::move(m_handover->done);
    }
    // A done that never runs holds its read's lists.
    if (done)
        releaseAside(std::move(done));
    m_thread->requestInterruption();
    m_thread->quit();
    // The work in hand ends at its next stop; a pool thread then frees the thread. The
    // application waits for the pool as it ends, so no work outlives the database.
    QThreadPool::globalInstance()->start([thread = m_thread, runner = m_runner] {
        thread->wait();
        delete runner;
        delete thread;
    });
    m_thread = nullptr;
    m_runner = nullptr;
    m_handover.reset();
}

bool ListReader::stopAsked(int row)
{
    // Rows between two questions: a few milliseconds of a loop's work.
    constexpr int RowsAsked = 4096;
    return row % RowsAsked == 0 && QThread::currentThread()->isInterruptionRequested();
}

namespace {

// What a work on a reader's thread released aside, freed on that thread before its trim.
thread_local QVector<std::shared_ptr<void>> *releasedByWork = nullptr;

} // namespace

void ListReader::release(std::shared_ptr<void> data)
{
    // A work that runs on gives its leftovers back before the trim after it, in the arena they
    // came from: freed on a pool thread after that trim they would stay there, the process
    // holding a list more, and the next read's first allocation (under the database's lock)
    // would wait for glibc to sort them out.
    if (releasedByWork && !stopAsked()) {
        releasedByWork->append(std::move(data));
        return;
    }
    QThreadPool::globalInstance()->start([data = std::move(data)]() mutable {
        data.reset();
    });
}

void ListReader::read(std::function<void()> work, std::function<void()> done)
{
    Read made{std::move(work), std::move(done)};
    read([made] { return made; });
}

void ListReader::read(std::function<Read()> make)
{
    if (m_running) {
        m_waiting = std::move(make);
        return;
    }
    start(make);
}

void ListReader::cancel()
{
    m_waiting = nullptr;
    if (!m_running)
        return;
    letThreadGo();
    startThread();
    m_running = false;
    emit idle();
}

void ListReader::start(const std::function<Read()> &make)
{
    m_running = true;
    QMetaObject::invokeMethod(m_runner, [handover = m_handover, read = make()]() mutable {
        QVector<std::shared_ptr<void>> released;
        releasedByWork = &released;
        read.work();
        releasedByWork = nullptr;
        if (stopAsked()) {
            for (std::shared_ptr<void> &data : released)
                release(std::move(data));
        }
        released.clear();
        // What the work freed here (the tables and vectors of a heavy user's list) stays in this
        // thread's allocator arena otherwise, pinned by the few blocks the result keeps there.
        // A stopped work leaves it to the next trim (each takes all arenas).
        if (!stopAsked())
            malloc_trim(0);
        // The work's captures go here; the done goes to the owner, or here once it has gone.
        std::function<void()> done = std::move(read.done);
        read = Read();
        QMutexLocker locker(&handover->mutex);
        if (!handover->owner)
            return;
        handover->done = std::move(done);
        ListReader *owner = handover->owner;
        QMetaObject::invokeMethod(owner, [owner, handover] { owner->finished(handover); }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

void ListReader::finished(const std::shared_ptr<Handover> &from)
{
    // A thread let go of (cancel()) may have handed its done over just before.
    if (from != m_handover)
        return;
    std::function<void()> done;
    {
        QMutexLocker locker(&from->mutex);
        done = std::move(from->done);
    }
    // Still running while done runs: a read done asks for waits, and starts below.
    if (done)
        done();
    m_running = false;
    if (m_waiting) {
        start(std::exchange(m_waiting, nullptr));
        return;
    }
    emit idle();
}
