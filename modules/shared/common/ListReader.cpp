#include "ListReader.h"

#include <QThread>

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
    // A heavy user's list takes seconds to read: the owner going (a page closed) need not wait.
    m_thread->requestInterruption();
    m_thread->quit();
    m_thread->wait();
    delete m_runner;
    delete m_thread;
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
        // What a read of a heavy user's list freed stays in this thread's allocator arena
        // otherwise, pinned by the few blocks the result keeps there: hundreds of megabytes.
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
