/*
 * Decides whether the client needs an update by fetching the version document, reading its lowest
 * and newest versions through the parser, and comparing them with the version the database holds.
 * needUpdate fetches and reads the document itself before reading the parser. compare brings each
 * version to three digit groups without leading zeros and orders them by length, then by text, so
 * groups of any size compare as numbers. m_force is set only on the path that returns true.
 */
#include "VersionCheck.h"

#include "ConfigDocument_p.h"

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>

#include <QRegularExpression>
#include <QStringList>

namespace {

bool isVersion(const QString &text)
{
    // \A and \z anchor the whole text, so an extra group or trailing character fails.
    static const QRegularExpression form(QStringLiteral("\\A[0-9]+\\.[0-9]+\\.[0-9]+\\z"));
    return form.match(text).hasMatch();
}

// The first three groups as digit texts without leading zeros; a missing or non-numeric group
// counts as 0.
QStringList groups(const QString &version)
{
    static const QRegularExpression digits(QStringLiteral("\\A[0-9]+\\z"));
    // Example: "1.02" splits into "1" and "02"; the third group is missing and counts as 0, giving
    // 1 2 0.
    const QStringList parts = version.split(QLatin1Char('.'));
    QStringList numbers;
    for (int i = 0; i < 3; ++i) {
        const QString part = parts.value(i);
        if (!digits.match(part).hasMatch()) {
            numbers.append(QStringLiteral("0"));
            continue;
        }
        int zeros = 0;
        // Stopping one short of the end keeps the last digit, so "000" becomes "0" and "007"
        // becomes "7".
        while (zeros + 1 < part.size() && part.at(zeros) == QLatin1Char('0'))
            ++zeros;
        numbers.append(part.mid(zeros));
    }
    return numbers;
}

// Compares two digit texts without leading zeros by value.
int compareNumbers(const QString &a, const QString &b)
{
    // Without leading zeros the longer digit text is the larger number: "10" against "9" is
    // decided here.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    // Equal lengths compare character by character, which orders decimal digits by value; only the
    // sign is used.
    return QString::compare(a, b);
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

VersionCheck::VersionCheck()
    : m_localVersion(KOVDataBase::getAppVersion())
    , m_url(KOVDataBase::getAppConfigUrl())
{
}

VersionCheck::~VersionCheck()
{
    DebugLine::write(QStringLiteral("VersionCheck Destroyed."));
}

bool VersionCheck::needUpdate()
{
    if (!getServerConfig())
        return false;
    const QString lowest = m_parser.minVersion();
    const QString newest = m_parser.maxVersion();
    DebugLine::write(QStringLiteral("app xml fetched"));
    // Quoting shows an empty value in the log.
    DebugLine::write(QStringList{quoted(lowest), quoted(newest), quoted(m_localVersion)}
                       .join(QLatin1Char(' ')));

    // Anything other than digits.digits.digits, an empty field included, reports no update.
    if (!isVersion(lowest) || !isVersion(newest) || !isVersion(m_localVersion))
        return false;
    if (!compare(m_localVersion, newest))
        return false;
    // Example: local 1.2.0, newest 1.3.0, lowest 1.2.5 gives an update that is forced.
    m_force = compare(m_localVersion, lowest);
    return true;
}

bool VersionCheck::getServerConfig()
{
    DebugLine::write(m_url);
    const QString text = downloadFile(m_url);
    DebugLine::write(text);
    return m_parser.readConfig(text);
}

QString VersionCheck::downloadFile(const QString &url)
{
    return ConfigDocument::download(url);
}

bool VersionCheck::compare(const QString &a, const QString &b)
{
    const QStringList first = groups(a);
    const QStringList second = groups(b);
    DebugLine::write(first.join(QLatin1Char(' ')));
    DebugLine::write(second.join(QLatin1Char(' ')));
    for (int i = 0; i < 3; ++i) {
        const int order = compareNumbers(first.at(i), second.at(i));
        if (order != 0)
            return order < 0;
    }
    // All three groups equal: a is not lower, so equal versions give false.
    return false;
}
