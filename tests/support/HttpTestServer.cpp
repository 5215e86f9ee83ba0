#include "HttpTestServer.h"

#include "HttpTestListener.h"
#include "HttpTestState.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QSemaphore>
#include <QTcpServer>
#include <QThread>

HttpTestServer::HttpTestServer()
    : m_state(std::make_shared<HttpTestState>())
{
    QSemaphore listening;
    m_thread = QThread::create([this, &listening] {
        HttpTestListener listener(m_state);
        listener.listen(QHostAddress::LocalHost, 0);
        m_port = listener.serverPort();
        listening.release();
        QEventLoop loop; // ended by quit() of the thread
        loop.exec();
    });
    m_thread->start();
    listening.acquire();
}

HttpTestServer::~HttpTestServer()
{
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

QString HttpTestServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

QString HttpTestServer::refusedUrl(const QString &path)
{
    // A port the system just handed out and got back: nothing listens on it unless another
    // process happens to take it in between.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
}

void HttpTestServer::serve(const QString &path, const QByteArray &body, const QByteArray &contentType)
{
    HttpTestState::Answer answer;
    answer.status = 200;
    answer.headers = {"Content-Type: " + contentType};
    answer.body = body;
    m_state->setAnswer(path, answer);
}

void HttpTestServer::serveStatus(const QString &path, int status, const QByteArray &body,
                                 const QList<QByteArray> &headers)
{
    HttpTestState::Answer answer;
    answer.status = status;
    answer.headers = headers;
    answer.body = body;
    m_state->setAnswer(path, answer);
}

void HttpTestServer::serveStall(const QString &path, const QByteArray &sentBody)
{
    HttpTestState::Answer answer;
    answer.status = 200;
    answer.body = sentBody;
    answer.stall = true;
    m_state->setAnswer(path, answer);
}

QStringList HttpTestServer::requests() const
{
    return m_state->requests();
}
