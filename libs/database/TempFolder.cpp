/*
 * Locates the per-user temporary folder and checks paths and names against it. path() tries the
 * shared per-user name first; when that fails, one mkdtemp folder is made on that call and kept
 * for the rest of the process.
 */
#include "TempFolder.h"

#include <win/PrivateFolder.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace {

QString userName()
{
    struct passwd entry;
    struct passwd *found = nullptr;
    char buffer[1024];
    // Any lookup failure, including a buffer too small for the entry, falls back to the numeric
    // effective uid.
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QFile::decodeName(found->pw_name);
    return QString::number(geteuid());
}

QString makeUnique(const QString &base)
{
    QByteArray name = QFile::encodeName(base + QStringLiteral("-XXXXXX"));
    return ::mkdtemp(name.data()) ? QFile::decodeName(name) : QString();
}

} // namespace

QString TempFolder::path()
{
    const QString shared = QDir::tempPath() + QStringLiteral("/halvane-") + userName();
    if (PrivateFolder::make(shared))
        return shared;
    static const QString own = makeUnique(shared);
    return own;
}

bool TempFolder::contains(const QString &filePath)
{
    const QString folder = QFileInfo(path()).canonicalFilePath();
    const QString file = QFileInfo(filePath).canonicalFilePath();
    // The trailing slash stops a sibling whose name only begins with the folder's name from
    // matching, and stops the folder itself from counting as a file inside it.
    return !folder.isEmpty() && file.startsWith(folder + QLatin1Char('/'));
}

bool TempFolder::isPlainName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar ch : name) {
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch.category() == QChar::Other_Control)
            return false;
    }
    return true;
}
