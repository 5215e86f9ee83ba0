/*
 * Carries out the uninstall's file operations on absolute "/" paths without ever acting through a
 * symbolic link on its target. resolvedPath and entryPath turn a given path into the form that
 * removals address, and isStrictlyInside compares such resolved paths. The deletions walk folders
 * recursively, removing a link itself and descending only into real folders.
 */
#include "UninstallFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Hidden and system entries are listed so that a folder is fully emptied; leaving out "." and ".."
// keeps recursion off the folder itself and its parent.
const QDir::Filters kEveryEntry = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

bool isRealFolder(const QString &path)
{
    const QFileInfo info(path);
    // isDir follows a link, so a link to a folder counts as no folder here.
    return !info.isSymLink() && info.isDir();
}

// Lets the owner change a folder's entries or a file, as resetting its attributes did.
void makeWritable(const QFileInfo &info)
{
    // setPermissions would act on a link's target, so links are left untouched.
    if (!info.isSymLink())
        QFile::setPermissions(info.filePath(), info.permissions() | QFileDevice::WriteOwner
                              | QFileDevice::ReadOwner | (info.isDir() ? QFileDevice::ExeOwner : QFileDevice::Permission(0)));
}

QString joined(const QString &folder, const QString &name)
{
    // Avoids a double slash at the root: "/" and "tmp" give "/tmp".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace

QString UninstallFiles::resolvedPath(const QString &path)
{
    if (!QDir::isAbsolutePath(path))
        return QString();
    QString existing = path;
    QStringList missing;
    // Example: "/opt/a/b" where only "/opt" exists gives missing ["a", "b"] and existing "/opt",
    // then canonical("/opt") + "/a/b".
    while (!QFileInfo::exists(existing)) {
        const int slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            return QString();
        missing.prepend(existing.mid(slash + 1));
        // A slash at index 0 means the parent is the root, kept as "/" rather than "".
        existing = slash == 0 ? QStringLiteral("/") : existing.left(slash);
    }
    QString resolved = QFileInfo(existing).canonicalFilePath();
    if (resolved.isEmpty())
        return QString();
    for (const QString &piece : qAsConst(missing)) {
        // Doubled or trailing slashes leave empty pieces, which are dropped.
        if (piece.isEmpty())
            continue;
        // A missing "." or ".." cannot be resolved against the file system, so the whole path is
        // refused.
        if (piece == QLatin1String(".") || piece == QLatin1String(".."))
            return QString();
        resolved = joined(resolved, piece);
    }
    return resolved;
}

QString UninstallFiles::entryPath(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    if (slash < 0 || !isPlainName(name))
        return QString();
    const QString folder = resolvedPath(slash == 0 ? QStringLiteral("/") : path.left(slash));
    return folder.isEmpty() ? QString() : joined(folder, name);
}

bool UninstallFiles::isStrictlyInside(const QString &child, const QString &folder)
{
    if (child.isEmpty() || folder.isEmpty() || child == folder)
        return false;
    // The added slash keeps "/opt/ab" from counting as inside "/opt/a".
    return child.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

bool UninstallFiles::isPlainName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

bool UninstallFiles::FileExists(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, which isSymLink still finds.
    return info.exists() || info.isSymLink();
}

bool UninstallFiles::removeFile(const QString &path)
{
    makeWritable(QFileInfo(path));
    return QFile::remove(path);
}

void UninstallFiles::DeleteFolderContents(const QString &folder, bool removeFolder)
{
    if (folder.isEmpty() || !isRealFolder(folder))
        return;
    const QFileInfoList entries = QDir(folder).entryInfoList(kEveryEntry);
    for (const QFileInfo &entry : entries) {
        // Tested before isDir, which would follow the link into its target.
        if (entry.isSymLink()) {
            QFile::remove(entry.filePath());
        } else if (entry.isDir()) {
            makeWritable(entry);
            DeleteFolderContents(entry.filePath(), true);
        } else {
            removeFile(entry.filePath());
        }
    }
    if (removeFolder)
        QDir().rmdir(folder);
}

void UninstallFiles::RemoveEmptyFolderTree(const QString &folder)
{
    if (folder.isEmpty() || !isRealFolder(folder))
        return;
    const QFileInfoList entries = QDir(folder).entryInfoList(kEveryEntry);
    for (const QFileInfo &entry : entries) {
        if (!entry.isSymLink() && entry.isDir()) {
            makeWritable(entry);
            RemoveEmptyFolderTree(entry.filePath());
        }
    }
    // rmdir removes only an empty folder, so a folder still holding a file or link stays, and with
    // it every folder above it.
    QDir().rmdir(folder);
}

bool UninstallFiles::removeEmptyFolder(const QString &folder)
{
    // A folder already gone counts as removed.
    if (!FileExists(folder))
        return true;
    return isRealFolder(folder) && QDir().rmdir(folder);
}
