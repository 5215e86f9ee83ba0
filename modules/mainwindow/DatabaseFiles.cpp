/*
 * Builds every database path from one program folder, which can be overridden through a
 * function-local static. "user.db" goes in the Data folder beside the program folder, and the
 * other databases go in the program folder itself.
 */
#include "DatabaseFiles.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

constexpr char kUserDatabase[] = "user.db";

QString &programFolderSetting()
{
    // Being function-local, it is initialised on first use; empty means the application folder is
    // used.
    static QString folder;
    return folder;
}

QString folderOf(const QString &name)
{
    const QString program = DatabaseFiles::programFolder();
    // For example, program folder "/opt/kov" gives "/opt/kov/../Data" for "user.db" and "/opt/kov"
    // for the others.
    return DatabaseFiles::inUserFolder(name) ? program + QStringLiteral("/../Data") : program;
}

} // namespace

QString DatabaseFiles::programFolder()
{
    const QString folder = programFolderSetting();
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

void DatabaseFiles::setProgramFolder(const QString &folder)
{
    programFolderSetting() = folder;
}

QStringList DatabaseFiles::names()
{
    return {QStringLiteral("sys.db"), QLatin1String(kUserDatabase), QStringLiteral("mseg.db")};
}

bool DatabaseFiles::inUserFolder(const QString &name)
{
    return name == QLatin1String(kUserDatabase);
}

QString DatabaseFiles::live(const QString &name)
{
    return folderOf(name) + QLatin1Char('/') + name;
}

QString DatabaseFiles::staged(const QString &name)
{
    // completeBaseName drops only the last suffix, so "user.db" becomes "user.kovbak" in the Data
    // folder.
    return folderOf(name) + QLatin1Char('/') + QFileInfo(name).completeBaseName()
           + QStringLiteral(".kovbak");
}
