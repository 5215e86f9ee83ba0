#pragma once

#include <database/KOVDataBase.h>

#include <SoapTestServer.h>
#include <SqlTestHelpers.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <QTextCodec>

// The recommendation thread against a SOAP test server, and the archives it downloads.
namespace RecService {

inline bool pointAt(const SoapTestServer &server)
{
    qputenv("KOV_SERVICE_PORT", QByteArray::number(server.port()));
    return SqlTest::exec("update sys.config set value='127.0.0.1' where name in ('vorn_host','sso_host')");
}

// count recommendation lines of 11 fields in GBK; segment i is 1390000 + i, its real
// numbers percentage 5 + i.
inline QByteArray csv(int count, const QString &province = QStringLiteral("广东"),
                      const QString &city = QStringLiteral("广州"))
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("%1,%2,%3,020,%4,20,10,5,3,4,2026-12-12\r\n")
                    .arg(1390000 + i)
                    .arg(province, city)
                    .arg(5 + i);
    return QTextCodec::codecForName("GBK")->fromUnicode(text);
}

// A zip archive of the named entries, written as they are (hostile names included).
inline QByteArray zip(const QList<QPair<QString, QByteArray>> &entries)
{
    QTemporaryFile file;
    if (!file.open())
        return {};
    file.close();
    QuaZip archive(file.fileName());
    if (!archive.open(QuaZip::mdCreate))
        return {};
    for (const auto &entry : entries) {
        QuaZipFile member(&archive);
        if (!member.open(QIODevice::WriteOnly, QuaZipNewInfo(entry.first)))
            return {};
        member.write(entry.second);
        member.close();
    }
    archive.close();
    QFile written(file.fileName());
    return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
}

inline QString reply(int code, const QByteArray &archive)
{
    return QStringLiteral(R"({"rtnCode":%1,"rtnMemo":"m","segRecInfo":"%2"})")
        .arg(code)
        .arg(QString::fromLatin1(archive.toBase64()));
}

inline int recommendations()
{
    return SqlTest::value("select count(*) from SEG_rec").toInt();
}

} // namespace RecService
