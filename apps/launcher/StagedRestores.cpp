#include "StagedRestores.h"

#include <QFile>
#include <QStringList>

StagedRestores::Rename StagedRestores::defaultRename()
{
    return [](const QString &from, const QString &to) { return QFile::rename(from, to); };
}

void StagedRestores::apply(const QString &programFolder, const QDateTime &now, const Rename &rename)
{
    const QString stamp = now.toString(QStringLiteral("yyyyMMddHHmmss"));
    // Base paths of the system, segment and user databases, in this order.
    const QStringList bases = {programFolder + QStringLiteral("/sys"),
                               programFolder + QStringLiteral("/mseg"),
                               programFolder + QStringLiteral("/../Data/user")};
    for (const QString &base : bases) {
        const QString staged = base + QStringLiteral(".kovbak");
        if (!QFile::exists(staged))
            continue;
        const QString live = base + QStringLiteral(".db");
        const QString setAside = base + QLatin1Char('.') + stamp;
        const bool movedAside = QFile::exists(live) && rename(live, setAside);
        if (!rename(staged, live) && movedAside)
            rename(setAside, live);
    }
}
