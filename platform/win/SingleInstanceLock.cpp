#include "SingleInstanceLock.h"

#include "ConfigFolder_p.h"
#include "PrivateFolder.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>

#include <dirent.h>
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
// The most private turn files of one process a start reads to tell whether that process is
// clearing: a live start has its own, and one more while it passes its turn on; the others of
// its number are left by killed starts of an earlier process of that number, or are no start's.
constexpr int kPrivateFilesRead = 16;

void (*beforeLocking)() = nullptr;
void (*beforeReading)(const char *) = nullptr;
void (*beforeClearing)() = nullptr;
void (*beforePassing)() = nullptr;
void (*beforeRecounting)() = nullptr;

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

// "<name>.instance", made where there is none. Only its lock counts: it is never written, and a
// link in its place is followed but never made to create what it names. A file of its own that
// its owner may not read (made under a umask that takes the owner's read) is opened for writing.
int openInstanceFile(const QByteArray &path)
{
    constexpr int kFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = ::open(path.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | kFlags, 0600);
    if (fd >= 0)
        return fd;
    if (errno == ELOOP)
        return ::open(path.constData(), O_RDONLY | kFlags);
    if (errno == EACCES)
        return ::open(path.constData(), O_WRONLY | O_NOFOLLOW | kFlags);
    return -1;
}

// Whether the file system of folder takes no locks, tried on the folder itself: where it takes
// none, "<name>.instance" serves no turn, and one a start cannot open (another user's) keeps no
// start out.
bool takesNoLocks(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool none = lockWithoutWaiting(fd) == Lock::NotTaken;
    ::close(fd);
    return none;
}

// Whether the descriptor is of a file of its own: a regular file with no other name, which
// this lock may write.
bool isOwnFile(int fd)
{
    struct stat status;
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1;
}

// Whether the descriptor is of a regular file of the user's that no one else may read or write,
// and that its owner may: what a private file is given.
bool isUsersAlone(int fd)
{
    struct stat status;
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid()
           && (status.st_mode & (S_IRUSR | S_IWUSR)) == (S_IRUSR | S_IWUSR)
           && (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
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

// A file written whole under a private name beside path, ready to be linked into a place:
// "<path>.<pid>.XXXXXX", so that what a start killed meanwhile leaves is known by its number.
int writePrivateFile(const QByteArray &path, const QByteArray &text, QByteArray *name)
{
    *name = path + '.' + QByteArray::number(::getpid()) + ".XXXXXX";
    const int fd = ::mkostemp(name->data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Readable by every start of the user's whatever the umask: one it could not read would be
    // stepped past, whom it names untold. Where the file system refuses the change (one mounted
    // so), the file does as it is if it is so already: the user's, and no one else's to read or
    // write.
    if (::fchmod(fd, 0600) != 0 && !isUsersAlone(fd)) {
        ::unlink(name->constData());
        ::close(fd);
        return -1;
    }
    // On the server before it has a name there: another machine reading it by that name sees
    // it whole, never empty (a network file system writes it back at its close otherwise).
    if (::pwrite(fd, text.constData(), size_t(text.size()), 0) != text.size() || ::fdatasync(fd) != 0) {
        ::unlink(name->constData());
        ::close(fd);
        return -1;
    }
    return fd;
}

// Links the file of fd, whose private name is own, into path: true when path names it now.
// A network file system may answer a link it made with EEXIST (its reply was lost and the
// request sent again): the file's count of names tells.
bool linkInto(const QByteArray &own, int fd, const QByteArray &path)
{
    if (::link(own.constData(), path.constData()) == 0)
        return true;
    const int error = errno;
    struct stat status;
    if (::fstat(fd, &status) == 0 && status.st_nlink == 2 && namesFile(path, fd))
        return true;
    errno = error;
    return false;
}

// Calls take with what follows each name in path's folder that begins with path's own name and
// then prefix, as the folder gives them: no name is looked up, decoded or sorted, so that a folder
// of many names costs a start little.
template <typename Take>
void forEachBeside(const QByteArray &path, const QByteArray &prefix, Take take)
{
    const int slash = path.lastIndexOf('/');
    const QByteArray start = path.mid(slash + 1) + prefix;
    DIR *folder = ::opendir(path.left(slash).constData());
    if (!folder)
        return;
    while (const dirent *entry = ::readdir(folder)) {
        if (std::strncmp(entry->d_name, start.constData(), size_t(start.size())) == 0)
            take(entry->d_name + start.size());
    }
    ::closedir(folder);
}

// The number of the process a private file names, given what follows "<path>." in its name
// ("<pid>.XXXXXX"); 0 where the name is no private file's.
pid_t privateFileProcess(const char *rest)
{
    qint64 pid = 0;
    const char *at = rest;
    for (; *at >= '0' && *at <= '9'; ++at) {
        pid = pid * 10 + (*at - '0');
        if (pid > std::numeric_limits<pid_t>::max())
            return 0;
    }
    if (at == rest || *at != '.' || std::strlen(at + 1) != 6 || std::strchr(at + 1, '.'))
        return 0;
    return pid_t(pid);
}

// The private files beside path ("<path>.<pid>.XXXXXX", "<path>.turn.<pid>.XXXXXX") of processes
// that can no longer be the starts that wrote them: one that has ended, or one this start may not
// signal, as it may every process of its user's, which is another user's and no start of this
// user's (the number was given anew). A live process is asked once, however many files carry its
// number; one found gone is asked again at each file, as the folder, read meanwhile, may give the
// files of a start that has been given its number since.
void removeLeftPrivateFiles(const QByteArray &path)
{
    QHash<pid_t, bool> live;
    forEachBeside(path, ".", [&](const char *rest) {
        const pid_t process = privateFileProcess(std::strncmp(rest, "turn.", 5) == 0 ? rest + 5 : rest);
        if (process == 0)
            return;
        auto known = live.find(process);
        if (known == live.end() || !*known)
            known = live.insert(process, ::kill(process, 0) == 0);
        if (!*known)
            ::unlink((path + '.' + rest).constData());
    });
}

// What a name holds where the file system takes no locks. Unknown: a file whom it names cannot be
// told, as this process may not read it or it is another user's.
enum class Holder { Absent, None, Live, Unknown, Failed };

// Opens the file named path to read whom it names. Only a regular file of the user's, looked at
// first and checked once open, is read: a FIFO or a device there when looked at is never opened,
// and one put there since is opened without waiting, without becoming the process's terminal,
// and left unread. -1 where it cannot be read, with what the name holds in *held: Absent, None
// (anything but a file or a folder), Unknown, or Failed (a folder, or a look or an open failing
// otherwise).
int openToRead(const QByteArray &path, Holder *held)
{
    const auto heldBy = [](const struct stat &status) {
        if (S_ISDIR(status.st_mode))
            return Holder::Failed;
        if (!S_ISREG(status.st_mode))
            return Holder::None;
        return Holder::Unknown;
    };
    struct stat named;
    if (::lstat(path.constData(), &named) != 0) {
        *held = errno == ENOENT ? Holder::Absent : Holder::Failed;
        return -1;
    }
    if (!S_ISREG(named.st_mode) || named.st_uid != ::geteuid()) {
        *held = heldBy(named);
        return -1;
    }
    if (beforeReading)
        beforeReading(path.constData());
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        switch (errno) {
        case ENOENT:
            *held = Holder::Absent;
            break;
        case EACCES:
        case EPERM:
            *held = Holder::Unknown;
            break;
        // A link, a socket or a device put in its place since.
        case ELOOP:
        case ENXIO:
        case ENODEV:
            *held = Holder::None;
            break;
        default:
            *held = Holder::Failed;
        }
        return -1;
    }
    struct stat opened;
    const bool looked = ::fstat(fd, &opened) == 0;
    if (!looked || !S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid()) {
        *held = looked ? heldBy(opened) : Holder::Failed;
        ::close(fd);
        return -1;
    }
    return fd;
}

// The text of the file named path (nothing and Absent when there is none), and whether it
// names a live holder; a link or anything but a file names none and is never followed.
Holder holderAt(const QByteArray &path, QByteArray *text)
{
    text->clear();
    Holder held = Holder::Failed;
    const int fd = openToRead(path, &held);
    if (fd < 0)
        return held;
    QByteArray read(int(kHolderBytes), '\0');
    const ssize_t length = ::pread(fd, read.data(), size_t(read.size()), 0);
    ::close(fd);
    if (length < 0)
        return Holder::Failed;
    read.truncate(int(length));
    *text = read;
    return namesLiveHolder(read) ? Holder::Live : Holder::None;
}

// The turn files of clearing beside path: "<path>.turn.<n>", n from 1 on. Each is written whole
// under a private name and linked into place, and never written again.
QByteArray turnName(const QByteArray &path, qint64 number)
{
    return path + ".turn." + QByteArray::number(number);
}

// The entries beside path named as turns ("<path>.turn.<n>", n any whole number), whatever they
// are: a folder, or a file whom it names cannot be told (another user's, or one this process may
// not read), holds its number, which no start can link, and is stepped past; anything else is a
// turn file, which names no live start unless it is a file that names one. Numbers of 0 and
// below (a build before counted past the end of the count into them) stand below every turn.
struct Turns
{
    // Of the turn files, in order.
    QList<qint64> numbers;
    // Of the entries stepped past.
    QSet<qint64> held;

    // The turn's number: the highest, 0 for none above 0.
    qint64 last() const { return numbers.isEmpty() ? 0 : std::max<qint64>(0, numbers.constLast()); }
    // The first number after number that a start can link, 0 where the count has none.
    qint64 after(qint64 number) const
    {
        while (number < std::numeric_limits<qint64>::max()) {
            if (!held.contains(++number))
                return number;
        }
        return 0;
    }
};

Turns turnsBeside(const QByteArray &path)
{
    Turns turns;
    forEachBeside(path, ".turn.", [&](const char *digits) {
        // A private turn file's name ("<pid>.XXXXXX").
        if (std::strchr(digits, '.'))
            return;
        bool number = false;
        const qint64 value = QByteArray(digits).toLongLong(&number);
        if (!number || QByteArray(digits) != QByteArray::number(value))
            return;
        const QByteArray entry = turnName(path, value);
        struct stat named;
        const bool looked = ::lstat(entry.constData(), &named) == 0;
        bool stepped = looked && S_ISDIR(named.st_mode);
        if (looked && S_ISREG(named.st_mode)) {
            Holder held = Holder::Failed;
            const int fd = openToRead(entry, &held);
            if (fd >= 0)
                ::close(fd);
            stepped = fd < 0 && held == Holder::Unknown;
        }
        if (stepped)
            turns.held.insert(value);
        else
            turns.numbers.append(value);
    });
    std::sort(turns.numbers.begin(), turns.numbers.end());
    return turns;
}

// Links a file naming no holder into turn number beside path: the turn passes to whichever start
// takes the next number. False when it could not be linked.
bool passTurn(const QByteArray &path, qint64 number)
{
    QByteArray own;
    const int fd = writePrivateFile(path + ".turn", QByteArray(), &own);
    if (fd < 0)
        return false;
    const bool passed = linkInto(own, fd, turnName(path, number));
    ::unlink(own.constData());
    ::close(fd);
    return passed;
}

// Puts a file naming no one in the place of this start's turn file, which it could not pass on
// nor remove: the last turn file stays, as a start that read the one before could still link its
// number, yet the turn is as one whose start has ended. The name never goes meanwhile.
void leaveTurn(const QByteArray &path, const QByteArray &turn)
{
    QByteArray own;
    const int fd = writePrivateFile(path + ".turn", QByteArray(), &own);
    if (fd < 0)
        return;
    if (::rename(own.constData(), turn.constData()) != 0)
        ::unlink(own.constData());
    ::close(fd);
}

// Removes the turn files of numbers beside path that name no live start.
void removeDeadTurns(const QByteArray &path, const QList<qint64> &numbers)
{
    for (const qint64 number : numbers) {
        QByteArray text;
        if (holderAt(turnName(path, number), &text) == Holder::None)
            ::unlink(turnName(path, number).constData());
    }
}

// The lowest number of the other processes whose starts are clearing, 0 for none: a start's
// private turn file, written whole before it reads the turns and removed once it is done, names
// its live process. One whom it names cannot be told is no start's of the user's (each writes its
// own, readable by it) or one that has read no turn yet, and is stepped past; so are one that reads
// as naming no one and a folder. One whose read fails otherwise counts as its start's. Of each
// process, only the first files are read, however many carry its number.
pid_t lowestOtherClearing(const QByteArray &path)
{
    const pid_t self = ::getpid();
    std::map<pid_t, QByteArrayList> byProcess;
    forEachBeside(path, ".turn.", [&](const char *rest) {
        const pid_t process = privateFileProcess(rest);
        if (process == 0 || process == self)
            return;
        QByteArrayList &files = byProcess[process];
        if (files.size() < kPrivateFilesRead)
            files.append(path + ".turn." + rest);
    });
    for (const auto &[process, files] : byProcess) {
        for (const QByteArray &file : files) {
            QByteArray text;
            const Holder found = holderAt(file, &text);
            // A read that failed otherwise than on a folder (an error of a network file system
            // answering late, no descriptor left) cannot tell that its start is not clearing.
            struct stat named;
            if (found == Holder::Live
                || (found == Holder::Failed && !(::lstat(file.constData(), &named) == 0 && S_ISDIR(named.st_mode))))
                return process;
        }
    }
    return 0;
}

// Whether no other start is clearing beside path, so that the count may start again. Of starts
// that meet here, the one of the lowest number looks again, up to kOpens times, while the others
// give up at their first look; were each to give up, none would hold. The look that finds none
// lets the start go on, however many came before it: the others may have given up just before it.
bool othersHaveGivenUp(const QByteArray &path)
{
    for (int look = 0; look < kOpens; ++look) {
        if (beforeRecounting)
            beforeRecounting();
        const pid_t other = lowestOtherClearing(path);
        if (other == 0)
            return true;
        if (other < ::getpid())
            return false;
    }
    return false;
}

// Clears a lock file naming no live holder where the file system takes no locks. Clearing is
// one start's at a time, by turns: the turn is the highest turn file's, and a turn file naming
// no live process (its start ended, killed or done) is passed by linking the next number, which
// one start alone can do, so that the lock file a start read as naming no live holder is still
// that file when it goes (a new holder only ever links into an empty place). Turn files are
// never moved aside, and none is removed that a live start may hold, nor the last while another
// start clears: a start removes its own once a higher number stands (it took a number freed
// below the turn, or it has passed the turn on), and, holding the turn, those below it that name
// no live process. Where no number follows the last (one left near the end of the count), the
// count starts again from the start once no other start is clearing, which alone might still
// link a number it read before; of starts that meet there, the one of the lowest process number
// looks again for the others to give up. A start done with a turn it could neither pass on nor
// remove leaves it naming no one, whether it holds or not, as if it had ended. Live when a live
// holder or another clearing start is there: it takes the place in a moment, or finds it held.
Holder clearDeadHolder(const QByteArray &path, const QByteArray &holder)
{
    QByteArray own;
    const int fd = writePrivateFile(path + ".turn", holder, &own);
    if (fd < 0)
        return Holder::Failed;
    Holder found = Holder::Failed;
    // Once it has started the count again, the start goes on at least once more, were that its
    // last attempt: the others that met it there have given up for it.
    bool recounted = false;
    for (int attempt = 0; attempt < kOpens + int(recounted); ++attempt) {
        const Turns turns = turnsBeside(path);
        const qint64 last = turns.last();
        if (last > 0) {
            QByteArray text;
            found = holderAt(turnName(path, last), &text);
            // Removed since the folder was read, below a higher number, or put there since by
            // another user: read again.
            if (found == Holder::Absent || found == Holder::Unknown) {
                found = Holder::Live;
                continue;
            }
            if (found != Holder::None)
                break;
        }
        const qint64 next = turns.after(last);
        if (next == 0) {
            found = Holder::Live;
            if (!othersHaveGivenUp(path))
                break;
            removeDeadTurns(path, turns.numbers);
            recounted = true;
            continue;
        }
        if (beforePassing)
            beforePassing();
        const QByteArray turn = turnName(path, next);
        if (!linkInto(own, fd, turn)) {
            found = errno == EEXIST ? Holder::Live : Holder::Failed;
            if (found == Holder::Failed)
                break;
            continue;
        }
        // Taken where a turn file below the last had gone: a higher number holds the turn.
        if (turnsBeside(path).last() != next) {
            if (namesFile(turn, fd))
                ::unlink(turn.constData());
            found = Holder::Live;
            continue;
        }
        if (beforeClearing)
            beforeClearing();
        QByteArray text;
        found = holderAt(path, &text);
        // Gone already (cleared by the start before): nothing to remove, and the place may be a
        // new holder's by the time a removal came.
        if (found == Holder::Absent) {
            found = Holder::None;
        } else if (found == Holder::None || found == Holder::Unknown) {
            // Whom a file this start may not read, or another user's, names cannot be told, but
            // no start of the user's leaves one there: each links its own, readable by it.
            found = Holder::None;
            if (beforeLocking)
                beforeLocking();
            if (::unlink(path.constData()) != 0 && errno != ENOENT)
                found = Holder::Failed;
        }
        QList<qint64> below = turnsBeside(path).numbers;
        below.erase(std::lower_bound(below.begin(), below.end(), next), below.end());
        removeDeadTurns(path, below);
        // Passed on, the turn file is one below the last, which may go. Where no number follows,
        // the count starts again once no other start is clearing; else the file stays, the
        // last, but names no one, so that the next start need not wait for this process to end.
        const qint64 pass = turns.after(next);
        const bool passed = pass != 0 ? passTurn(path, pass) : lowestOtherClearing(path) == 0;
        if (namesFile(turn, fd)) {
            if (passed)
                ::unlink(turn.constData());
            else
                leaveTurn(path, turn);
        }
        break;
    }
    ::unlink(own.constData());
    ::close(fd);
    return found;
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
    const int opening = errno;
    Lock instance = Lock::Failed;
    if (m_instanceFd >= 0)
        instance = lockWithoutWaiting(m_instanceFd);
    else if ((opening == EACCES || opening == EPERM) && takesNoLocks(QFile::encodeName(configFolder())))
        instance = Lock::NotTaken;
    Result result = Failed;
    if (instance == Lock::Taken)
        result = lockHolderFile();
    else if (instance == Lock::NotTaken)
        result = takeHolderFileWithoutLocks();
    else if (instance == Lock::HeldElsewhere)
        result = HeldElsewhere;
    if (result != Acquired && m_instanceFd >= 0) {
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
        // For writing alone: made under a umask that takes the owner's read, a later start opens
        // it all the same. Made under one that takes the owner's write, it is opened for reading
        // and locked all the same, the holder's number left unwritten.
        constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        int fd = ::open(path.constData(), O_WRONLY | O_CREAT | kFlags, 0600);
        if (fd < 0 && errno == EACCES)
            fd = ::open(path.constData(), O_RDONLY | kFlags);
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
    // once a file naming no live holder has been cleared from there.
    const QByteArray path = QFile::encodeName(m_path);
    removeLeftPrivateFiles(path);
    const QByteArray holder = holderText();
    QByteArray own;
    const int fd = writePrivateFile(path, holder, &own);
    if (fd < 0)
        return Failed;
    Result result = HeldElsewhere;
    for (int attempt = 0; attempt < kOpens; ++attempt) {
        if (linkInto(own, fd, path)) {
            result = Acquired;
            break;
        }
        if (errno != EEXIST) {
            result = Failed;
            break;
        }
        const Holder found = clearDeadHolder(path, holder);
        if (found != Holder::None) {
            result = found == Holder::Live ? HeldElsewhere : Failed;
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

void SingleInstanceLock::setBeforeClearing(void (*step)())
{
    beforeClearing = step;
}

void SingleInstanceLock::setBeforePassing(void (*step)())
{
    beforePassing = step;
}

void SingleInstanceLock::setBeforeRecounting(void (*step)())
{
    beforeRecounting = step;
}

void SingleInstanceLock::setBeforeReading(void (*step)(const char *path))
{
    beforeReading = step;
}
