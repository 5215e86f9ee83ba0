#include "FileSizeLimit.h"
#include "FileSystemWriters.h"
#include "FileTestHelpers.h"
#include "KillingNameCalls.h"
#include "RefusedNameCalls.h"
#include "TestBound.h"
#include "UnstableIdentity.h"

#include <core/engine/AbandonedFolders_p.h>
#include <core/engine/WorkingFolder_p.h>
#include <core/engine/WorkingSteps_p.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace FileTest;

namespace {

// The files of the user's that the publications of publishInto() meet, and one they do not.
const QStringList kUserFiles = {QStringLiteral("a.txt"), QStringLiteral("c.txt"), QStringLiteral("d.txt"),
                                QStringLiteral("u.txt")};

QByteArray userContent(const QString &name)
{
    return "the user's " + name.toUtf8();
}

QStringList workingFoldersIn(const QString &dir)
{
    return QDir(dir).entryList({QStringLiteral(".kovwork-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

QString journalIn(const QString &dir)
{
    const QStringList working = workingFoldersIn(dir);
    return working.size() == 1 ? QDir(dir).filePath(working.first() + QStringLiteral("/journal")) : QString();
}

// Publishes over the user's files in dir: a.txt replaced, b.txt where none was, c.txt under a
// free name ("c (2).txt") and d.txt replaced; a.txt and d.txt announced first, as an export
// announces the files that replace the user's.
bool publishInto(WorkingFolder &work, const QDir &dir)
{
    const auto newFile = [&work](const QByteArray &text) {
        const QString part = work.newFile();
        QFile file(part);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() ? part : QString();
    };
    const QString a = newFile("new a");
    const QString d = newFile("new d");
    return work.announce(a, dir.filePath(QStringLiteral("a.txt"))) && work.announce(d, dir.filePath(QStringLiteral("d.txt")))
           && work.publish(a, dir.filePath(QStringLiteral("a.txt")))
           && work.publish(newFile("new b"), dir.filePath(QStringLiteral("b.txt")))
           && work.publishFree(newFile("new c"), dir.filePath(QStringLiteral("c.txt")))
                  == dir.filePath(QStringLiteral("c (2).txt"))
           && work.publish(d, dir.filePath(QStringLiteral("d.txt")));
}

// Runs step in a child process, which ends by SIGKILL, and waits for it.
template<typename Step>
void runKilled(const char *what, Step step)
{
    const pid_t pid = ::fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
        step();
        ::_exit(4);
    }
    int status = 0;
    const bool ended = TestBound::waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    QVERIFY2(ended, qPrintable(TestBound::gaveUp(QString::fromLatin1(what))));
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, what);
}

// A task in dir killed right after the name call its kill point names ("any:3", see
// KillingNameCalls) or, when it has made fewer, after its last publication.
void killPublications(const QString &dir, const QString &killPoint, bool refused, bool refuseNoReplace = false)
{
    runKilled("the killed task", [&] {
        if (!KillingNameCalls::install(killPoint, refused, false, refuseNoReplace))
            return;
        WorkingFolder work(dir);
        publishInto(work, QDir(dir));
        ::kill(::getpid(), SIGKILL);
    });
}

// What the clearing a next task in dir begins with did.
PublicationFolders::Recovery clearing(const QString &dir)
{
    PublicationFolders::Recovery recovery;
    AbandonedFolders::clear(dir, recovery);
    return recovery;
}

// The clearing a next task in dir begins with, killed the same way or after its end.
void killClearing(const QString &dir, const QString &killPoint, bool refused)
{
    runKilled("the killed clearing", [&] {
        if (!KillingNameCalls::install(killPoint, refused))
            return;
        clearing(dir);
        ::kill(::getpid(), SIGKILL);
    });
}

// The next task in dir, where links are refused or (unstable) no inode is trusted; what it told
// the user.
QStringList nextTask(const QString &dir, bool refused, bool unstable = false)
{
    std::optional<RefusedNameCalls> refusing;
    std::optional<UnstableIdentity> unstableIdentity;
    if (refused)
        refusing.emplace();
    else if (unstable)
        unstableIdentity.emplace();
    WorkingFolder next(dir);
    return next.movedAside();
}

void writeUserFiles(const QString &dir)
{
    for (const QString &name : kUserFiles)
        writeText(QDir(dir).filePath(name), userContent(name));
}

QString beside(const QString &name)
{
    return QFileInfo(name).completeBaseName() + QStringLiteral(" (2).txt");
}

QString asideLine(const QString &name)
{
    return QStringLiteral("已有文件“%1”，原来的文件已另存为“%2”。").arg(name, beside(name));
}

// Every file of the user's in dir as it was, under its own name or, told in movedAside, beside
// it; no working folder left.
void checkUserFilesInSight(const QString &dir, const QStringList &movedAside)
{
    QCOMPARE(workingFoldersIn(dir), QStringList());
    for (const QString &name : kUserFiles) {
        const QString path = QDir(dir).filePath(name);
        if (content(path) == userContent(name))
            continue;
        QVERIFY2(movedAside.contains(asideLine(name)), qPrintable(name + QLatin1Char(' ') + movedAside.join(QLatin1Char(' '))));
        QCOMPARE(content(QDir(dir).filePath(beside(name))), userContent(name));
    }
}

// Sets the modification time of path and, for a folder, of everything in it, to when.
void changeAt(const QString &path, time_t when)
{
    const timespec at{when, 0};
    const timespec times[2] = {at, at};
    QDirIterator entries(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(entries.next()).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Sets the modification time of path and, for a folder, of everything in it, seconds back.
void ageBy(const QString &path, qint64 seconds)
{
    changeAt(path, time(nullptr) - seconds);
}

// What the user is told of a file that lies at path, which had the path had.
QString lyingLine(const QString &path, const QString &had, const QDateTime &from)
{
    return PublicationFolders::lyingLine({path, had, from}, [](const QString &text) { return text; });
}

// What the user is told of each kept file of the working folder at working, "<n>.kept/<name>",
// which had that name in dir, while the folder waits until from.
QSet<QString> toldOfKeptFiles(const QString &working, const QString &dir, const QDateTime &from)
{
    QSet<QString> told;
    QDirIterator files(working, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QFileInfo file(files.next());
        if (file.path() != working)
            told.insert(lyingLine(file.filePath(), QDir(dir).filePath(file.fileName()), from));
    }
    return told;
}

QSet<QString> setOf(const QStringList &lines)
{
    return QSet<QString>(lines.cbegin(), lines.cend());
}

// A journal header of this machine whose process has ended: the test's parent, which started
// at another time.
QByteArray goneTaskHeader()
{
    const WorkingJournal::Owner self = WorkingJournal::Owner::self();
    return "kovwork-journal 2 " + self.machine.toPercentEncoding() + ' ' + self.boot.toPercentEncoding() + ' '
           + QByteArray::number(::getppid()) + " 1\n";
}

// Leaves in dir the working folder of a gone task that kept the user's x.txt, in a layout:
// "journal" (this build's, its record of the publication over x.txt), "no journal", "earlier"
// (the build before's, its record naming x.txt) or "earlier, unnamed" (no record names it);
// keep(path) makes the kept file. Nothing in the folder changed for two minutes. The kept
// file's path.
QString leaveKeptX(const QString &dir, const QString &layout, const std::function<void(const QString &)> &keep)
{
    const QString working = QDir(dir).filePath(QStringLiteral(".kovwork-0000abcd"));
    if (::mkdir(QFile::encodeName(working).constData(), 0700) != 0)
        return QString();
    const bool earlier = layout.startsWith(QLatin1String("earlier"));
    const QString kept = working + (earlier ? QStringLiteral("/1.kept") : QStringLiteral("/1.kept/x.txt"));
    if (!earlier && !QDir().mkpath(working + QStringLiteral("/1.kept")))
        return QString();
    keep(kept);
    if (layout != QLatin1String("no journal")) {
        const QByteArray journal = layout == QLatin1String("earlier") ? QByteArray("kovwork-journal 1 locked\n1 2 3 1.kept x.txt\n")
                                   : earlier ? QByteArray("kovwork-journal 1 locked\n")
                                             : goneTaskHeader() + "publish 1 1.part 1 1 "
                                                   + QCryptographicHash::hash("x", QCryptographicHash::Sha1).toHex() + " x.txt\n";
        writeText(working + QStringLiteral("/journal"), journal);
        if (::chmod(QFile::encodeName(working + QStringLiteral("/journal")).constData(), 0600) != 0)
            return QString();
    }
    ageBy(working, 120);
    return kept;
}

// A journal line that, were it read, would make u.txt the killed task's own file.
QByteArray claimOfU(const QString &dir)
{
    const QString u = QDir(dir).filePath(QStringLiteral("u.txt"));
    struct stat status;
    if (::stat(QFile::encodeName(u).constData(), &status) != 0)
        return QByteArray();
    const QByteArray text = content(u);
    return "publish 90 90.part " + QByteArray::number(qulonglong(status.st_ino)) + ' ' + QByteArray::number(text.size())
           + ' ' + QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex() + " u.txt\n";
}

// The times a file or a folder of the working folders was brought onto the disk.
int syncs = 0;

int countedSync(int fd)
{
    ++syncs;
    return ::fsync(fd);
}

// flock(2) where the file system takes no locks (a network share whose lock service does not
// answer).
int refusedLock(int, int)
{
    errno = ENOLCK;
    return -1;
}

// The syncs of a batch of count publications, announced in one step as an export announces
// them, each second over a file of the user's and the others to a free name, and of its
// settling; -1 when a step failed.
int syncsOfBatch(int count)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return -1;
    WorkingFolder::NameCalls calls;
    calls.sync = &countedSync;
    WorkingFolder::setNameCalls(calls);
    const auto restore = qScopeGuard([] { WorkingFolder::setNameCalls({}); });
    WorkingFolder work(dir.path());
    QStringList parts;
    QStringList names;
    for (int i = 0; i < count; ++i) {
        names.append(dir.filePath(QStringLiteral("out_第%1批_1.txt").arg(i + 1)));
        parts.append(work.newFile());
        if (i % 2 == 0)
            writeText(names.last(), "the user's");
        writeText(parts.last(), QByteArray::number(13900000000LL + i));
    }
    for (int i = 0; i < count; ++i) {
        if (!work.announce(parts.at(i), names.at(i)))
            return -1;
    }
    syncs = 0;
    for (int i = 0; i < count; ++i) {
        if (i % 2 == 0 ? !work.publish(parts.at(i), names.at(i)) : work.publishFree(parts.at(i), names.at(i)).isEmpty())
            return -1;
    }
    return work.settle() ? syncs : -1;
}

// While it lives, the file at path can only grow (FS_APPEND_FL): no one may remove it.
class AppendOnly
{
public:
    explicit AppendOnly(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        m_active = m_fd >= 0 && set(true);
    }
    ~AppendOnly()
    {
        if (m_active)
            set(false);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    AppendOnly(const AppendOnly &) = delete;
    AppendOnly &operator=(const AppendOnly &) = delete;

    // False where the file system or the user may not set it (only root may).
    bool isActive() const { return m_active; }

private:
    bool set(bool on)
    {
        int flags = 0;
        if (::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) != 0)
            return false;
        flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
        return ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0;
    }

    int m_fd;
    bool m_active = false;
};

// The layouts a killed task leaves its kept files in, a row each.
void addKeptLayoutRows()
{
    QTest::addColumn<QString>("layout");

    QTest::newRow("a gone task's publication") << QStringLiteral("journal");
    QTest::newRow("kept folders without a journal") << QStringLiteral("no journal");
    QTest::newRow("the build before's, named by its record") << QStringLiteral("earlier");
}

} // namespace

class tst_WorkingFolder : public QObject
{
    Q_OBJECT

private slots:
    void killedPublicationsAreTakenBackByTheNextTask_data();
    void killedPublicationsAreTakenBackByTheNextTask();
    void moveByLinkKilledBeforeItsUnlinkIsTakenBack_data();
    void moveByLinkKilledBeforeItsUnlinkIsTakenBack();
    void keptFilesOfNoWholeRecordComeOut_data();
    void keptFilesOfNoWholeRecordComeOut();
    void folderOfTheEarlierLayoutIsTakenBack_data();
    void folderOfTheEarlierLayoutIsTakenBack();
    void earlierKeptFilesNoRecordNamesComeOutInSight_data();
    void earlierKeptFilesNoRecordNamesComeOutInSight();
    void keptFilesOfOneNameTakeATryEach_data();
    void keptFilesOfOneNameTakeATryEach();
    void unreadableHeaderWaitsAsItsFileSystemSays_data();
    void unreadableHeaderWaitsAsItsFileSystemSays();
    void keptFileWithoutAFreeNameIsToldWhereItLies_data();
    void keptFileWithoutAFreeNameIsToldWhereItLies();
    void keptFilesOfAFolderThatCannotBeLockedAreTold_data();
    void keptFilesOfAFolderThatCannotBeLockedAreTold();
    void keptLinkComesBackAsTheLink_data();
    void keptLinkComesBackAsTheLink();
    void longNamesAreShortenedByWholeCharacters_data();
    void longNamesAreShortenedByWholeCharacters();
    void journalThatIsNotTheUsersAloneIsNotRead_data();
    void journalThatIsNotTheUsersAloneIsNotRead();
    void workingFolderIsTheUsersAlone();
    void journalOnAFileSystemWithoutModesIsRead_data();
    void journalOnAFileSystemWithoutModesIsRead();
    void liveTaskIsLeftAlone_data();
    void liveTaskIsLeftAlone();
    void taskCountsAsGoneByItsJournalsHeader_data();
    void taskCountsAsGoneByItsJournalsHeader();
    void runsOwnFileIsToldByItsIdentity_data();
    void runsOwnFileIsToldByItsIdentity();
    void fileNotYetReplacedStaysWhateverItHolds();
    void undoLeavesNamesThatHoldAnotherRunsFile_data();
    void undoLeavesNamesThatHoldAnotherRunsFile();
    void replacedFileThatCannotReturnGoesBesideItsName_data();
    void replacedFileThatCannotReturnGoesBesideItsName();
    void replacedFileWithNowhereToGoWaitsForTheNextTask();
    void usersFileWithTheTasksContentStays_data();
    void usersFileWithTheTasksContentStays();
    void settledTaskStaysWithoutRoomForTheJournal_data();
    void settledTaskStaysWithoutRoomForTheJournal();
    void clearingWithoutRoomForTheJournalLeavesNothingStanding();
    void journalsReadEndsAtTheChunkAStopIsAskedBefore_data();
    void journalsReadEndsAtTheChunkAStopIsAskedBefore();
    void linesAppendedWhileTheJournalIsReadWaitForTheNextRead();
    void linesAppendedAfterACutLineAreReadAndTheCutOneIsNot_data();
    void linesAppendedAfterACutLineAreReadAndTheCutOneIsNot();
    void journalKeepsOnlyTheRecordsThatCanStand_data();
    void journalKeepsOnlyTheRecordsThatCanStand();
    void journalOfManyLinesTakesBackWhatStandsAndKeepsEveryKeptFile_data();
    void journalOfManyLinesTakesBackWhatStandsAndKeepsEveryKeptFile();
    void batchOfPublicationsWaitsForTheDiskAsOneDoes();
};

void tst_WorkingFolder::killedPublicationsAreTakenBackByTheNextTask_data()
{
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("killed");
    QTest::addColumn<QString>("clearingKilled");

    // publishInto() makes 6 name calls with links, 7 without (a name reserved): every point
    // between two of them, and after the last; the next task's clearing, itself killed after
    // its first, second or third call.
    for (const bool refused : {false, true}) {
        for (int call = 1; call <= 8; ++call) {
            for (int clearing = 0; clearing <= 3; ++clearing) {
                QTest::addRow("%s, killed after call %d%s", refused ? "no links" : "hard links", call,
                              clearing == 0 ? "" : qPrintable(QStringLiteral(", its clearing killed after call %1").arg(clearing)))
                    << refused << QStringLiteral("any:%1").arg(call)
                    << (clearing == 0 ? QString() : QStringLiteral("any:%1").arg(clearing));
            }
        }
    }
}

void tst_WorkingFolder::killedPublicationsAreTakenBackByTheNextTask()
{
    QFETCH(bool, refused);
    QFETCH(QString, killed);
    QFETCH(QString, clearingKilled);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QMap<QString, QPair<qulonglong, qint64>> before;
    writeUserFiles(dir.path());
    for (const QString &name : kUserFiles)
        before.insert(name, identity(dir.filePath(name)));

    killPublications(dir.path(), killed, refused);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(workingFoldersIn(dir.path()).size(), 1);
    if (!clearingKilled.isEmpty()) {
        killClearing(dir.path(), clearingKilled, refused);
        if (QTest::currentTestFailed())
            return;
    }
    const QStringList movedAside = nextTask(dir.path(), refused);

    // Every file of the user's is back, the very file; none of the killed task's stays.
    QCOMPARE(movedAside, QStringList());
    QCOMPARE(entriesOf(dir.path()), kUserFiles);
    for (const QString &name : kUserFiles) {
        QCOMPARE(content(dir.filePath(name)), userContent(name));
        QCOMPARE(identity(dir.filePath(name)), before.value(name));
    }
}

void tst_WorkingFolder::moveByLinkKilledBeforeItsUnlinkIsTakenBack_data()
{
    QTest::addColumn<QString>("killed");
    // publishInto() moves four new files to their names.
    for (int call = 1; call <= 4; ++call)
        QTest::addRow("killed after the link of new file %d", call) << QStringLiteral("in:%1").arg(call);
}

// Where the file system keeps links but knows no rename without replacing, a new file moves to
// its name by a link and an unlink; a kill between them leaves the name a link to the task's
// working file, which is the task's own.
void tst_WorkingFolder::moveByLinkKilledBeforeItsUnlinkIsTakenBack()
{
    QFETCH(QString, killed);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeUserFiles(dir.path());
    killPublications(dir.path(), killed, false, true);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(nextTask(dir.path(), false), QStringList());
    QCOMPARE(entriesOf(dir.path()), kUserFiles);
    for (const QString &name : kUserFiles)
        QCOMPARE(content(dir.filePath(name)), userContent(name));
}

void tst_WorkingFolder::keptFilesOfNoWholeRecordComeOut_data()
{
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("damage");

    // The task is killed right after it moved (or linked) d.txt aside, the second file it kept;
    // then its journal is damaged as a power cut or a fault of the disk can leave it.
    for (const bool refused : {false, true}) {
        const char *const links = refused ? "no links" : "hard links";
        for (const char *damage : {"cut after the header", "cut after the first record", "cut inside a record",
                                   "cut at every line's half", "header unreadable", "a garbage line first",
                                   "a line of 64 KiB inside", "empty", "gone"})
            QTest::addRow("%s, %s", links, damage) << refused << QString::fromLatin1(damage);
    }
}

void tst_WorkingFolder::keptFilesOfNoWholeRecordComeOut()
{
    QFETCH(bool, refused);
    QFETCH(QString, damage);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeUserFiles(dir.path());
    killPublications(dir.path(), QStringLiteral("aside:2"), refused);
    if (QTest::currentTestFailed())
        return;
    const QString journal = journalIn(dir.path());
    QByteArray text = content(journal);
    QList<QByteArray> lines = text.split('\n');
    QVERIFY(lines.size() > 4);
    const int headerEnd = text.indexOf('\n') + 1;
    if (damage == QLatin1String("cut after the header")) {
        text.truncate(headerEnd);
    } else if (damage == QLatin1String("cut after the first record")) {
        text.truncate(text.indexOf('\n', headerEnd) + 1);
    } else if (damage == QLatin1String("cut inside a record")) {
        text.truncate(headerEnd + lines.at(1).size() / 2);
    } else if (damage == QLatin1String("cut at every line's half")) {
        text.clear();
        for (const QByteArray &line : qAsConst(lines))
            text += line.left(line.size() / 2) + '\n';
    } else if (damage == QLatin1String("header unreadable")) {
        text.replace(0, 8, "\xff\xfe\x00garbl");
    } else if (damage == QLatin1String("a garbage line first")) {
        text.prepend("publish x y z\n");
    } else if (damage == QLatin1String("a line of 64 KiB inside")) {
        text.insert(headerEnd, QByteArray(64 * 1024, 'x') + '\n');
    } else if (damage == QLatin1String("empty")) {
        text.clear();
    }
    if (damage == QLatin1String("gone")) {
        QVERIFY(QFile::remove(journal));
        // Without a journal, the folder may be one a task has just made: it waits a minute.
        ageBy(QFileInfo(journal).path(), 120);
    } else {
        QFile file(journal);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(text), qint64(text.size()));
        file.close();
        // A journal whose header cannot be read may be another machine's: it waits a day.
        ageBy(QFileInfo(journal).path(), 25 * 3600);
    }

    const QStringList movedAside = nextTask(dir.path(), refused);

    checkUserFilesInSight(dir.path(), movedAside);
}

void tst_WorkingFolder::folderOfTheEarlierLayoutIsTakenBack_data()
{
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("journal");

    QTest::newRow("no links, killed after the second moved aside") << true << QStringLiteral("locked");
    QTest::newRow("hard links, killed after the second linked aside") << false << QStringLiteral("locked");
    QTest::newRow("no links, begun without the lock, unchanged for a minute") << true << QStringLiteral("unlocked");
    QTest::newRow("no links, a record settled before") << true << QStringLiteral("settled");
    // The undo of its task could not put a.txt back: the record stranded, written again and
    // settled, once by the undo, once more by the task's end.
    QTest::newRow("stranded, settled once") << true << QStringLiteral("locked, stranded once");
    QTest::newRow("stranded, settled twice") << true << QStringLiteral("locked, stranded twice");
    QTest::newRow("begun without the lock, stranded, settled twice") << true << QStringLiteral("unlocked, stranded twice");
}

// The build before kept a replaced file as the file "<n>.kept" of the working folder and named
// it only in its journal ("kovwork-journal 1"), which told the task's file by its device, inode
// and modification time.
void tst_WorkingFolder::folderOfTheEarlierLayoutIsTakenBack()
{
    QFETCH(bool, refused);
    QFETCH(QString, journal);

    // Its task, killed after it moved the user's d.txt aside, the second file it replaced: a.txt
    // holds its new list and the user's a.txt lies in 3.kept; d.txt lies in 4.kept, linked there
    // from its name where links are allowed, its new list still in 2.part.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeUserFiles(dir.path());
    const QString working = dir.filePath(QStringLiteral(".kovwork-0000abcd"));
    QCOMPARE(::mkdir(QFile::encodeName(working).constData(), 0700), 0);
    const QString a = dir.filePath(QStringLiteral("a.txt"));
    const QString d = dir.filePath(QStringLiteral("d.txt"));
    // Stranded: its undo took d.txt back and left a.txt, the user's a.txt only in 3.kept.
    const bool stranded = journal.contains(QLatin1String("stranded"));
    QVERIFY(QFile::rename(a, working + QStringLiteral("/3.kept")));
    writeText(a, "new a");
    if (!stranded && refused)
        QVERIFY(QFile::rename(d, working + QStringLiteral("/4.kept")));
    else if (!stranded)
        QCOMPARE(::link(QFile::encodeName(d).constData(), QFile::encodeName(working + QStringLiteral("/4.kept")).constData()), 0);
    if (!stranded)
        writeText(working + QStringLiteral("/2.part"), "new d");
    const auto recordOf = [](const QString &path, const QByteArray &kept, const QByteArray &name) {
        struct stat status;
        if (::stat(QFile::encodeName(path).constData(), &status) != 0)
            return QByteArray();
        return QByteArray::number(qulonglong(status.st_dev)) + ' ' + QByteArray::number(qulonglong(status.st_ino)) + ' '
               + QByteArray::number(qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec) + ' ' + kept
               + ' ' + name + '\n';
    };
    const bool unlocked = journal.startsWith(QLatin1String("unlocked"));
    QByteArray text = unlocked ? "kovwork-journal 1\n" : "kovwork-journal 1 locked\n";
    if (journal == QLatin1String("settled")) {
        // An earlier task's publication that stayed, its kept file not yet gone.
        writeText(working + QStringLiteral("/1.kept"), "replaced for good");
        text += recordOf(dir.filePath(QStringLiteral("u.txt")), "1.kept", "u.txt") + "settled 0\n";
    }
    text += recordOf(a, "3.kept", "a.txt") + recordOf(stranded ? d : working + QStringLiteral("/2.part"), "4.kept", "d.txt");
    for (int settle = journal.endsWith(QLatin1String("twice")) ? 2 : stranded ? 1 : 0; settle > 0; --settle)
        text += recordOf(a, "3.kept", "a.txt") + "settled 1\n";
    writeText(working + QStringLiteral("/journal"), text);
    QCOMPARE(::chmod(QFile::encodeName(working + QStringLiteral("/journal")).constData(), 0600), 0);
    if (unlocked)
        ageBy(working, 120);

    const QStringList movedAside = nextTask(dir.path(), refused);

    // The task's a.txt, which only its inode and time would tell for the task's own, stays; the
    // user's comes out beside it, and d.txt returns to its name.
    checkUserFilesInSight(dir.path(), movedAside);
    QCOMPARE(movedAside, QStringList{asideLine(QStringLiteral("a.txt"))});
    QCOMPARE(content(a), QByteArray("new a"));
    QCOMPARE(entriesOf(dir.path()), (QStringList{QStringLiteral("a (2).txt"), QStringLiteral("a.txt"), QStringLiteral("c.txt"),
                                                 QStringLiteral("d.txt"), QStringLiteral("u.txt")}));
}

void tst_WorkingFolder::earlierKeptFilesNoRecordNamesComeOutInSight_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("taken");
    QTest::addColumn<QString>("shownAs");

    QTest::newRow("locked") << QByteArray("kovwork-journal 1 locked\n") << QString() << QStringLiteral("3.kept");
    QTest::newRow("begun without the lock") << QByteArray("kovwork-journal 1\n") << QString() << QStringLiteral("3.kept");
    QTest::newRow("its name taken") << QByteArray("kovwork-journal 1 locked\n") << QStringLiteral("3.kept")
                                    << QStringLiteral("3.kept (2)");
}

// The build before cut its journal back to the header as its publications stayed, then removed
// their kept files: killed in between, it left kept files that no record names. Nothing tells
// whose they were; they come out under their names, told to the user, and the folder goes.
void tst_WorkingFolder::earlierKeptFilesNoRecordNamesComeOutInSight()
{
    QFETCH(QByteArray, header);
    QFETCH(QString, taken);
    QFETCH(QString, shownAs);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeUserFiles(dir.path());
    const QString working = dir.filePath(QStringLiteral(".kovwork-0000abcd"));
    QCOMPARE(::mkdir(QFile::encodeName(working).constData(), 0700), 0);
    writeText(working + QStringLiteral("/3.kept"), "replaced a");
    writeText(working + QStringLiteral("/journal"), header);
    QCOMPARE(::chmod(QFile::encodeName(working + QStringLiteral("/journal")).constData(), 0600), 0);
    if (!taken.isEmpty())
        writeText(dir.filePath(taken), "the user's own");
    ageBy(working, 120);

    const QStringList movedAside = nextTask(dir.path(), false);

    QCOMPARE(movedAside, QStringList{QStringLiteral("“%1”已恢复。").arg(shownAs)});
    QCOMPARE(content(dir.filePath(shownAs)), QByteArray("replaced a"));
    checkUserFilesInSight(dir.path(), movedAside);
    if (!taken.isEmpty())
        QCOMPARE(content(dir.filePath(taken)), QByteArray("the user's own"));
}

void tst_WorkingFolder::keptFilesOfOneNameTakeATryEach_data()
{
    QTest::addColumn<QString>("layout");

    QTest::newRow("the build before's, each named by a record") << QStringLiteral("earlier");
    QTest::newRow("kept folders without a journal") << QStringLiteral("no journal");
    QTest::newRow("publications of a gone task") << QStringLiteral("journal");
}

int renameTries = 0;

int countedRenameNoReplace(const char *from, const char *to)
{
    ++renameTries;
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

// Many kept files of one name whose name another file holds: each takes the next free name
// beside it, not a look at every name the ones before it took.
void tst_WorkingFolder::keptFilesOfOneNameTakeATryEach()
{
    QFETCH(QString, layout);
    constexpr int kCount = 40;

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeText(dir.filePath(QStringLiteral("a.txt")), "another a");
    const QString working = dir.filePath(QStringLiteral(".kovwork-0000abcd"));
    QCOMPARE(::mkdir(QFile::encodeName(working).constData(), 0700), 0);
    const WorkingJournal::Owner self = WorkingJournal::Owner::self();
    // A process number another process's since, as a gone task's.
    QByteArray journal = layout == QLatin1String("earlier")
                             ? QByteArray("kovwork-journal 1 locked\n")
                             : "kovwork-journal 2 " + self.machine.toPercentEncoding() + ' ' + self.boot.toPercentEncoding()
                                   + ' ' + QByteArray::number(::getppid()) + " 1\n";
    QSet<QByteArray> kept;
    for (int n = 1; n <= kCount; ++n) {
        const QByteArray text = "the user's a, kept " + QByteArray::number(n);
        kept.insert(text);
        if (layout == QLatin1String("earlier")) {
            writeText(working + QStringLiteral("/%1.kept").arg(n), text);
            journal += "1 2 3 " + QByteArray::number(n) + ".kept a.txt\n";
        } else {
            QVERIFY(QDir().mkpath(working + QStringLiteral("/%1.kept").arg(n)));
            writeText(working + QStringLiteral("/%1.kept/a.txt").arg(n), text);
            journal += "publish " + QByteArray::number(n) + ' ' + QByteArray::number(n) + ".part 1 1 "
                       + QCryptographicHash::hash("x", QCryptographicHash::Sha1).toHex() + " a.txt\n";
        }
    }
    if (layout != QLatin1String("no journal")) {
        writeText(working + QStringLiteral("/journal"), journal);
        QCOMPARE(::chmod(QFile::encodeName(working + QStringLiteral("/journal")).constData(), 0600), 0);
    }
    ageBy(working, 120);
    WorkingFolder::NameCalls calls;
    calls.renameNoReplace = &countedRenameNoReplace;
    WorkingFolder::setNameCalls(calls);
    const auto restore = qScopeGuard([] { WorkingFolder::setNameCalls({}); });
    renameTries = 0;

    const int returned = clearing(dir.path()).returned.size();

    QCOMPARE(returned, kCount);
    QCOMPARE(workingFoldersIn(dir.path()), QStringList());
    QCOMPARE(content(dir.filePath(QStringLiteral("a.txt"))), QByteArray("another a"));
    QSet<QByteArray> beside;
    for (int n = 2; n <= kCount + 1; ++n)
        beside.insert(content(dir.filePath(QStringLiteral("a (%1).txt").arg(n))));
    QCOMPARE(beside, kept);
    // The name itself once, then a try a file.
    QVERIFY2(renameTries <= kCount + 1, qPrintable(QString::number(renameTries)));
}

void tst_WorkingFolder::unreadableHeaderWaitsAsItsFileSystemSays_data()
{
    QTest::addColumn<bool>("share");
    // The bytes of the journal left: its header cut there (0: emptied).
    QTest::addColumn<int>("cut");
    QTest::addColumn<int>("quietSeconds");
    QTest::addColumn<bool>("gone");

    for (const int cut : {0, 8, 66, 92}) {
        const QByteArray damage = cut == 0 ? QByteArray("emptied") : "cut at " + QByteArray::number(cut) + " bytes";
        QTest::addRow("a local disk, its header %s, unchanged for two minutes", damage.constData()) << false << cut << 120 << true;
        QTest::addRow("a share, its header %s, unchanged for two minutes", damage.constData()) << true << cut << 120 << false;
    }
    QTest::newRow("a local disk, its header emptied, changed just now") << false << 0 << 0 << false;
}

// A task killed after it moved the user's d.txt aside, its journal then emptied or cut inside
// the header. A task of this machine puts its header there whole: where only this machine
// writes the file system, that is damage, and the folder is taken back once nothing changed
// for a minute. On a share it may be another machine's live task: the folder waits a day. A
// folder that waits is told of, each of its kept files with the time it waits until.
void tst_WorkingFolder::unreadableHeaderWaitsAsItsFileSystemSays()
{
    QFETCH(bool, share);
    QFETCH(int, cut);
    QFETCH(int, quietSeconds);
    QFETCH(bool, gone);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeUserFiles(dir.path());
    killPublications(dir.path(), QStringLiteral("aside:2"), false);
    if (QTest::currentTestFailed())
        return;
    const QString journal = journalIn(dir.path());
    const QString working = QFileInfo(journal).path();
    const QByteArray text = content(journal);
    QVERIFY(text.indexOf('\n') > cut);
    writeText(journal, text.left(cut));
    const time_t changed = time(nullptr) - quietSeconds;
    changeAt(working, changed);
    const QDateTime from = QDateTime::fromSecsSinceEpoch(changed).addSecs(share ? 24 * 3600 : 60);
    const QSet<QString> told = toldOfKeptFiles(working, dir.path(), from);
    QCOMPARE(told.size(), 2);

    FileSystemWriters writers(share ? FileSystemWriters::OtherMachinesToo : FileSystemWriters::ThisMachineAlone);
    const QStringList movedAside = nextTask(dir.path(), false);

    if (gone) {
        checkUserFilesInSight(dir.path(), movedAside);
        // The task's a.txt cannot be told without the journal: the user's comes out beside it.
        QCOMPARE(movedAside, QStringList{asideLine(QStringLiteral("a.txt"))});
        return;
    }
    // The kept files stay where the user was told they lie.
    QCOMPARE(setOf(movedAside), told);
    QCOMPARE(toldOfKeptFiles(working, dir.path(), from), told);
    QCOMPARE(content(dir.filePath(QStringLiteral("a.txt"))), QByteArray("new a"));
}

void tst_WorkingFolder::keptFileWithoutAFreeNameIsToldWhereItLies_data()
{
    addKeptLayoutRows();
}

// The user's x.txt lies kept in a working folder, and every name beside it, " (2)" to
// " (9999)", is taken: the file stays where it is, and the user is told where. Once a name is
// free, the next task brings it out there.
void tst_WorkingFolder::keptFileWithoutAFreeNameIsToldWhereItLies()
{
    QFETCH(QString, layout);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeText(dir.filePath(QStringLiteral("x.txt")), "another x");
    for (int n = 2; n <= 9999; ++n) {
        QFile taken(dir.filePath(QStringLiteral("x (%1).txt").arg(n)));
        QVERIFY(taken.open(QIODevice::WriteOnly));
    }
    const QString kept = leaveKeptX(dir.path(), layout, [](const QString &path) { writeText(path, "the user's x"); });
    QVERIFY(!kept.isEmpty());

    const QStringList movedAside = nextTask(dir.path(), false);

    QCOMPARE(movedAside, QStringList{lyingLine(kept, dir.filePath(QStringLiteral("x.txt")), QDateTime())});
    QCOMPARE(content(kept), QByteArray("the user's x"));
    QCOMPARE(content(dir.filePath(QStringLiteral("x.txt"))), QByteArray("another x"));

    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("x (5000).txt"))));
    ageBy(dir.filePath(QStringLiteral(".kovwork-0000abcd")), 120);
    QCOMPARE(nextTask(dir.path(), false),
             QStringList{QStringLiteral("已有文件“x.txt”，原来的文件已另存为“x (5000).txt”。")});
    QCOMPARE(content(dir.filePath(QStringLiteral("x (5000).txt"))), QByteArray("the user's x"));
    QCOMPARE(workingFoldersIn(dir.path()), QStringList());
}

void tst_WorkingFolder::keptFilesOfAFolderThatCannotBeLockedAreTold_data()
{
    QTest::addColumn<bool>("noLocks");
    QTest::newRow("its lock held by a live process") << false;
    QTest::newRow("its file system takes no locks") << true;
}

// A gone task kept the user's x.txt, and its folder's lock cannot be taken: another process
// holds it (a task of another machine, or one that hangs), or the file system refuses locks.
// Nothing is taken back, and the user is told where the kept file lies.
void tst_WorkingFolder::keptFilesOfAFolderThatCannotBeLockedAreTold()
{
    QFETCH(bool, noLocks);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeText(dir.filePath(QStringLiteral("x.txt")), "x");
    const QString kept = leaveKeptX(dir.path(), QStringLiteral("journal"), [](const QString &path) { writeText(path, "the user's x"); });
    QVERIFY(!kept.isEmpty());
    int holder = -1;
    WorkingFolder::NameCalls calls;
    if (noLocks) {
        calls.lock = &refusedLock;
    } else {
        holder = ::open(QFile::encodeName(dir.filePath(QStringLiteral(".kovwork-0000abcd"))).constData(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(holder >= 0);
        QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);
    }
    WorkingFolder::setNameCalls(calls);
    const auto restore = qScopeGuard([holder] {
        WorkingFolder::setNameCalls({});
        if (holder >= 0)
            ::close(holder);
    });

    const QStringList movedAside = nextTask(dir.path(), false);

    QCOMPARE(movedAside, QStringList{lyingLine(kept, dir.filePath(QStringLiteral("x.txt")), QDateTime())});
    QCOMPARE(content(kept), QByteArray("the user's x"));
    QCOMPARE(content(dir.filePath(QStringLiteral("x.txt"))), QByteArray("x"));
}

void tst_WorkingFolder::keptLinkComesBackAsTheLink_data()
{
    addKeptLayoutRows();
    QTest::newRow("the build before's, named by no record") << QStringLiteral("earlier, unnamed");
}

// The user's x.txt was a link, which a task killed since moved aside: it comes back as that
// link, which is neither followed nor removed, and the working folder goes.
void tst_WorkingFolder::keptLinkComesBackAsTheLink()
{
    QFETCH(QString, layout);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeText(dir.filePath(QStringLiteral("target.txt")), "the target");
    const QString kept = leaveKeptX(dir.path(), layout, [](const QString &path) {
        QCOMPARE(::symlink("target.txt", QFile::encodeName(path).constData()), 0);
    });
    QVERIFY(QFileInfo(kept).isSymLink());

    const QStringList movedAside = nextTask(dir.path(), false);

    const QString name = layout == QLatin1String("earlier, unnamed") ? QStringLiteral("1.kept") : QStringLiteral("x.txt");
    QCOMPARE(movedAside, layout == QLatin1String("earlier, unnamed") ? QStringList{QStringLiteral("“1.kept”已恢复。")} : QStringList());
    const QFileInfo link(dir.filePath(name));
    QVERIFY(link.isSymLink());
    QCOMPARE(QFile::symLinkTarget(link.filePath()), dir.filePath(QStringLiteral("target.txt")));
    QCOMPARE(content(dir.filePath(QStringLiteral("target.txt"))), QByteArray("the target"));
    QCOMPARE(workingFoldersIn(dir.path()), QStringList());
}

void tst_WorkingFolder::longNamesAreShortenedByWholeCharacters_data()
{
    QTest::addColumn<QString>("name");
    // The name beside it, " (2)", shortened where it would pass 255 bytes.
    QTest::addColumn<QString>("beside");

    // Names of 255 bytes whose last 8 bytes before ".txt" give way to " (2)": the cut falls
    // inside a character as a reader sees it.
    const QString a246(246, QLatin1Char('a'));
    QTest::newRow("a letter and its combining mark at the cut")
        << a246 + QStringLiteral("e\u0301xy.txt") << a246 + QStringLiteral(" (2).txt");
    const QString a245(245, QLatin1Char('a'));
    QTest::newRow("a character of 4 bytes at the cut")
        << a245 + QString::fromUcs4(U"\U0001F600") + QStringLiteral("xy.txt") << a245 + QStringLiteral(" (2).txt");
    const QString a233(233, QLatin1Char('a'));
    QTest::newRow("a joined emoji sequence at the cut")
        << a233 + QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467") + QStringLiteral(".txt")
        << a233 + QStringLiteral(" (2).txt");
    QTest::newRow("Chinese, room left") << QStringLiteral("第1批.txt") << QStringLiteral("第1批 (2).txt");
}

// The user's file holds a long name: the task's file goes beside it under a name of at most 255
// bytes of valid UTF-8 (so that the file on the disk has the name the user is told), shortened
// by whole characters as a reader sees them: no mark is dropped from its letter, no emoji
// sequence is cut.
void tst_WorkingFolder::longNamesAreShortenedByWholeCharacters()
{
    QFETCH(QString, name);
    QFETCH(QString, beside);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QFile::encodeName(name).size() <= 255);
    writeText(dir.filePath(name), "the user's");

    const QString variant = WorkingSteps::variant(dir.filePath(name), 2);
    const QByteArray bytes = QFile::encodeName(QFileInfo(variant).fileName());
    QVERIFY2(bytes.size() <= 255, qPrintable(QString::number(bytes.size())));
    QCOMPARE(QString::fromUtf8(bytes), QFileInfo(variant).fileName());
    QCOMPARE(variant, dir.filePath(beside));

    WorkingFolder work(dir.path());
    const QString part = work.newFile();
    writeText(part, "new");
    QCOMPARE(work.publishFree(part, dir.filePath(name)), dir.filePath(beside));
    QVERIFY(work.settle());
    QCOMPARE(content(dir.filePath(beside)), QByteArray("new"));
    QCOMPARE(content(dir.filePath(name)), QByteArray("the user's"));
}

void tst_WorkingFolder::journalThatIsNotTheUsersAloneIsNotRead_data()
{
    QTest::addColumn<QString>("journal");
    QTest::addColumn<bool>("refused");

    QTest::newRow("a FIFO") << QStringLiteral("fifo") << false;
    QTest::newRow("a link to a journal") << QStringLiteral("link") << false;
    QTest::newRow("another user's") << QStringLiteral("other user") << false;
    QTest::newRow("one others may write") << QStringLiteral("writable") << false;
    // The user's d.txt, moved aside, replaced by the link: its name is free. A link in the
    // working folder, the user's alone, is the user's: it comes out as the link it is.
    QTest::newRow("no links, its kept file a link to another user's file") << QStringLiteral("kept link") << true;
    QTest::newRow("hard links, its kept file a link to another user's file") << QStringLiteral("kept link") << false;
}

void tst_WorkingFolder::journalThatIsNotTheUsersAloneIsNotRead()
{
    QFETCH(QString, journal);
    QFETCH(bool, refused);

    // A task killed after it moved the user's d.txt aside; then the journal (or a kept file) is
    // replaced by another user's, or by an entry no one can read as a file, which says u.txt is
    // the task's file.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    writeUserFiles(dir.path());
    const QString others = outside.filePath(QStringLiteral("others.txt"));
    writeText(others, "another user's");
    killPublications(dir.path(), QStringLiteral("aside:2"), refused);
    if (QTest::currentTestFailed())
        return;
    const QString path = journalIn(dir.path());
    const QByteArray text = content(path);
    const QByteArray hostile = text.left(text.indexOf('\n') + 1) + claimOfU(dir.path());
    const QByteArray encoded = QFile::encodeName(path);
    if (journal == QLatin1String("kept link")) {
        const QString working = QFileInfo(path).path();
        QDirIterator kept(working, {QStringLiteral("d.txt")}, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(kept.hasNext());
        const QString keptPath = kept.next();
        QVERIFY(QFile::remove(keptPath));
        QVERIFY(QFile::link(others, keptPath));
    } else {
        QVERIFY(QFile::remove(path));
        if (journal == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(encoded.constData(), 0600), 0);
        } else if (journal == QLatin1String("link")) {
            writeText(outside.filePath(QStringLiteral("journal")), hostile);
            QVERIFY(QFile::link(outside.filePath(QStringLiteral("journal")), path));
        } else {
            writeText(path, hostile);
            if (journal == QLatin1String("writable"))
                QCOMPARE(::chmod(encoded.constData(), 0666), 0);
            else if (::geteuid() != 0)
                QSKIP("Only root can give a file to another user.");
            else
                QCOMPARE(::chown(encoded.constData(), 65534, 65534), 0);
        }
        // A journal that is not read leaves the folder to the minute a new one waits.
        ageBy(QFileInfo(path).path(), 120);
    }

    const QStringList movedAside = nextTask(dir.path(), refused);

    // Nothing of the user's is deleted or replaced, no link is followed, no link but a kept one
    // is moved into sight, and the other user's file is where it was. The kept link comes out
    // to d.txt, whose name it freed, or beside the user's d.txt.
    QCOMPARE(content(others), QByteArray("another user's"));
    const QString keptLink = journal == QLatin1String("kept link")
                                 ? dir.filePath(refused ? QStringLiteral("d.txt") : QStringLiteral("d (2).txt"))
                                 : QString();
    for (const QFileInfo &entry : QDir(dir.path()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.filePath() == keptLink) {
            QVERIFY(entry.isSymLink());
            QCOMPARE(entry.symLinkTarget(), others);
            continue;
        }
        QVERIFY2(!entry.isSymLink(), qPrintable(entry.fileName()));
        QVERIFY2(content(entry.filePath()) != QByteArray("another user's"), qPrintable(entry.fileName()));
    }
    QCOMPARE(content(dir.filePath(QStringLiteral("u.txt"))), userContent(QStringLiteral("u.txt")));
    if (journal == QLatin1String("kept link")) {
        // The journal is read: the user's a.txt returns.
        QCOMPARE(movedAside, refused ? QStringList() : QStringList{asideLine(QStringLiteral("d.txt"))});
        QCOMPARE(content(dir.filePath(QStringLiteral("a.txt"))), userContent(QStringLiteral("a.txt")));
        if (!refused)
            QCOMPARE(content(dir.filePath(QStringLiteral("d.txt"))), userContent(QStringLiteral("d.txt")));
        return;
    }
    // The task's files stay where the journal is not read; the user's a.txt beside its name, and
    // d.txt, whose name still held it, there.
    QCOMPARE(movedAside, QStringList{asideLine(QStringLiteral("a.txt"))});
    QCOMPARE(content(dir.filePath(QStringLiteral("a.txt"))), QByteArray("new a"));
    QCOMPARE(content(dir.filePath(QStringLiteral("a (2).txt"))), userContent(QStringLiteral("a.txt")));
    QCOMPARE(content(dir.filePath(QStringLiteral("d.txt"))), userContent(QStringLiteral("d.txt")));
}

void tst_WorkingFolder::workingFolderIsTheUsersAlone()
{
    // In a folder shared by a group (umask 002, setgid), the working folder and its journal are
    // still no one else's to write or read.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 02775), 0);
    const mode_t umask = ::umask(002);
    WorkingFolder work(dir.path());
    ::umask(umask);
    const QString part = work.newFile();
    writeText(part, "new");
    QVERIFY(work.publish(part, dir.filePath(QStringLiteral("x.txt"))));
    const QString working = QFileInfo(part).path();
    struct stat status;
    QCOMPARE(::stat(QFile::encodeName(working).constData(), &status), 0);
    QCOMPARE(status.st_mode & 0777, mode_t(0700));
    QCOMPARE(::stat(QFile::encodeName(working + QStringLiteral("/journal")).constData(), &status), 0);
    QCOMPARE(status.st_mode & 07777, mode_t(0600));
}

void tst_WorkingFolder::journalOnAFileSystemWithoutModesIsRead_data()
{
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("killed");

    QTest::newRow("no links, killed after d.txt moved aside") << true << QStringLiteral("aside:2");
    QTest::newRow("no links, killed after the last publication") << true << QStringLiteral("any:8");
    QTest::newRow("hard links, killed after d.txt linked aside") << false << QStringLiteral("aside:2");
    QTest::newRow("hard links, killed after the last publication") << false << QStringLiteral("any:8");
}

// exFAT through FUSE, mounted as it mounts by default, shows every file and folder with mode
// 0777 and gives every file another inode across a remount (there, size and digest tell the
// task's files: FileIdentity); the hard-link rows stand for a file system that keeps links but
// no modes.
void tst_WorkingFolder::journalOnAFileSystemWithoutModesIsRead()
{
    QFETCH(bool, refused);
    QFETCH(QString, killed);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeUserFiles(dir.path());
    killPublications(dir.path(), killed, refused);
    if (QTest::currentTestFailed())
        return;
    const QString working = QFileInfo(journalIn(dir.path())).path();
    QDirIterator entries(working, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        QCOMPARE(::chmod(QFile::encodeName(entries.next()).constData(), 0777), 0);
    QCOMPARE(::chmod(QFile::encodeName(working).constData(), 0777), 0);
    if (refused)
        QVERIFY(RefusedNameCalls::remount(dir.path()));

    const QStringList movedAside = nextTask(dir.path(), refused);

    // Taken back at once: every file of the user's at its own name, nothing of the task's left.
    QCOMPARE(movedAside, QStringList());
    QCOMPARE(entriesOf(dir.path()), kUserFiles);
    for (const QString &name : kUserFiles)
        QCOMPARE(content(dir.filePath(name)), userContent(name));
}

void tst_WorkingFolder::liveTaskIsLeftAlone_data()
{
    QTest::addColumn<QString>("owner");

    QTest::newRow("this machine, its process runs") << QStringLiteral("running");
    QTest::newRow("another machine, changed within a day") << QStringLiteral("elsewhere");
    QTest::newRow("another machine, unchanged for a day") << QStringLiteral("elsewhere, a day");
}

void tst_WorkingFolder::liveTaskIsLeftAlone()
{
    QFETCH(QString, owner);

    // A task that published over the user's files and still runs, here or on another computer
    // writing through a network share, where a lock of this machine may not reach.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeUserFiles(dir.path());
    // The running task ends with the test function, however it ends.
    struct Running
    {
        pid_t pid = -1;
        void end()
        {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
            pid = -1;
        }
        ~Running() { end(); }
    } task;
    pid_t &running = task.pid;
    time_t changed = 0;
    if (owner == QLatin1String("running")) {
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        running = ::fork();
        QVERIFY(running >= 0);
        if (running == 0) {
            WorkingFolder work(dir.path());
            const bool published = publishInto(work, QDir(dir.path()));
            // Its lock goes, as where locks do not reach: only its process tells it runs.
            for (int fd = 3; fd < 1024; ++fd) {
                if (fd != ready[1])
                    ::close(fd);
            }
            ::write(ready[1], published ? "1" : "0", 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char published = 0;
        QCOMPARE(::read(ready[0], &published, 1), ssize_t(1));
        ::close(ready[0]);
        QCOMPARE(published, '1');
    } else {
        killPublications(dir.path(), QStringLiteral("aside:2"), false);
        if (QTest::currentTestFailed())
            return;
        const QString journal = journalIn(dir.path());
        QByteArray text = content(journal);
        text.replace(0, text.indexOf('\n'), "kovwork-journal 2 another-machine another-boot 1 1");
        QFile file(journal);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(text), qint64(text.size()));
        file.close();
        changed = time(nullptr) - (owner == QLatin1String("elsewhere, a day") ? 25 * 3600 : 0);
        changeAt(QFileInfo(journal).path(), changed);
    }
    const QString working = journalIn(dir.path());
    QVERIFY(!working.isEmpty());

    const QStringList movedAside = nextTask(dir.path(), false);

    const bool wasRunning = running > 0;
    task.end();
    if (owner == QLatin1String("elsewhere")) {
        // The user is told where each kept file lies, until a day after the last change.
        const QSet<QString> told
            = toldOfKeptFiles(QFileInfo(working).path(), dir.path(), QDateTime::fromSecsSinceEpoch(changed).addDays(1));
        QCOMPARE(setOf(movedAside), told);
        QCOMPARE(told.size(), 2);
    } else {
        QCOMPARE(movedAside, QStringList());
    }
    if (owner == QLatin1String("elsewhere, a day")) {
        QCOMPARE(entriesOf(dir.path()), kUserFiles);
        for (const QString &name : kUserFiles)
            QCOMPARE(content(dir.filePath(name)), userContent(name));
        return;
    }
    // Its publications stand, and its journal.
    QVERIFY(QFile::exists(working));
    QCOMPARE(content(dir.filePath(QStringLiteral("a.txt"))), QByteArray("new a"));
    QCOMPARE(content(dir.filePath(QStringLiteral("b.txt"))), QByteArray("new b"));
    // Once its process has gone, the next task takes them back.
    if (wasRunning) {
        checkUserFilesInSight(dir.path(), nextTask(dir.path(), false));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("b.txt"))));
    }
}

void tst_WorkingFolder::taskCountsAsGoneByItsJournalsHeader_data()
{
    QTest::addColumn<QString>("header");
    // How long before nothing in the working folder changed any more.
    QTest::addColumn<int>("quietHours");
    QTest::addColumn<bool>("journalChangedSince");
    // The kept files are the user's, moved there as they were: their times tell nothing of the
    // task, and the start does not look them up.
    QTest::addColumn<bool>("keptChangedSince");
    QTest::addColumn<bool>("gone");

    // Its process number another process's since: that one started at another time.
    QTest::newRow("this machine, its process number another's since") << QStringLiteral("reused") << 0 << false << false
                                                                      << true;
    QTest::newRow("another machine, unchanged for 23 hours") << QStringLiteral("elsewhere") << 23 << false << false
                                                             << false;
    QTest::newRow("another machine, its folder unchanged for a day, its journal since")
        << QStringLiteral("elsewhere") << 25 << true << false << false;
    QTest::newRow("another machine, its folder and journal unchanged for a day, its kept files since")
        << QStringLiteral("elsewhere") << 25 << false << true << true;
    // A header not yet on the disk of a share, written on another machine, reads like that.
    QTest::newRow("its header unreadable on a share, unchanged for 23 hours")
        << QStringLiteral("unreadable") << 23 << false << false << false;
    QTest::newRow("its header unreadable on a share, unchanged for a day")
        << QStringLiteral("unreadable") << 25 << false << false << true;
}

void tst_WorkingFolder::taskCountsAsGoneByItsJournalsHeader()
{
    QFETCH(QString, header);
    QFETCH(int, quietHours);
    QFETCH(bool, journalChangedSince);
    QFETCH(bool, keptChangedSince);
    QFETCH(bool, gone);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeUserFiles(dir.path());
    killPublications(dir.path(), QStringLiteral("aside:2"), false);
    if (QTest::currentTestFailed())
        return;
    const QString journal = journalIn(dir.path());
    QByteArray text = content(journal);
    const WorkingJournal::Owner self = WorkingJournal::Owner::self();
    const QByteArray line = header == QLatin1String("reused")
                                ? "kovwork-journal 2 " + self.machine.toPercentEncoding() + ' ' + self.boot.toPercentEncoding()
                                      + ' ' + QByteArray::number(::getppid()) + " 1"
                            : header == QLatin1String("elsewhere") ? QByteArray("kovwork-journal 2 another-machine another-boot 1 1")
                                                                   : QByteArray("kovwork-journal \xff\x01");
    text.replace(0, text.indexOf('\n'), line);
    writeText(journal, text);
    if (quietHours > 0)
        ageBy(QFileInfo(journal).path(), qint64(quietHours) * 3600);
    if (journalChangedSince)
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(journal).constData(), nullptr, 0), 0);
    if (keptChangedSince) {
        QDirIterator kept(QFileInfo(journal).path(), {QStringLiteral("*.txt")}, QDir::Files | QDir::Hidden,
                          QDirIterator::Subdirectories);
        QVERIFY(kept.hasNext());
        while (kept.hasNext())
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(kept.next()).constData(), nullptr, 0), 0);
    }

    std::optional<FileSystemWriters> share;
    if (header == QLatin1String("unreadable"))
        share.emplace(FileSystemWriters::OtherMachinesToo);
    const QStringList movedAside = nextTask(dir.path(), false);
    share.reset();

    if (gone) {
        QCOMPARE(movedAside, QStringList());
        QCOMPARE(entriesOf(dir.path()), kUserFiles);
        for (const QString &name : kUserFiles)
            QCOMPARE(content(dir.filePath(name)), userContent(name));
        return;
    }
    // Its publications stand, and its journal; the user is told where each kept file lies.
    QVERIFY(QFile::exists(journal));
    QCOMPARE(content(dir.filePath(QStringLiteral("a.txt"))), QByteArray("new a"));
    QCOMPARE(content(dir.filePath(QStringLiteral("b.txt"))), QByteArray("new b"));
    QCOMPARE(movedAside.size(), toldOfKeptFiles(QFileInfo(journal).path(), dir.path(), QDateTime()).size());
}

void tst_WorkingFolder::runsOwnFileIsToldByItsIdentity_data()
{
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("killed");
    QTest::addColumn<QString>("change");
    // Whether the file under a.txt then is the user's, which must stay.
    QTest::addColumn<bool>("users");

    // Killed right after the task's a.txt moved in, before it could record the change time.
    QTest::newRow("a copy of the task's file under its name, with its time: another inode")
        << false << QStringLiteral("in:1") << QStringLiteral("copy") << true;
    QTest::newRow("the task's file edited in place, size and time kept, its change time recorded")
        << false << QStringLiteral("in:2") << QStringLiteral("edit") << true;
    QTest::newRow("the task's file edited in place, size and time kept, no change time recorded")
        << false << QStringLiteral("in:1") << QStringLiteral("edit") << true;
    QTest::newRow("no links, the task's file edited in place, size and time kept")
        << true << QStringLiteral("in:2") << QStringLiteral("edit") << true;
    QTest::newRow("the task's file, untouched") << false << QStringLiteral("in:2") << QString() << false;
    QTest::newRow("no links, the task's file, every inode changed by a remount")
        << true << QStringLiteral("in:2") << QStringLiteral("remount") << false;
    QTest::newRow("no links, killed after d.txt moved aside, every inode changed by a remount")
        << true << QStringLiteral("aside:2") << QStringLiteral("remount") << false;
}

void tst_WorkingFolder::runsOwnFileIsToldByItsIdentity()
{
    QFETCH(bool, refused);
    QFETCH(QString, killed);
    QFETCH(QString, change);
    QFETCH(bool, users);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeUserFiles(dir.path());
    killPublications(dir.path(), killed, refused);
    if (QTest::currentTestFailed())
        return;
    const QString a = dir.filePath(QStringLiteral("a.txt"));
    QCOMPARE(content(a), QByteArray("new a"));
    if (change == QLatin1String("copy")) {
        const QString copy = dir.filePath(QStringLiteral("copy"));
        QVERIFY(QFile::copy(a, copy));
        struct stat before;
        QCOMPARE(::stat(QFile::encodeName(a).constData(), &before), 0);
        const timespec times[2] = {before.st_atim, before.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0), 0);
        QCOMPARE(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(a).constData()), 0);
    } else if (change == QLatin1String("edit")) {
        editInPlace(a, "NEW A");
    } else if (change == QLatin1String("remount")) {
        QVERIFY(RefusedNameCalls::remount(dir.path()));
    }
    const QByteArray underA = content(a);

    const QStringList movedAside = nextTask(dir.path(), refused);

    checkUserFilesInSight(dir.path(), movedAside);
    if (users) {
        // Its file could not be told from the user's: it stays, and the user's beside it.
        QCOMPARE(content(a), underA);
        QCOMPARE(movedAside, QStringList{asideLine(QStringLiteral("a.txt"))});
    } else {
        QCOMPARE(movedAside, QStringList());
        QCOMPARE(entriesOf(dir.path()), kUserFiles);
    }
}

void tst_WorkingFolder::fileNotYetReplacedStaysWhateverItHolds()
{
    // The user's files hold what the task writes (an earlier export of the same list), where
    // size and digest cannot tell them from the task's; the task is killed right after it moved
    // a.txt aside, its publication of d.txt announced and not begun.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeText(dir.filePath(QStringLiteral("a.txt")), "new a");
    writeText(dir.filePath(QStringLiteral("d.txt")), "new d");
    const QPair<qulonglong, qint64> d = identity(dir.filePath(QStringLiteral("d.txt")));
    killPublications(dir.path(), QStringLiteral("aside:1"), true);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(nextTask(dir.path(), true), QStringList());

    QCOMPARE(entriesOf(dir.path()), (QStringList{QStringLiteral("a.txt"), QStringLiteral("d.txt")}));
    QCOMPARE(content(dir.filePath(QStringLiteral("a.txt"))), QByteArray("new a"));
    QCOMPARE(identity(dir.filePath(QStringLiteral("d.txt"))), d);
}

void tst_WorkingFolder::undoLeavesNamesThatHoldAnotherRunsFile_data()
{
    QTest::addColumn<bool>("userFile");
    QTest::addColumn<bool>("refused");
    // The run that publishes first is undone after the second published; else the second.
    QTest::addColumn<bool>("firstUndone");

    for (const bool refused : {false, true}) {
        const char *const links = refused ? ", no links" : "";
        QTest::addRow("over the user's file, the first undone%s", links) << true << refused << true;
        QTest::addRow("where none was, the first undone%s", links) << false << refused << true;
        QTest::addRow("over the user's file, the second undone%s", links) << true << refused << false;
    }
}

void tst_WorkingFolder::undoLeavesNamesThatHoldAnotherRunsFile()
{
    QFETCH(bool, userFile);
    QFETCH(bool, refused);
    QFETCH(bool, firstUndone);

    // Two runs write one name of one folder; one is stopped once the other has named its file.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("x.txt"));
    if (userFile)
        writeText(name, "the user's");
    std::optional<RefusedNameCalls> refusing;
    if (refused)
        refusing.emplace();
    QStringList movedAside;
    {
        auto first = std::make_unique<WorkingFolder>(dir.path());
        auto second = std::make_unique<WorkingFolder>(dir.path());
        const QString firstPart = first->newFile();
        writeText(firstPart, "first");
        const QString secondPart = second->newFile();
        writeText(secondPart, "second");
        QVERIFY(first->publish(firstPart, name));
        QVERIFY(second->publish(secondPart, name));
        WorkingFolder &undone = firstUndone ? *first : *second;
        undone.undo();
        movedAside = undone.movedAside();
    }
    refusing.reset();

    if (!firstUndone) {
        // The second run's own file held the name: the file it replaced returns.
        QCOMPARE(movedAside, QStringList());
        QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("x.txt")});
        QCOMPARE(content(name), QByteArray("first"));
        return;
    }
    // The other run's file stays under the name; the user's, where there was one, beside it.
    QCOMPARE(content(name), QByteArray("second"));
    if (userFile) {
        QCOMPARE(movedAside, QStringList{QStringLiteral("已有文件“x.txt”，原来的文件已另存为“x (2).txt”。")});
        QCOMPARE(entriesOf(dir.path()), (QStringList{QStringLiteral("x (2).txt"), QStringLiteral("x.txt")}));
        QCOMPARE(content(dir.filePath(QStringLiteral("x (2).txt"))), QByteArray("the user's"));
    } else {
        QCOMPARE(movedAside, QStringList());
        QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("x.txt")});
    }
}

void tst_WorkingFolder::replacedFileThatCannotReturnGoesBesideItsName_data()
{
    QTest::addColumn<bool>("refused");
    // The kept file is a second name of the user's file, or (links refused) its only one.
    QTest::newRow("hard links") << false;
    QTest::newRow("no links") << true;
}

void tst_WorkingFolder::replacedFileThatCannotReturnGoesBesideItsName()
{
    QFETCH(bool, refused);

    // A publication replaced the user's file, then another program made a folder of its name:
    // undo() cannot put the file back, so it goes beside the folder, where the user sees it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString mine = dir.filePath(QStringLiteral("a.txt"));
    writeText(mine, "the user's");
    writeText(dir.filePath(QStringLiteral("a (2).txt")), "another of the user's");
    std::optional<RefusedNameCalls> refusing;
    if (refused)
        refusing.emplace();
    QStringList movedAside;
    {
        WorkingFolder work(dir.path());
        const QString part = work.newFile();
        writeText(part, "new");
        QVERIFY(work.publish(part, mine));
        QCOMPARE(content(mine), QByteArray("new"));
        QVERIFY(QFile::remove(mine));
        QVERIFY(QDir().mkdir(mine));
        work.undo();
        movedAside = work.movedAside();
    }
    refusing.reset();

    QCOMPARE(movedAside, QStringList{QStringLiteral("已有文件“a.txt”，原来的文件已另存为“a (3).txt”。")});
    QCOMPARE(entriesOf(dir.path()),
             (QStringList{QStringLiteral("a (2).txt"), QStringLiteral("a (3).txt"), QStringLiteral("a.txt")}));
    QCOMPARE(content(dir.filePath(QStringLiteral("a (3).txt"))), QByteArray("the user's"));
    QCOMPARE(content(dir.filePath(QStringLiteral("a (2).txt"))), QByteArray("another of the user's"));
    QCOMPARE(entriesOf(mine), QStringList());
}

void tst_WorkingFolder::replacedFileWithNowhereToGoWaitsForTheNextTask()
{
    // Neither the name nor a free one beside it can be taken when the run is undone: the kept
    // file and its record stay in the working folder, the user is told where it lies, and the
    // next task brings the file out.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString mine = dir.filePath(QStringLiteral("a.txt"));
    writeText(mine, "the user's");
    QStringList told;
    {
        WorkingFolder work(dir.path());
        const QString part = work.newFile();
        writeText(part, "new");
        QVERIFY(work.publish(part, mine));
        QVERIFY(QFile::remove(mine));
        QVERIFY(QDir().mkdir(mine));
        WorkingFolder::NameCalls failing;
        failing.renameNoReplace = [](const char *, const char *) {
            errno = EACCES;
            return -1;
        };
        WorkingFolder::setNameCalls(failing);
        work.undo();
        told = work.movedAside();
    }
    WorkingFolder::setNameCalls({});
    const QStringList working = workingFoldersIn(dir.path());
    QCOMPARE(working.size(), 1);
    const QString workingPath = QDir(dir.path()).filePath(working.first());
    const QStringList kept = entriesOf(workingPath);
    QCOMPARE(kept.size(), 2);
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.kept$")).match(kept.first()).hasMatch(), qPrintable(kept.first()));
    QCOMPARE(entriesOf(QDir(workingPath).filePath(kept.first())), QStringList{QStringLiteral("a.txt")});
    QCOMPARE(kept.last(), QStringLiteral("journal"));
    QCOMPARE(told, QStringList{lyingLine(QDir(workingPath).filePath(kept.first() + QStringLiteral("/a.txt")), mine, QDateTime())});

    const QStringList movedAside = nextTask(dir.path(), false);
    QCOMPARE(movedAside, QStringList{QStringLiteral("已有文件“a.txt”，原来的文件已另存为“a (2).txt”。")});
    QCOMPARE(entriesOf(dir.path()), (QStringList{QStringLiteral("a (2).txt"), QStringLiteral("a.txt")}));
    QCOMPARE(content(dir.filePath(QStringLiteral("a (2).txt"))), QByteArray("the user's"));
}

void tst_WorkingFolder::usersFileWithTheTasksContentStays_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("refused");
    // No inode or change time is trusted (FAT, exFAT, a network share).
    QTest::addColumn<bool>("unstable");

    for (const char *step : {"killed once its file took the free name beside",
                             "announced, killed once its file took the free name beside",
                             "killed once its file replaced it, the clearing killed once it returned",
                             "killed once it was undone"}) {
        QTest::addRow("%s, hard links", step) << QString::fromLatin1(step) << false << false;
        QTest::addRow("%s, hard links, no inodes", step) << QString::fromLatin1(step) << false << true;
        QTest::addRow("%s, no links", step) << QString::fromLatin1(step) << true << true;
    }
}

void tst_WorkingFolder::usersFileWithTheTasksContentStays()
{
    QFETCH(QString, step);
    QFETCH(bool, refused);
    QFETCH(bool, unstable);

    // The user's x.txt holds what the task writes (an earlier export of the same list): where
    // no inode tells them apart, size and digest make it the task's file. The task publishes
    // its file beside it ("x (2).txt") or over it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString x = dir.filePath(QStringLiteral("x.txt"));
    const QByteArray list = "13900000000\r\n13900000001\r\n";
    writeText(x, list);
    const QPair<qulonglong, qint64> before = identity(x);
    const bool beside = step.contains(QLatin1String("beside"));
    const bool undone = step.contains(QLatin1String("undone"));
    runKilled("the killed task", [&] {
        // Right after its file took a name, or after the undo's rename of the kept file.
        if (!KillingNameCalls::install(undone ? QStringLiteral("any:3") : QStringLiteral("in:1"), refused, unstable))
            return;
        WorkingFolder work(dir.path());
        const QString part = work.newFile();
        writeText(part, list);
        if (step.startsWith(QLatin1String("announced")))
            work.announce(part, x);
        if (beside) {
            work.publishFree(part, x);
        } else {
            work.publish(part, x);
            work.undo();
        }
    });
    if (QTest::currentTestFailed())
        return;
    if (step.contains(QLatin1String("clearing"))) {
        runKilled("the killed clearing", [&] {
            if (!KillingNameCalls::install(QStringLiteral("any:1"), refused, unstable))
                return;
            clearing(dir.path());
        });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(content(x), list);
    }

    const QStringList movedAside = nextTask(dir.path(), refused, unstable);

    QCOMPARE(movedAside, QStringList());
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("x.txt")});
    QCOMPARE(content(x), list);
    QCOMPARE(identity(x), before);
}

void tst_WorkingFolder::settledTaskStaysWithoutRoomForTheJournal_data()
{
    QTest::addColumn<bool>("refused");
    // The journal cannot be removed either.
    QTest::addColumn<bool>("kept");

    QTest::newRow("hard links") << false << false;
    QTest::newRow("no links") << true << false;
    QTest::newRow("hard links, the journal kept") << false << true;
    QTest::newRow("no links, the journal kept") << true << true;
}

void tst_WorkingFolder::settledTaskStaysWithoutRoomForTheJournal()
{
    QFETCH(bool, refused);
    QFETCH(bool, kept);

    // A task published over the user's x.txt and to y.txt; as it settles, the disk is full
    // (its journal ends where the disk has no room for another line).
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString x = dir.filePath(QStringLiteral("x.txt"));
    const QString y = dir.filePath(QStringLiteral("y.txt"));
    writeText(x, "the user's");
    std::optional<RefusedNameCalls> refusing;
    if (refused)
        refusing.emplace();
    bool settled = false;
    {
        WorkingFolder work(dir.path());
        const QString newX = work.newFile();
        writeText(newX, "new x");
        const QString newY = work.newFile();
        writeText(newY, "new y");
        QVERIFY(work.publish(newX, x));
        QCOMPARE(work.publishFree(newY, y), y);
        const QString journal = QFileInfo(newX).path() + QStringLiteral("/journal");
        std::optional<AppendOnly> appendOnly;
        if (kept) {
            appendOnly.emplace(journal);
            if (!appendOnly->isActive())
                QSKIP("Only root may keep a file from removal, where the file system lets it.");
        }
        const FileSizeLimit full(rlim_t(QFileInfo(journal).size()));
        QVERIFY(full.isActive());
        settled = work.settle();
    }
    refusing.reset();

    const QStringList movedAside = nextTask(dir.path(), refused);

    QCOMPARE(movedAside, QStringList());
    if (kept) {
        // The next task would take the publications back: the task failed, and has done so.
        QVERIFY(!settled);
        QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("x.txt")});
        QCOMPARE(content(x), QByteArray("the user's"));
        return;
    }
    // Its files stay, even for the next task.
    QVERIFY(settled);
    QCOMPARE(entriesOf(dir.path()), (QStringList{QStringLiteral("x.txt"), QStringLiteral("y.txt")}));
    QCOMPARE(content(x), QByteArray("new x"));
    QCOMPARE(content(y), QByteArray("new y"));
}

void tst_WorkingFolder::journalsReadEndsAtTheChunkAStopIsAskedBefore_data()
{
    // The ask that says stop, 0 for none, -1 for the first of the second read.
    QTest::addColumn<int>("stopAt");
    QTest::newRow("asked before the first chunk") << 1;
    QTest::newRow("asked after the first chunk") << 2;
    QTest::newRow("asked before the first chunk of the second read") << -1;
    QTest::newRow("never asked") << 0;
}

// The read of a journal of 4 MiB of short records (as the telling of a folder that waits reads
// it) asks whether to stop before each chunk and, told so, ends there without reading on.
void tst_WorkingFolder::journalsReadEndsAtTheChunkAStopIsAskedBefore()
{
    QFETCH(int, stopAt);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray working = QFile::encodeName(dir.filePath(QStringLiteral(".kovwork-0000abcd")));
    QCOMPARE(::mkdir(working.constData(), 0700), 0);
    QByteArray lines = goneTaskHeader();
    while (lines.size() < 4 << 20)
        lines += "taken 1\n";
    writeText(QFile::decodeName(working + "/journal"), lines);
    QCOMPARE(::chmod((working + "/journal").constData(), 0600), 0);
    WorkingJournal journal;
    QVERIFY(journal.open(working));
    int asks = 0;
    WorkingJournal::Contents contents;
    // The journal is read twice, each time asked as often.
    if (stopAt < 0) {
        QVERIFY(journal.read(contents, [&asks] { return ++asks == 0; }));
        QCOMPARE(asks % 2, 0);
        stopAt = asks / 2 + 1;
        asks = 0;
    }
    const bool read = journal.read(contents, [&asks, stopAt] { return ++asks == stopAt; });
    if (stopAt == 0) {
        QVERIFY(read);
        QVERIFY(contents.headed);
        QVERIFY2(asks > 64, qPrintable(QString::number(asks)));
    } else {
        QVERIFY(!read);
        QCOMPARE(asks, stopAt);
    }
}

// The reader reads the journal twice; lines a task appends after the first read (here at the
// first ask of the second, as a journal of one chunk is asked of twice in the first) were never
// looked ahead at: they wait for the next read, so that however many are appended meanwhile, the
// second read holds no more than the first counted.
void tst_WorkingFolder::linesAppendedWhileTheJournalIsReadWaitForTheNextRead()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray working = QFile::encodeName(dir.filePath(QStringLiteral(".kovwork-0000abcd")));
    QCOMPARE(::mkdir(working.constData(), 0700), 0);
    QCOMPARE(::mkdir((working + "/1.kept").constData(), 0700), 0);
    QCOMPARE(::mkdir((working + "/2.kept").constData(), 0700), 0);
    const QByteArray digest = QCryptographicHash::hash("x", QCryptographicHash::Sha1).toHex();
    const QString path = QFile::decodeName(working + "/journal");
    writeText(path, goneTaskHeader() + "publish 1 1.part 1 1 " + digest + " a.txt\n");
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    const QByteArray appended = "publish 2 2.part 1 1 " + digest + " b.txt\nsettled 0\n";
    WorkingJournal journal;
    QVERIFY(journal.open(working));
    int asks = 0;
    WorkingJournal::Contents contents;
    QVERIFY(journal.read(contents, [&] {
        if (++asks == 3) {
            QFile file(path);
            if (!file.open(QIODevice::Append) || file.write(appended) != appended.size())
                return true;
        }
        return false;
    }));
    QVERIFY2(asks > 3, qPrintable(QString::number(asks)));
    QCOMPARE(contents.standing.size(), size_t(1));
    QCOMPARE(contents.standing.front().name, QByteArray("a.txt"));
    QCOMPARE(contents.settledKept, QSet<QByteArray>());

    QVERIFY(journal.read(contents));
    QCOMPARE(contents.standing.size(), size_t(0));
    QCOMPARE(contents.settledKept, (QSet<QByteArray>{"1.kept/a.txt", "2.kept/b.txt"}));
}

void tst_WorkingFolder::linesAppendedAfterACutLineAreReadAndTheCutOneIsNot_data()
{
    // The journal's last line, as a kill or a power cut left it; read whole, each cut one would
    // be another record.
    QTest::addColumn<QByteArray>("last");
    const QByteArray digest = QCryptographicHash::hash("x", QCryptographicHash::Sha1).toHex();
    QTest::newRow("a whole line") << QByteArray("done 2 5\n");
    QTest::newRow("a publication cut in its name") << "publish 4 4.part 1 1 " + digest + " d";
    QTest::newRow("a publication cut at a blank") << "publish 4 4.part 1 1 " + digest + ' ';
    QTest::newRow("a settled line cut in its count") << QByteArray("settled 1");
    QTest::newRow("a taken line cut in its number") << QByteArray("taken 1");
    QTest::newRow("a taken line without its end") << QByteArray("taken 2");
}

// A kill or a power cut can leave the journal's last line cut, and the next task appends to it:
// each line it appends is read on its own, and the cut one, whose step never began, as no record.
void tst_WorkingFolder::linesAppendedAfterACutLineAreReadAndTheCutOneIsNot()
{
    QFETCH(QByteArray, last);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray working = QFile::encodeName(dir.filePath(QStringLiteral(".kovwork-0000abcd")));
    QCOMPARE(::mkdir(working.constData(), 0700), 0);
    QCOMPARE(::mkdir((working + "/1.kept").constData(), 0700), 0);
    const QByteArray digest = QCryptographicHash::hash("x", QCryptographicHash::Sha1).toHex();
    const auto publish = [&digest](int number, const QByteArray &name) {
        return "publish " + QByteArray::number(number) + ' ' + QByteArray::number(number) + ".part 1 1 " + digest + ' '
               + name + '\n';
    };
    const QString path = QFile::decodeName(working + "/journal");
    const QByteArray before = goneTaskHeader() + publish(1, "a.txt") + publish(2, "b.txt") + last;
    writeText(path, before);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    {
        WorkingJournal journal;
        QVERIFY(journal.open(working));
        QVERIFY(journal.append(publish(3, "c.txt")));
        QVERIFY(journal.appendUnawaited("done 3 7\n"));
        QVERIFY(journal.sync());
    }

    WorkingJournal journal;
    QVERIFY(journal.open(working));
    WorkingJournal::Contents contents;
    QVERIFY(journal.read(contents));
    QStringList stood;
    for (const WorkingJournal::Record &record : contents.standing)
        stood << QString::number(record.number) + QLatin1Char(' ') + QString::fromUtf8(record.name) + QLatin1Char(' ')
                     + QString::number(record.file.changed);
    QCOMPARE(stood, (QStringList{"1 a.txt 0", "2 b.txt " + QString::number(last.startsWith("done") ? 5 : 0), "3 c.txt 7"}));
    QCOMPARE(contents.settledKept, QSet<QByteArray>());
    QVERIFY(content(path).startsWith(before));
}

void tst_WorkingFolder::journalKeepsOnlyTheRecordsThatCanStand_data()
{
    // The layout ("2", or "1" of the build before), the lines after the header, the records that
    // stand ("<n> <name>", "reserve <name>"; earlier: "<kept> <name>") and the kept files whose
    // records settled. The working folder holds the kept entries 1.kept to 3.kept and (layout 2)
    // the task's file 3.part alone.
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QStringList>("standing");
    QTest::addColumn<QStringList>("settled");
    const auto publish = [](int number, const char *name) {
        return "publish " + QByteArray::number(number) + ' ' + QByteArray::number(number) + ".part 1 1 "
               + QCryptographicHash::hash("x", QCryptographicHash::Sha1).toHex() + ' ' + name + '\n';
    };
    QTest::newRow("a publication written again stands once, as its latest record")
        << "2" << publish(1, "a.txt") + publish(1, "b.txt") << QStringList{"1 b.txt"} << QStringList();
    QTest::newRow("20,000 publications of one number stand as one")
        << "2" << publish(1, "a.txt").repeated(20000) + publish(1, "b.txt") << QStringList{"1 b.txt"} << QStringList();
    QTest::newRow("a taken line takes a publication written again back whole")
        << "2" << publish(1, "a.txt") + publish(1, "a.txt") + "taken 1\n" + publish(2, "b.txt")
        << QStringList{"2 b.txt"} << QStringList();
    QTest::newRow("a stranded publication written again stands, those before it settle")
        << "2" << publish(1, "a.txt") + publish(2, "b.txt") + publish(1, "a.txt") + "done 1 5\nsettled 1\n"
        << QStringList{"1 a.txt"} << QStringList{"2.kept/b.txt"};
    QTest::newRow("a settled line passes a reservation and settles it")
        << "2" << publish(1, "a.txt") + "reserve 3.part c.txt\n" + publish(2, "b.txt") + "settled 1\n"
        << QStringList{"2 b.txt"} << QStringList{"1.kept/a.txt"};
    QTest::newRow("a reservation stands until a settled line")
        << "2" << publish(1, "a.txt") + "reserve 3.part c.txt\n" << QStringList{"1 a.txt", "reserve c.txt"}
        << QStringList();
    QTest::newRow("a reservation written again stands once, in its first place")
        << "2" << QByteArray("reserve 3.part c.txt\n").repeated(20000) + publish(2, "b.txt") + "reserve 3.part c.txt\n"
        << QStringList{"reserve c.txt", "2 b.txt"} << QStringList();
    QTest::newRow("reservations of entries not there do not stand")
        << "2" << publish(1, "a.txt") + "reserve 9.part c.txt\nreserve 8.kept/d.txt d.txt\nreserve 2.kept/e.txt e.txt\n"
        << QStringList{"1 a.txt", "reserve e.txt"} << QStringList();
    QTest::newRow("a reservation settled and written again stands")
        << "2" << QByteArray("reserve 3.part c.txt\nsettled 0\nreserve 3.part c.txt\n") << QStringList{"reserve c.txt"}
        << QStringList();
    QByteArray unsettled;
    for (int number = 10; number < 20010; ++number)
        unsettled += publish(number, "g.txt");
    QByteArray names;
    for (int i = 1; i <= 20000; ++i)
        names += "reserve 3.part n" + QByteArray::number(i) + ".txt\n";
    QTest::newRow("of 20,000 reservations of distinct names for one entry, the last stands")
        << "2" << publish(1, "a.txt") + names << QStringList{"1 a.txt", "reserve n20000.txt"} << QStringList();
    QTest::newRow("a reservation of another name takes the place of its entry's before")
        << "2" << "reserve 3.part c.txt\n" + publish(2, "b.txt") + "reserve 3.part d.txt\n"
        << QStringList{"2 b.txt", "reserve d.txt"} << QStringList();
    QTest::newRow("reservations of kept files of one kept folder stand as the last")
        << "2" << QByteArray("reserve 2.kept/e.txt e.txt\nreserve 3.part c.txt\nreserve 2.kept/f.txt f.txt\n")
        << QStringList{"reserve c.txt", "reserve f.txt"} << QStringList();
    QTest::newRow("20,000 publications of numbers not there settle with the last settled line")
        << "2" << publish(1, "a.txt") + unsettled + "settled 0\n" << QStringList() << QStringList{"1.kept/a.txt"};
    QTest::newRow("publications before a stranded copy settle with the settled line after it")
        << "2" << publish(1, "a.txt") + publish(2, "b.txt") + unsettled + publish(2, "b.txt") + "done 2 5\nsettled 1\n"
        << QStringList{"2 b.txt"} << QStringList{"1.kept/a.txt"};
    QTest::newRow("a publication taken back before the last settled line does not settle")
        << "2" << publish(1, "a.txt") + publish(2, "b.txt") + unsettled + "taken 1\nsettled 0\n" << QStringList()
        << QStringList{"2.kept/b.txt"};
    QTest::newRow("a settled line the last passes over settles with it")
        << "2" << publish(1, "a.txt") + publish(1, "a.txt") + "settled 1\n" + publish(2, "b.txt") + "settled 0\n"
        << QStringList() << QStringList{"1.kept/a.txt", "2.kept/b.txt"};
    QTest::newRow("publications a settled line settles stay settled past a later one no publication fills")
        << "2" << publish(1, "a.txt") + unsettled + "settled 0\n" + publish(2, "b.txt") + "settled 20001\n"
        << QStringList{"2 b.txt"} << QStringList{"1.kept/a.txt"};
    QTest::newRow("a settled line that leaves more publications than were written settles none")
        << "2" << publish(1, "a.txt") + "settled 2\n" << QStringList{"1 a.txt"} << QStringList();
    QTest::newRow("a settled line its copies cannot fill lets no kept file before them go")
        << "2" << publish(1, "a.txt") + publish(5, "e.txt") + "taken 5\nsettled 1\n" << QStringList() << QStringList();
    QTest::newRow("earlier: 20,000 records of one kept file stand as the latest")
        << "1" << QByteArray("1 2 3 1.kept a.txt\n").repeated(20000) + "1 2 3 1.kept b.txt\n"
        << QStringList{"1.kept b.txt"} << QStringList();
    QTest::newRow("earlier: a record of a name that held nothing counts as one to settle")
        << "1" << QByteArray("1 2 3 1.kept a.txt\n1 2 3 - x.txt\nsettled 1\n") << QStringList()
        << QStringList{"1.kept"};
    QTest::newRow("earlier: the last record stands past a settled line")
        << "1" << QByteArray("1 2 3 - x.txt\n1 2 3 1.kept a.txt\nsettled 1\n") << QStringList{"1.kept a.txt"}
        << QStringList();
    QTest::newRow("settled publications whose kept folders are not there are not kept")
        << "2" << publish(7, "g.txt") + publish(1, "a.txt") + publish(8, "h.txt") + "settled 0\n" << QStringList()
        << QStringList{"1.kept/a.txt"};
    QTest::newRow("earlier: settled records whose kept files are not there are not kept")
        << "1" << QByteArray("1 2 3 9.kept a.txt\n1 2 3 1.kept a.txt\n1 2 3 70.kept b.txt\nsettled 0\n")
        << QStringList() << QStringList{"1.kept"};
    QTest::newRow("earlier: records of kept files not there do not stand")
        << "1" << QByteArray("1 2 3 9.kept a.txt\n1 2 3 1.kept b.txt\n1 2 3 70.kept c.txt\n")
        << QStringList{"1.kept b.txt"} << QStringList();
    QTest::newRow("earlier: a kept file settled and named again stands")
        << "1" << QByteArray("1 2 3 1.kept a.txt\nsettled 0\n1 2 3 1.kept a.txt\n") << QStringList{"1.kept a.txt"}
        << QStringList();
}

// A journal's reader keeps the records that can still stand and no more: a publication's record
// written again (a stranded one's copy) stands in the place of the one before, so that a journal
// of any length of one number's records costs the memory of one, and a settled record counts
// only where its kept file is there.
void tst_WorkingFolder::journalKeepsOnlyTheRecordsThatCanStand()
{
    QFETCH(QString, layout);
    QFETCH(QByteArray, lines);
    QFETCH(QStringList, standing);
    QFETCH(QStringList, settled);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray working = QFile::encodeName(dir.filePath(QStringLiteral(".kovwork-0000abcd")));
    QCOMPARE(::mkdir(working.constData(), 0700), 0);
    const bool earlier = layout == QLatin1String("1");
    for (int number = 1; number <= 3; ++number) {
        const QByteArray kept = working + '/' + QByteArray::number(number) + ".kept";
        if (earlier)
            writeText(QFile::decodeName(kept), "the user's\r\n");
        else
            QCOMPARE(::mkdir(kept.constData(), 0700), 0);
    }
    if (!earlier)
        writeText(QFile::decodeName(working + "/3.part"), "13900000000\r\n");
    writeText(QFile::decodeName(working + "/journal"), (earlier ? QByteArray("kovwork-journal 1 locked\n") : goneTaskHeader()) + lines);
    QCOMPARE(::chmod((working + "/journal").constData(), 0600), 0);
    WorkingJournal journal;
    QVERIFY(journal.open(working));
    WorkingJournal::Contents contents;
    QVERIFY(journal.read(contents));
    QStringList stood;
    for (const WorkingJournal::Record &record : contents.standing) {
        stood << (record.kind == WorkingJournal::Record::Reserve ? QStringLiteral("reserve") : QString::number(record.number))
                     + QLatin1Char(' ') + QString::fromUtf8(record.name);
    }
    for (const WorkingJournal::EarlierRecord &record : contents.earlierStanding)
        stood << QString::fromUtf8(record.kept + ' ' + record.name);
    QCOMPARE(stood, standing);
    QStringList settledKept;
    for (const QByteArray &kept : contents.settledKept)
        settledKept << QString::fromUtf8(kept);
    settledKept.sort();
    QCOMPARE(settledKept, settled);
}

void tst_WorkingFolder::journalOfManyLinesTakesBackWhatStandsAndKeepsEveryKeptFile_data()
{
    // The lines after the header of a gone task's journal whose working folder keeps the user's
    // a.txt ("1.kept/a.txt"), the files of the folder before the clearing and after it
    // ("<name>=<content>"). Identities are told by size and digest alone, so that a record
    // of g.txt names the file there as the task's.
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    const auto publish = [](int number, const QByteArray &name) {
        return "publish " + QByteArray::number(number) + ' ' + QByteArray::number(number + 100000) + ".part 1 10 "
               + QCryptographicHash::hash("the task's", QCryptographicHash::Sha1).toHex() + ' ' + name + '\n';
    };
    QByteArray reservations = "reserve 1.kept/a.txt e.txt\n";
    for (int i = 1; i <= 20000; ++i)
        reservations += "reserve 1.kept/a.txt n" + QByteArray::number(i) + ".txt\n";
    QByteArray unsettled;
    for (int number = 10; number < 20010; ++number)
        unsettled += publish(number, "g.txt");
    QTest::newRow("reservations of 20,000 names for one kept file: the last one's empty file goes")
        << publish(1, "a.txt") + reservations << QStringList{"e.txt=", "n20000.txt="}
        << QStringList{"a.txt=the user's a.txt", "e.txt="};
    QTest::newRow("20,000 publications of numbers not there, then settled 0: none taken back")
        << unsettled + "settled 0\n" << QStringList{"g.txt=the task's"}
        << QStringList{"a.txt=the user's a.txt", "g.txt=the task's"};
    QTest::newRow("a publication settled with 20,000 of numbers not there lets its kept file go")
        << publish(1, "a.txt") + unsettled + "settled 0\n" << QStringList{"a.txt=new a", "g.txt=the task's"}
        << QStringList{"a.txt=new a", "g.txt=the task's"};
    QTest::newRow("a publication taken back before 20,000 settled: its kept file comes out")
        << publish(1, "a.txt") + unsettled + "taken 1\nsettled 0\n" << QStringList{"a.txt=new a"}
        << QStringList{"a (2).txt=the user's a.txt", "a.txt=new a"};
    QTest::newRow("20,000 publications, then a stranded copy and settled 1: the copy is taken back")
        << unsettled + publish(20009, "g.txt") + "settled 1\n" << QStringList{"g.txt=the task's"}
        << QStringList{"a.txt=the user's a.txt"};
}

// A journal no task writes (a damaged or a made one) of many reservations or publications is
// read in the memory of what can stand (bench_core_JournalReader), and the clearing takes back
// what stands after its last lines: a reservation's empty file only where it is the last of its
// kept file's, a publication only where no settled line passes it; no kept file of the user's
// goes unless a publication of it settled.
void tst_WorkingFolder::journalOfManyLinesTakesBackWhatStandsAndKeepsEveryKeptFile()
{
    QFETCH(QByteArray, lines);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString working = dir.filePath(QStringLiteral(".kovwork-0000abcd"));
    QCOMPARE(::mkdir(QFile::encodeName(working).constData(), 0700), 0);
    QVERIFY(QDir().mkpath(working + QStringLiteral("/1.kept")));
    writeText(working + QStringLiteral("/1.kept/a.txt"), "the user's a.txt");
    for (const QString &file : qAsConst(before))
        writeText(dir.filePath(file.section(QLatin1Char('='), 0, 0)), file.section(QLatin1Char('='), 1).toUtf8());
    writeText(working + QStringLiteral("/journal"), goneTaskHeader() + lines);
    QCOMPARE(::chmod(QFile::encodeName(working + QStringLiteral("/journal")).constData(), 0600), 0);

    {
        const UnstableIdentity unstable;
        clearing(dir.path());
    }

    QStringList files;
    for (const QString &name : entriesOf(dir.path()))
        files << name + QLatin1Char('=') + QString::fromUtf8(content(dir.filePath(name)));
    QCOMPARE(files, after);
}

void tst_WorkingFolder::clearingWithoutRoomForTheJournalLeavesNothingStanding()
{
    // A task killed right after its y.txt took a free name; the clearing takes it back and finds
    // no room for its settled record. Then the user writes a y.txt of the same content (the same
    // list exported again) where no inode tells two files apart: the next task leaves it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString y = dir.filePath(QStringLiteral("y.txt"));
    const QByteArray list = "13900000000\r\n";
    runKilled("the killed task", [&] {
        if (!KillingNameCalls::install(QStringLiteral("in:1"), false, true))
            return;
        WorkingFolder work(dir.path());
        const QString part = work.newFile();
        writeText(part, list);
        work.publishFree(part, y);
    });
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(content(y), list);
    {
        const UnstableIdentity unstable;
        const FileSizeLimit full(rlim_t(QFileInfo(journalIn(dir.path())).size()));
        QVERIFY(full.isActive());
        const PublicationFolders::Recovery recovery = clearing(dir.path());
        QCOMPARE(recovery.returned, QList<PublicationFolders::Returned>());
        QCOMPARE(recovery.lying.size(), 0);
    }
    QCOMPARE(entriesOf(dir.path()), QStringList());

    writeText(y, list);
    QCOMPARE(nextTask(dir.path(), false, true), QStringList());

    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("y.txt")});
    QCOMPARE(content(y), list);
}

void tst_WorkingFolder::batchOfPublicationsWaitsForTheDiskAsOneDoes()
{
    // Only the records wait for the disk, all before the first step, and the names before the
    // settled record: not a step's change time.
    const int one = syncsOfBatch(2);
    QVERIFY(one > 0);
    QCOMPARE(syncsOfBatch(40), one);
}

QTEST_GUILESS_MAIN(tst_WorkingFolder)

#include "tst_WorkingFolder.moc"
