#include "ListReader.h"

#include <QThread>
#include <QThreadPool>

#include <malloc.h>

ListReader::ListReader(QObject *parent)
    : QObject(parent)
    , m_thread(new QThread)
    , m_runner(new QObject)
{
    m_thread->setObjectName(QStringLiteral("ListReader"));
    m_runner->moveToThread(m_thread);
    m_thread->start();
}

ListReader::~ListReader()
{
    // A heavy user's list takes seconds to read: the owner going (a page closed, a sign-off, the
    // client quitting) waits for the step in hand only.
    m_thread->requestInterruption();
    m_thread->quit();
    m_thread->wait();
    delete m_runner;
    delete m_thread;
}

bool ListReader::stopAsked(int row)
{
    // Rows between two questions: a few milliseconds of a loop's work.
    constexpr int RowsAsked = 4096;
    return row % RowsAsked == 0 && QThread::currentThread()->isInterruptionRequested();
}

void ListReader::release(std::shared_ptr<void> data)
{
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
    m_canceledBelow = m_started + 1;
}

void ListReader::start(const std::function<Read()> &make)
{
    m_running = true;
    const quint64 number = ++m_started;
    const Read read = make();
    QMetaObject::invokeMethod(m_runner, [this, number, read] {
        read.work();
        // What the work freed here (the tables and vectors of a heavy user's list) stays in this
        // thread's allocator arena otherwise, pinned by the few blocks the result keeps there.
        // A stopped work leaves it to the next trim (each takes all arenas): its owner waits.
        if (!stopAsked())
            malloc_trim(0);
        // The owner waits for this work before it goes; the call below is dropped once it has.
        QMetaObject::invokeMethod(this, [this, number, done = read.done] { finished(number, done); },
                                  Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

void ListReader::finished(quint64 number, const std::function<void()> &done)
{
    // Still running while done runs: a read done asks for waits, and starts below.
    if (number >= m_canceledBelow && done)
        done();
    m_running = false;
    if (m_waiting) {
        start(std::exchange(m_waiting, nullptr));
        return;
    }
    emit idle();
}
