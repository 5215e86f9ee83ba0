#include "SingleInstanceLock.h"

#include "ConfigFolder_p.h"
#include "PrivateFolder.h"

#include <QFileInfo>
#include <QLockFile>

SingleInstanceLock::SingleInstanceLock(const QString &name)
    : m_path(lockFilePath(name))
{
    // Not the runtime folder: when XDG_RUNTIME_DIR is unset, Qt falls back to a fixed name in
    // the shared temporary folder, which another user may have created first.
    if (!PrivateFolder::make(configFolder()))
        return;
    m_file = std::make_unique<QLockFile>(m_path);
    // A holder stays alive for as long as its process runs: never count it as stale by age.
    m_file->setStaleLockTime(0);
}

SingleInstanceLock::~SingleInstanceLock() = default;

SingleInstanceLock::Result SingleInstanceLock::tryLock()
{
    if (!m_file)
        return Failed;
    if (m_file->isLocked() || m_file->tryLock(0))
        return Acquired;
    // A folder in the lock file's place can never be taken over: no holder to wait for.
    if (QFileInfo(m_path).isDir())
        return Failed;
    if (m_file->error() != QLockFile::LockFailedError)
        return Failed;
    return takeOverUnnamedLock() ? Acquired : HeldElsewhere;
}

bool SingleInstanceLock::takeOverUnnamedLock()
{
    // A process killed between the lock file's creation and the write of its number leaves the
    // file empty, and Qt never counts a file that names no process as stale. Its creator holds
    // the file's system lock from before that write for as long as it runs, and the removal
    // takes that lock first, so a live holder's file stays. Two starts that both find the file
    // empty take turns: the second then reads the first's number.
    QLockFile removing(m_path + QStringLiteral(".rmlock"));
    if (!removing.tryLock(0))
        return false;
    qint64 pid = 0;
    QString host;
    QString application;
    if (m_file->getLockInfo(&pid, &host, &application))
        return false;
    return m_file->removeStaleLockFile() && m_file->tryLock(0);
}

bool SingleInstanceLock::isLocked() const
{
    return m_file && m_file->isLocked();
}

QString SingleInstanceLock::lockFilePath(const QString &name)
{
    return configFolder() + QLatin1Char('/') + name + QStringLiteral(".lock");
}
