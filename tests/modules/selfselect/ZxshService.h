#pragma once

#include <SoapTestServer.h>
#include <SqlTestHelpers.h>

#include <QElapsedTimer>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QThread>

// The self-selected module against one SOAP test server standing in for the workbench and
// account services: both hosts on 127.0.0.1, the service port the server's.
namespace ZxshService {

using Row = QMap<QString, QString>;

inline bool pointAt(const SoapTestServer &server)
{
    qputenv("KOV_SERVICE_PORT", QByteArray::number(server.port()));
    return SqlTest::exec(QStringLiteral(
        "update sys.config set value='127.0.0.1' where name in ('vorn_host','sso_host')"));
}

// A successful reply carrying records under "rs".
inline QString records(const QList<Row> &rows, const Row &fields = {})
{
    QStringList objects;
    for (const Row &row : rows) {
        QStringList members;
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            members << QStringLiteral(R"("%1":"%2")").arg(it.key(), it.value());
        objects << QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    QStringList top{QStringLiteral(R"("rtnCode":1)"), QStringLiteral(R"("rsCount":%1)").arg(rows.size())};
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        top << QStringLiteral(R"("%1":"%2")").arg(it.key(), it.value());
    top << QStringLiteral(R"("rs":[%1])").arg(objects.join(QLatin1Char(',')));
    return QLatin1Char('{') + top.join(QLatin1Char(',')) + QLatin1Char('}');
}

inline QString failure(const QString &memo)
{
    return QStringLiteral(R"({"rtnCode":0,"rtnMemo":"%1"})").arg(memo);
}

inline QStringList methods(const SoapTestServer &server)
{
    QStringList names;
    for (const SoapTestServer::Request &request : server.requests())
        names << request.method;
    return names;
}

inline int count(const SoapTestServer &server, const QString &method)
{
    return methods(server).count(method);
}

// Argument values of a request, in order.
inline QStringList values(const SoapTestServer::Request &request)
{
    QStringList found;
    for (const auto &argument : request.arguments)
        found << argument.second;
    return found;
}

// Argument values of the last request of a method.
inline QStringList lastValues(const SoapTestServer &server, const QString &method)
{
    const auto requests = server.requests();
    for (int i = requests.size() - 1; i >= 0; --i) {
        if (requests.at(i).method == method)
            return values(requests.at(i));
    }
    return {};
}

} // namespace ZxshService
