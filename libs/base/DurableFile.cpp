#include "DurableFile.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool synced(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0)
        return false;
    const bool done = ::fsync(fd) == 0;
    ::close(fd);
    return done;
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

} // namespace

bool DurableFile::sync(const QString &path)
{
    return synced(path, 0);
}

bool DurableFile::syncFolder(const QString &folder)
{
    return synced(folder, O_DIRECTORY);
}

bool DurableFile::write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    bool done = file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                && file.write(content) == content.size() && file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    if (!done)
        QFile::remove(path);
    return done;
}

bool DurableFile::replace(const QString &path, const QByteArray &content, const QString &temporary)
{
    if (write(temporary, content) && rename(temporary, path))
        return true;
    QFile::remove(temporary);
    return false;
}

bool DurableFile::rename(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return false;
    // The rename is done: a folder the disk cannot sync (EIO) fails what is written next too.
    syncFolder(folderOf(to));
    if (folderOf(from) != folderOf(to))
        syncFolder(folderOf(from));
    return true;
}

bool DurableFile::remove(const QString &path)
{
    QFile::remove(path);
    syncFolder(folderOf(path));
    return !QFileInfo(path).exists() && !QFileInfo(path).isSymLink();
}
