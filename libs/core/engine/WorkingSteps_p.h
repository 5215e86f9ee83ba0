#pragma once

#include "WorkingJournal_p.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QString>

#include <cerrno>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

// What a task's working folder (WorkingFolder) and the taking back of tasks (Restorer,
// AbandonedFolders) share: the calls that take a name, with or without replacing what is there,
// which tests may set; and the layout of a working folder: "<n>.part" files, "<n>.kept/<name>"
// kept files (the build before: files "<n>.kept") and the journal.
class WorkingSteps
{
public:
    // The calls that take a name, among them those that take one without replacing what is
    // there, which some file systems (exFAT through FUSE) refuse: rename(2) with
    // RENAME_NOREPLACE and link(2). Each returns 0 or -1 with errno set; a null one is the
    // system's own.
    struct Calls
    {
        int (*renameNoReplace)(const char *from, const char *to) = nullptr;
        int (*link)(const char *from, const char *to) = nullptr;
        // rename(2), which replaces a file at to.
        int (*rename)(const char *from, const char *to) = nullptr;
        // Creates an empty file at path unless one is there (open(2) with O_CREAT | O_EXCL):
        // where neither of the others can refuse a taken name, this reserves one.
        int (*createNew)(const char *path) = nullptr;
        // Whether the file system of folder keeps inodes and change times
        // (FileSystemKind::keepsIdentity).
        bool (*stableIdentity)(const char *folder) = nullptr;
        // Whether no other machine writes the file system of folder
        // (FileSystemKind::writtenHereAlone).
        bool (*writtenHereAlone)(const char *folder) = nullptr;
        // Brings what the descriptor holds onto the disk: fdatasync(2) of the journal, fsync(2)
        // of a folder.
        int (*sync)(int fd) = nullptr;
        // flock(2) of a working folder, which a file system without locks refuses (ENOLCK).
        int (*lock)(int fd, int operation) = nullptr;
    };
    // The calls every working folder makes from then on; {} restores the system's.
    static void setCalls(const Calls &calls);

    static const QRegularExpression &partName();
    static const QRegularExpression &keptFolderName();
    // A lock on the folder at path for as long as the descriptor is open: -1 when another holds
    // it, its file system takes no locks or the folder cannot be opened (a link is not followed).
    static int lockFolder(const QString &path);
    // Brings the names in the folder onto the disk.
    static void syncFolder(const QByteArray &path);
    static int renameNoReplace(const char *from, const char *to);
    static int hardLink(const char *from, const char *to);
    static int plainRename(const char *from, const char *to);
    static int createNew(const char *path);
    static bool stableIdentity(const QByteArray &folder);
    static bool writtenHereAlone(const QByteArray &folder);
    static QByteArray fileNameOf(const QByteArray &path);
    // The folder as names are taken in it, ending in "/".
    static QByteArray folderPrefix(const QString &folder);
    // Moves from to to unless to exists (errno EEXIST then); where nothing else can refuse a
    // taken name, an empty file reserves it first, once reserve() recorded that.
    template<typename Reserve>
    static bool moveWithoutReplacing(const QByteArray &from, const QByteArray &to, Reserve reserve);
    // path with " (n)" before its ".txt", its name shortened by whole characters as a reader
    // sees them where it would not fit in a name of the file system.
    static QString variant(const QString &path, int n);
    // Moves source to path or, from variant first on (1: path itself), to the first free
    // variant of it, never replacing a file; before(name) runs ahead of each try and may refuse
    // it, reserve(name) ahead of a reservation. The path taken, or an empty text.
    template<typename Before, typename Reserve>
    static QString moveToFreeName(const QByteArray &source, const QString &path, int first, Before before, Reserve reserve);
    static bool isThere(const QByteArray &path);
    // The entries of the folder at path, "." and ".." left out; a link is not followed.
    static QByteArrayList entriesOf(const QByteArray &path);
    // A kept file of the earlier layout: a regular file or a link "<n>.kept" of the working
    // folder.
    static bool isEarlierKeptFile(const QByteArray &working, const QByteArray &name);
    static bool isKeptFolder(const QByteArray &working, const QByteArray &name);
    // "<n>.kept": made only when publication n replaces a file, and removed only once its
    // records settled.
    static QByteArray keptFolderOf(const WorkingJournal::Record &publication);
    static QByteArray keptOf(const WorkingJournal::Record &publication);
    // Removes the working files of the working folder: its tasks' files, a journal never named,
    // and the kept files of publications that stayed (drop), never those of stranded.
    static void removeWorkingFiles(const QByteArray &working, const QSet<QByteArray> &drop,
                                   const std::vector<WorkingJournal::Record> &stranded);
    // Removes the journal of the working folder, which needs no room on the disk, so that none
    // of its records stands: before the working files go, this reaches the disk. Its kept files
    // then come out where a task finds them.
    static bool removeJournal(const QByteArray &working);

    static const QByteArray &journalName();

private:
    // The variants " (2)" … tried before a file counts as one that cannot be published.
    static constexpr int kMaxVariant = 9999;
};

// Moves from to to unless to exists (errno EEXIST then). Where neither rename nor a link can
// refuse a taken name, an empty file reserves it first, once reserve() recorded that.
template<typename Reserve>
bool WorkingSteps::moveWithoutReplacing(const QByteArray &from, const QByteArray &to, Reserve reserve)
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

// Moves source to path or, from variant first on (1: path itself), to the first free variant of
// it, never replacing a file; before(name) runs ahead of each try and may refuse it,
// reserve(name) ahead of a reservation. The path taken, or an empty text.
template<typename Before, typename Reserve>
QString WorkingSteps::moveToFreeName(const QByteArray &source, const QString &path, int first, Before before, Reserve reserve)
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
