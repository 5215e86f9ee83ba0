#include "SingleInstanceLock.h"

#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

SingleInstanceLock::SingleInstanceLock(const QString &name)
{
    const QString path = lockFilePath(name);
    if (path.isEmpty())
        return;
    m_path = path;
    m_file = std::make_unique<QLockFile>(path);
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
    return m_file->error() == QLockFile::LockFailedError ? HeldElsewhere : Failed;
}

bool SingleInstanceLock::isLocked() const
{
    return m_file && m_file->isLocked();
}

QString SingleInstanceLock::lockFilePath(const QString &name)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name + QStringLiteral(".lock");
}
