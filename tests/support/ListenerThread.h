#pragma once

#include "TestBound.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QSemaphore>
#include <QTcpServer>
#include <QThread>

#include <functional>
#include <memory>

// Runs a test server's listening socket in a thread of its own for the life of the object.
// The socket is made by makeListener inside that thread and listens on address (127.0.0.1
// unless given) at port (a free one unless given); the constructor returns once it does, or
// once listening failed (port() is then 0). Both waits for the thread end at the test's bound
// (TestBound.h).
class ListenerThread
{
public:
    explicit ListenerThread(const std::function<std::unique_ptr<QTcpServer>()> &makeListener,
                            const QHostAddress &address = QHostAddress(QHostAddress::LocalHost),
                            quint16 port = 0)
    {
        // Shared with the thread, which may release it after a wait that gave up.
        const auto listening = std::make_shared<QSemaphore>();
        m_thread.reset(QThread::create([this, listening, makeListener, address, port] {
            const std::unique_ptr<QTcpServer> listener = makeListener();
            listener->listen(address, port);
            m_port = listener->serverPort();
            listening->release();
            QEventLoop loop; // ended by quit() of the thread
            loop.exec();
        }));
        m_thread->start();
        if (!listening->tryAcquire(1, TestBound::remainingMs()))
            QTest::qFail(qPrintable(TestBound::gaveUp(QStringLiteral("the test server to listen"))), __FILE__,
                         __LINE__);
    }

    ~ListenerThread()
    {
        m_thread->quit();
        TestBound::waitForThread(*m_thread, QStringLiteral("the test server's listening thread"));
    }

    quint16 port() const { return m_port; }

private:
    std::unique_ptr<QThread> m_thread;
    quint16 m_port = 0;
};
