/*
 * Records each SOAP request in the shared state and then answers it from the state's table.
 * newRequest keeps the HTTP headers; processRequest passes them on to processRequestWithPath, with
 * the path taken from their "_path" entry. There the request is copied into a
 * SoapTestServer::Request, recorded, and answered according to the answer's kind. Return and Fault
 * go out through KDSoap's own response. The other kinds call prepareDelayedResponse and write raw
 * HTTP themselves, and stream and trickle keep writing from timers after the call has returned.
 */
#include "SoapTestHandler.h"

#include <QAbstractSocket>
#include <QPointer>
#include <QTimer>

namespace {

// Status line and headers for a body of length bytes; rawHeaders(500, "text/xml", 12) gives
// "HTTP/1.1 500 Test" with Content-Length 12.
QByteArray rawHeaders(int status, const QByteArray &contentType, int length)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " Test\r\nContent-Type: " + contentType
        + "\r\nContent-Length: " + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n";
}

QByteArray returnEnvelope(const QString &method, const QString &methodNamespace, const QString &text)
{
    // Escaped so that characters such as < and & in the return text stay text inside the XML.
    QString escaped = text.toHtmlEscaped();
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                          "<soap:Body><n:%1Response xmlns:n=\"%2\"><return>%3</return></n:%1Response>"
                          "</soap:Body></soap:Envelope>")
        .arg(method, methodNamespace, escaped)
        .toUtf8();
}

} // namespace

SoapTestHandler::SoapTestHandler(std::shared_ptr<SoapTestState> state)
    : m_state(std::move(state))
{
}

bool SoapTestHandler::newRequest(const QByteArray &, const QMap<QByteArray, QByteArray> &httpHeaders)
{
    // Kept until processRequest of the same request, which reads the path from these headers.
    m_headers = httpHeaders;
    return false; // KDSoap parses the message as usual.
}

void SoapTestHandler::processRequest(const KDSoapMessage &request, KDSoapMessage &response, const QByteArray &soapAction)
{
    processRequestWithPath(request, response, soapAction, QString::fromLatin1(m_headers.value("_path")));
}

void SoapTestHandler::processRequestWithPath(const KDSoapMessage &request, KDSoapMessage &response,
                                             const QByteArray &, const QString &path)
{
    SoapTestServer::Request recorded;
    recorded.path = path;
    recorded.headers = m_headers;
    recorded.method = request.name();
    recorded.methodNamespace = request.namespaceUri();
    for (const KDSoapValue &argument : request.arguments()) {
        recorded.arguments.append({argument.name(), argument.value().toString()});
        recorded.argumentNamespaces.append(argument.namespaceUri());
    }
    // Recorded before answering, so requests() also lists calls whose answer stalls or never
    // finishes.
    m_state->record(recorded);

    const SoapTestState::Answer answer = m_state->answer(recorded.method, recorded.arguments);
    switch (answer.kind) {
    case SoapTestState::Answer::Return:
        // A response named "<method>Response" with a single "return" argument.
        response = KDSoapValue(recorded.method + QStringLiteral("Response"), QVariant());
        response.addArgument(QStringLiteral("return"), answer.text);
        break;
    case SoapTestState::Answer::Fault:
        setFault(answer.faultCode, answer.text);
        break;
    case SoapTestState::Answer::Http:
        // Keeps KDSoap from writing its own reply, so the bytes below are the whole answer.
        prepareDelayedResponse();
        writeHTTP(rawHeaders(answer.status, answer.contentType, answer.body.size()) + answer.body);
        break;
    case SoapTestState::Answer::Encoded:
        prepareDelayedResponse();
        // No Content-Length here, so closing the connection is what marks the end of the body.
        writeHTTP("HTTP/1.1 200 Test\r\nContent-Type: " + answer.contentType + "\r\nContent-Encoding: "
                  + answer.contentEncoding + "\r\nConnection: close\r\n\r\n" + answer.body);
        serverSocket()->disconnectFromHost();
        break;
    case SoapTestState::Answer::Stall:
        // Nothing is ever written, so the client waits until it gives up.
        prepareDelayedResponse();
        break;
    case SoapTestState::Answer::Oversized:
        prepareDelayedResponse();
        writeHTTP("HTTP/1.1 200 Test\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n");
        // The headers carry no length; stream closes the connection once the whole envelope is
        // out.
        stream(recorded.method, recorded.methodNamespace, answer.size);
        break;
    case SoapTestState::Answer::Trickle: {
        prepareDelayedResponse();
        const QByteArray body = returnEnvelope(recorded.method, recorded.methodNamespace, answer.text);
        // The headers announce the exact body length, so a client can tell when trickle's pieces
        // are still incomplete.
        writeHTTP(rawHeaders(200, "text/xml", body.size()));
        trickle(body, answer.intervalMs);
        break;
    }
    }
}

void SoapTestHandler::stream(const QString &method, const QString &methodNamespace, qint64 size)
{
    // "%" marks where the filler goes: the envelope is split there into a head written now and a
    // tail written after size filler bytes.
    const QByteArray envelope = returnEnvelope(method, methodNamespace, QStringLiteral("%"));
    const int cut = envelope.indexOf('%');
    // A QPointer, so that ticks after the socket is deleted see null and stop.
    QPointer<QAbstractSocket> socket = serverSocket();
    socket->write(envelope.left(cut));
    auto *timer = new QTimer(this);
    // Shared so that the lambda, which cannot change its own copies, can count the bytes down
    // between ticks.
    auto left = std::make_shared<qint64>(size);
    const QByteArray tail = envelope.mid(cut + 1);
    connect(timer, &QTimer::timeout, this, [socket, timer, left, tail] {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
            timer->deleteLater();
            return;
        }
        // Only as fast as the peer reads: the server holds a bounded amount.
        if (socket->bytesToWrite() > 1024 * 1024)
            return;
        // At most 256 KiB per tick; a size of 600 KiB goes out as 256, 256 and 88 KiB, and then
        // the tail.
        const qint64 piece = qMin<qint64>(*left, 256 * 1024);
        socket->write(QByteArray(int(piece), 'A'));
        *left -= piece;
        if (*left == 0) {
            socket->write(tail);
            socket->disconnectFromHost();
            timer->deleteLater();
        }
    });
    // An interval of 0 runs a tick on every pass of the thread's event loop until all is written
    // or the socket has closed.
    timer->start(0);
}

void SoapTestHandler::trickle(const QByteArray &body, int intervalMs)
{
    QPointer<QAbstractSocket> socket = serverSocket();
    auto *timer = new QTimer(this);
    // Shared for the same reason as left in stream: the count must survive from one tick to the
    // next.
    auto sent = std::make_shared<int>(0);
    connect(timer, &QTimer::timeout, this, [socket, timer, sent, body, state = m_state] {
        const bool closed = !socket || socket->state() != QAbstractSocket::ConnectedState;
        if (closed || *sent >= body.size()) {
            // A count is recorded only when the peer left before the last byte; a finished body
            // just stops the timer.
            if (closed && *sent < body.size())
                state->recordCut();
            timer->deleteLater();
            return;
        }
        // Four bytes per tick: a 10-byte body goes out as 4, 4 and 2 bytes, and the fourth tick
        // deletes the timer.
        const int piece = qMin(4, body.size() - *sent);
        socket->write(body.mid(*sent, piece));
        *sent += piece;
    });
    timer->start(intervalMs);
}
