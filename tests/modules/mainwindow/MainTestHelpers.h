#pragma once

#include <database/KOVDataBase.h>

#include <SoapTestServer.h>
#include <SqlTestHelpers.h>

#include <QCryptographicHash>
#include <QStringList>
#include <QVector>

// The main window library's tests: every service (account, workbench, number check) at one
// SOAP test server on 127.0.0.1.
namespace MainTest {

using SqlTest::setConfig;

inline bool pointServicesAt(const SoapTestServer &server)
{
    qputenv("KOV_SERVICE_PORT", QByteArray::number(server.port()));
    if (!KOVDataBase::updateClientConfig({}, QStringLiteral("127.0.0.1"), QStringLiteral("86")))
        QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    return setConfig(QStringLiteral("sso_host"), QStringLiteral("127.0.0.1"))
           && setConfig(QStringLiteral("vorn_host"), QStringLiteral("127.0.0.1"));
}

inline QString md5(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// The argument values of each request of method, in arrival order.
inline QVector<QStringList> sent(const SoapTestServer &server, const QString &method)
{
    QVector<QStringList> result;
    for (const SoapTestServer::Request &request : server.requests()) {
        if (request.method != method)
            continue;
        QStringList values;
        for (const auto &argument : request.arguments)
            values.append(argument.second);
        result.append(values);
    }
    return result;
}

inline QString reply(int code, const QString &more = QString())
{
    return QStringLiteral("{\"rtnCode\":%1,\"rtnMemo\":\"m\"%2}").arg(code).arg(more);
}

} // namespace MainTest
