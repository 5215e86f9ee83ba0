#pragma once

#include <database/KOVDataBase.h>

#include <ServiceTestHelpers.h>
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

using ServiceTest::arguments;
using ServiceTest::methods;
using ServiceTest::requestsOf;

inline bool pointAt(const SoapTestServer &server)
{
    qputenv("KOV_SERVICE_PORT", QByteArray::number(server.port()));
    return SqlTest::exec("update sys.config set value='127.0.0.1' where name in ('vorn_host','sso_host')");
}

} // namespace RiddleService
