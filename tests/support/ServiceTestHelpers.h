#pragma once

#include "SoapTestServer.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtTest>

#include <memory>

// What the tests of the service clients share: a SOAP test server the clients call and the
// check of the one request a call sent.
namespace ServiceTest {

// A test server that the service port setting points at, so that a client given the port
// text "80" (or any port text it takes for the service port) calls it.
inline std::unique_ptr<SoapTestServer> startServer()
{
    auto server = std::make_unique<SoapTestServer>();
    qputenv("KOV_SERVICE_PORT", QByteArray::number(server->port()));
    return server;
}

// Whether the server received exactly one request: method at "/wsdl" in the service's
// namespace, with the arguments names and values in this order, none in a namespace of its own
// (a difference is logged as the test's failure). The request goes to seen.
inline bool receivedOnly(const SoapTestServer &server, const QString &method, const QStringList &names,
                         const QStringList &values, SoapTestServer::Request *seen = nullptr)
{
    const QVector<SoapTestServer::Request> requests = server.requests();
    if (!QTest::qCompare(requests.size(), 1, "requests", "1", __FILE__, __LINE__))
        return false;
    const SoapTestServer::Request &request = requests.first();
    if (seen)
        *seen = request;
    return QTest::qCompare(request.path, QStringLiteral("/wsdl"), "path", "\"/wsdl\"", __FILE__, __LINE__)
        && QTest::qCompare(request.method, method, "method", "method", __FILE__, __LINE__)
        && QTest::qCompare(request.methodNamespace, QStringLiteral("http://127.0.0.1/wsdl"), "namespace",
                           "\"http://127.0.0.1/wsdl\"", __FILE__, __LINE__)
        && QTest::qCompare(request.arguments, SoapTestServer::arguments(names, values), "arguments",
                           "names and values", __FILE__, __LINE__)
        && QTest::qCompare(request.argumentNamespaces, QStringList(QVector<QString>(names.size()).toList()),
                           "argument namespaces", "none", __FILE__, __LINE__);
}

// The methods of the requests the server received, in order.
inline QStringList methods(const SoapTestServer &server)
{
    QStringList names;
    for (const SoapTestServer::Request &request : server.requests())
        names << request.method;
    return names;
}

inline QVector<SoapTestServer::Request> requestsOf(const SoapTestServer &server, const QString &method)
{
    QVector<SoapTestServer::Request> found;
    for (const SoapTestServer::Request &request : server.requests()) {
        if (request.method == method)
            found << request;
    }
    return found;
}

// Arguments of one request as name -> value.
inline QMap<QString, QString> arguments(const SoapTestServer::Request &request)
{
    QMap<QString, QString> map;
    for (const auto &argument : request.arguments)
        map.insert(argument.first, argument.second);
    return map;
}

} // namespace ServiceTest
