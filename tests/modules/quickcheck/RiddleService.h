#pragma once

#include <database/KOVDataBase.h>

#include <SoapTestServer.h>
#include <SqlTestHelpers.h>

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// The quick check's service clients against a SOAP test server: the real-number host names
// 127.0.0.1 and the service port setting the server's port. Point before a worker or page
// is built: they make their clients with the host at construction.
namespace RiddleService {

inline bool pointAt(const SoapTestServer &server)
{
    qputenv("KOV_SERVICE_PORT", QByteArray::number(server.port()));
    return SqlTest::exec("update sys.config set value='127.0.0.1' where name in ('vorn_host','sso_host')");
}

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

} // namespace RiddleService
