#include "SingleInstanceLock.h"

#include "ConfigFolder_p.h"
#include "PrivateFolder.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens of "<name>.lock" that a client of the build before removed between their opening and
// their lock (it removes its file at its end, and an empty one no one locks) before the lock
// counts as held elsewhere.
constexpr int kOpens = 8;
// The most of a lock file read for its holder's number where the file system takes no locks.
constexpr qint64 kHolderBytes = 4096;

void (*beforeLocking)() = nullptr;

enum class Lock { Taken, HeldElsewhere, NotTaken, Failed };

// flock(2) without waiting; NotTaken where the file system takes no locks (a network home
// whose lock service does not answer).
Lock lockWithoutWaiting(int fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return Lock::Taken;
    switch (errno) {
    case EWOULDBLOCK:
        return Lock::HeldElsewhere;
    case ENOLCK:
    case ENOTSUP:
#if EOPNOTSUPP != ENOTSUP
    case EOPNOTSUPP:
#endif
        return Lock::NotTaken;
    default:
        return Lock::Failed;
    }
}

// "<name>.instance", made where there is none. Only its lock counts: it is opened for reading
// alone, and a link in its place is followed but never made to create what it names.
int openInstanceFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != ELOOP)
        return fd;
    return ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// Whether the descriptor is of a file of its own: a regular file with no other name, which
// this lock may write.
bool isOwnFile(int fd)
{
    struct stat status;
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1;
}

// Whether path still names the file of the descriptor (a link to it does not).
bool namesFile(const QByteArray &path, int fd)
{
    struct stat opened;
    struct stat named;
    return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev
           && opened.st_ino == named.st_ino;
}

// Puts an empty file of its own in the place of a link, a second name of a file or anything
// that is not a file, leaving whatever that named as it was.
bool replaceWithOwnFile(const QByteArray &path)
{
    QByteArray fresh = path + ".XXXXXX";
    const int fd = ::mkostemp(fresh.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    if (::rename(fresh.constData(), path.constData()) == 0)
        return true;
    ::unlink(fresh.constData());
    return false;
}

// The name of the program a process runs, as Qt's lock files give it: a client of the build
// before counts the lock as left behind when the process of its number runs another program.
QByteArray programOf(const QString &process)
{
    QString name = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(process))).fileName();
    const QString deleted = QStringLiteral(" (deleted)");
    if (name.endsWith(deleted))
        name.chop(deleted.size());
    return name.toUtf8();
}

// Whether a lock file's text names a holder that lives, as the build before counted it where
// the file system takes no locks: a process of the user's that runs the program it names, or
// one of another machine, which cannot be asked.
bool namesLiveHolder(const QByteArray &text)
{
    const QByteArrayList lines = text.split('\n');
    bool number = false;
    const qint64 pid = lines.value(0).toLongLong(&number);
    if (!number || pid <= 0 || pid != qint64(pid_t(pid)))
        return false;
    const QByteArray host = lines.value(2);
    if (!host.isEmpty() && host != QSysInfo::machineHostName().toUtf8())
        return true;
    if (pid == ::getpid())
        return true;
    if (::kill(pid_t(pid), 0) != 0)
        return false;
    const QByteArray program = lines.value(1);
    const QByteArray running = programOf(QString::number(pid));
    return program.isEmpty() || running.isEmpty() || running == program;
}

// What is in the place of a lock file where the file system takes no locks: a live holder's
// file, or none (what was there, naming no live holder, has gone aside).
enum class Taken { Aside, Live, Failed };

Taken takeAside(const QByteArray &path)
{
    struct stat named;
    if (::lstat(path.constData(), &named) != 0)
        return errno == ENOENT ? Taken::Aside : Taken::Failed;
    if (S_ISDIR(named.st_mode))
        return Taken::Failed;
    // A link or anything but a file names no holder, and is moved aside, never followed.
    if (S_ISREG(named.st_mode)) {
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return errno == ENOENT ? Taken::Aside : Taken::Failed;
        QByteArray text(int(kHolderBytes), '\0');
        struct stat opened;
        const ssize_t read = ::fstat(fd, &opened) == 0 ? ::pread(fd, text.data(), size_t(text.size()), 0) : -1;
        ::close(fd);
        // Another file took the name since it was looked at: it is looked at again.
        if (read < 0 || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
            return Taken::Aside;
        text.truncate(int(read));
        if (namesLiveHolder(text))
            return Taken::Live;
    }
    if (beforeLocking)
        beforeLocking();
    // Another start may have read the same file and taken its place already: what went aside
    // is checked to be the file read, and else put back.
    QByteArray aside = path + ".XXXXXX";
    const int placeholder = ::mkostemp(aside.data(), O_CLOEXEC);
    if (placeholder < 0)
        return Taken::Failed;
    ::close(placeholder);
    if (::rename(path.constData(), aside.constData()) != 0) {
        ::unlink(aside.constData());
        return errno == ENOENT ? Taken::Aside : Taken::Failed;
    }
    struct stat moved;
    if (::lstat(aside.constData(), &moved) == 0 && (moved.st_dev != named.st_dev || moved.st_ino != named.st_ino)) {
        [[maybe_unused]] const int back = ::rename(aside.constData(), path.constData());
        return Taken::Aside;
    }
    ::unlink(aside.constData());
    return Taken::Aside;
}

// This process's number and program, in the layout of Qt's lock files.
QByteArray holderText()
{
    return QByteArray::number(::getpid()) + '\n' + programOf(QStringLiteral("self")) + '\n'
           + QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n'
           + QSysInfo::bootUniqueId() + '\n';
}

} // namespace

SingleInstanceLock::SingleInstanceLock(const QString &name)
    : m_path(lockFilePath(name))
    , m_instancePath(configFolder() + QLatin1Char('/') + name + QStringLiteral(".instance"))
    // Not the runtime folder: when XDG_RUNTIME_DIR is unset, Qt falls back to a fixed name in
    // the shared temporary folder, which another user may have created first.
    , m_folderMade(PrivateFolder::make(configFolder()))
{
}

SingleInstanceLock::~SingleInstanceLock()
{
    if (m_fd >= 0) {
        // The file stays, naming no process; a number left behind counts as none once its
        // process has ended.
        if (isOwnFile(m_fd)) {
            [[maybe_unused]] const int emptied = ::ftruncate(m_fd, 0);
        }
        ::close(m_fd);
    }
    if (m_instanceFd >= 0)
        ::close(m_instanceFd);
}

SingleInstanceLock::Result SingleInstanceLock::tryLock()
{
    if (m_fd >= 0)
        return Acquired;
    if (!m_folderMade)
        return Failed;
    m_instanceFd = openInstanceFile(QFile::encodeName(m_instancePath));
    if (m_instanceFd < 0)
        return Failed;
    const Lock instance = lockWithoutWaiting(m_instanceFd);
    Result result = Failed;
    if (instance == Lock::Taken)
        result = lockHolderFile();
    else if (instance == Lock::NotTaken)
        result = takeHolderFileWithoutLocks();
    else if (instance == Lock::HeldElsewhere)
        result = HeldElsewhere;
    if (result != Acquired) {
        ::close(m_instanceFd);
        m_instanceFd = -1;
    }
    return result;
}

SingleInstanceLock::Result SingleInstanceLock::lockHolderFile()
{
    // No other start of this build touches the file now: only a client of the build before.
    const QByteArray path = QFile::encodeName(m_path);
    for (int open = 0; open < kOpens; ++open) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        // A folder in the file's place, or a folder no longer the user's: no holder to wait for.
        if (fd < 0 && errno != ELOOP)
            return Failed;
        struct stat status;
        if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
            if (beforeLocking)
                beforeLocking();
            const Lock lock = lockWithoutWaiting(fd);
            if (lock != Lock::Taken) {
                ::close(fd);
                return lock == Lock::HeldElsewhere ? HeldElsewhere : Failed;
            }
            // Held, unless the file was removed or replaced since it was opened: then the file
            // under the name is the one to lock. A second name of a file is replaced.
            if (namesFile(path, fd)) {
                if (isOwnFile(fd)) {
                    m_fd = fd;
                    writeHolder();
                    return Acquired;
                }
                if (!replaceWithOwnFile(path)) {
                    ::close(fd);
                    return Failed;
                }
            }
        } else if (!replaceWithOwnFile(path)) {
            if (fd >= 0)
                ::close(fd);
            return Failed;
        }
        if (fd >= 0)
            ::close(fd);
    }
    return HeldElsewhere;
}

SingleInstanceLock::Result SingleInstanceLock::takeHolderFileWithoutLocks()
{
    // No lock keeps the other starts away, so the file under the name is never written: a file
    // written whole under a private name is linked into its place, which only one start can do,
    // and a file naming no live holder goes aside before, once.
    const QByteArray path = QFile::encodeName(m_path);
    QByteArray own = path + ".XXXXXX";
    const int fd = ::mkostemp(own.data(), O_CLOEXEC);
    if (fd < 0)
        return Failed;
    const QByteArray holder = holderText();
    if (::pwrite(fd, holder.constData(), size_t(holder.size()), 0) != holder.size()) {
        ::unlink(own.constData());
        ::close(fd);
        return Failed;
    }
    Result result = HeldElsewhere;
    for (int attempt = 0; attempt < kOpens; ++attempt) {
        if (::link(own.constData(), path.constData()) == 0) {
            result = Acquired;
            break;
        }
        if (errno != EEXIST) {
            result = Failed;
            break;
        }
        const Taken found = takeAside(path);
        if (found != Taken::Aside) {
            result = found == Taken::Live ? HeldElsewhere : Failed;
            break;
        }
    }
    ::unlink(own.constData());
    if (result != Acquired) {
        ::close(fd);
        return result;
    }
    m_fd = fd;
    return Acquired;
}

void SingleInstanceLock::writeHolder()
{
    const QByteArray holder = holderText();
    // Only a file of its own is written, never one a link or a second name shares with a file
    // of the user's.
    if (!isOwnFile(m_fd))
        return;
    [[maybe_unused]] const bool written
        = ::ftruncate(m_fd, 0) == 0 && ::pwrite(m_fd, holder.constData(), size_t(holder.size()), 0) == holder.size();
}

bool SingleInstanceLock::isLocked() const
{
    return m_fd >= 0;
}

QString SingleInstanceLock::lockFilePath(const QString &name)
{
    return configFolder() + QLatin1Char('/') + name + QStringLiteral(".lock");
}

void SingleInstanceLock::setBeforeLocking(void (*step)())
{
    beforeLocking = step;
}
