#include "ListReader.h"

#include <QThread>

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
    m_thread->quit();
    m_thread->wait();
    delete m_runner;
    delete m_thread;
}

void ListReader::read(std::function<void()> work, std::function<void()> done)
{
    Read read{std::move(work), std::move(done)};
    if (m_running) {
        m_waiting = std::move(read);
        return;
    }
    start(std::move(read));
}

void ListReader::cancel()
{
    m_waiting = Read();
    m_canceledBelow = m_started + 1;
}

void ListReader::start(Read read)
{
    m_running = true;
    const quint64 number = ++m_started;
    QMetaObject::invokeMethod(m_runner, [this, number, read] {
        read.work();
        // The owner waits for this work before it goes; the call below is dropped once it has.
        QMetaObject::invokeMethod(this, [this, number, done = read.done] { finished(number, done); },
                                  Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

void ListReader::finished(quint64 number, const std::function<void()> &done)
{
    m_running = false;
    if (number >= m_canceledBelow && done)
        done();
    if (m_waiting.work) {
        start(std::exchange(m_waiting, Read()));
        return;
    }
    if (!m_running)
        emit idle();
}
