/*
 * Accepts each connection on the server's thread, waits for a whole request head, records its
 * target and answers from the shared HttpTestState table. Each socket is a child of the listener
 * and deletes itself once disconnected. An answer is written with "Connection: close" and the
 * socket is closed after it, except that a stall leaves it open, a closed answer drops it at once,
 * and an endless answer keeps feeding it from bytesWritten or from a timer.
 */
#include "HttpTestListener.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Any status not listed still gets a reason phrase, so the status line stays well formed.
QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

HttpTestListener::HttpTestListener(std::shared_ptr<HttpTestState> state)
    : m_state(std::move(state))
{
}

void HttpTestListener::incomingConnection(qintptr socketDescriptor)
{
    auto *socket = new QTcpSocket(this);
    socket->setSocketDescriptor(socketDescriptor);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

void HttpTestListener::readRequest(QTcpSocket *socket)
{
    // The head is kept in the socket's buffer until it is complete; one request per connection.
    if (socket->property("answered").toBool())
        return;
    // Peeking leaves the bytes in the buffer, so a head split over several readyRead signals is
    // seen whole later.
    const QByteArray pending = socket->peek(socket->bytesAvailable());
    if (!pending.contains("\r\n\r\n"))
        return;
    // Set before answering, so further readyRead signals, such as a request body, are ignored.
    socket->setProperty("answered", true);
    // "GET /a?b HTTP/1.1" splits on blanks into three parts; value(1) is "/a?b", or empty when the
    // line has no blank.
    const QList<QByteArray> requestLine = pending.left(pending.indexOf("\r\n")).split(' ');
    socket->readAll();
    answer(socket, requestLine.value(1));
}

void HttpTestListener::answer(QTcpSocket *socket, const QByteArray &target)
{
    const QString text = QString::fromUtf8(target);
    m_state->record(text);
    // The query is dropped: "/a?b" is looked up as "/a". A path without an entry gets the default
    // Answer, 404 "Not Found".
    const HttpTestState::Answer answer = m_state->answer(text.section(QLatin1Char('?'), 0, 0));
    // A stall with nothing to send writes no head at all and leaves the connection open.
    if (answer.stall && answer.body.isEmpty())
        return;
    if (answer.closed) {
        socket->disconnectFromHost();
        return;
    }

    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' '
                      + reason(answer.status) + "\r\n";
    for (const QByteArray &header : answer.headers)
        head += header + "\r\n";
    if (answer.endlessIntervalMs >= 0) {
        socket->write(head + "Connection: close\r\n\r\n");
        sendEndless(socket, answer.endlessIntervalMs);
        return;
    }
    // A stall announces one byte more than it sends: body "abc" gives "Content-Length: 4", so the
    // client waits for a byte that never comes.
    const int announced = answer.body.size() + (answer.stall ? 1 : 0);
    if (answer.lengthDeclared)
        head += "Content-Length: " + QByteArray::number(announced) + "\r\n";
    socket->write(head + "Connection: close\r\n\r\n");
    socket->write(answer.body);
    if (!answer.stall)
        socket->disconnectFromHost();
}

void HttpTestListener::sendEndless(QTcpSocket *socket, int intervalMs)
{
    const QPointer<QTcpSocket> peer(socket);
    if (intervalMs == 0) {
        // Only as fast as the peer reads: the server holds a bounded amount.
        const auto more = [peer] {
            static const QByteArray piece(64 * 1024, 'x');
            // New 64 KiB pieces are written only while fewer than 256 KiB are waiting, so the
            // unsent data stays below 320 KiB.
            if (peer && peer->state() == QAbstractSocket::ConnectedState && peer->bytesToWrite() < 256 * 1024)
                peer->write(piece);
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        // The first write is needed to start the chain, because bytesWritten only fires after
        // something has been written.
        more();
        return;
    }
    // The timer is a child of the socket and dies with it; the QPointer guards against the socket
    // already being gone.
    auto *timer = new QTimer(socket);
    connect(timer, &QTimer::timeout, socket, [peer] {
        if (peer && peer->state() == QAbstractSocket::ConnectedState)
            peer->write(QByteArray(1024, 'x'));
    });
    timer->start(intervalMs);
}
