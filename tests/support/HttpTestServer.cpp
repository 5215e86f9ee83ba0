/*
 * The test thread's side of the HTTP server. Each serve call builds an HttpTestState::Answer and
 * stores it under a path in the state it shares with the listener, and requests() reads back what
 * the listener recorded. A later call for the same path replaces the earlier answer.
 */
#include "HttpTestServer.h"

#include "HttpTestListener.h"
#include "HttpTestState.h"

#include <QHostAddress>
#include <QTcpServer>

HttpTestServer::HttpTestServer()
    : m_state(std::make_shared<HttpTestState>())
    , m_listener([state = m_state] { return std::make_unique<HttpTestListener>(state); })
{
}

QString HttpTestServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_listener.port()).arg(path);
}

QString HttpTestServer::refusedUrl(const QString &path)
{
    // A port the system just handed out and got back: nothing listens on it unless another
    // process happens to take it in between.
    QTcpServer probe;
    // Port 0 lets the system pick a free port, which is read back and released.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
}

void HttpTestServer::serve(const QString &path, const QByteArray &body, const QByteArray &contentType)
{
    HttpTestState::Answer answer;
    answer.status = 200;
    // lengthDeclared keeps its default, so the listener sends a Content-Length.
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

void HttpTestServer::serveEncoded(const QString &path, const QByteArray &contentEncoding,
                                  const QByteArray &body, const QByteArray &contentType)
{
    HttpTestState::Answer answer;
    answer.status = 200;
    answer.headers = {"Content-Type: " + contentType, "Content-Encoding: " + contentEncoding};
    answer.body = body;
    // Without a length, the end of the body is marked only by the connection closing.
    answer.lengthDeclared = false;
    m_state->setAnswer(path, answer);
}

void HttpTestServer::serveStall(const QString &path, const QByteArray &sentBody)
{
    HttpTestState::Answer answer;
    answer.status = 200;
    answer.body = sentBody;
    // No headers are set, so the head carries only the status and the announced length.
    answer.stall = true;
    m_state->setAnswer(path, answer);
}

void HttpTestServer::serveClosed(const QString &path)
{
    HttpTestState::Answer answer;
    // Status, headers and body keep their defaults; the listener disconnects before using any of
    // them.
    answer.closed = true;
    m_state->setAnswer(path, answer);
}

void HttpTestServer::serveEndless(const QString &path, int intervalMs, const QByteArray &contentType)
{
    HttpTestState::Answer answer;
    answer.status = 200;
    answer.headers = {"Content-Type: " + contentType};
    // The body stays empty, and a non-negative interval makes the listener write the head without
    // a length and then stream.
    answer.endlessIntervalMs = intervalMs;
    m_state->setAnswer(path, answer);
}

QStringList HttpTestServer::requests() const
{
    return m_state->requests();
}
