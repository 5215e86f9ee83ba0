#pragma once

#include "ListenerThread.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class HttpTestState;

// A small HTTP/1.1 server listening on 127.0.0.1 at a free port in a thread of its own for
// the life of the object (one per test). Each GET is recorded and answered from a table the
// test fills, by path (the query does not count): a body with status 200, another status
// (404, 500, a redirect …), a body in a content encoding, a stall, a body without end, or a
// connection closed without an answer. A path without an entry answers
// 404. Every answer carries "Connection: close" and the connection closes after it. Through
// the server as the application's HTTP proxy, a test reaches any host name: the target of such
// a request is the whole address ("http://xlocalhost/x"), and so is the path it is served by.
class HttpTestServer
{
public:
    HttpTestServer();

    quint16 port() const { return m_listener.port(); }
    // "http://127.0.0.1:<port>" followed by path (which starts with "/" and may hold a query).
    QString url(const QString &path) const;
    // An address on 127.0.0.1 at a port nothing listens on: connecting is refused.
    static QString refusedUrl(const QString &path);

    void serve(const QString &path, const QByteArray &body,
               const QByteArray &contentType = "text/html; charset=utf-8");
    // headers: further header lines without line end, e.g. "Location: /other".
    void serveStatus(const QString &path, int status, const QByteArray &body = QByteArray(),
                     const QList<QByteArray> &headers = QList<QByteArray>());
    // Status 200 with "Content-Encoding: <contentEncoding>" whatever the request asked for, then
    // body as it is, without a length: the connection closes after it.
    void serveEncoded(const QString &path, const QByteArray &contentEncoding, const QByteArray &body,
                      const QByteArray &contentType = "text/html; charset=utf-8");
    // Sends status 200 announcing one byte more than sentBody, then sentBody, and never the
    // rest; with an empty sentBody nothing at all is sent. The reply never finishes.
    void serveStall(const QString &path, const QByteArray &sentBody = QByteArray());
    // Closes the connection as the request comes, without an answer.
    void serveClosed(const QString &path);
    // Status 200 without a length, then a body that never ends: as fast as the client reads
    // (intervalMs 0), or 1 KiB every intervalMs, until the client closes the connection.
    void serveEndless(const QString &path, int intervalMs = 0,
                      const QByteArray &contentType = "application/octet-stream");

    // The request target (path and query) of every request, in arrival order.
    QStringList requests() const;

private:
    std::shared_ptr<HttpTestState> m_state;
    ListenerThread m_listener;
};
