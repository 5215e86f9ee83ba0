#include "StorageRefusal.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>

namespace {

// The folder of the file at path, absolute, without "." and ".." steps.
QString folderOf(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absolutePath());
}

QString fileOf(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Whether files can be made in folder: its disk is not mounted read-only and the process may
// write it (access(2): a read-only mount refuses even the superuser).
bool writable(const QString &folder)
{
    const QStorageInfo storage(folder);
    return !(storage.isValid() && storage.isReadOnly()) && QFileInfo(folder).isWritable();
}

} // namespace

StorageRefusal StorageRefusal::ofError(int error, const QString &path)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return {NoRoom, folderOf(path)};
    case EROFS:
    case EACCES:
    case EPERM:
        return cannotWrite(path);
    default:
        return {DiskFault, fileOf(path)};
    }
}

StorageRefusal StorageRefusal::ofPlace(const QString &path)
{
    const QFileInfo file(path);
    if (!writable(folderOf(path)) || (file.exists() && !(file.isReadable() && file.isWritable())))
        return cannotWrite(path);
    const QStorageInfo storage(folderOf(path));
    if (storage.isValid() && storage.bytesAvailable() < LeastRoom)
        return {NoRoom, folderOf(path)};
    return {DiskFault, fileOf(path)};
}

StorageRefusal StorageRefusal::cannotWrite(const QString &path)
{
    return {CannotWrite, writable(folderOf(path)) ? fileOf(path) : folderOf(path)};
}
