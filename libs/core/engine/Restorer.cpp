#include "Restorer_p.h"

#include "WorkingSteps_p.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Steps = WorkingSteps;

// A regular file or a link: what a publication of the build before may have moved aside.
bool isKept(const struct stat &status)
{
    return S_ISREG(status.st_mode) || S_ISLNK(status.st_mode);
}

} // namespace

Restorer::Restorer(const QByteArray &folder, const QByteArray &working, WorkingJournal *journal,
                   PublicationFolders::Recovery &recovery)
    : m_folder(folder)
    , m_working(working)
    , m_journal(journal)
    , m_stable(Steps::stableIdentity(folder))
    , m_recovery(recovery)
{
}

bool Restorer::takeBack(const Record &publication)
{
    const QByteArray finalPath = m_folder + publication.name;
    const QByteArray keptPath = m_working + '/' + Steps::keptOf(publication);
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
    if (!keptThere || !isKept(kept)) {
        if (ours) {
            // A kept folder without its file: the file returned, and the name holds it, or
            // (where a file cannot be told by more than its content) at worst the task's own.
            // It stays.
            if (keptThere || !Steps::isThere(m_working + '/' + Steps::keptFolderOf(publication)))
                ::unlink(finalPath.constData());
            else
                returnedTo(finalPath, finalPath);
        }
        // Anything else in the kept file's place is no file of the user's: it is neither
        // followed nor moved.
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
        if (Steps::plainRename(keptPath.constData(), finalPath.constData()) != 0)
            return staysAt(keptPath, finalPath);
        return returnedTo(finalPath, finalPath);
    }
    const QByteArray source = Steps::keptOf(publication);
    if (!named) {
        if (Steps::moveWithoutReplacing(keptPath, finalPath, [&] { return reserve(source, finalPath); }))
            return returnedTo(finalPath, finalPath);
        if (errno != EEXIST)
            return staysAt(keptPath, finalPath);
    }
    // The name holds another file: both stay in sight.
    const QString aside = moveToFreeName(keptPath, finalPath, 2, source);
    return aside.isEmpty() ? staysAt(keptPath, finalPath) : returnedTo(finalPath, QFile::encodeName(aside));
}

void Restorer::dropReservation(const Record &reservation)
{
    const QByteArray name = m_folder + reservation.name;
    struct stat status;
    if (Steps::isThere(m_working + '/' + reservation.source) && ::lstat(name.constData(), &status) == 0
        && S_ISREG(status.st_mode) && status.st_size == 0)
        ::unlink(name.constData());
}

bool Restorer::bringOut(const QByteArray &source, const QByteArray &name)
{
    return moveOut(source, name, true);
}

bool Restorer::bringOutUnnamed(const QByteArray &source)
{
    return moveOut(source, source, false);
}

bool Restorer::moveOut(const QByteArray &source, const QByteArray &name, bool named)
{
    const QByteArray keptPath = m_working + '/' + source;
    const QByteArray finalPath = m_folder + name;
    struct stat kept;
    if (::lstat(keptPath.constData(), &kept) != 0)
        return true;
    if (!isKept(kept)) {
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
    const QString path = moveToFreeName(keptPath, finalPath, 1, source);
    if (path.isEmpty())
        return staysAt(keptPath, named ? finalPath : QByteArray());
    m_recovery.returned.append({named ? QFile::decodeName(finalPath) : QString(), path});
    return true;
}

QString Restorer::moveToFreeName(const QByteArray &keptPath, const QByteArray &finalPath, int first, const QByteArray &source)
{
    const int from = qMax(first, m_nextVariant.value(finalPath, first));
    int tried = from - 1;
    const QString path = Steps::moveToFreeName(
        keptPath, QFile::decodeName(finalPath), from,
        [&tried](const QByteArray &) {
            ++tried;
            return true;
        },
        [&](const QByteArray &name) { return reserve(source, name); });
    // Past every name tried: where none was free, the next kept file of the name fails at once.
    m_nextVariant.insert(finalPath, tried + 1);
    return path;
}

bool Restorer::reserve(const QByteArray &source, const QByteArray &name)
{
    if (!m_journal)
        return true;
    return m_journal->append(WorkingJournal::reserveLine(source, Steps::fileNameOf(name))) && m_journal->sync();
}

bool Restorer::returnedTo(const QByteArray &finalPath, const QByteArray &path)
{
    m_recovery.returned.append({QFile::decodeName(finalPath), QFile::decodeName(path)});
    return true;
}

bool Restorer::staysAt(const QByteArray &keptPath, const QByteArray &finalPath)
{
    m_recovery.lying.append({QFile::decodeName(keptPath), QFile::decodeName(finalPath), QDateTime()});
    return false;
}

void Restorer::keptFoldersOnDisk()
{
    if (!m_keptFoldersOnDisk)
        Steps::syncFolder(m_working);
    m_keptFoldersOnDisk = true;
}
