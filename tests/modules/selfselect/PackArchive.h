#pragma once

#include <StoredZip.h>

#include <QString>
#include <QStringList>
#include <QTextCodec>

// Pack statistics replies of the service for the pack dialog's tests.
namespace PackArchive {

inline QByteArray gbk(const QString &text)
{
    return QTextCodec::codecForName("GBK")->fromUnicode(text);
}

// A pack id whose date part is the given day number since 1 January 2014.
inline QString packId(int number, int day = 365)
{
    return QStringLiteral("ZX%1%2").arg(day, 4, 10, QLatin1Char('0')).arg(number, 5, 10, QLatin1Char('0'));
}

// One line per pack: id, real numbers, carrier, update days, download count.
inline QString line(int number, int realNumbers, const QString &isp = QStringLiteral("1"),
                    int days = 3, const QString &downloads = QStringLiteral("0"))
{
    return QStringLiteral("%1,%2,%3,%4,%5").arg(packId(number)).arg(realNumbers).arg(isp).arg(days).arg(downloads);
}

inline QString reply(const QString &province, const QString &city, const QStringList &lines)
{
    const QByteArray archive = StoredZip::build(
        {{gbk(province + "_" + city + "_packtj.csv"), gbk(lines.join("\r\n") + "\r\n")}});
    return QStringLiteral(R"({"rtnCode":1,"segInfo":"%1"})").arg(QString::fromLatin1(archive.toBase64()));
}

// count packs of 100 real numbers each.
inline QString packs(const QString &province, const QString &city, int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << line(i, 100);
    return reply(province, city, lines);
}

} // namespace PackArchive
