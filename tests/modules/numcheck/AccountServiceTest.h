#pragma once

#include <DbTestFixture.h>
#include <SoapTestServer.h>
#include <SqlTestHelpers.h>

#include <QCryptographicHash>
#include <QString>
#include <QUrl>

// The account service of the strip, the panel and the binding dialog on the SOAP test
// server: "sso_host" names 127.0.0.1, the service port setting the server's port.
namespace AccountServiceTest {

inline bool pointAt(const SoapTestServer &server)
{
    qputenv("KOV_SERVICE_PORT", QByteArray::number(server.port()));
    return SqlTest::setConfig(QStringLiteral("sso_host"), QStringLiteral("127.0.0.1"));
}

// Answers Encrypt and GetServerTime; the signed part of an address built from them.
inline void answerSigning(SoapTestServer &server, const QString &encrypted, const QString &serverTime)
{
    server.answerReturn(QStringLiteral("Encrypt"),
                        QStringLiteral(R"({"rtnCode":1,"encryptData":"%1"})").arg(encrypted));
    server.answerReturn(QStringLiteral("GetServerTime"),
                        QStringLiteral(R"({"rtnCode":1,"serverTime":"%1"})").arg(serverTime));
}

inline QString signature(const QString &authCodeUrl, const QString &serverTime)
{
    QString text = authCodeUrl;
    text.replace(QLatin1String("%1"), serverTime.left(16));
    return QString::fromLatin1(QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex());
}

inline QString percentEncoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace AccountServiceTest
