#include "SingleInstanceLock.h"

#include "ConfigFolder_p.h"
#include "PrivateFolder.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens of a file that another start removed between its opening and its lock (a client of the
// build before removes an empty lock file that no one has locked yet) before the lock counts
// as held elsewhere.
constexpr int kOpens = 8;

void (*beforeLocking)() = nullptr;

// The name of this process's program, as Qt's lock files give it: a client of the build before
// counts the lock as left behind when the process of its number runs another program.
QByteArray programName()
{
    QString name = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).fileName();
    const QString deleted = QStringLiteral(" (deleted)");
    if (name.endsWith(deleted))
        name.chop(deleted.size());
    return name.toUtf8();
}

} // namespace

SingleInstanceLock::SingleInstanceLock(const QString &name)
    : m_path(lockFilePath(name))
    // Not the runtime folder: when XDG_RUNTIME_DIR is unset, Qt falls back to a fixed name in
    // the shared temporary folder, which another user may have created first.
    , m_folderMade(PrivateFolder::make(configFolder()))
{
}

SingleInstanceLock::~SingleInstanceLock()
{
    if (m_fd < 0)
        return;
    // The file stays, naming no process; a number left behind counts as none once its process
    // has ended.
    [[maybe_unused]] const int emptied = ::ftruncate(m_fd, 0);
    ::close(m_fd);
}

SingleInstanceLock::Result SingleInstanceLock::tryLock()
{
    if (m_fd >= 0)
        return Acquired;
    if (!m_folderMade)
        return Failed;
    const QByteArray path = QFile::encodeName(m_path);
    for (int open = 0; open < kOpens; ++open) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // A folder in the file's place, or a folder no longer the user's: no holder to wait for.
        if (fd < 0)
            return Failed;
        if (beforeLocking)
            beforeLocking();
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            return error == EWOULDBLOCK ? HeldElsewhere : Failed;
        }
        // Held, unless the file was removed or replaced since it was opened: then the file under
        // the name is the one to lock.
        struct stat locked;
        struct stat named;
        if (::fstat(fd, &locked) == 0 && ::stat(path.constData(), &named) == 0 && locked.st_dev == named.st_dev
            && locked.st_ino == named.st_ino) {
            m_fd = fd;
            writeHolder();
            return Acquired;
        }
        ::close(fd);
    }
    return HeldElsewhere;
}

void SingleInstanceLock::writeHolder()
{
    const QByteArray holder = QByteArray::number(::getpid()) + '\n' + programName() + '\n'
                              + QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n'
                              + QSysInfo::bootUniqueId() + '\n';
    // Only for people reading it: a client of the build before cannot remove a locked file,
    // whatever it holds.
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
