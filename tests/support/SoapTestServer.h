#pragma once

#include "ListenerThread.h"

#include <QByteArray>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class SoapTestState;

// A SOAP 1.1 server on KDSoap's server library, listening on 127.0.0.1 at a free port in a
// thread of its own for the life of the object (one per test). Requests to "/wsdl" are
// recorded, and each method answers from a table the test fills: a return value, a SOAP
// fault (HTTP 500), a raw HTTP answer, a body in a content encoding, a stall (never answers)
// or a return value trickled out in small pieces. A method without an entry answers a Server fault.
class SoapTestServer
{
public:
    struct Request
    {
        QString path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QString method;
        QString methodNamespace;
        QVector<QPair<QString, QString>> arguments;
        QStringList argumentNamespaces;
    };

    SoapTestServer();
    // Listens on another loopback address (127.0.0.2 …) and, when given, a chosen port:
    // two servers at one port then stand for two hosts of one service.
    SoapTestServer(const QHostAddress &address, quint16 port);

    quint16 port() const { return m_listener.port(); }

    void answerReturn(const QString &method, const QString &returnText);
    // Answers only requests of method whose argument argumentName is argumentValue; takes
    // precedence over the method's other answers.
    void answerReturn(const QString &method, const QString &argumentName,
                      const QString &argumentValue, const QString &returnText);
    void answerFault(const QString &method, const QString &faultCode, const QString &faultString);
    // Sent as it is, with "Connection: close".
    void answerHttp(const QString &method, int status, const QByteArray &contentType, const QByteArray &body);
    // Status 200 with "Content-Encoding: <contentEncoding>" whatever the request asked for, then
    // body as it is, without a length: the connection closes after it.
    void answerEncoded(const QString &method, const QByteArray &contentEncoding, const QByteArray &body);
    void answerStall(const QString &method);
    // A return value whose answer goes out a few bytes every intervalMs.
    void answerTrickle(const QString &method, const QString &returnText, int intervalMs);
    // The same for requests of method whose argument argumentName is argumentValue only.
    void answerTrickle(const QString &method, const QString &argumentName,
                       const QString &argumentValue, const QString &returnText, int intervalMs);

    // Hostile mode: from now on every string in every JSON return value (at any depth) is
    // value (see HostileValues); a null value ends the mode. Numbers stay as they are.
    void setHostile(const QString &value);
    // A return value of size bytes, streamed without a length as fast as the client reads.
    void answerOversized(const QString &method, qint64 size);

    QVector<Request> requests() const;
    // Waits until count requests have arrived (calls that the server stalls are then blocked
    // in it); false when the test's bound (TestBound.h) passed first.
    bool waitForRequests(int count) const;
    // Trickled answers whose client closed the connection before they were whole: calls the
    // client ended (a deadline, an abort) before the answer did.
    int cutAnswers() const;

    // Argument list of a request: names paired with values in order.
    static QVector<QPair<QString, QString>> arguments(const QStringList &names, const QStringList &values);

private:
    std::shared_ptr<SoapTestState> m_state;
    ListenerThread m_listener;
};
