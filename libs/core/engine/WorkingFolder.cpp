#include "WorkingFolder_p.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Record = WorkingJournal::Record;
using Returned = PublicationFolders::Returned;

const QString kPrefix = QStringLiteral(".kovwork-");
const QString kTxt = QStringLiteral(".txt");
const QByteArray kJournal = QByteArrayLiteral("journal");
const QByteArray kKept = QByteArrayLiteral(".kept");
// Random names tried before the folder counts as one in which nothing can be made.
constexpr int kNameTries = 16;
// A working folder without a journal that changed more recently may belong to a task that has
// just made it.
constexpr qint64 kQuietMs = 60 * 1000;
// A working folder whose journal names another machine and that changed more recently may
// belong to a task that runs there.
constexpr qint64 kElsewhereQuietMs = 24 * 60 * 60 * 1000;
// The variants " (2)" … tried before a file counts as one that cannot be published.
constexpr int kMaxVariant = 9999;
// The longest name of a file, in bytes (NAME_MAX of Linux file systems).
constexpr int kMaxNameBytes = 255;

const QRegularExpression &partName()
{
    static const QRegularExpression name(QStringLiteral("^[0-9]+\\.part$"));
    return name;
}

const QRegularExpression &keptFolderName()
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

// Brings the names in the folder onto the disk.
void syncFolder(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (nameCalls.sync)
        nameCalls.sync(fd);
    else
        ::fsync(fd);
    ::close(fd);
}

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

int createNew(const char *path)
{
    if (nameCalls.createNew)
        return nameCalls.createNew(path);
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    ::close(fd);
    return 0;
}

bool stableIdentity(const QByteArray &folder)
{
    return nameCalls.stableIdentity ? nameCalls.stableIdentity(folder.constData()) : FileIdentity::stableIn(folder);
}

QByteArray fileNameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

QByteArray folderPrefix(const QString &folder)
{
    QByteArray prefix = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (!prefix.endsWith('/'))
        prefix += '/';
    return prefix;
}

// Moves from to to unless to exists (errno EEXIST then). Where neither rename nor a link can
// refuse a taken name, an empty file reserves it first, once reserve() recorded that.
template<typename Reserve>
bool moveWithoutReplacing(const QByteArray &from, const QByteArray &to, Reserve reserve)
{
    // The check and the move are one step.
    if (renameNoReplace(from.constData(), to.constData()) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (hardLink(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return true;
    }
    if (errno == EEXIST)
        return false;
    // File systems that refuse links too (exFAT through FUSE): an exclusive create reserves the
    // name, and the file moves over the reservation. Another process that replaced the
    // reservation in between would lose its file.
    struct stat taken;
    if (::lstat(to.constData(), &taken) == 0) {
        errno = EEXIST;
        return false;
    }
    if (!reserve()) {
        errno = EIO;
        return false;
    }
    if (createNew(to.constData()) != 0)
        return false;
    if (plainRename(from.constData(), to.constData()) == 0)
        return true;
    const int error = errno;
    ::unlink(to.constData());
    errno = error;
    return false;
}

// path with " (n)" before its ".txt", its name shortened by whole characters where it would
// not fit in a name of the file system.
QString variant(const QString &path, int n)
{
    const int name = path.lastIndexOf(QLatin1Char('/')) + 1;
    const int at = path.endsWith(kTxt) ? path.size() - kTxt.size() : path.size();
    const QString ending = QStringLiteral(" (%1)").arg(n) + path.mid(at);
    QString stem = path.mid(name, at - name);
    while (!stem.isEmpty() && QFile::encodeName(stem + ending).size() > kMaxNameBytes)
        stem.chop(stem.size() > 1 && stem.at(stem.size() - 1).isLowSurrogate() ? 2 : 1);
    return path.left(name) + stem + ending;
}

// Moves source to path or, from variant first on (1: path itself), to the first free variant of
// it, never replacing a file; before(name) runs ahead of each try and may refuse it,
// reserve(name) ahead of a reservation. The path taken, or an empty text.
template<typename Before, typename Reserve>
QString moveToFreeName(const QByteArray &source, const QString &path, int first, Before before, Reserve reserve)
{
    for (int n = first; n <= kMaxVariant; ++n) {
        const QString target = n == 1 ? path : variant(path, n);
        const QByteArray name = QFile::encodeName(target);
        if (!before(name))
            break;
        if (moveWithoutReplacing(source, name, [&] { return reserve(name); }))
            return target;
        if (errno != EEXIST)
            break;
    }
    return QString();
}

bool isThere(const QByteArray &path)
{
    struct stat status;
    return ::lstat(path.constData(), &status) == 0;
}

// The entries of the folder at path, "." and ".." left out; a link is not followed.
QByteArrayList entriesOf(const QByteArray &path)
{
    QByteArrayList names;
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR *const dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return names;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

// A kept file of the earlier layout: a regular file "<n>.kept" of the working folder.
bool isEarlierKeptFile(const QByteArray &working, const QByteArray &name)
{
    struct stat status;
    return keptFolderName().match(QString::fromLatin1(name)).hasMatch()
           && ::lstat((working + '/' + name).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

bool isKeptFolder(const QByteArray &working, const QByteArray &name)
{
    struct stat status;
    return keptFolderName().match(QString::fromLatin1(name)).hasMatch()
           && ::lstat((working + '/' + name).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The last modification of the working folder and, deep, of its entries and those of its kept
// folders (the files a task writes), in milliseconds since the epoch.
qint64 lastChangeMs(const QByteArray &working, bool deep)
{
    qint64 last = 0;
    const auto take = [&last](const QByteArray &path) {
        struct stat status;
        if (::lstat(path.constData(), &status) == 0)
            last = qMax(last, qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000);
    };
    take(working);
    if (!deep)
        return last;
    for (const QByteArray &name : entriesOf(working)) {
        take(working + '/' + name);
        if (isKeptFolder(working, name)) {
            for (const QByteArray &kept : entriesOf(working + '/' + name))
                take(working + '/' + name + '/' + kept);
        }
    }
    return last;
}

// "<n>.kept": made only when publication n replaces a file, and removed only once its records
// settled.
QByteArray keptFolderOf(const Record &publication)
{
    return QByteArray::number(publication.number) + kKept;
}

QByteArray keptOf(const Record &publication)
{
    return keptFolderOf(publication) + '/' + publication.name;
}

// Puts the files of the user's that publications moved aside back: in a working folder of this
// task or of one that is gone.
class Restorer
{
public:
    // folder: where the final names are, ending in "/"; working: the working folder; journal:
    // where reservations are recorded (none where the journal cannot be written).
    Restorer(const QByteArray &folder, const QByteArray &working, WorkingJournal *journal, QList<Returned> &returned)
        : m_folder(folder)
        , m_working(working)
        , m_journal(journal)
        , m_stable(stableIdentity(folder))
        , m_returned(returned)
    {
    }

    // Takes one publication back; false when its kept file could go nowhere.
    bool takeBack(const Record &publication)
    {
        const QByteArray finalPath = m_folder + publication.name;
        const QByteArray keptPath = m_working + '/' + keptOf(publication);
        struct stat target;
        const bool named = ::lstat(finalPath.constData(), &target) == 0;
        // While its working file is there, the step has not moved it, unless the name is a link
        // to that very file: a move by link and unlink, ended between the two.
        struct stat working;
        const bool ours = named
                          && (::lstat((m_working + '/' + publication.source).constData(), &working) == 0
                                  ? S_ISREG(working.st_mode) && target.st_dev == working.st_dev
                                        && target.st_ino == working.st_ino
                                  : publication.file.heldAt(finalPath, m_stable));
        struct stat kept;
        const bool keptThere = ::lstat(keptPath.constData(), &kept) == 0;
        if (!keptThere || !S_ISREG(kept.st_mode)) {
            if (ours) {
                // A kept folder without its file: the file returned, and the name holds it, or
                // (where a file cannot be told by more than its content) at worst the task's own.
                // It stays.
                if (keptThere || !isThere(m_working + '/' + keptFolderOf(publication)))
                    ::unlink(finalPath.constData());
                else
                    m_returned.append({QFile::decodeName(finalPath), QFile::decodeName(finalPath)});
            }
            // Only a regular file was kept: anything else in its place is no file of the
            // user's, and it is neither followed nor moved.
            if (keptThere && !S_ISDIR(kept.st_mode))
                ::unlink(keptPath.constData());
            return true;
        }
        // Linked aside before the new file moved in: the name still holds the kept file itself.
        if (named && target.st_dev == kept.st_dev && target.st_ino == kept.st_ino) {
            ::unlink(keptPath.constData());
            return true;
        }
        keptFoldersOnDisk();
        // One step replaces the task's own file.
        if (ours) {
            if (plainRename(keptPath.constData(), finalPath.constData()) != 0)
                return false;
            return returnedTo(finalPath, finalPath);
        }
        const QByteArray source = keptOf(publication);
        if (!named) {
            if (moveWithoutReplacing(keptPath, finalPath, [&] { return reserve(source, finalPath); }))
                return returnedTo(finalPath, finalPath);
            if (errno != EEXIST)
                return false;
        }
        // The name holds another file: both stay in sight.
        const QString aside = moveToFreeName(
            keptPath, QFile::decodeName(finalPath), 2, [](const QByteArray &) { return true; },
            [&](const QByteArray &name) { return reserve(source, name); });
        return !aside.isEmpty() && returnedTo(finalPath, QFile::encodeName(aside));
    }

    // Removes the empty file a reservation made while the file it was for is still in the
    // working folder.
    void dropReservation(const Record &reservation)
    {
        const QByteArray name = m_folder + reservation.name;
        struct stat status;
        if (isThere(m_working + '/' + reservation.source) && ::lstat(name.constData(), &status) == 0
            && S_ISREG(status.st_mode) && status.st_size == 0)
            ::unlink(name.constData());
    }

    // Brings out the kept file source (an entry of the working folder) that no record accounts
    // for: to name where that is free, else beside it. Anything but a regular file goes,
    // unfollowed. False when it could go nowhere.
    bool bringOut(const QByteArray &source, const QByteArray &name)
    {
        const QByteArray keptPath = m_working + '/' + source;
        const QByteArray finalPath = m_folder + name;
        struct stat kept;
        if (::lstat(keptPath.constData(), &kept) != 0)
            return true;
        if (!S_ISREG(kept.st_mode)) {
            if (!S_ISDIR(kept.st_mode))
                ::unlink(keptPath.constData());
            return true;
        }
        struct stat target;
        if (::lstat(finalPath.constData(), &target) == 0 && target.st_dev == kept.st_dev
            && target.st_ino == kept.st_ino) {
            ::unlink(keptPath.constData());
            return true;
        }
        const QString path = moveToFreeName(
            keptPath, QFile::decodeName(finalPath), 1, [](const QByteArray &) { return true; },
            [&](const QByteArray &name) { return reserve(source, name); });
        if (path.isEmpty())
            return false;
        m_returned.append({QFile::decodeName(finalPath), path});
        return true;
    }

private:
    bool reserve(const QByteArray &source, const QByteArray &name)
    {
        if (!m_journal)
            return true;
        return m_journal->append(WorkingJournal::reserveLine(source, fileNameOf(name))) && m_journal->sync();
    }

    bool returnedTo(const QByteArray &finalPath, const QByteArray &path)
    {
        m_returned.append({QFile::decodeName(finalPath), QFile::decodeName(path)});
        return true;
    }

    // The kept folders, which tell which publications replaced a file once it returned, reach
    // the disk before the first returns.
    void keptFoldersOnDisk()
    {
        if (!m_keptFoldersOnDisk)
            syncFolder(m_working);
        m_keptFoldersOnDisk = true;
    }

    QByteArray m_folder;
    QByteArray m_working;
    WorkingJournal *m_journal;
    bool m_stable;
    bool m_keptFoldersOnDisk = false;
    QList<Returned> &m_returned;
};

// Removes the working files of the working folder: its tasks' files, a journal never named,
// and the kept files of publications that stayed (drop), never those of stranded.
void removeWorkingFiles(const QByteArray &working, const QSet<QByteArray> &drop, const std::vector<Record> &stranded)
{
    QSet<QByteArray> standing;
    for (const Record &record : stranded)
        standing.insert(keptOf(record));
    for (const QByteArray &name : entriesOf(working)) {
        const QByteArray path = working + '/' + name;
        if (partName().match(QString::fromLatin1(name)).hasMatch() || name == kJournal + ".new"
            || (drop.contains(name) && isEarlierKeptFile(working, name))) {
            ::unlink(path.constData());
            continue;
        }
        if (!isKeptFolder(working, name))
            continue;
        for (const QByteArray &kept : entriesOf(path)) {
            const QByteArray source = name + '/' + kept;
            if (drop.contains(source) && !standing.contains(source))
                ::unlink((path + '/' + kept).constData());
        }
        ::rmdir(path.constData());
    }
}

// Removes the journal of the working folder, which needs no room on the disk, so that none of
// its records stands: before the working files go, this reaches the disk. Its kept files then
// come out where a task finds them.
bool removeJournal(const QByteArray &working)
{
    if (::unlink((working + '/' + kJournal).constData()) != 0)
        return false;
    syncFolder(working);
    return true;
}

} // namespace

void WorkingFolder::setNameCalls(const NameCalls &calls)
{
    nameCalls = calls;
    WorkingJournal::setSyncCall(calls.sync);
}

WorkingFolder::WorkingFolder(const QString &folder)
    : m_folder(folder)
    , m_prefix(folderPrefix(folder))
{
    m_returned = clearAbandoned(folder);
    const QDir dir(folder);
    for (int i = 0; i < kNameTries; ++i) {
        const QString name = kPrefix
            + QString::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, QLatin1Char('0'));
        const QString path = dir.filePath(name);
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return;
        }
        m_path = path;
        // A file system without locks keeps others' clearAbandoned() from locking it too.
        m_lock = lockFolder(path);
        // The journal tells from the start whose folder it is; where it cannot be made now, the
        // first record tries again.
        m_begun = m_journal.begin(QFile::encodeName(path));
        return;
    }
}

WorkingFolder::~WorkingFolder()
{
    if (!m_path.isEmpty() && endJournal())
        removeWorkingFolder();
    if (m_lock >= 0)
        ::close(m_lock);
}

bool WorkingFolder::settle()
{
    if (m_path.isEmpty())
        return true;
    if (!endJournal()) {
        undo();
        return false;
    }
    removeWorkingFolder();
    return true;
}

bool WorkingFolder::endJournal()
{
    if (!m_noted)
        return true;
    // Once the names they took are on the disk, the records settle, and only then do the kept
    // files go, so that a kill from here on takes none of the publications back.
    syncFolder(m_prefix);
    const QByteArray working = QFile::encodeName(m_path);
    syncFolder(working);
    QByteArray lines;
    for (const Record &stranded : m_stranded)
        lines += WorkingJournal::publishLine(stranded) + WorkingJournal::doneLine(stranded);
    if (record(lines + WorkingJournal::settledLine(m_stranded.size())))
        return true;
    // Without room for that line (a full disk), a journal that goes stands no more either; but
    // the records of kept files that could go nowhere must stand.
    if (!m_stranded.empty())
        return false;
    m_journal.close();
    return removeJournal(working);
}

void WorkingFolder::removeWorkingFolder()
{
    const QByteArray working = QFile::encodeName(m_path);
    QSet<QByteArray> drop;
    for (const Record &published : m_published)
        drop.insert(keptOf(published));
    removeWorkingFiles(working, drop, m_stranded);
    if (m_stranded.empty()) {
        m_journal.close();
        ::unlink((working + '/' + kJournal).constData());
        if (::rmdir(working.constData()) == 0 && m_noted)
            PublicationFolders::remove({m_path});
    }
    // The task has ended: nothing more is published.
    m_path.clear();
    m_published.clear();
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

bool WorkingFolder::describe(const QString &from, const QString &finalPath, Record &record)
{
    const QByteArray source = QFile::encodeName(from);
    if (m_path.isEmpty() || !inFolder(finalPath) || QFileInfo(from).path() != m_path
        || !FileIdentity::read(source, record.file))
        return false;
    record.kind = Record::Publish;
    record.number = ++m_files;
    record.source = fileNameOf(source);
    record.name = fileNameOf(QFile::encodeName(finalPath));
    return true;
}

bool WorkingFolder::note(const QByteArray &lines, bool awaited)
{
    if (m_path.isEmpty() || (!m_begun && !(m_begun = m_journal.begin(QFile::encodeName(m_path)))))
        return false;
    if (!m_noted) {
        // The client's next start takes the folder back when no task in it does.
        PublicationFolders::add(m_path);
        m_noted = true;
    }
    return awaited ? m_journal.append(lines) : m_journal.appendUnawaited(lines);
}

bool WorkingFolder::record(const QByteArray &lines)
{
    return note(lines, true) && onDisk();
}

bool WorkingFolder::onDisk()
{
    if (!m_journal.sync())
        return false;
    // The journal's name, and the working folder's, last before the first step.
    if (!m_named) {
        syncFolder(QFile::encodeName(m_path));
        syncFolder(m_prefix);
        m_named = true;
    }
    return true;
}

void WorkingFolder::done(Record &publication)
{
    publication.file.changed = FileIdentity::changedAt(m_prefix + publication.name);
    // Without it, a recovery tells the file by its digest.
    if (publication.file.changed != 0)
        note(WorkingJournal::doneLine(publication), false);
}

bool WorkingFolder::takeAnnounced(const QString &from, const QString &finalPath, Record &publication)
{
    const auto announced = m_announced.find(from);
    if (announced == m_announced.end() || m_prefix + announced->second.name != QFile::encodeName(finalPath)
        || !inFolder(finalPath))
        return false;
    publication = announced->second;
    m_announced.erase(announced);
    return true;
}

bool WorkingFolder::announce(const QString &from, const QString &finalPath)
{
    Record publication;
    if (!describe(from, finalPath, publication) || !note(WorkingJournal::publishLine(publication), true))
        return false;
    m_announced[from] = publication;
    return true;
}

bool WorkingFolder::publish(const QString &from, const QString &finalPath)
{
    Record publication;
    if (takeAnnounced(from, finalPath, publication)) {
        if (!onDisk())
            return false;
    } else if (!describe(from, finalPath, publication) || !record(WorkingJournal::publishLine(publication))) {
        return false;
    }
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = m_prefix + publication.name;
    struct stat before;
    if (::lstat(target.constData(), &before) != 0) {
        if (errno != ENOENT || plainRename(source.constData(), target.constData()) != 0)
            return false;
        done(publication);
        m_published.push_back(publication);
        return true;
    }
    // A folder, a link or anything else of that name is not a file to replace.
    if (!S_ISREG(before.st_mode))
        return false;
    const QByteArray keptFolder = QFile::encodeName(m_path) + '/' + keptFolderOf(publication);
    const QByteArray kept = keptFolder + '/' + publication.name;
    if (::mkdir(keptFolder.constData(), 0700) != 0)
        return false;
    if (hardLink(target.constData(), kept.constData()) == 0) {
        // One step: the final name holds either the file before or the whole new one.
        if (plainRename(source.constData(), target.constData()) != 0) {
            ::unlink(kept.constData());
            ::rmdir(keptFolder.constData());
            return false;
        }
    } else {
        if (plainRename(target.constData(), kept.constData()) != 0) {
            ::rmdir(keptFolder.constData());
            return false;
        }
        if (plainRename(source.constData(), target.constData()) != 0) {
            Restorer restorer(m_prefix, QFile::encodeName(m_path), &m_journal, m_returned);
            if (!restorer.takeBack(publication))
                m_stranded.push_back(publication);
            return false;
        }
    }
    done(publication);
    m_published.push_back(publication);
    return true;
}

QString WorkingFolder::publishFree(const QString &from, const QString &finalPath)
{
    Record publication;
    // An announced record is that of the first name tried.
    const bool announced = takeAnnounced(from, finalPath, publication);
    if (!announced && !describe(from, finalPath, publication))
        return QString();
    bool first = true;
    const QByteArray source = QFile::encodeName(from);
    const QString path = moveToFreeName(
        source, finalPath, 1,
        [&](const QByteArray &name) {
            if (first && announced) {
                first = false;
                return onDisk();
            }
            // The name tried before was taken: its record stands no more.
            const QByteArray taken = first ? QByteArray() : WorkingJournal::takenLine(publication);
            first = false;
            publication.number = ++m_files;
            publication.name = fileNameOf(name);
            return record(taken + WorkingJournal::publishLine(publication));
        },
        [&](const QByteArray &name) {
            return record(WorkingJournal::reserveLine(publication.source, fileNameOf(name)));
        });
    if (!path.isEmpty()) {
        done(publication);
        m_published.push_back(publication);
    }
    return path;
}

void WorkingFolder::undo()
{
    Restorer restorer(m_prefix, QFile::encodeName(m_path), &m_journal, m_returned);
    std::vector<Record> stranded;
    for (auto published = m_published.crbegin(); published != m_published.crend(); ++published) {
        if (!restorer.takeBack(*published))
            stranded.push_back(*published);
    }
    m_stranded.insert(m_stranded.end(), stranded.crbegin(), stranded.crend());
    m_published.clear();
}

QStringList WorkingFolder::movedAside() const
{
    QStringList lines;
    for (const Returned &file : m_returned) {
        if (file.first != file.second) {
            lines.append(QStringLiteral("已有文件“%1”，原来的文件已另存为“%2”。")
                             .arg(QFileInfo(file.first).fileName(), QFileInfo(file.second).fileName()));
        }
    }
    return lines;
}

void WorkingFolder::recover(const QString &folder, const QString &working, QList<Returned> &returned)
{
    const QByteArray prefix = folderPrefix(folder);
    const QByteArray work = QFile::encodeName(working);
    WorkingJournal journal;
    WorkingJournal::Contents contents;
    const bool known = journal.open(work);
    // A journal of the user's that cannot be read now may be read later: everything stays.
    if (known && !journal.read(contents))
        return;
    Restorer restorer(prefix, work, known && !contents.earlier ? &journal : nullptr, returned);
    std::vector<Record> stranded;
    for (auto record = contents.standing.crbegin(); record != contents.standing.crend(); ++record) {
        if (record->kind == Record::Reserve)
            restorer.dropReservation(*record);
        else if (!restorer.takeBack(*record))
            stranded.push_back(*record);
    }
    std::reverse(stranded.begin(), stranded.end());
    // The names the earlier layout's records give its kept files.
    QHash<QByteArray, QByteArray> earlierNames;
    for (const WorkingJournal::EarlierRecord &record : contents.earlierStanding)
        earlierNames.insert(record.kept, record.name);
    // Kept files of no standing record: those of publications that stayed may go, the others
    // come out.
    QSet<QByteArray> standing;
    for (const Record &record : stranded)
        standing.insert(keptOf(record));
    bool broughtOut = true;
    for (const QByteArray &name : entriesOf(work)) {
        if (isEarlierKeptFile(work, name)) {
            // Only an inode and a modification time would tell the task's file under its name:
            // that file stays, and the kept one comes out beside it. One that no record names
            // has no name to come out to: it keeps the folder.
            const auto named = earlierNames.constFind(name);
            if (!contents.settledKept.contains(name))
                broughtOut = named != earlierNames.cend() && restorer.bringOut(name, *named) && broughtOut;
            continue;
        }
        if (!isKeptFolder(work, name))
            continue;
        for (const QByteArray &kept : entriesOf(work + '/' + name)) {
            const QByteArray source = name + '/' + kept;
            if (!contents.settledKept.contains(source) && !standing.contains(source))
                restorer.bringOut(source, kept);
        }
    }
    if (contents.earlier) {
        // That journal is not written: while a kept file stays, so does everything.
        if (!broughtOut)
            return;
        syncFolder(prefix);
        syncFolder(work);
    } else if (known) {
        // What moved lasts before the records stop standing.
        syncFolder(prefix);
        syncFolder(work);
        QByteArray lines;
        for (const Record &record : stranded)
            lines += WorkingJournal::publishLine(record) + WorkingJournal::doneLine(record);
        const bool settled = journal.append(lines + WorkingJournal::settledLine(stranded.size())) && journal.sync();
        journal.close();
        // The records stand: the next task tries again. Without room for the line, a journal
        // that goes stands no more either, unless stranded records must.
        if (!settled && !(stranded.empty() && removeJournal(work)))
            return;
    }
    journal.close();
    removeWorkingFiles(work, contents.settledKept, stranded);
    if (known && stranded.empty())
        ::unlink((work + '/' + kJournal).constData());
    ::rmdir(work.constData());
}

QList<Returned> WorkingFolder::clearAbandoned(const QString &folder)
{
    static const QRegularExpression folderName(QStringLiteral("^\\.kovwork-[0-9a-f]{8}$"));
    QList<Returned> returned;
    QStringList cleared;
    QDir dir(folder);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QFileInfoList entries = dir.entryInfoList(
        {kPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (!folderName.match(entry.fileName()).hasMatch() || entry.isSymLink()
            || entry.ownerId() != ::geteuid())
            continue;
        const QByteArray working = QFile::encodeName(entry.filePath());
        WorkingJournal::Owner owner;
        bool gone = false;
        switch (WorkingJournal::readOwner(working, owner)) {
        case WorkingJournal::Header::Read:
            // This process's own tasks hold their folders' locks while they live.
            if (owner.onThisMachine())
                gone = !owner.running() || owner.pid == ::getpid();
            else
                gone = now - lastChangeMs(working, true) >= kElsewhereQuietMs;
            break;
        case WorkingJournal::Header::Unreadable:
            // A header not yet on the disk of a share may be another machine's.
            gone = now - lastChangeMs(working, true) >= kElsewhereQuietMs;
            break;
        case WorkingJournal::Header::EarlierLocked:
            // The earlier layout's task held the folder's lock while it lived.
            gone = true;
            break;
        case WorkingJournal::Header::Earlier:
        case WorkingJournal::Header::None:
        case WorkingJournal::Header::Unusable:
            gone = now - lastChangeMs(working, false) >= kQuietMs;
            break;
        }
        if (!gone)
            continue;
        const int lock = lockFolder(entry.filePath());
        if (lock < 0)
            continue;
        recover(folder, entry.filePath(), returned);
        ::close(lock);
        if (!isThere(working))
            cleared.append(entry.filePath());
    }
    if (!cleared.isEmpty())
        PublicationFolders::remove(cleared);
    return returned;
}
