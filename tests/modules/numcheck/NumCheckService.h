#pragma once

#include <database/KOVDataBase.h>

#include <ServiceTestHelpers.h>
#include <SoapTestServer.h>

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// The number-check threads of one provider against a SOAP test server: the client
// configuration "tekh" names 127.0.0.1, and the service port setting the server's port.
namespace NumCheckService {

using ServiceTest::arguments;
using ServiceTest::methods;
using ServiceTest::requestsOf;

const QString ClientId = QStringLiteral("tekh");

inline void pointAt(const SoapTestServer &server)
{
    QVERIFY(KOVDataBase::updateClientConfig({{ClientId, {QStringLiteral("测试"), QString(),
                                                 QStringLiteral("127.0.0.1"), QStringLiteral("86")}}},
                                    QStringLiteral("127.0.0.1"), QStringLiteral("86")));
    qputenv("KOV_SERVICE_PORT", QByteArray::number(server.port()));
}

// Host and port text as the page hands them on.
inline QString host()
{
    return KOVDataBase::getLocalClientConfigs().value(ClientId).value(2);
}

inline QString port()
{
    return KOVDataBase::getLocalClientConfigs().value(ClientId).value(3);
}

inline QString argument(const SoapTestServer::Request &request, const QString &name)
{
    for (const auto &argument : request.arguments) {
        if (argument.first == name)
            return argument.second;
    }
    return QStringLiteral("<absent>");
}

// Waits until the server has received count requests (a stalled call is then under way).
inline bool waitForRequests(const SoapTestServer &server, int count)
{
    return server.waitForRequests(count);
}

} // namespace NumCheckService
