#include "WorkingFolder_p.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

WorkingFolder::NameCalls nameCalls;

int renameNoReplace(const char *from, const char *to)
{
    if (nameCalls.renameNoReplace)
        return nameCalls.renameNoReplace(from, to);
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int hardLink(const char *from, const char *to)
{
    return nameCalls.link ? nameCalls.link(from, to) : ::link(from, to);
}

// Moves from to to unless to exists (errno EEXIST then).
bool moveWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
    // The check and the move are one step.
    if (renameNoReplace(from.constData(), to.constData()) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems whose rename cannot refuse a taken name: a hard link refuses it.
    if (hardLink(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return true;
    }
    if (errno == EEXIST)
        return false;
    // File systems that refuse links too (exFAT through FUSE): an exclusive create reserves the
    // name, and the file moves over the reservation. Another process that replaced the
    // reservation in between would lose its file; a kill in between leaves the empty file.
    const int reserved = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (reserved < 0)
        return false;
    ::close(reserved);
    if (std::rename(from.constData(), to.constData()) == 0)
        return true;
    const int error = errno;
    ::unlink(to.constData());
    errno = error;
    return false;
}

QString variant(const QString &path, int n)
{
    const int at = path.endsWith(kTxt) ? path.size() - kTxt.size() : path.size();
    return path.left(at) + QStringLiteral(" (%1)").arg(n) + path.mid(at);
}

} // namespace

void WorkingFolder::setNameCalls(const NameCalls &calls)
{
    nameCalls = calls;
}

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
    if (!m_path.isEmpty()) {
        QDir working(m_path);
        for (const QString &name : working.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (std::find(m_stranded.cbegin(), m_stranded.cend(), QFile::encodeName(working.filePath(name)))
                == m_stranded.cend())
                working.remove(name);
        }
        QDir().rmdir(m_path);
    }
    if (m_lock >= 0)
        ::close(m_lock);
}

QString WorkingFolder::newFile()
{
    return newName(QLatin1String(".part"));
}

QString WorkingFolder::newName(const QLatin1String &ending)
{
    if (m_path.isEmpty())
        return QString();
    return m_path + QLatin1Char('/') + QString::number(++m_files) + ending;
}

bool WorkingFolder::publish(const QString &from, const QString &finalPath)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(finalPath);
    struct stat before;
    if (::lstat(target.constData(), &before) != 0) {
        if (errno != ENOENT || std::rename(source.constData(), target.constData()) != 0)
            return false;
        m_published.push_back({target, QByteArray()});
        return true;
    }
    // A folder of that name is the user's, not a file to replace.
    if (S_ISDIR(before.st_mode))
        return false;
    const QByteArray kept = QFile::encodeName(newName(QLatin1String(".kept")));
    if (hardLink(target.constData(), kept.constData()) == 0) {
        // One step: the final name holds either the file before or the whole new one.
        if (std::rename(source.constData(), target.constData()) != 0) {
            ::unlink(kept.constData());
            return false;
        }
    } else {
        if (std::rename(target.constData(), kept.constData()) != 0)
            return false;
        if (std::rename(source.constData(), target.constData()) != 0) {
            if (std::rename(kept.constData(), target.constData()) != 0)
                m_stranded.push_back(kept);
            return false;
        }
    }
    m_published.push_back({target, kept});
    return true;
}

QString WorkingFolder::publishFree(const QString &from, const QString &finalPath)
{
    const QByteArray source = QFile::encodeName(from);
    for (int n = 1; n <= kMaxVariant; ++n) {
        const QString target = n == 1 ? finalPath : variant(finalPath, n);
        const QByteArray name = QFile::encodeName(target);
        if (moveWithoutReplacing(source, name)) {
            m_published.push_back({name, QByteArray()});
            return target;
        }
        if (errno != EEXIST)
            break;
    }
    return QString();
}

void WorkingFolder::undo()
{
    for (auto published = m_published.crbegin(); published != m_published.crend(); ++published) {
        if (published->kept.isEmpty())
            ::unlink(published->finalPath.constData());
        else if (std::rename(published->kept.constData(), published->finalPath.constData()) != 0)
            m_stranded.push_back(published->kept);
    }
    m_published.clear();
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
