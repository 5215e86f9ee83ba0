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
const QString kJournal = QStringLiteral("journal");
// The journal's first line; " locked" follows when its task held the folder's lock.
const QByteArray kHeader = QByteArrayLiteral("kovwork-journal 1");
const QByteArray kLocked = QByteArrayLiteral(" locked");
// "settled n": of the records before it, only the last n stand.
const QByteArray kSettled = QByteArrayLiteral("settled");
// Longer than any record: two numbers, a kept file's name and a name of at most 255 bytes,
// percent-encoded.
constexpr qint64 kMaxLine = 4096;
// Random names tried before the folder counts as one in which nothing can be made.
constexpr int kNameTries = 16;
// A working folder that changed more recently may belong to a task that has just made it and
// not locked it yet.
constexpr qint64 kAbandonedAfterMs = 60000;
// The variants " (2)" … tried before a file counts as one that cannot be published.
constexpr int kMaxVariant = 9999;

const QRegularExpression &partName()
{
    static const QRegularExpression name(QStringLiteral("^[0-9]+\\.part$"));
    return name;
}

const QRegularExpression &keptName()
{
    static const QRegularExpression name(QStringLiteral("^[0-9]+\\.kept$"));
    return name;
}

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

int plainRename(const char *from, const char *to)
{
    return nameCalls.rename ? nameCalls.rename(from, to) : std::rename(from, to);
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
    if (plainRename(from.constData(), to.constData()) == 0)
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

// Moves source to path or, from variant first on (1: path itself), to the first free variant of
// it, never replacing a file; before(name) runs ahead of each try and may refuse it. The path
// taken, or an empty text.
template<typename Before>
QString moveToFreeName(const QByteArray &source, const QString &path, int first, Before before)
{
    for (int n = first; n <= kMaxVariant; ++n) {
        const QString target = n == 1 ? path : variant(path, n);
        const QByteArray name = QFile::encodeName(target);
        if (!before(name))
            break;
        if (moveWithoutReplacing(source, name))
            return target;
        if (errno != EEXIST)
            break;
    }
    return QString();
}

// The time of the last change of the file's content, in nanoseconds: a rename keeps it.
qint64 modifiedNs(const struct stat &status)
{
    return qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

// Appends text whole; false when it could not be written.
bool appendAll(int fd, const QByteArray &text)
{
    qint64 done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.constData() + done, size_t(text.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// Appends text whole or, when it cannot, leaves the file as it was, so that a part of it never
// runs into the next text; torn tells when a part could not be taken off again.
bool appendRecords(int fd, const QByteArray &text, bool &torn)
{
    const off_t before = ::lseek(fd, 0, SEEK_END);
    if (before < 0)
        return false;
    if (appendAll(fd, text))
        return true;
    torn = ::ftruncate(fd, before) != 0;
    return false;
}

QByteArray fileNameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// A name the journal may give: one entry of the folder.
bool isPlainName(const QByteArray &name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/')
           && !name.contains('\0');
}

QByteArray folderPrefix(const QString &folder)
{
    QByteArray prefix = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (!prefix.endsWith('/'))
        prefix += '/';
    return prefix;
}

// Whether the journal at path was begun by a task that held its folder's lock.
bool begunLocked(const QString &path)
{
    QFile journal(path);
    return journal.open(QIODevice::ReadOnly) && journal.readLine(kMaxLine) == kHeader + kLocked + '\n';
}

} // namespace

void WorkingFolder::setNameCalls(const NameCalls &calls)
{
    nameCalls = calls;
}

WorkingFolder::WorkingFolder(const QString &folder)
    : m_folder(folder)
{
    m_movedAside = clearAbandoned(folder);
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
    // The publications stay: their records are settled before the kept files go, so that a kill
    // from here on takes none of them back. A journal that cannot be settled keeps everything,
    // and the next task takes the publications back.
    if (!m_path.isEmpty() && (m_journal < 0 || settle(m_journal, m_journalHeader, m_stranded, m_journalTorn))) {
        QDir working(m_path);
        for (const QString &name : working.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            const QByteArray path = QFile::encodeName(working.filePath(name));
            if (name != kJournal
                && std::none_of(m_stranded.cbegin(), m_stranded.cend(),
                                [&path](const Published &stranded) { return stranded.kept == path; }))
                working.remove(name);
        }
        // The journal goes last: kept files left by a kill are known then as files of no record.
        if (m_stranded.empty()) {
            working.remove(kJournal);
            QDir().rmdir(m_path);
        }
    }
    if (m_journal >= 0)
        ::close(m_journal);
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

bool WorkingFolder::inFolder(const QString &finalPath) const
{
    return QDir::cleanPath(QFileInfo(finalPath).path())
           == QDir::cleanPath(m_folder.isEmpty() ? QStringLiteral(".") : m_folder);
}

bool WorkingFolder::record(const Published &published)
{
    // A record after a torn one would not be read.
    if (m_path.isEmpty() || m_journalTorn)
        return false;
    if (m_journal < 0) {
        const QByteArray path = QFile::encodeName(m_path + QLatin1Char('/') + kJournal);
        const int journal = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
        if (journal < 0)
            return false;
        const QByteArray header = kHeader + (m_lock >= 0 ? kLocked : QByteArray()) + '\n';
        if (!appendAll(journal, header)) {
            ::close(journal);
            ::unlink(path.constData());
            return false;
        }
        m_journal = journal;
        m_journalHeader = header.size();
    }
    return appendRecords(m_journal, recordLine(published), m_journalTorn);
}

bool WorkingFolder::publish(const QString &from, const QString &finalPath)
{
    const QByteArray source = QFile::encodeName(from);
    Published published;
    published.finalPath = QFile::encodeName(finalPath);
    const char *const target = published.finalPath.constData();
    if (!inFolder(finalPath) || !identify(source, published))
        return false;
    struct stat before;
    if (::lstat(target, &before) != 0) {
        if (errno != ENOENT || !record(published) || plainRename(source.constData(), target) != 0)
            return false;
        m_published.push_back(published);
        return true;
    }
    // A folder of that name is the user's, not a file to replace.
    if (S_ISDIR(before.st_mode))
        return false;
    published.kept = QFile::encodeName(newName(QLatin1String(".kept")));
    if (published.kept.isEmpty() || !record(published))
        return false;
    const char *const kept = published.kept.constData();
    if (hardLink(target, kept) == 0) {
        // One step: the final name holds either the file before or the whole new one.
        if (plainRename(source.constData(), target) != 0) {
            ::unlink(kept);
            return false;
        }
    } else {
        if (plainRename(target, kept) != 0)
            return false;
        if (plainRename(source.constData(), target) != 0) {
            if (!takeBack(published, m_movedAside))
                m_stranded.push_back(published);
            return false;
        }
    }
    m_published.push_back(published);
    return true;
}

QString WorkingFolder::publishFree(const QString &from, const QString &finalPath)
{
    const QByteArray source = QFile::encodeName(from);
    Published published;
    if (!inFolder(finalPath) || !identify(source, published))
        return QString();
    const QString path = moveToFreeName(source, finalPath, 1, [&](const QByteArray &name) {
        published.finalPath = name;
        return record(published);
    });
    if (!path.isEmpty())
        m_published.push_back(published);
    return path;
}

bool WorkingFolder::identify(const QByteArray &path, Published &published)
{
    struct stat status;
    if (::lstat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    published.device = status.st_dev;
    published.inode = status.st_ino;
    published.modified = modifiedNs(status);
    return true;
}

void WorkingFolder::undo()
{
    std::vector<Published> stranded;
    for (auto published = m_published.crbegin(); published != m_published.crend(); ++published) {
        if (!takeBack(*published, m_movedAside))
            stranded.push_back(*published);
    }
    m_stranded.insert(m_stranded.end(), stranded.crbegin(), stranded.crend());
    m_published.clear();
    if (m_journal >= 0)
        settle(m_journal, m_journalHeader, m_stranded, m_journalTorn);
}

bool WorkingFolder::takeBack(const Published &published, QStringList &movedAside)
{
    const char *const finalPath = published.finalPath.constData();
    struct stat target;
    const bool named = ::lstat(finalPath, &target) == 0;
    const bool ours = named && S_ISREG(target.st_mode) && target.st_dev == published.device
                      && target.st_ino == published.inode && modifiedNs(target) == published.modified;
    struct stat kept;
    if (published.kept.isEmpty() || ::lstat(published.kept.constData(), &kept) != 0) {
        if (ours)
            ::unlink(finalPath);
        return true;
    }
    const char *const keptPath = published.kept.constData();
    // Linked aside before the new file moved in: the name still holds the kept file itself.
    if (named && target.st_dev == kept.st_dev && target.st_ino == kept.st_ino)
        return ::unlink(keptPath) == 0;
    // One step replaces the task's own file.
    if (ours)
        return plainRename(keptPath, finalPath) == 0;
    if (!named) {
        if (moveWithoutReplacing(published.kept, published.finalPath))
            return true;
        if (errno != EEXIST)
            return false;
    }
    // The name holds another file: both stay in sight.
    const QString path = QFile::decodeName(published.finalPath);
    const QString aside = moveToFreeName(published.kept, path, 2, [](const QByteArray &) { return true; });
    if (aside.isEmpty())
        return false;
    movedAside.append(QStringLiteral("已有文件“%1”，原来的文件已另存为“%2”。")
                          .arg(QFileInfo(path).fileName(), QFileInfo(aside).fileName()));
    return true;
}

bool WorkingFolder::settle(int journal, qint64 headerSize, const std::vector<Published> &stranded,
                          bool &torn)
{
    if (stranded.empty()) {
        if (::ftruncate(journal, headerSize) != 0)
            return false;
        torn = false;
        return true;
    }
    QByteArray records;
    for (const Published &published : stranded)
        records += recordLine(published);
    return appendRecords(journal, records + kSettled + ' ' + QByteArray::number(qulonglong(stranded.size())) + '\n',
                         torn);
}

QByteArray WorkingFolder::recordLine(const Published &published)
{
    return QByteArray::number(published.device) + ' ' + QByteArray::number(published.inode) + ' '
           + QByteArray::number(published.modified) + ' ' + (published.kept.isEmpty() ? QByteArray("-") : fileNameOf(published.kept)) + ' '
           + fileNameOf(published.finalPath).toPercentEncoding() + '\n';
}

bool WorkingFolder::readJournal(const QString &folder, const QString &working,
                                std::vector<Published> &records, qint64 &headerSize)
{
    QFile journal(working + QLatin1Char('/') + kJournal);
    if (!journal.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = journal.readLine(kMaxLine);
    if (header != kHeader + '\n' && header != kHeader + kLocked + '\n')
        return false;
    headerSize = header.size();
    const QByteArray finalPrefix = folderPrefix(folder);
    const QByteArray keptPrefix = folderPrefix(working);
    records.clear();
    // The records before it are settled.
    size_t first = 0;
    while (!journal.atEnd()) {
        QByteArray line = journal.readLine(kMaxLine);
        if (!line.endsWith('\n')) {
            // Only the last record can be cut short, by a kill: its step never began.
            if (!journal.atEnd())
                return false;
            break;
        }
        line.chop(1);
        const QList<QByteArray> fields = line.split(' ');
        bool valid = false;
        if (fields.size() == 2 && fields.at(0) == kSettled) {
            const qulonglong standing = fields.at(1).toULongLong(&valid);
            if (!valid || standing > records.size() - first)
                return false;
            first = records.size() - standing;
            continue;
        }
        if (fields.size() != 5)
            return false;
        Published published;
        bool validInode = false;
        bool validTime = false;
        published.device = fields.at(0).toULongLong(&valid);
        published.inode = fields.at(1).toULongLong(&validInode);
        published.modified = fields.at(2).toLongLong(&validTime);
        const QByteArray &kept = fields.at(3);
        const QByteArray name = QByteArray::fromPercentEncoding(fields.at(4));
        if (!valid || !validInode || !validTime || !isPlainName(name)
            || (kept != "-" && !keptName().match(QString::fromLatin1(kept)).hasMatch()))
            return false;
        published.finalPath = finalPrefix + name;
        if (kept != "-")
            published.kept = keptPrefix + kept;
        records.push_back(std::move(published));
    }
    records.erase(records.begin(), records.begin() + qint64(first));
    return true;
}

void WorkingFolder::recover(const QString &folder, const QString &working, QStringList &movedAside)
{
    std::vector<Published> records;
    qint64 headerSize = 0;
    const bool known = readJournal(folder, working, records, headerSize);
    std::vector<Published> stranded;
    if (known) {
        for (auto published = records.crbegin(); published != records.crend(); ++published) {
            if (!takeBack(*published, movedAside))
                stranded.push_back(*published);
        }
        std::reverse(stranded.begin(), stranded.end());
        const int journal = ::open(QFile::encodeName(working + QLatin1Char('/') + kJournal).constData(),
                                   O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
        bool torn = false;
        const bool settled = journal >= 0 && settle(journal, headerSize, stranded, torn);
        if (journal >= 0)
            ::close(journal);
        // The records stand: the next task tries again.
        if (!settled)
            return;
    }
    // Kept files of no standing record belong to publications that stayed. Those of a journal
    // this class cannot read, or of a folder without one, keep the folder.
    QDir dir(working);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        if (partName().match(name).hasMatch()
            || (known && keptName().match(name).hasMatch()
                && std::none_of(stranded.cbegin(), stranded.cend(),
                                [&path](const Published &published) { return published.kept == path; })))
            dir.remove(name);
    }
    if (known && stranded.empty())
        dir.remove(kJournal);
    QDir(folder).rmdir(QFileInfo(working).fileName());
}

QStringList WorkingFolder::clearAbandoned(const QString &folder)
{
    static const QRegularExpression folderName(QStringLiteral("^\\.kovwork-[0-9a-f]{8}$"));
    QStringList movedAside;
    QDir dir(folder);
    const QDateTime now = QDateTime::currentDateTime();
    const QFileInfoList entries = dir.entryInfoList(
        {kPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (!folderName.match(entry.fileName()).hasMatch() || entry.isSymLink()
            || entry.ownerId() != ::geteuid())
            continue;
        const QFileInfo journal(QDir(entry.filePath()).filePath(kJournal));
        // A task that held the lock when it began its journal is gone once the lock is free.
        if (!begunLocked(journal.filePath())
            && qMax(entry.lastModified(), journal.lastModified()).msecsTo(now) < kAbandonedAfterMs)
            continue;
        const int lock = lockFolder(entry.filePath());
        if (lock < 0)
            continue;
        recover(folder, entry.filePath(), movedAside);
        ::close(lock);
    }
    return movedAside;
}
