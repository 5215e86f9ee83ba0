#include "StagedRestores.h"

#include <base/DatabaseSideFiles.h>

#include <QFile>
#include <QList>
#include <QStringList>

namespace {

struct Database
{
    QString base; // path without extension
    QString name; // file name of the live database
};

struct Applied
{
    Database database;
    bool movedAside;
};

} // namespace

StagedRestores::Rename StagedRestores::defaultRename()
{
    return [](const QString &from, const QString &to) { return QFile::rename(from, to); };
}

void StagedRestores::apply(const QString &programFolder, const QDateTime &now,
                           const Check &check, const Settle &settle, const Rename &rename)
{
    const QString stamp = now.toString(QStringLiteral("yyyyMMddHHmmss"));
    // The system, segment and user databases, in this order.
    const QList<Database> databases = {
        {programFolder + QStringLiteral("/sys"), QStringLiteral("sys.db")},
        {programFolder + QStringLiteral("/mseg"), QStringLiteral("mseg.db")},
        {programFolder + QStringLiteral("/../Data/user"), QStringLiteral("user.db")}};
    QList<Applied> applied;
    for (const Database &database : databases) {
        const QString staged = database.base + QStringLiteral(".kovbak");
        if (!QFile::exists(staged))
            continue;
        const QString live = database.base + QStringLiteral(".db");
        if (QFile::exists(live))
            settle(live);
        if (!DatabaseSideFiles::remove(live))
            continue;
        const QString setAside = database.base + QLatin1Char('.') + stamp;
        const bool movedAside = QFile::exists(live) && rename(live, setAside);
        if (rename(staged, live))
            applied.append({database, movedAside});
        else if (movedAside)
            rename(setAside, live);
    }

    bool whole = true;
    for (const Applied &file : qAsConst(applied))
        whole = whole && check(file.database.base + QStringLiteral(".db"), file.database.name);
    if (whole)
        return;
    // The files of one backup belong together: none of them stays.
    for (const Applied &file : qAsConst(applied)) {
        const QString live = file.database.base + QStringLiteral(".db");
        if (rename(live, file.database.base + QStringLiteral(".kovbak.") + stamp) && file.movedAside)
            rename(file.database.base + QLatin1Char('.') + stamp, live);
    }
}
