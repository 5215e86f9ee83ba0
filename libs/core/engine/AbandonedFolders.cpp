#include "AbandonedFolders_p.h"

#include "Restorer_p.h"
#include "WorkingSteps_p.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Record = WorkingJournal::Record;
using Recovery = PublicationFolders::Recovery;
using Steps = WorkingSteps;

// A working folder without a journal that changed more recently may belong to a task that has
// just made it.
constexpr qint64 kQuietMs = 60 * 1000;
// A working folder whose journal names another machine and that changed more recently may
// belong to a task that runs there.
constexpr qint64 kElsewhereQuietMs = 24 * 60 * 60 * 1000;

// The modification time of a file, in milliseconds since the epoch.
qint64 modifiedMs(const struct stat &status)
{
    return qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
}

// The last modification of the working folder and, with its journal, of the journal too, in
// milliseconds since the epoch: a task makes and renames its files in the folder and records each
// step in its journal before it takes it. Two lookups however many files it holds: the kept files
// are the user's, moved there unchanged, and through FUSE a walk of thousands costs seconds of the
// start.
qint64 lastChangeMs(const QByteArray &working, bool journal)
{
    qint64 last = 0;
    for (const QByteArray &path : {working, working + '/' + Steps::journalName()}) {
        struct stat status;
        if (::lstat(path.constData(), &status) == 0)
            last = qMax(last, modifiedMs(status));
        if (!journal)
            break;
    }
    return last;
}

// The names the earlier layout's records give its kept files.
QHash<QByteArray, QByteArray> earlierNamesOf(const WorkingJournal::Contents &contents)
{
    QHash<QByteArray, QByteArray> names;
    for (const WorkingJournal::EarlierRecord &record : contents.earlierStanding)
        names.insert(record.kept, record.name);
    return names;
}

} // namespace

void AbandonedFolders::recover(const QString &folder, const QString &working, Recovery &recovery)
{
    const QByteArray prefix = Steps::folderPrefix(folder);
    const QByteArray work = QFile::encodeName(working);
    WorkingJournal journal;
    WorkingJournal::Contents contents;
    const bool known = journal.open(work);
    // A journal of the user's that cannot be read now may be read later: everything stays.
    if (known && !journal.read(contents)) {
        journal.close();
        tellWaiting(folder, work, 0, false, recovery);
        return;
    }
    Restorer restorer(prefix, work, known && !contents.earlier ? &journal : nullptr, recovery);
    std::vector<Record> stranded;
    for (auto record = contents.standing.crbegin(); record != contents.standing.crend(); ++record) {
        if (record->kind == Record::Reserve)
            restorer.dropReservation(*record);
        else if (!restorer.takeBack(*record))
            stranded.push_back(*record);
    }
    std::reverse(stranded.begin(), stranded.end());
    const QHash<QByteArray, QByteArray> earlierNames = earlierNamesOf(contents);
    // Kept files of no standing record: those of publications that stayed may go, the others
    // come out.
    QSet<QByteArray> standing;
    for (const Record &record : stranded)
        standing.insert(Steps::keptOf(record));
    bool broughtOut = true;
    for (const QByteArray &name : Steps::entriesOf(work)) {
        if (Steps::isEarlierKeptFile(work, name)) {
            // Only an inode and a modification time would tell the task's file under its name:
            // that file stays, and the kept one comes out beside it. One that no record names
            // (the journal cut back as its task settled, which was killed before the kept files
            // went) may be the user's all the same: it comes out as it is named.
            const auto named = earlierNames.constFind(name);
            if (!contents.settledKept.contains(name))
                broughtOut = (named != earlierNames.cend() ? restorer.bringOut(name, *named)
                                                           : restorer.bringOutUnnamed(name))
                             && broughtOut;
            continue;
        }
        if (!Steps::isKeptFolder(work, name))
            continue;
        for (const QByteArray &kept : Steps::entriesOf(work + '/' + name)) {
            const QByteArray source = name + '/' + kept;
            if (!contents.settledKept.contains(source) && !standing.contains(source))
                restorer.bringOut(source, kept);
        }
    }
    if (contents.earlier) {
        // That journal is not written: while a kept file stays, so does everything.
        if (!broughtOut)
            return;
        Steps::syncFolder(prefix);
        Steps::syncFolder(work);
    } else if (known) {
        // What moved lasts before the records stop standing.
        Steps::syncFolder(prefix);
        Steps::syncFolder(work);
        QByteArray lines;
        for (const Record &record : stranded)
            lines += WorkingJournal::publishLine(record) + WorkingJournal::doneLine(record);
        const bool settled = journal.append(lines + WorkingJournal::settledLine(stranded.size())) && journal.sync();
        journal.close();
        // The records stand: the next task tries again. Without room for the line, a journal
        // that goes stands no more either, unless stranded records must.
        if (!settled && !(stranded.empty() && Steps::removeJournal(work)))
            return;
    }
    journal.close();
    Steps::removeWorkingFiles(work, contents.settledKept, stranded);
    if (known && stranded.empty())
        ::unlink((work + '/' + Steps::journalName()).constData());
    ::rmdir(work.constData());
}

void AbandonedFolders::tellWaiting(const QString &folder, const QByteArray &working, qint64 quietMs, bool journalCounts,
                                   Recovery &recovery)
{
    // Asked to stop (the client closes), the journal's read ends at its next chunk and the walk
    // at its next file.
    const QThread *thread = QThread::currentThread();
    const auto stopAsked = [thread] { return thread->isInterruptionRequested(); };
    WorkingJournal journal;
    WorkingJournal::Contents contents;
    if (!journal.open(working) || !journal.read(contents, stopAsked))
        contents = WorkingJournal::Contents();
    journal.close();
    if (stopAsked())
        return;
    const QHash<QByteArray, QByteArray> earlierNames = earlierNamesOf(contents);
    // Until when the folder waits, by the changes that decided it waits.
    const bool timed = quietMs > 0;
    const QDateTime from
        = timed ? QDateTime::fromMSecsSinceEpoch(lastChangeMs(working, journalCounts) + quietMs) : QDateTime();
    QList<QPair<QByteArray, QByteArray>> kept;
    for (const QByteArray &name : Steps::entriesOf(working)) {
        if (thread->isInterruptionRequested())
            return;
        if (!Steps::keptFolderName().match(QString::fromLatin1(name)).hasMatch())
            continue;
        const QByteArray path = working + '/' + name;
        struct stat status;
        if (::lstat(path.constData(), &status) != 0)
            continue;
        if (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode)) {
            kept.append({name, earlierNames.value(name)});
        } else if (S_ISDIR(status.st_mode)) {
            for (const QByteArray &file : Steps::entriesOf(path)) {
                if (thread->isInterruptionRequested())
                    return;
                kept.append({name + '/' + file, file});
            }
        }
    }
    const QDir dir(folder);
    for (const auto &file : qAsConst(kept)) {
        if (!contents.settledKept.contains(file.first))
            recovery.lying.append({QFile::decodeName(working + '/' + file.first),
                                   file.second.isEmpty() ? QString() : dir.filePath(QFile::decodeName(file.second)),
                                   from});
    }
}

void AbandonedFolders::tell(const PublicationFolders::Waiting &waiting, Recovery &recovery)
{
    tellWaiting(waiting.folder, waiting.working, waiting.quietMs, waiting.journal, recovery);
}

QStringList AbandonedFolders::clear(const QString &folder, Recovery &recovery,
                                    QList<PublicationFolders::Waiting> *untold)
{
    static const QRegularExpression folderName(QStringLiteral("^\\.kovwork-[0-9a-f]{8}$"));
    QStringList cleared;
    QDir dir(folder);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A folder that waits is told of now, or noted to be told of later.
    const auto waits = [&](const QByteArray &working, qint64 quietMs, bool journal) {
        if (untold)
            untold->append({folder, working, quietMs, journal});
        else
            tellWaiting(folder, working, quietMs, journal, recovery);
    };
    const QFileInfoList entries = dir.entryInfoList(
        {QStringLiteral(".kovwork-*")}, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (!folderName.match(entry.fileName()).hasMatch() || entry.isSymLink()
            || entry.ownerId() != ::geteuid())
            continue;
        const QByteArray working = QFile::encodeName(entry.filePath());
        WorkingJournal::Owner owner;
        // How long nothing in the folder must have changed before its task counts as gone, and
        // whether a change of its journal counts.
        qint64 quietMs = 0;
        bool journal = true;
        // Whether a task of this process made it, which holds its lock while it lives.
        bool ownTask = false;
        switch (WorkingJournal::readOwner(working, owner)) {
        case WorkingJournal::Header::Read:
            if (owner.onThisMachine() && owner.running()) {
                if (owner.pid != ::getpid())
                    continue;
                ownTask = true;
            }
            if (!owner.onThisMachine())
                quietMs = kElsewhereQuietMs;
            break;
        case WorkingJournal::Header::Unreadable:
            // A task of this machine puts its header there whole: where no other machine writes,
            // one that cannot be read is damage. A header not yet on the disk of a share may be
            // another machine's.
            quietMs = Steps::writtenHereAlone(working) ? kQuietMs : kElsewhereQuietMs;
            break;
        case WorkingJournal::Header::EarlierLocked:
            // The earlier layout's task held the folder's lock while it lived.
            break;
        case WorkingJournal::Header::Earlier:
        case WorkingJournal::Header::None:
        case WorkingJournal::Header::Unusable:
            quietMs = kQuietMs;
            journal = false;
            break;
        }
        if (quietMs > 0 && now - lastChangeMs(working, journal) < quietMs) {
            waits(working, quietMs, journal);
            continue;
        }
        const int lock = Steps::lockFolder(entry.filePath());
        // A live task holds it (another machine's, or one that hangs), or its file system takes
        // no locks: nothing is taken back, and the user is told where the kept files lie, unless
        // a task of this process runs there.
        if (lock < 0) {
            if (!ownTask)
                waits(working, 0, false);
            continue;
        }
        recover(folder, entry.filePath(), recovery);
        ::close(lock);
        if (!Steps::isThere(working))
            cleared.append(entry.filePath());
    }
    return cleared;
}
