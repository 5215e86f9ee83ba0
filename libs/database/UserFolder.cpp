/*
 * Restricts the user folder, its database copies and the key file to their owner, and builds the
 * key file's path.
 */
#include "UserFolder.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace {

const char kKeyFile[] = "logon.key";

} // namespace

void UserFolder::makePrivate(const QString &folder)
{
    const QDir dir(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner);
    // Hidden and System are included so that no matching file is skipped for its attributes; the
    // result of each per-file change is ignored.
    const QStringList files = dir.entryList({QStringLiteral("user.*"), QLatin1String(kKeyFile)},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &file : files)
        makeFilePrivate(dir.filePath(file));
}

bool UserFolder::makeFilePrivate(const QString &path)
{
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString UserFolder::keyFile(const QString &folder)
{
    return folder + QLatin1Char('/') + QLatin1String(kKeyFile);
}
