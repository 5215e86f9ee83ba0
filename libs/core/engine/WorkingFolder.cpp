#include "WorkingFolder_p.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QString kPrefix = QStringLiteral(".kovwork-");
const QString kTxt = QStringLiteral(".txt");
// Random names tried before the folder counts as one in which nothing can be made.
constexpr int kNameTries = 16;
// A working folder that changed more recently may belong to a task that has just made it and
// not locked it yet.
constexpr qint64 kAbandonedAfterMs = 60000;
// The variants " (2)" … tried before a file counts as one that cannot be published.
constexpr int kMaxVariant = 9999;

// A lock on the folder at path for as long as the descriptor is open: -1 when another holds it
// or the folder cannot be opened (a link is not followed).
int lockFolder(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Moves from to to unless to exists (errno EEXIST then): the check and the move are one step.
bool moveWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems whose rename cannot refuse a taken name: a hard link refuses it.
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    ::unlink(from.constData());
    return true;
}

QString variant(const QString &path, int n)
{
    const int at = path.endsWith(kTxt) ? path.size() - kTxt.size() : path.size();
    return path.left(at) + QStringLiteral(" (%1)").arg(n) + path.mid(at);
}

} // namespace

WorkingFolder::WorkingFolder(const QString &folder)
{
    clearAbandoned(folder);
    const QDir dir(folder);
    for (int i = 0; i < kNameTries; ++i) {
        const QString name = kPrefix
            + QString::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, QLatin1Char('0'));
        if (!dir.mkdir(name))
            continue;
        m_path = dir.filePath(name);
        // A file system without locks keeps others' clearAbandoned() from locking it too.
        m_lock = lockFolder(m_path);
        return;
    }
}

WorkingFolder::~WorkingFolder()
{
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
    if (m_lock >= 0)
        ::close(m_lock);
}

QString WorkingFolder::newFile()
{
    if (m_path.isEmpty())
        return QString();
    return m_path + QLatin1Char('/') + QString::number(++m_files) + QStringLiteral(".part");
}

bool WorkingFolder::publish(const QString &from, const QString &finalPath)
{
    // One step: the final name holds either the file before or the whole new one.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(finalPath).constData()) == 0;
}

QString WorkingFolder::publishFree(const QString &from, const QString &finalPath)
{
    const QByteArray source = QFile::encodeName(from);
    for (int n = 1; n <= kMaxVariant; ++n) {
        const QString target = n == 1 ? finalPath : variant(finalPath, n);
        if (moveWithoutReplacing(source, QFile::encodeName(target)))
            return target;
        if (errno != EEXIST)
            break;
    }
    return QString();
}

void WorkingFolder::clearAbandoned(const QString &folder)
{
    static const QRegularExpression folderName(QStringLiteral("^\\.kovwork-[0-9a-f]{8}$"));
    static const QRegularExpression fileName(QStringLiteral("^[0-9]+\\.part$"));
    QDir dir(folder);
    const QDateTime now = QDateTime::currentDateTime();
    const QFileInfoList entries = dir.entryInfoList(
        {kPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (!folderName.match(entry.fileName()).hasMatch() || entry.isSymLink()
            || entry.lastModified().msecsTo(now) < kAbandonedAfterMs)
            continue;
        const int lock = lockFolder(entry.filePath());
        if (lock < 0)
            continue;
        QDir working(entry.filePath());
        for (const QString &name : working.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (fileName.match(name).hasMatch())
                working.remove(name);
        }
        // Anything else keeps the folder.
        dir.rmdir(entry.fileName());
        ::close(lock);
    }
}
