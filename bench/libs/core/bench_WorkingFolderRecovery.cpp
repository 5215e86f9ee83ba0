// Times the clearing that takes back the publications of a killed task, the reader of its
// journal included:
//   ./bench/bench_core_WorkingFolderRecovery <count>|garbage[=<MiB>] [work folder]
// A child process names count new files over as many files of the user's in a fresh folder, as
// an export announces and publishes them, and ends without settling, as a kill leaves it; then
// the clearing reads count records, checks count names and puts count files of the user's back.
// "garbage" as the count: the journal of one publication followed by a line of 64 MiB
// (garbage=<MiB>: of that size) without its end, which the reader passes over after its first
// 4 KiB.
//   ./bench/bench_core_WorkingFolderRecovery publish <MiB> [work folder]
// Times what a file of that size costs a task: its publication over a file of the user's (the
// digest of its content read back, the record on the disk, the rename) against the rename
// alone, and the check of the name's file a recovery makes: by inode and change time, and by
// size and digest where the file system keeps neither.
//   ./bench/bench_core_WorkingFolderRecovery taken <count> [work folder]
// As <count>, but every name is the user's and stays: each publication takes the free name
// beside it, and its journal tells each name taken, which the reader takes back record by record.
//   ./bench/bench_core_WorkingFolderRecovery batch <count> [work folder]
// Times count publications, every second over a file of the user's and the others to a free
// name, announced in one step as an export announces them, and the settling after: only the
// records wait for the disk, once before the first step (run under strace -c -e
// fdatasync,fsync to count the waits).
//   ./bench/bench_core_WorkingFolderRecovery earlier <count> [one-name] [work folder]
// Times the clearing of a working folder the build before left ("kovwork-journal 1"): count
// files of the user's kept as "<n>.kept", each named by a record, come back to their names.
// "one-name": every record names a.txt, which another file holds: each comes out beside it, to
// the next free " (n)".
//   ./bench/bench_core_WorkingFolderRecovery notes <count> [left-lock] [work folder]
// Times what the client's start does with count notes of working folders in its settings whose
// folders are gone (each folder there, on its device, without its working folder): it takes the
// single-instance lock, drops a registry lock a killed client left, and takes the noted folders
// back, dropping the notes. "left-lock": an empty lock file of the settings lies there first, as
// a kill between its making and its writing leaves it. The settings go to a folder of the run's
// own.
//   ./bench/bench_core_WorkingFolderRecovery waiting <count> [elsewhere] [work folder]
// Times what the client's start does with one noted working folder whose journal's first line
// cannot be read and whose count kept files ("<n>.kept/f<n>.txt") are fresh, so that its folder
// waits and the start tells the user of each: the taking back on the start's path, then the
// telling (a worker's, once the window shows) and the lines of the message. On a file system
// not known to be written by this machine alone (FUSE) it waits a day. "elsewhere": the folder
// and its kept files are two days old and its journal, which names another machine, is written
// just now, as a task running there appends to it: the folder waits a day all the same.
//   ./bench/bench_core_WorkingFolderRecovery stopped <MiB> [publish] [work folder]
// As "waiting 10 elsewhere", the journal holding MiB MiB of short records after its header; the
// telling runs in a thread of its own, asked to stop 200 ms in as a close of the client asks it:
// how long after the ask it ends, and the process's peak resident memory (VmHWM). "publish": the
// records are valid publications, all of number 1, of which only the last stands. "settled":
// publications of the numbers 1, 2, ..., each settled at once, of which only number 1's kept file
// is there. "reserve": one reservation of a kept file there, over again.
//   ./bench/bench_core_WorkingFolderRecovery told <MiB> [publish|settled|reserve] [work folder]
// As "stopped", the telling left to its end: how long it took, and the peak resident memory
// before and after it.

#include <core/engine/AbandonedFolders_p.h>
#include <core/engine/FileIdentity_p.h>
#include <core/engine/PublicationFolders.h>
#include <core/engine/WorkingFolder_p.h>
#include <win/Registry.h>
#include <win/SingleInstanceLock.h>

#include <QCryptographicHash>
#include <QSettings>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In a child process: publishes count files of one line over as many of the user's, or beside
// them where taken, and ends as killed.
void publishAndDie(const QString &folder, int count, bool taken)
{
    const pid_t pid = ::fork();
    if (pid != 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return;
    }
    WorkingFolder work(folder);
    QStringList parts;
    for (int i = 0; i < count; ++i) {
        QFile user(folder + QStringLiteral("/f%1.txt").arg(i));
        user.open(QIODevice::WriteOnly);
        user.write("the user's\r\n");
        user.close();
        parts.append(work.newFile());
        QFile file(parts.last());
        file.open(QIODevice::WriteOnly);
        file.write("13900000001\r\n");
        file.close();
        work.announce(parts.last(), folder + QStringLiteral("/f%1.txt").arg(i));
    }
    for (int i = 0; i < count; ++i) {
        const QString name = folder + QStringLiteral("/f%1.txt").arg(i);
        taken ? void(work.publishFree(parts.at(i), name)) : void(work.publish(parts.at(i), name));
    }
    std::_Exit(0);
}

// Number lines of mib MiB into path.
bool writeNumbers(const QString &path, int mib)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    for (int n = 0; chunk.size() < (1 << 20); ++n)
        chunk += QByteArray::number(13900000000LL + n) + "\r\n";
    chunk.truncate(1 << 20);
    for (int i = 0; i < mib; ++i) {
        if (file.write(chunk) != chunk.size())
            return false;
    }
    return file.flush();
}

int publishCost(int mib, const QString &work)
{
    QTemporaryDir dir(work + QStringLiteral("/publish-XXXXXX"));
    const QString target = dir.filePath(QStringLiteral("out.txt"));
    QElapsedTimer timer;
    qint64 published = 0;
    qint64 renamed = 0;
    {
        WorkingFolder folder(dir.path());
        const QString part = folder.newFile();
        if (!writeNumbers(part, mib) || !writeNumbers(target, 1))
            return 1;
        timer.start();
        if (!folder.publish(part, target))
            return 1;
        published = timer.elapsed();
        const QString second = folder.newFile();
        if (!writeNumbers(second, mib))
            return 1;
        timer.start();
        if (std::rename(QFile::encodeName(second).constData(), QFile::encodeName(target + QStringLiteral(".2")).constData()) != 0)
            return 1;
        renamed = timer.elapsed();
    }
    FileIdentity identity;
    const QByteArray path = QFile::encodeName(target);
    if (!FileIdentity::read(path, identity))
        return 1;
    identity.changed = FileIdentity::changedAt(path);
    timer.start();
    const bool stable = identity.heldAt(path, true);
    const qint64 byTimes = timer.elapsed();
    timer.start();
    const bool digest = identity.heldAt(path, false);
    const qint64 byDigest = timer.elapsed();
    std::printf("publish %d MiB: published in %lld ms, renamed alone in %lld ms; its check by inode and change time "
                "%lld ms, by size and digest %lld ms (%s)\n",
                mib, published, renamed, byTimes, byDigest, stable && digest ? "held" : "NOT HELD");
    return 0;
}

int batchCost(int count, const QString &work)
{
    QTemporaryDir dir(work + QStringLiteral("/batch-XXXXXX"));
    const auto write = [](const QString &path, const QByteArray &text) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    WorkingFolder folder(dir.path());
    QStringList parts;
    QStringList names;
    for (int i = 0; i < count; ++i) {
        names.append(dir.filePath(QStringLiteral("out_第%1批_1.txt").arg(i + 1)));
        parts.append(folder.newFile());
        if ((i % 2 == 0 && !write(names.last(), "the user's\r\n"))
            || !write(parts.last(), QByteArray::number(13900000000LL + i) + "\r\n"))
            return 1;
    }
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        if (!folder.announce(parts.at(i), names.at(i)))
            return 1;
    }
    for (int i = 0; i < count; ++i) {
        if (i % 2 == 0 ? !folder.publish(parts.at(i), names.at(i)) : folder.publishFree(parts.at(i), names.at(i)).isEmpty())
            return 1;
    }
    const qint64 published = timer.elapsed();
    timer.start();
    if (!folder.settle())
        return 1;
    const qint64 settled = timer.elapsed();
    std::printf("batch %d: announced and published in %lld ms (%.3f ms a file), settled in %lld ms\n", count,
                published, double(published) / qMax(1, count), settled);
    return 0;
}

// The clearing of a working folder of the earlier layout, as above.
int earlierCost(int count, bool oneName, const QString &place)
{
    QTemporaryDir dir(place + QStringLiteral("/earlier-XXXXXX"));
    const QString working = dir.filePath(QStringLiteral(".kovwork-0000abcd"));
    if (!dir.isValid() || ::mkdir(QFile::encodeName(working).constData(), 0700) != 0)
        return 1;
    QByteArray journal = "kovwork-journal 1 locked\n";
    if (oneName) {
        QFile taken(dir.filePath(QStringLiteral("a.txt")));
        if (!taken.open(QIODevice::WriteOnly))
            return 1;
    }
    for (int i = 1; i <= count; ++i) {
        const QString kept = working + QStringLiteral("/%1.kept").arg(i);
        QFile file(kept);
        if (!file.open(QIODevice::WriteOnly) || file.write("the user's\r\n") != 12)
            return 1;
        file.close();
        struct stat status;
        if (::stat(QFile::encodeName(kept).constData(), &status) != 0)
            return 1;
        journal += QByteArray::number(qulonglong(status.st_dev)) + ' ' + QByteArray::number(qulonglong(status.st_ino))
                   + " 1 " + QByteArray::number(i) + ".kept "
                   + (oneName ? QByteArray("a.txt") : 'f' + QByteArray::number(i) + ".txt") + '\n';
    }
    QFile file(working + QStringLiteral("/journal"));
    if (!file.open(QIODevice::WriteOnly) || file.write(journal) != journal.size())
        return 1;
    file.close();
    QElapsedTimer timer;
    timer.start();
    PublicationFolders::Recovery recovery;
    AbandonedFolders::clear(dir.path(), recovery);
    const int returned = recovery.returned.size();
    const qint64 ms = timer.elapsed();
    std::printf("earlier %d%s: journal %d bytes, cleared in %lld ms, %d files returned, working folder %s\n", count,
                oneName ? " of one name" : "", int(journal.size()), ms, returned, QFile::exists(working) ? "left" : "gone");
    return 0;
}

// The start's steps over count notes of gone working folders, as above.
int notesCost(int count, bool leftLock, const QString &place)
{
    QTemporaryDir dir(place + QStringLiteral("/notes-XXXXXX"));
    struct stat folder;
    if (!dir.isValid() || ::stat(QFile::encodeName(dir.path()).constData(), &folder) != 0)
        return 1;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    {
        // Written as the notes of many runs add up, in one write here.
        QSettings settings(Registry::filePath(), QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        settings.beginGroup(QStringLiteral("HKEY_CURRENT_USER/Software/Halvane/WorkingFolders"));
        for (int i = 0; i < count; ++i) {
            const QString working = dir.filePath(QStringLiteral(".kovwork-%1").arg(i, 8, 16, QLatin1Char('0')));
            settings.setValue(QString::fromLatin1(QCryptographicHash::hash(working.toUtf8(), QCryptographicHash::Sha1).toHex()),
                              QStringList{working, QString::number(qulonglong(folder.st_dev))});
        }
        settings.endGroup();
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return 1;
    }
    if (leftLock) {
        QDir().mkpath(QFileInfo(Registry::filePath()).path());
        QFile lock(Registry::filePath() + QStringLiteral(".lock"));
        if (!lock.open(QIODevice::WriteOnly))
            return 1;
    }
    QElapsedTimer timer;
    timer.start();
    SingleInstanceLock instance(QStringLiteral("Halvane"));
    if (instance.tryLock() != SingleInstanceLock::Acquired)
        return 1;
    Registry::dropLeftLock();
    PublicationFolders::takeBack();
    const qint64 ms = timer.elapsed();
    const int left = Registry().names(QStringLiteral("HKEY_CURRENT_USER/Software/Halvane/WorkingFolders")).size();
    std::printf("notes %d%s: the start's steps took %lld ms, %d notes left\n", count, leftLock ? ", a lock left" : "",
                ms, left);
    return 0;
}

// The start's steps over a working folder that waits, as above.
// The peak resident memory of this process so far (VmHWM), in MB; -1 where it cannot be read.
qint64 peakResidentMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1000;
    }
    return -1;
}

// The records of a journal of "stopped" and "told": taken lines of no publication, valid
// publications of number 1, publications of one number after another, each settled at once, or one
// reservation over again.
enum class Filler { Taken, Publish, Settled, Reserve };

// The record of the filler after number records of it.
QByteArray fillerRecord(Filler filler, int number)
{
    if (filler == Filler::Taken)
        return QByteArrayLiteral("taken 1\n");
    if (filler == Filler::Reserve)
        return QByteArrayLiteral("reserve 1.kept/f1.txt f1%20(2).txt\n");
    const QByteArray publication = "publish " + QByteArray::number(filler == Filler::Settled ? number + 1 : 1)
                                   + " 2.part 1 12 "
                                   + QCryptographicHash::hash("the task's", QCryptographicHash::Sha1).toHex()
                                   + " f1.txt\n";
    return filler == Filler::Settled ? publication + "settled 0\n" : publication;
}

// Leaves in dir the noted working folder that waits, as "waiting" and "stopped" say, its journal
// holding records of recordMiB MiB after its header, of the filler given. Its path, empty when it
// could not be made.
QString leaveWaitingFolder(const QString &dir, int count, bool elsewhere, int recordMiB,
                           Filler filler = Filler::Taken)
{
    const QString working = dir + QStringLiteral("/.kovwork-0000abcd");
    if (::mkdir(QFile::encodeName(working).constData(), 0700) != 0)
        return QString();
    const timespec old{::time(nullptr) - 2 * 24 * 3600, 0};
    const timespec times[2] = {old, old};
    const auto age = [&times, elsewhere](const QString &path) {
        return !elsewhere || ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
    };
    for (int i = 1; i <= count; ++i) {
        const QString kept = working + QStringLiteral("/%1.kept").arg(i);
        QFile file(kept + QStringLiteral("/f%1.txt").arg(i));
        if (::mkdir(QFile::encodeName(kept).constData(), 0700) != 0 || !file.open(QIODevice::WriteOnly)
            || file.write("the user's\r\n") != 12)
            return QString();
        file.close();
        if (!age(file.fileName()) || !age(kept))
            return QString();
    }
    QFile journal(working + QStringLiteral("/journal"));
    const QByteArray header = elsewhere ? QByteArray("kovwork-journal 2 another-machine another-boot 1 1\n")
                                        : QByteArray("kovwork-journal 2 ");
    if (!journal.open(QIODevice::WriteOnly) || journal.write(header) != header.size()
        || !journal.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        return QString();
    QByteArray records;
    int number = 0;
    for (int mib = 0; mib < recordMiB; ++mib) {
        if (filler == Filler::Settled || records.isEmpty()) {
            records.clear();
            while (records.size() < 1 << 20)
                records += fillerRecord(filler, number++);
        }
        if (journal.write(records) != records.size())
            return QString();
    }
    journal.close();
    if (!age(working))
        return QString();
    return working;
}

int waitingCost(int count, bool elsewhere, const QString &place)
{
    QTemporaryDir dir(place + QStringLiteral("/waiting-XXXXXX"));
    QTemporaryDir config;
    if (!dir.isValid() || !config.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const QString working = leaveWaitingFolder(dir.path(), count, elsewhere, 0);
    if (working.isEmpty() || !PublicationFolders::add(working))
        return 1;
    QElapsedTimer timer;
    timer.start();
    QList<PublicationFolders::Waiting> untold;
    const PublicationFolders::Recovery recovery = PublicationFolders::takeBack(&untold);
    const qint64 startMs = timer.restart();
    QStringList lines;
    for (const PublicationFolders::Lying &file : recovery.lying + PublicationFolders::tell(untold))
        lines.append(PublicationFolders::lyingLine(file, [](const QString &text) { return text; }));
    const qint64 tellingMs = timer.elapsed();
    std::printf("waiting %d%s: the start's steps took %lld ms; the telling after the window %lld ms, %d files told\n",
                count, elsewhere ? " elsewhere" : "", startMs, tellingMs, int(lines.size()));
    return 0;
}

// The telling of a folder that waits ("waiting 10 elsewhere"), its journal holding mib MiB of
// short records, in a thread of its own asked to stop 200 ms in, as a close of the client asks
// it: how long after the ask it ends.
// stopped: asked to stop 200 ms in, else left to its end.
int stoppedCost(int mib, Filler filler, bool stopped, const QString &place)
{
    QTemporaryDir dir(place + QStringLiteral("/stopped-XXXXXX"));
    QTemporaryDir config;
    if (!dir.isValid() || !config.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const QString working = leaveWaitingFolder(dir.path(), 10, true, mib, filler);
    if (working.isEmpty() || !PublicationFolders::add(working))
        return 1;
    QList<PublicationFolders::Waiting> untold;
    PublicationFolders::takeBack(&untold);
    const qint64 peakBefore = peakResidentMB();
    QList<PublicationFolders::Lying> told;
    const std::unique_ptr<QThread> telling(
        QThread::create([&told, &untold] { told = PublicationFolders::tell(untold); }));
    QElapsedTimer timer;
    timer.start();
    telling->start();
    const char *const records = filler == Filler::Publish   ? "publications of number 1"
                                : filler == Filler::Settled ? "publications settled one by one"
                                : filler == Filler::Reserve ? "one reservation"
                                                            : "short records";
    if (!stopped) {
        telling->wait();
        std::printf("told %d MiB of %s: the telling took %lld ms, %d files told; peak resident %lld MB before, "
                    "%lld MB after\n",
                    mib, records, timer.elapsed(), int(told.size()), peakBefore, peakResidentMB());
        return 0;
    }
    QThread::msleep(200);
    const qint64 askedMs = timer.elapsed();
    telling->requestInterruption();
    telling->wait();
    const qint64 endedMs = timer.elapsed();
    std::printf("stopped %d MiB of %s: asked to stop %lld ms in, the telling ended %lld ms after, %d files told; "
                "peak resident %lld MB\n",
                mib, records, askedMs, endedMs - askedMs, int(told.size()), peakResidentMB());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::printf("usage: %s <count>|garbage[=<MiB>] [work folder]\n       %s publish <MiB> [work folder]\n"
                    "       %s batch <count> [work folder]\n       %s taken <count> [work folder]\n"
                    "       %s earlier <count> [one-name] [work folder]\n       %s notes <count> [left-lock] [work folder]\n"
                    "       %s waiting <count> [elsewhere] [work folder]\n"
                    "       %s stopped|told <MiB> [publish|settled|reserve] [work folder]\n",
                    argv[0], argv[0], argv[0], argv[0], argv[0], argv[0], argv[0], argv[0]);
        return 2;
    }
    if (std::strcmp(argv[1], "publish") == 0 && argc > 2)
        return publishCost(std::atoi(argv[2]), argc > 3 ? QString::fromLocal8Bit(argv[3]) : QDir::tempPath());
    if (std::strcmp(argv[1], "earlier") == 0 && argc > 2) {
        const bool oneName = argc > 3 && std::strcmp(argv[3], "one-name") == 0;
        const int place = oneName ? 4 : 3;
        return earlierCost(std::atoi(argv[2]), oneName, argc > place ? QString::fromLocal8Bit(argv[place]) : QDir::tempPath());
    }
    if (std::strcmp(argv[1], "notes") == 0 && argc > 2) {
        const bool leftLock = argc > 3 && std::strcmp(argv[3], "left-lock") == 0;
        const int place = leftLock ? 4 : 3;
        return notesCost(std::atoi(argv[2]), leftLock, argc > place ? QString::fromLocal8Bit(argv[place]) : QDir::tempPath());
    }
    if (std::strcmp(argv[1], "waiting") == 0 && argc > 2) {
        const bool elsewhere = argc > 3 && std::strcmp(argv[3], "elsewhere") == 0;
        const int place = elsewhere ? 4 : 3;
        return waitingCost(std::atoi(argv[2]), elsewhere,
                           argc > place ? QString::fromLocal8Bit(argv[place]) : QDir::tempPath());
    }
    const bool stopped = std::strcmp(argv[1], "stopped") == 0;
    if ((stopped || std::strcmp(argv[1], "told") == 0) && argc > 2) {
        const bool publish = argc > 3 && std::strcmp(argv[3], "publish") == 0;
        const bool settled = argc > 3 && std::strcmp(argv[3], "settled") == 0;
        const bool reserve = argc > 3 && std::strcmp(argv[3], "reserve") == 0;
        const int place = publish || settled || reserve ? 4 : 3;
        const Filler filler = publish   ? Filler::Publish
                              : settled ? Filler::Settled
                              : reserve ? Filler::Reserve
                                        : Filler::Taken;
        return stoppedCost(std::atoi(argv[2]), filler, stopped,
                           argc > place ? QString::fromLocal8Bit(argv[place]) : QDir::tempPath());
    }
    if (std::strcmp(argv[1], "batch") == 0 && argc > 2)
        return batchCost(std::atoi(argv[2]), argc > 3 ? QString::fromLocal8Bit(argv[3]) : QDir::tempPath());
    const bool taken = std::strcmp(argv[1], "taken") == 0 && argc > 2;
    if (taken) {
        ++argv;
        --argc;
    }
    const bool garbage = std::strncmp(argv[1], "garbage", 7) == 0;
    const int garbageMiB = argv[1][7] == '=' ? std::atoi(argv[1] + 8) : 64;
    const int count = garbage ? 1 : std::atoi(argv[1]);
    QTemporaryDir dir(argc > 2 ? QString::fromLocal8Bit(argv[2]) + QStringLiteral("/recovery-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/recovery-XXXXXX"));
    publishAndDie(dir.path(), count, taken);
    const QStringList working = QDir(dir.path()).entryList({QStringLiteral(".kovwork-*")}, QDir::Dirs | QDir::Hidden);
    if (working.size() != 1)
        return 1;
    QFile journal(dir.filePath(working.first() + QStringLiteral("/journal")));
    if (garbage) {
        journal.open(QIODevice::Append);
        journal.write(QByteArray(garbageMiB << 20, 'x'));
        journal.close();
    }
    const qint64 bytes = journal.size();

    QElapsedTimer timer;
    timer.start();
    PublicationFolders::Recovery recovery;
    AbandonedFolders::clear(dir.path(), recovery);
    const qint64 ms = timer.elapsed();
    int left = 0;
    for (const QString &name : QDir(dir.path()).entryList({QStringLiteral("f*.txt")}, QDir::Files)) {
        QFile file(dir.filePath(name));
        left += file.open(QIODevice::ReadOnly) && file.readAll() != "the user's\r\n";
    }
    std::printf("%s: journal %lld bytes, cleared in %lld ms, %d of the task's files left\n", argv[1], bytes, ms, left);
    return 0;
}
