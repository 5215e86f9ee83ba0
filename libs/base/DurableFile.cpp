#include "DurableFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Keeps errno as it was for its scope: the clean-up after a failed step keeps the step's error.
class ErrorKept
{
public:
    ErrorKept()
        : m_error(errno)
    {
    }
    ~ErrorKept() { errno = m_error; }

private:
    const int m_error;
};

bool synced(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0)
        return false;
    const bool done = ::fsync(fd) == 0;
    const ErrorKept kept;
    ::close(fd);
    return done;
}

// Writes all of content to fd; false, errno telling why, at the first write that fails.
bool writtenWhole(int fd, const QByteArray &content)
{
    for (qint64 at = 0; at < content.size();) {
        const ssize_t written = ::write(fd, content.constData() + at, size_t(content.size() - at));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
    }
    return true;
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
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool done = writtenWhole(fd, content) && ::fsync(fd) == 0;
    const ErrorKept kept;
    ::close(fd);
    if (!done)
        ::unlink(name.constData());
    return done;
}

bool DurableFile::replace(const QString &path, const QByteArray &content, const QString &temporary)
{
    if (write(temporary, content) && rename(temporary, path))
        return true;
    const ErrorKept kept;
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
