#pragma once

#include <SoapTestServer.h>

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// The anti-abuse module against a SOAP test server on 127.0.0.1.
namespace WoolService {

inline void pointAt(const SoapTestServer &server)
{
    qputenv("KOV_WOOL_HOST", "127.0.0.1");
    qputenv("KOV_SERVICE_PORT", QByteArray::number(server.port()));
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

// A list reply: one element of "rs" per record.
inline QString listReply(int code, const QList<QMap<QString, QString>> &records)
{
    QStringList elements;
    for (const auto &record : records) {
        QStringList members;
        for (auto it = record.cbegin(); it != record.cend(); ++it)
            members << QStringLiteral(R"("%1":"%2")").arg(it.key(), it.value());
        elements << QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    return QStringLiteral(R"({"rtnCode":%1,"rtnMemo":"m","rsCount":%2,"rs":[%3]})")
        .arg(code)
        .arg(records.size())
        .arg(elements.join(QLatin1Char(',')));
}

} // namespace WoolService
