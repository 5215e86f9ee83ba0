#include "WorkingSteps_p.h"

#include "FileSystemKind_p.h"

#include <QFile>
#include <QTextBoundaryFinder>

#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QString kTxt = QStringLiteral(".txt");
const QByteArray kJournal = QByteArrayLiteral("journal");
const QByteArray kKept = QByteArrayLiteral(".kept");
// The longest name of a file, in bytes (NAME_MAX of Linux file systems).
constexpr int kMaxNameBytes = 255;

WorkingSteps::Calls nameCalls;

} // namespace

void WorkingSteps::setCalls(const Calls &calls)
{
    nameCalls = calls;
    WorkingJournal::setSyncCall(calls.sync);
}

const QRegularExpression &WorkingSteps::partName()
{
    static const QRegularExpression name(QStringLiteral("^[0-9]+\\.part$"));
    return name;
}

const QRegularExpression &WorkingSteps::keptFolderName()
{
    static const QRegularExpression name(QStringLiteral("^[0-9]+\\.kept$"));
    return name;
}

// A lock on the folder at path for as long as the descriptor is open: -1 when another holds it,
// its file system takes no locks or the folder cannot be opened (a link is not followed).
int WorkingSteps::lockFolder(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if ((nameCalls.lock ? nameCalls.lock(fd, LOCK_EX | LOCK_NB) : ::flock(fd, LOCK_EX | LOCK_NB)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}


// Brings the names in the folder onto the disk.
void WorkingSteps::syncFolder(const QByteArray &path)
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

int WorkingSteps::renameNoReplace(const char *from, const char *to)
{
    if (nameCalls.renameNoReplace)
        return nameCalls.renameNoReplace(from, to);
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int WorkingSteps::hardLink(const char *from, const char *to)
{
    return nameCalls.link ? nameCalls.link(from, to) : ::link(from, to);
}

int WorkingSteps::plainRename(const char *from, const char *to)
{
    return nameCalls.rename ? nameCalls.rename(from, to) : std::rename(from, to);
}

int WorkingSteps::createNew(const char *path)
{
    if (nameCalls.createNew)
        return nameCalls.createNew(path);
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    ::close(fd);
    return 0;
}

bool WorkingSteps::stableIdentity(const QByteArray &folder)
{
    return nameCalls.stableIdentity ? nameCalls.stableIdentity(folder.constData()) : FileSystemKind::keepsIdentity(folder);
}

bool WorkingSteps::writtenHereAlone(const QByteArray &folder)
{
    return nameCalls.writtenHereAlone ? nameCalls.writtenHereAlone(folder.constData())
                                      : FileSystemKind::writtenHereAlone(folder);
}

QByteArray WorkingSteps::fileNameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

QByteArray WorkingSteps::folderPrefix(const QString &folder)
{
    QByteArray prefix = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (!prefix.endsWith('/'))
        prefix += '/';
    return prefix;
}

// path with " (n)" before its ".txt", its name shortened by whole characters as a reader sees
// them (a letter with its marks, a joined emoji sequence) where it would not fit in a name of
// the file system.
QString WorkingSteps::variant(const QString &path, int n)
{
    const int name = path.lastIndexOf(QLatin1Char('/')) + 1;
    const int at = path.endsWith(kTxt) ? path.size() - kTxt.size() : path.size();
    const QString ending = QStringLiteral(" (%1)").arg(n) + path.mid(at);
    const QString stem = path.mid(name, at - name);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, stem);
    characters.toEnd();
    int kept = stem.size();
    while (kept > 0 && QFile::encodeName(stem.left(kept) + ending).size() > kMaxNameBytes)
        kept = qMax(0, characters.toPreviousBoundary());
    return path.left(name) + stem.left(kept) + ending;
}

bool WorkingSteps::isThere(const QByteArray &path)
{
    struct stat status;
    return ::lstat(path.constData(), &status) == 0;
}

// The entries of the folder at path, "." and ".." left out; a link is not followed.
QByteArrayList WorkingSteps::entriesOf(const QByteArray &path)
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

// A kept file of the earlier layout: a regular file or a link "<n>.kept" of the working folder.
bool WorkingSteps::isEarlierKeptFile(const QByteArray &working, const QByteArray &name)
{
    struct stat status;
    return keptFolderName().match(QString::fromLatin1(name)).hasMatch()
           && ::lstat((working + '/' + name).constData(), &status) == 0
           && (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode));
}

bool WorkingSteps::isKeptFolder(const QByteArray &working, const QByteArray &name)
{
    struct stat status;
    return keptFolderName().match(QString::fromLatin1(name)).hasMatch()
           && ::lstat((working + '/' + name).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// "<n>.kept": made only when publication n replaces a file, and removed only once its records
// settled.
QByteArray WorkingSteps::keptFolderOf(const WorkingJournal::Record &publication)
{
    return QByteArray::number(publication.number) + kKept;
}

QByteArray WorkingSteps::keptOf(const WorkingJournal::Record &publication)
{
    return keptFolderOf(publication) + '/' + publication.name;
}

// Removes the working files of the working folder: its tasks' files, a journal never named,
// and the kept files of publications that stayed (drop), never those of stranded.
void WorkingSteps::removeWorkingFiles(const QByteArray &working, const QSet<QByteArray> &drop, const std::vector<WorkingJournal::Record> &stranded)
{
    QSet<QByteArray> standing;
    for (const WorkingJournal::Record &record : stranded)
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
bool WorkingSteps::removeJournal(const QByteArray &working)
{
    if (::unlink((working + '/' + kJournal).constData()) != 0)
        return false;
    syncFolder(working);
    return true;
}

const QByteArray &WorkingSteps::journalName()
{
    return kJournal;
}
