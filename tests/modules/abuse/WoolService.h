/*
 * Helpers shared by the anti-abuse module tests. pointAt sets the host and port environment
 * variables so that they name a local SoapTestServer. listReply builds the JSON list reply that
 * tests feed to that server, and the re-exported ServiceTest helpers read back the recorded
 * requests.
 */
#pragma once

#include <ServiceTestHelpers.h>
#include <SoapTestServer.h>

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// The anti-abuse module against a SOAP test server on 127.0.0.1.
namespace WoolService {

using ServiceTest::arguments;
using ServiceTest::methods;
using ServiceTest::requestsOf;

inline void pointAt(const SoapTestServer &server)
{
    qputenv("KOV_WOOL_HOST", "127.0.0.1");
    qputenv("KOV_SERVICE_PORT", QByteArray::number(server.port()));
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
    // rsCount is the record count. For example, listReply(1, {{{"taskid","9"}}}) gives
    // {"rtnCode":1,"rtnMemo":"m","rsCount":1,"rs":[{"taskid":"9"}]}. Keys and values go in
    // unescaped.
    return QStringLiteral(R"({"rtnCode":%1,"rtnMemo":"m","rsCount":%2,"rs":[%3]})")
        .arg(code)
        .arg(records.size())
        .arg(elements.join(QLatin1Char(',')));
}

} // namespace WoolService
