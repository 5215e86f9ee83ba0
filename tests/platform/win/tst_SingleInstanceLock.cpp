#include <win/SingleInstanceLock.h>

#include <ScopedEnvironment.h>
#include <TestBound.h>

#include <QLockFile>
#include <QScopeGuard>
#include <QRandomGenerator>
#include <QtTest>

#include <cerrno>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the lock file holds before a start: nothing (no file), an empty file (a start killed
// between the file's creation and the write of its number), or the number of a process that
// has ended.
enum class Before { Absent, Empty, DeadProcess };

// The user and group starts run as where a file must be another user's.
constexpr uid_t kNobody = 65534;

// A process number that no process has now: that of one that has ended.
qint64 endedProcess()
{
    QProcess ended;
    ended.start(QStringLiteral("true"), QStringList());
    if (!TestBound::waitForProcess(ended, QStringLiteral("true")))
        return 0;
    return ended.processId() ? ended.processId() : 999999;
}

// The process number the lock file at path names; 0 where it names none.
qint64 holderOf(const QString &path)
{
    QLockFile held(path);
    qint64 pid = 0;
    QString host;
    QString application;
    return held.getLockInfo(&pid, &host, &application) ? pid : 0;
}

// Leaves the lock file as before says; ended: the number of a process that has ended.
bool leaveLockFile(const QString &path, Before before, qint64 ended)
{
    QFile::remove(path);
    if (before == Before::Absent)
        return true;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (before == Before::Empty)
        return true;
    const QByteArray holder = QByteArray::number(ended) + "\nHalvaneApp\n" + QSysInfo::machineHostName().toUtf8() + '\n';
    return file.write(holder) == holder.size();
}

// The lock steps of the build before, whose clients may still run beside this one's: Qt's lock
// file, and an empty one taken over (removed and made anew) unless a live process locks it.
bool previousBuildTakes(QLockFile &file, const QString &path)
{
    file.setStaleLockTime(0);
    if (file.tryLock(0))
        return true;
    if (QFileInfo(path).isDir() || file.error() != QLockFile::LockFailedError)
        return false;
    QLockFile removing(path + QStringLiteral(".rmlock"));
    if (!removing.tryLock(0))
        return false;
    qint64 pid = 0;
    QString host;
    QString application;
    if (file.getLockInfo(&pid, &host, &application))
        return false;
    return file.removeStaleLockFile() && file.tryLock(0);
}

// The inode of path, 0 when there is none.
ino_t inodeOf(const QString &path)
{
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// The step a lock runs between opening its file and locking it, while a test sets one: another
// start, run once.
std::function<void()> duringThePause;

void pauseBeforeLocking()
{
    if (duringThePause)
        std::exchange(duringThePause, nullptr)();
}

// A line a start of LockStart says, empty when it says none within the bound.
QByteArray lineOf(QProcess &start)
{
    while (!start.canReadLine()) {
        if (!start.waitForReadyRead(TestBound::remainingMs()))
            return QByteArray();
    }
    return start.readLine().trimmed();
}

// The line a start of LockStart says once told word.
QByteArray answerOf(QProcess &start, const char *word)
{
    start.write(QByteArray(word) + '\n');
    return lineOf(start);
}

// Ends starts of LockStart that run still: their input closes.
void endStarts(std::initializer_list<QProcess *> starts)
{
    for (QProcess *start : starts) {
        if (start->state() == QProcess::NotRunning)
            continue;
        start->closeWriteChannel();
        TestBound::waitForProcess(*start, QStringLiteral("a start's end"));
    }
}

// The mode and owner of path itself (not of a link's target); -1 when it does not exist.
int modeOf(const QString &path, uid_t *owner = nullptr)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    if (owner)
        *owner = info.st_uid;
    return int(info.st_mode & 07777);
}

// The turn entries beside the lock file at path but folders: its turn files, whatever they are.
QStringList turnFilesBeside(const QString &path)
{
    const QFileInfo lock(path);
    QStringList files;
    const QFileInfoList entries = lock.dir().entryInfoList(
        {lock.fileName() + QStringLiteral(".turn.*")}, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (!entry.isDir() || entry.isSymLink())
            files << entry.fileName();
    }
    return files;
}

// Starts program with arguments as nobody where asNobody, else as this process.
void startAs(QProcess &process, const QString &program, const QStringList &arguments, bool asNobody)
{
    if (!asNobody) {
        process.start(program, arguments);
        return;
    }
    process.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=%1").arg(kNobody),
                                                         QStringLiteral("--regid=%1").arg(kNobody),
                                                         QStringLiteral("--clear-groups"), program}
                                                 + arguments);
}

// The lock file of name for starts that run as nobody where asNobody: in home, which nobody may
// enter, its "Halvane" nobody's; else in the test's configuration folder. The folder is made.
QString lockFileForStarts(const QTemporaryDir &home, const QString &name, bool asNobody)
{
    if (!asNobody) {
        const SingleInstanceLock folderMade(name);
        return SingleInstanceLock::lockFilePath(name);
    }
    const QByteArray folder = QFile::encodeName(home.filePath(QStringLiteral("Halvane")));
    if (::chmod(QFile::encodeName(home.path()).constData(), 0755) != 0
        || (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        || ::chown(folder.constData(), kNobody, kNobody) != 0)
        return QString();
    return home.filePath(QStringLiteral("Halvane/%1.lock").arg(name));
}

// Writes text into a file at path, made anew, and gives it mode.
bool writeFile(const QString &path, const QByteArray &text, mode_t mode)
{
    QFile::remove(path);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.flush()
           && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// A holder's text, as a lock file holds it, naming process and the program it runs.
QByteArray holderText(qint64 process, const QByteArray &program)
{
    return QByteArray::number(process) + '\n' + program + '\n' + QSysInfo::machineHostName().toUtf8() + '\n';
}

// A start's line after its pauses, to each of which it is told to go on.
QByteArray lastLineOf(QProcess &start)
{
    QByteArray said = lineOf(start);
    while (said == "passing" || said == "turn" || said == "opened") {
        said = answerOf(start, "on");
    }
    return said;
}

} // namespace

class tst_SingleInstanceLock : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void oneHolderAtATime();
    void lockOfEndedProcessIsTakenOver();
    void emptyLockIsTakenOverUnlessItsFileIsHeld_data();
    void emptyLockIsTakenOverUnlessItsFileIsHeld();
    void startPausedBetweenOpeningAndLockingLeavesOneHolder_data();
    void startPausedBetweenOpeningAndLockingLeavesOneHolder();
    void clientOfTheBuildBeforeEndingLetsOneStartIn();
    void linkInThePlaceOfALockFileIsNeverWrittenThrough_data();
    void linkInThePlaceOfALockFileIsNeverWrittenThrough();
    void startsWhereTheFileSystemTakesNoLocks_data();
    void startsWhereTheFileSystemTakesNoLocks();
    void holderKeepsAStartOfTheBuildBeforeOut_data();
    void holderKeepsAStartOfTheBuildBeforeOut();
    void holderOfTheBuildBeforeKeepsAStartOut();
    void twoStartsNeverBothHold_data();
    void twoStartsNeverBothHold();
    void startsPausedInTheirTurnsLeaveOneHolder();
    void entryLeftBesideTheLockLetsStartsIn_data();
    void entryLeftBesideTheLockLetsStartsIn();
    void countStartsAgainWhileNoOtherStartClears_data();
    void countStartsAgainWhileNoOtherStartClears();
    void startsMeetingAsTheCountStartsAgainLetOneIn_data();
    void startsMeetingAsTheCountStartsAgainLetOneIn();
    void startCountingAgainAtItsLastAttemptHolds();
    void startRefusedAtTheEndOfTheCountKeepsNoLaterStartOut();
    void startsWhoseUmaskTakesTheOwnersReadLeaveOneHolder();
    void turnEntryThatIsNoFileIsNeverOpened();
    void racingStartsSomeKilledBesideTheEndOfTheCountLeaveOneHolder();
    void startsWhereModeChangesAreRefusedHold_data();
    void startsWhereModeChangesAreRefusedHold();
    void startWhereModeChangesAreRefusedAndTheOwnersReadIsTakenFailsSoNoneHoldsBesideIt();
    void fileTheStartCannotReadOrAnotherUsersKeepsNoStartOut_data();
    void fileTheStartCannotReadOrAnotherUsersKeepsNoStartOut();
    void fifoPutInAFilesPlaceBeforeItsOpenIsNeverWaitedFor_data();
    void fifoPutInAFilesPlaceBeforeItsOpenIsNeverWaitedFor();
    void startsWhoseUmaskTakesAnOwnersRightWhereLocksWorkLeaveOneHolder_data();
    void startsWhoseUmaskTakesAnOwnersRightWhereLocksWorkLeaveOneHolder();
    void startWhosePrivateTurnFileFailsToReadKeepsTheCountFromStartingAgain();
    void folderNamedAsALiveProcesssPrivateTurnFileKeepsNoStartOut();
    void privateFilesOfANumberGivenAnewSinceItWasAskedAfterStay();
    void filesReachTheDiskBeforeTheirNames();
    void namesAreIndependent();
    void folderInThePlaceOfTheLockFails();
    void lockFolderIsTheUsersAlone_data();
    void lockFolderIsTheUsersAlone();

private:
    QTemporaryDir m_config;
};

void tst_SingleInstanceLock::initTestCase()
{
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    QCOMPARE(SingleInstanceLock::lockFilePath(QStringLiteral("Halvane")),
             m_config.path() + QStringLiteral("/Halvane/Halvane.lock"));
}

void tst_SingleInstanceLock::oneHolderAtATime()
{
    auto first = std::make_unique<SingleInstanceLock>(QStringLiteral("Halvane"));
    QCOMPARE(first->tryLock(), SingleInstanceLock::Acquired);
    QCOMPARE(first->tryLock(), SingleInstanceLock::Acquired);

    SingleInstanceLock second(QStringLiteral("Halvane"));
    QCOMPARE(second.tryLock(), SingleInstanceLock::HeldElsewhere);
    QVERIFY(!second.isLocked());

    first.reset();
    QCOMPARE(second.tryLock(), SingleInstanceLock::Acquired);
    QVERIFY(second.isLocked());
}

void tst_SingleInstanceLock::lockOfEndedProcessIsTakenOver()
{
    QProcess ended;
    ended.start(QStringLiteral("true"), QStringList());
    QVERIFY(TestBound::waitForProcess(ended, QStringLiteral("true")));
    const qint64 pid = ended.processId() ? ended.processId() : 999999;

    QFile stale(SingleInstanceLock::lockFilePath(QStringLiteral("Halvane")));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray::number(pid) + "\nHalvaneApp\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();

    SingleInstanceLock lock(QStringLiteral("Halvane"));
    QCOMPARE(lock.tryLock(), SingleInstanceLock::Acquired);
}

void tst_SingleInstanceLock::emptyLockIsTakenOverUnlessItsFileIsHeld_data()
{
    QTest::addColumn<QString>("holder");
    QTest::newRow("left by a kill before its number was written") << "none";
    QTest::newRow("a live process about to write its number") << "other process";
    QTest::newRow("this process, its file emptied") << "this process";
}

// A start killed between the lock file's creation and its write leaves an empty file, which
// names no process: it is taken over, but never while a live holder keeps the file locked.
void tst_SingleInstanceLock::emptyLockIsTakenOverUnlessItsFileIsHeld()
{
    QFETCH(QString, holder);
    const QString path = SingleInstanceLock::lockFilePath(QStringLiteral("Empty"));
    QFile::remove(path);
    QProcess other;
    std::unique_ptr<SingleInstanceLock> first;
    if (holder == QLatin1String("this process")) {
        first = std::make_unique<SingleInstanceLock>(QStringLiteral("Empty"));
        QCOMPARE(first->tryLock(), SingleInstanceLock::Acquired);
    }
    QFile empty(path);
    QVERIFY(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
    empty.close();
    if (holder == QLatin1String("other process")) {
        // flock(1) takes the lock Qt's lock files are held by, and says so before it waits.
        other.setProgram(QStringLiteral("flock"));
        other.setArguments({path, QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("echo held; cat")});
        other.start();
        KOV_TRY_VERIFY(other.canReadLine());
    }

    SingleInstanceLock lock(QStringLiteral("Empty"));
    QCOMPARE(lock.tryLock(), holder == QLatin1String("none") ? SingleInstanceLock::Acquired
                                                             : SingleInstanceLock::HeldElsewhere);
    if (holder == QLatin1String("none"))
        QVERIFY(QFileInfo(path).size() > 0);
    if (holder == QLatin1String("other process")) {
        QCOMPARE(QFileInfo(path).size(), qint64(0));
        other.closeWriteChannel();
        QVERIFY(TestBound::waitForProcess(other, QStringLiteral("flock")));
        QCOMPARE(lock.tryLock(), SingleInstanceLock::Acquired);
    }
}

void tst_SingleInstanceLock::startPausedBetweenOpeningAndLockingLeavesOneHolder_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("previousBuild");

    const char *const befores[] = {"no lock file", "an empty lock file", "a lock file naming an ended process"};
    for (int before = 0; before < 3; ++before) {
        QTest::addRow("%s, a start of this build in the pause", befores[before]) << before << false;
        QTest::addRow("%s, a start of the build before in the pause", befores[before]) << before << true;
    }
}

// A start is paused after it opened (or created) the lock file and before it locked it, and
// another start tries meanwhile: one of this build finds the paused start's turn taken and is
// refused, and the paused one holds the lock; one of the build before removes the file, which
// no one has locked yet, makes its own and holds it, and the paused start finds the lock held
// once it goes on.
void tst_SingleInstanceLock::startPausedBetweenOpeningAndLockingLeavesOneHolder()
{
    QFETCH(int, before);
    QFETCH(bool, previousBuild);

    const QString path = SingleInstanceLock::lockFilePath(QStringLiteral("Paused"));
    QVERIFY(leaveLockFile(path, Before(before), endedProcess()));
    SingleInstanceLock paused(QStringLiteral("Paused"));
    SingleInstanceLock other(QStringLiteral("Paused"));
    QLockFile previous(path);
    bool otherHolds = false;
    duringThePause = [&] {
        otherHolds = previousBuild ? previousBuildTakes(previous, path)
                                   : other.tryLock() == SingleInstanceLock::Acquired;
    };
    SingleInstanceLock::setBeforeLocking(&pauseBeforeLocking);
    const auto restore = qScopeGuard([] {
        SingleInstanceLock::setBeforeLocking(nullptr);
        duringThePause = nullptr;
    });

    QCOMPARE(paused.tryLock(), previousBuild ? SingleInstanceLock::HeldElsewhere : SingleInstanceLock::Acquired);
    QCOMPARE(otherHolds, previousBuild);
    QCOMPARE(paused.isLocked(), !previousBuild);
    SingleInstanceLock third(QStringLiteral("Paused"));
    QCOMPARE(third.tryLock(), SingleInstanceLock::HeldElsewhere);
}

// A client of the build before ends as a start of this build takes the lock: it lets the lock
// of its file go and then removes the file, which the start has locked in between. The next
// start is refused all the same.
void tst_SingleInstanceLock::clientOfTheBuildBeforeEndingLetsOneStartIn()
{
    const QString path = SingleInstanceLock::lockFilePath(QStringLiteral("Ending"));
    QFile::remove(path);
    const QByteArray number = QByteArray::number(::getpid()) + "\nHalvaneApp\n" + QSysInfo::machineHostName().toUtf8() + '\n';
    int previous = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    QVERIFY(previous >= 0);
    QCOMPARE(::write(previous, number.constData(), size_t(number.size())), ssize_t(number.size()));
    QCOMPARE(::flock(previous, LOCK_EX | LOCK_NB), 0);
    SingleInstanceLock first(QStringLiteral("Ending"));
    duringThePause = [&previous] {
        ::close(std::exchange(previous, -1));
    };
    SingleInstanceLock::setBeforeLocking(&pauseBeforeLocking);
    const auto restore = qScopeGuard([&previous] {
        SingleInstanceLock::setBeforeLocking(nullptr);
        duringThePause = nullptr;
        if (previous >= 0)
            ::close(previous);
    });

    QCOMPARE(first.tryLock(), SingleInstanceLock::Acquired);
    QCOMPARE(previous, -1);
    QVERIFY(QFile::remove(path));

    SingleInstanceLock second(QStringLiteral("Ending"));
    QCOMPARE(second.tryLock(), SingleInstanceLock::HeldElsewhere);
    QVERIFY(first.isLocked());
}

void tst_SingleInstanceLock::linkInThePlaceOfALockFileIsNeverWrittenThrough_data()
{
    QTest::addColumn<QString>("file"); // the file in the link's place: "lock" or "instance"
    QTest::addColumn<QString>("link"); // "symbolic", "hard" or "dangling"
    QTest::addColumn<bool>("acquired");
    QTest::newRow("the lock file a symbolic link to a file of the user's") << "lock" << "symbolic" << true;
    QTest::newRow("the lock file a hard link to a file of the user's") << "lock" << "hard" << true;
    QTest::newRow("the lock file a link to no file") << "lock" << "dangling" << true;
    QTest::newRow("the instance file a symbolic link to a file of the user's") << "instance" << "symbolic" << true;
    QTest::newRow("the instance file a hard link to a file of the user's") << "instance" << "hard" << true;
    QTest::newRow("the instance file a link to no file") << "instance" << "dangling" << false;
}

// A link in the place of a lock file, to a file of the user's or to none: the user's file keeps
// every byte while the lock is held and after, and no file is made where a link points.
void tst_SingleInstanceLock::linkInThePlaceOfALockFileIsNeverWrittenThrough()
{
    QFETCH(QString, file);
    QFETCH(QString, link);
    QFETCH(bool, acquired);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    ScopedEnvironment config("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    const QString lockPath = SingleInstanceLock::lockFilePath(QStringLiteral("Halvane"));
    const QString linkPath = file == QLatin1String("lock") ? lockPath : home.filePath(QStringLiteral("Halvane/Halvane.instance"));
    QVERIFY(QDir().mkpath(QFileInfo(lockPath).path()));
    const QString notes = home.filePath(QStringLiteral("notes.txt"));
    const QByteArray text = QByteArray("a year of the user's notes\n").repeated(60);
    if (link != QLatin1String("dangling")) {
        QFile user(notes);
        QVERIFY(user.open(QIODevice::WriteOnly));
        QCOMPARE(user.write(text), qint64(text.size()));
    }
    if (link == QLatin1String("hard"))
        QCOMPARE(::link(QFile::encodeName(notes).constData(), QFile::encodeName(linkPath).constData()), 0);
    else
        QVERIFY(QFile::link(notes, linkPath));

    const auto usersFile = [&] {
        QFile user(notes);
        return user.open(QIODevice::ReadOnly) ? user.readAll() : QByteArray("(none)");
    };
    {
        SingleInstanceLock lock(QStringLiteral("Halvane"));
        QCOMPARE(lock.tryLock(), acquired ? SingleInstanceLock::Acquired : SingleInstanceLock::Failed);
        QCOMPARE(usersFile(), link == QLatin1String("dangling") ? QByteArray("(none)") : text);
        if (acquired) {
            QLockFile previous(lockPath);
            qint64 pid = 0;
            QString host;
            QString application;
            QVERIFY(previous.getLockInfo(&pid, &host, &application));
            QCOMPARE(pid, qint64(::getpid()));
        }
    }
    QCOMPARE(usersFile(), link == QLatin1String("dangling") ? QByteArray("(none)") : text);
    if (file == QLatin1String("lock")) {
        QVERIFY(!QFileInfo(lockPath).isSymLink());
        QVERIFY(QFileInfo(lockPath).isFile());
    }
}

void tst_SingleInstanceLock::startsWhereTheFileSystemTakesNoLocks_data()
{
    QTest::addColumn<int>("before");
    QTest::newRow("no lock file") << int(Before::Absent);
    QTest::newRow("an empty lock file") << int(Before::Empty);
    QTest::newRow("a lock file naming an ended process") << int(Before::DeadProcess);
}

// Where the file system refuses locks (a network home whose lock service does not answer), a
// start takes the lock as the build before did: the lock file naming a live process of the
// user's counts as held, any other is taken and given the start's number.
void tst_SingleInstanceLock::startsWhereTheFileSystemTakesNoLocks()
{
    QFETCH(int, before);

    const QString path = SingleInstanceLock::lockFilePath(QStringLiteral("Unlocked"));
    QVERIFY(leaveLockFile(path, Before(before), endedProcess()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KOV_NO_LOCKS));
    QProcess first;
    QProcess second;
    for (QProcess *start : {&first, &second}) {
        start->setProcessEnvironment(environment);
        start->start(QStringLiteral(KOV_LOCK_START), {QStringLiteral("Unlocked")});
    }
    const auto stop = qScopeGuard([&] { endStarts({&first, &second}); });
    QCOMPARE(lineOf(first), QByteArray("ready"));
    QCOMPARE(lineOf(second), QByteArray("ready"));

    QCOMPARE(answerOf(first, "go"), QByteArray("held"));
    QCOMPARE(holderOf(path), first.processId());
    QCOMPARE(answerOf(second, "go"), QByteArray("refused"));
    QCOMPARE(answerOf(second, "end"), QByteArray("ended"));
    QCOMPARE(answerOf(first, "end"), QByteArray("ended"));
    QCOMPARE(answerOf(second, "go"), QByteArray("held"));
    QCOMPARE(answerOf(second, "end"), QByteArray("ended"));
}

void tst_SingleInstanceLock::holderKeepsAStartOfTheBuildBeforeOut_data()
{
    QTest::addColumn<bool>("emptied");
    QTest::newRow("its number in the file") << false;
    QTest::newRow("its file emptied") << true;
}

// A client of the build before takes Qt's lock file, and takes over an empty one that no live
// process locks: neither is this build's holder's, whose file stays and stays locked.
void tst_SingleInstanceLock::holderKeepsAStartOfTheBuildBeforeOut()
{
    QFETCH(bool, emptied);

    const QString path = SingleInstanceLock::lockFilePath(QStringLiteral("Kept"));
    SingleInstanceLock holder(QStringLiteral("Kept"));
    QCOMPARE(holder.tryLock(), SingleInstanceLock::Acquired);
    const ino_t inode = inodeOf(path);
    QCOMPARE(holderOf(path), qint64(::getpid()));
    if (emptied) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }

    QLockFile previous(path);
    QVERIFY(!previousBuildTakes(previous, path));
    QCOMPARE(inodeOf(path), inode);
    QVERIFY(holder.isLocked());
    SingleInstanceLock next(QStringLiteral("Kept"));
    QCOMPARE(next.tryLock(), SingleInstanceLock::HeldElsewhere);
}

// A client of the build before that still runs holds Qt's lock file; at its end it removes it.
void tst_SingleInstanceLock::holderOfTheBuildBeforeKeepsAStartOut()
{
    const QString path = SingleInstanceLock::lockFilePath(QStringLiteral("Previous"));
    QFile::remove(path);
    QLockFile previous(path);
    QVERIFY(previousBuildTakes(previous, path));
    SingleInstanceLock start(QStringLiteral("Previous"));
    QCOMPARE(start.tryLock(), SingleInstanceLock::HeldElsewhere);
    previous.unlock();
    QCOMPARE(start.tryLock(), SingleInstanceLock::Acquired);
}

void tst_SingleInstanceLock::twoStartsNeverBothHold_data()
{
    QTest::addColumn<int>("before");
    // Whether the first start pauses between opening the lock file and locking it (where the
    // file system takes no locks: between reading it and taking its place) until the second
    // has taken its steps; with no lock file given (-1), it is absent, empty and naming an
    // ended process in turn.
    QTest::addColumn<bool>("paused");
    // Whether every lock call fails (a network home whose lock service does not answer), and
    // how many rounds are run.
    QTest::addColumn<bool>("locks");
    QTest::addColumn<int>("rounds");
    // Whether the first start, where the file system takes no locks, also pauses once it has
    // its turn to clear the lock file, which goes meanwhile as if a start before had cleared it.
    QTest::addColumn<bool>("turn");

    QTest::newRow("no lock file, 0-5 ms apart") << int(Before::Absent) << false << true << 50 << false;
    QTest::newRow("an empty lock file, 0-5 ms apart") << int(Before::Empty) << false << true << 50 << false;
    QTest::newRow("a lock file naming an ended process, 0-5 ms apart") << int(Before::DeadProcess) << false << true
                                                                       << 50 << false;
    QTest::newRow("the first paused between opening and locking") << -1 << true << true << 50 << false;
    QTest::newRow("no locks, no lock file, 0-1 ms apart") << int(Before::Absent) << false << false << 200 << false;
    QTest::newRow("no locks, an empty lock file, 0-1 ms apart") << int(Before::Empty) << false << false << 200 << false;
    QTest::newRow("no locks, a lock file naming an ended process, 0-1 ms apart")
        << int(Before::DeadProcess) << false << false << 200 << false;
    // Both read a lock file that names no live holder before either takes its place.
    QTest::newRow("no locks, the first paused between reading an empty lock file and taking it")
        << int(Before::Empty) << true << false << 200 << false;
    QTest::newRow("no locks, the first paused between reading an ended process's lock file and taking it")
        << int(Before::DeadProcess) << true << false << 200 << false;
    // The first finds the place empty once it has its turn, and the second takes it then.
    QTest::newRow("no locks, the first finding the lock file gone with its turn to clear it")
        << int(Before::Empty) << true << false << 20 << true;
}

// Rounds of two starts of the launcher's lock steps, each in a process of its own
// (LockStart): exactly one holds the lock in every round.
void tst_SingleInstanceLock::twoStartsNeverBothHold()
{
    QFETCH(int, before);
    QFETCH(bool, paused);
    QFETCH(bool, locks);
    QFETCH(int, rounds);
    QFETCH(bool, turn);

    const QString path = SingleInstanceLock::lockFilePath(QStringLiteral("Rounds"));
    const qint64 ended = endedProcess();
    QProcess first;
    QProcess second;
    if (!locks) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KOV_NO_LOCKS));
        first.setProcessEnvironment(environment);
        second.setProcessEnvironment(environment);
    }
    QStringList firstArguments{QStringLiteral("Rounds")};
    if (paused)
        firstArguments << QStringLiteral("paused");
    if (turn)
        firstArguments << QStringLiteral("turn");
    first.start(QStringLiteral(KOV_LOCK_START), firstArguments);
    second.start(QStringLiteral(KOV_LOCK_START), {QStringLiteral("Rounds")});
    const auto stop = qScopeGuard([&] { endStarts({&first, &second}); });
    QCOMPARE(lineOf(first), QByteArray("ready"));
    QCOMPARE(lineOf(second), QByteArray("ready"));
    int firstHeld = 0;
    int secondHeld = 0;
    int bothHeld = 0;
    int noneHeld = 0;
    for (int round = 0; round < rounds; ++round) {
        QVERIFY(leaveLockFile(path, Before(before < 0 ? round % 3 : before), ended));
        QByteArray firstSaid;
        QByteArray secondSaid;
        first.write("go\n");
        QVERIFY(first.waitForBytesWritten(TestBound::remainingMs()));
        if (paused) {
            // The second goes while the first is paused before locking, or once it has said.
            for (QByteArray said = lineOf(first);; said = lineOf(first)) {
                if (said == "turn") {
                    QVERIFY(QFile::remove(path));
                } else if (said == "opened" && secondSaid.isEmpty()) {
                    secondSaid = answerOf(second, "go");
                } else {
                    firstSaid = said;
                    break;
                }
                first.write("on\n");
            }
            if (secondSaid.isEmpty()) {
                secondSaid = answerOf(second, "go");
            }
        } else {
            // Without locks a start takes well under a millisecond: closer, to race.
            QThread::usleep(QRandomGenerator::global()->bounded(locks ? 5001 : 1001));
            second.write("go\n");
            QVERIFY(second.waitForBytesWritten(TestBound::remainingMs()));
            firstSaid = lineOf(first);
            secondSaid = lineOf(second);
        }
        for (const QByteArray &said : {firstSaid, secondSaid})
            QVERIFY2(said == "held" || said == "refused", said.constData());
        // The holder's number is in the file whole as soon as it holds.
        if (firstSaid == "held" || secondSaid == "held") {
            QCOMPARE(holderOf(path), (firstSaid == "held" ? first : second).processId());
        }
        firstHeld += firstSaid == "held";
        secondHeld += secondSaid == "held";
        bothHeld += firstSaid == "held" && secondSaid == "held";
        noneHeld += firstSaid != "held" && secondSaid != "held";
        // Both let the lock go before the next round.
        for (QProcess *start : {&first, &second}) {
            QCOMPARE(answerOf(*start, "end"), QByteArray("ended"));
        }
    }
    qInfo("%d rounds: the first start held the lock in %d, the second in %d, both in %d, neither in %d", rounds,
          firstHeld, secondHeld, bothHeld, noneHeld);
    QCOMPARE(bothHeld, 0);
    QCOMPARE(noneHeld, 0);
}

// Where the file system takes no locks: the lock file names an ended process, and so does the
// last turn file (a start killed while it cleared). Three starts, each a process of its own,
// pause at every step of their turns (before taking the next turn, once they have it, before
// removing the lock file) and go on in an order drawn at random, one at a time: in every round
// exactly one holds the lock, and the turn files left stay few.
void tst_SingleInstanceLock::startsPausedInTheirTurnsLeaveOneHolder()
{
    constexpr int kRounds = 100;
    const QString path = SingleInstanceLock::lockFilePath(QStringLiteral("Turns"));
    // Its folder, made as a start makes it.
    const SingleInstanceLock folderMade(QStringLiteral("Turns"));
    const qint64 ended = endedProcess();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KOV_NO_LOCKS));
    QProcess starts[3];
    for (QProcess &start : starts) {
        start.setProcessEnvironment(environment);
        start.start(QStringLiteral(KOV_LOCK_START),
                    {QStringLiteral("Turns"), QStringLiteral("paused"), QStringLiteral("turn"), QStringLiteral("passing")});
    }
    const auto stop = qScopeGuard([&] { endStarts({&starts[0], &starts[1], &starts[2]}); });
    for (QProcess &start : starts)
        QCOMPARE(lineOf(start), QByteArray("ready"));
    const QDir folder = QFileInfo(path).dir();
    const auto turnFiles = [&folder] {
        return folder.entryList({QStringLiteral("Turns.lock.turn.*")}, QDir::Files | QDir::Hidden);
    };
    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("order drawn with seed %u", seed);
    QRandomGenerator order(seed);
    int pauses = 0;
    int mostTurnFiles = 0;
    for (int round = 0; round < kRounds; ++round) {
        QVERIFY(leaveLockFile(path, Before::DeadProcess, ended));
        int last = 0;
        for (const QString &name : turnFiles())
            last = qMax(last, name.section(QLatin1Char('.'), -1).toInt());
        QVERIFY(leaveLockFile(path + QStringLiteral(".turn.%1").arg(last + 1), Before::DeadProcess, ended));
        QByteArray said[3];
        bool paused[3] = {false, false, false};
        for (QProcess &start : starts)
            start.write("go\n");
        for (;;) {
            for (int i = 0; i < 3; ++i) {
                if (!said[i].isEmpty() || paused[i])
                    continue;
                const QByteArray line = lineOf(starts[i]);
                if (line == "passing" || line == "turn" || line == "opened")
                    paused[i] = true;
                else
                    said[i] = line.isEmpty() ? QByteArray("<nothing>") : line;
            }
            QList<int> waiting;
            for (int i = 0; i < 3; ++i) {
                if (paused[i])
                    waiting << i;
            }
            if (waiting.isEmpty())
                break;
            const int next = waiting.at(int(order.bounded(quint32(waiting.size()))));
            paused[next] = false;
            starts[next].write("on\n");
            ++pauses;
        }
        int held = 0;
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(said[i] == "held" || said[i] == "refused", said[i].constData());
            held += said[i] == "held";
        }
        QVERIFY2(held == 1, qPrintable(QStringLiteral("round %1: %2 holders").arg(round).arg(held)));
        QCOMPARE(holderOf(path), starts[said[0] == "held" ? 0 : said[1] == "held" ? 1 : 2].processId());
        mostTurnFiles = qMax(mostTurnFiles, int(turnFiles().size()));
        for (QProcess &start : starts) {
            QCOMPARE(answerOf(start, "end"), QByteArray("ended"));
        }
    }
    qInfo("%d rounds, %d pauses, at most %d turn files", kRounds, pauses, mostTurnFiles);
    // The turn passed on last, and one before it a later turn removes.
    QVERIFY2(mostTurnFiles <= 2, qPrintable(turnFiles().join(QLatin1Char(' '))));
}

void tst_SingleInstanceLock::entryLeftBesideTheLockLetsStartsIn_data()
{
    // The lock's name; the number of the entry left beside its file, and what it is: a turn file
    // of a start that ended, or a folder or a link to one at the number after a turn file
    // numbered 5.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("kind");
    QTest::newRow("a turn file numbered 2^63-1") << "Last" << "9223372036854775807" << "file";
    QTest::newRow("a turn file numbered 2^63-2") << "BeforeLast" << "9223372036854775806" << "file";
    QTest::newRow("a turn file numbered -2^63, as a build before counted past the end")
        << "PastTheEnd" << "-9223372036854775808" << "file";
    QTest::newRow("a folder at the next number") << "Folder" << "6" << "folder";
    QTest::newRow("a link to a folder at the next number") << "Link" << "6" << "link";
    QTest::newRow("a turn file that cannot be read numbered 3") << "UnreadableThree" << "3" << "unreadable";
    QTest::newRow("a turn file that cannot be read numbered 2^63-1") << "UnreadableLast" << "9223372036854775807"
                                                                    << "unreadable";
}

// Where the file system takes no locks, no entry left beside the lock file keeps starts out: a
// start holds the lock, a second is refused while it runs, and each turn file left then goes
// with the next start's turn. A user's folder and what a link names stay, and so does a turn
// file the starts cannot read: another user's (the test runs as root, the starts as nobody) or
// one of theirs without any permission.
void tst_SingleInstanceLock::entryLeftBesideTheLockLetsStartsIn()
{
    QFETCH(QString, name);
    QFETCH(QString, number);
    QFETCH(QString, kind);

    const bool unreadable = kind == QLatin1String("unreadable");
    const bool asNobody = unreadable && ::geteuid() == 0;
    // The starts' configuration folder: one nobody may enter, its "Halvane" theirs, where they run
    // as nobody.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    if (asNobody) {
        const QByteArray folder = QFile::encodeName(home.filePath(QStringLiteral("Halvane")));
        QCOMPARE(::chmod(QFile::encodeName(home.path()).constData(), 0755), 0);
        QCOMPARE(::mkdir(folder.constData(), 0700), 0);
        QCOMPARE(::chown(folder.constData(), kNobody, kNobody), 0);
    }
    const SingleInstanceLock folderMade(name);
    const QString path = asNobody ? home.filePath(QStringLiteral("Halvane/%1.lock").arg(name))
                                  : SingleInstanceLock::lockFilePath(name);
    const qint64 ended = endedProcess();
    QVERIFY(leaveLockFile(path, Before::Empty, ended));
    if (asNobody)
        QCOMPARE(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
    const QString entry = path + QStringLiteral(".turn.") + number;
    const QString target = m_config.filePath(name + QStringLiteral("-folder"));
    if (kind == QLatin1String("file") || unreadable) {
        QVERIFY(leaveLockFile(entry, Before::DeadProcess, ended));
        if (unreadable)
            QCOMPARE(::chmod(QFile::encodeName(entry).constData(), asNobody ? 0600 : 0), 0);
    } else {
        QVERIFY(leaveLockFile(path + QStringLiteral(".turn.5"), Before::DeadProcess, ended));
        QVERIFY(QDir().mkpath(target));
        QVERIFY(QFile(target + QStringLiteral("/kept")).open(QIODevice::WriteOnly));
        QVERIFY(kind == QLatin1String("folder") ? QDir().mkpath(entry) : QFile::link(target, entry));
    }
    const qint64 entrySize = QFileInfo(entry).size();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KOV_NO_LOCKS));
    if (asNobody)
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    QProcess first;
    QProcess second;
    for (QProcess *start : {&first, &second}) {
        start->setProcessEnvironment(environment);
        if (asNobody) {
            start->start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=%1").arg(kNobody),
                                                     QStringLiteral("--regid=%1").arg(kNobody),
                                                     QStringLiteral("--clear-groups"), QStringLiteral(KOV_LOCK_START), name});
        } else {
            start->start(QStringLiteral(KOV_LOCK_START), {name});
        }
    }
    const auto stop = qScopeGuard([&] { endStarts({&first, &second}); });
    QCOMPARE(lineOf(first), QByteArray("ready"));
    QCOMPARE(lineOf(second), QByteArray("ready"));

    QCOMPARE(answerOf(first, "go"), QByteArray("held"));
    QCOMPARE(answerOf(second, "go"), QByteArray("refused"));
    for (QProcess *start : {&first, &second}) {
        QCOMPARE(answerOf(*start, "end"), QByteArray("ended"));
    }
    const QStringList left = turnFilesBeside(path);
    QCOMPARE(answerOf(second, "go"), QByteArray("held"));
    QCOMPARE(answerOf(second, "end"), QByteArray("ended"));
    const QStringList after = turnFilesBeside(path);
    for (const QString &file : left) {
        if (unreadable && file == QFileInfo(entry).fileName())
            continue;
        QVERIFY2(!after.contains(file), qPrintable(file + QStringLiteral(" stays: ") + after.join(QLatin1Char(' '))));
    }
    if (unreadable) {
        QCOMPARE(modeOf(entry), asNobody ? 0600 : 0);
        QCOMPARE(QFileInfo(entry).size(), entrySize);
    }
    if (kind == QLatin1String("folder"))
        QVERIFY(QFileInfo(entry).isDir());
    if (kind == QLatin1String("folder") || kind == QLatin1String("link"))
        QVERIFY(QFile::exists(target + QStringLiteral("/kept")));
}

void tst_SingleInstanceLock::countStartsAgainWhileNoOtherStartClears_data()
{
    // The number of the turn file left, whose start ended.
    QTest::addColumn<QString>("number");
    // B passes the turn to 2^63-1, the end of the count, which C counts again from.
    QTest::newRow("2^63-3") << "9223372036854775805";
    // B takes 2^63-1 and can pass the turn to no number: its turn file stays while it runs.
    QTest::newRow("2^63-2") << "9223372036854775806";
}

// Where the file system takes no locks, the count of turns starts again once no number follows
// the last, and only while no other start clears: one that read a turn file before could still
// link the number after it. A reads the turn file left and pauses before linking the next; B
// takes that turn, clears and holds, and lets the lock go; C finds no number to follow while A
// clears, and then A links its number. Never do two hold: C, were it to count again in A's
// pause, would pause between reading the lock file and taking its place, for A to take it
// meanwhile. Once every start but A has ended, A holds.
void tst_SingleInstanceLock::countStartsAgainWhileNoOtherStartClears()
{
    QFETCH(QString, number);

    const QString name = QStringLiteral("Recount") + number.right(1);
    const QString path = SingleInstanceLock::lockFilePath(name);
    const SingleInstanceLock folderMade(name);
    const qint64 ended = endedProcess();
    QVERIFY(leaveLockFile(path, Before::Empty, ended));
    QVERIFY(leaveLockFile(path + QStringLiteral(".turn.") + number, Before::DeadProcess, ended));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KOV_NO_LOCKS));
    QProcess a;
    QProcess b;
    QProcess c;
    for (QProcess *start : {&a, &b, &c})
        start->setProcessEnvironment(environment);
    a.start(QStringLiteral(KOV_LOCK_START), {name, QStringLiteral("passing")});
    b.start(QStringLiteral(KOV_LOCK_START), {name});
    c.start(QStringLiteral(KOV_LOCK_START), {name, QStringLiteral("paused")});
    const auto stop = qScopeGuard([&] { endStarts({&a, &b, &c}); });
    for (QProcess *start : {&a, &b, &c})
        QCOMPARE(lineOf(*start), QByteArray("ready"));

    QCOMPARE(answerOf(a, "go"), QByteArray("passing"));
    QCOMPARE(answerOf(b, "go"), QByteArray("held"));
    QCOMPARE(answerOf(b, "end"), QByteArray("ended"));
    c.write("go\n");
    QByteArray cSaid = lineOf(c);
    a.write("on\n");
    QByteArray aSaid = lastLineOf(a);
    if (cSaid == "opened") {
        c.write("on\n");
        cSaid = lastLineOf(c);
    }
    for (const QByteArray &said : {aSaid, cSaid})
        QVERIFY2(said == "held" || said == "refused", said.constData());
    QVERIFY(aSaid != "held" || cSaid != "held");
    QCOMPARE(cSaid, QByteArray("refused"));
    if (aSaid != "held") {
        endStarts({&b});
        QCOMPARE(answerOf(a, "end"), QByteArray("ended"));
        a.write("go\n");
        aSaid = lastLineOf(a);
    }
    QCOMPARE(aSaid, QByteArray("held"));
    QCOMPARE(holderOf(path), a.processId());
}

void tst_SingleInstanceLock::startsMeetingAsTheCountStartsAgainLetOneIn_data()
{
    // The looks of the lower start, each finding the higher clearing, before the higher looks.
    QTest::addColumn<int>("looks");
    QTest::newRow("the higher looks after the lower's first look") << 1;
    QTest::newRow("the higher looks before the lower's last look") << 7;
    QTest::newRow("the higher stays stopped through every look of the lower") << 8;
}

// Where the file system takes no locks and no number follows the last turn file, two starts that
// meet as they would count again, each seeing the other clear: the one of the lower process
// number looks again, up to 8 times, for the other, which is refused at its first look; the lower
// then holds, even where only its last look finds the other gone. Where the other stays stopped
// through all of them, the lower gives up, and the other, going on, holds. Neither is refused
// the other's way round. Both pause before each look.
void tst_SingleInstanceLock::startsMeetingAsTheCountStartsAgainLetOneIn()
{
    QFETCH(int, looks);
    constexpr int kMostLooks = 8;

    const QString name = QStringLiteral("Meeting");
    const QString path = SingleInstanceLock::lockFilePath(name);
    const SingleInstanceLock folderMade(name);
    const qint64 ended = endedProcess();
    QVERIFY(leaveLockFile(path, Before::Empty, ended));
    QVERIFY(leaveLockFile(path + QStringLiteral(".turn.9223372036854775807"), Before::DeadProcess, ended));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KOV_NO_LOCKS));
    QProcess first;
    QProcess second;
    for (QProcess *start : {&first, &second}) {
        start->setProcessEnvironment(environment);
        start->start(QStringLiteral(KOV_LOCK_START), {name, QStringLiteral("recounting")});
    }
    const auto stop = qScopeGuard([&] { endStarts({&first, &second}); });
    QCOMPARE(lineOf(first), QByteArray("ready"));
    QCOMPARE(lineOf(second), QByteArray("ready"));
    QProcess &lower = first.processId() < second.processId() ? first : second;
    QProcess &higher = &lower == &first ? second : first;

    QCOMPARE(answerOf(higher, "go"), QByteArray("recounting"));
    QCOMPARE(answerOf(lower, "go"), QByteArray("recounting"));
    // The lower finds the higher clearing, and looks again while it has looks left.
    for (int look = 1; look <= looks; ++look)
        QCOMPARE(answerOf(lower, "on"), QByteArray(look < kMostLooks ? "recounting" : "refused"));
    if (looks < kMostLooks) {
        QCOMPARE(answerOf(higher, "on"), QByteArray("refused"));
        QCOMPARE(answerOf(lower, "on"), QByteArray("held"));
        QCOMPARE(holderOf(path), lower.processId());
    } else {
        QCOMPARE(answerOf(higher, "on"), QByteArray("held"));
        QCOMPARE(holderOf(path), higher.processId());
    }
}

// Where the file system takes no locks, a start whose every attempt but the last finds the number
// it would take linked meanwhile, up to 2^63-1, the end of the count, counts again at its last
// attempt, finding no other start clearing, and goes on to take the turn and hold: others that
// met it there would have given up for it. It pauses before each number it takes and each look.
void tst_SingleInstanceLock::startCountingAgainAtItsLastAttemptHolds()
{
    constexpr int kAttempts = 8;
    const QString name = QStringLiteral("LastAttempt");
    const QString path = SingleInstanceLock::lockFilePath(name);
    const SingleInstanceLock folderMade(name);
    const qint64 ended = endedProcess();
    const qint64 last = std::numeric_limits<qint64>::max();
    QVERIFY(leaveLockFile(path, Before::Empty, ended));
    QVERIFY(leaveLockFile(path + QStringLiteral(".turn.%1").arg(last - (kAttempts - 1)), Before::DeadProcess, ended));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KOV_NO_LOCKS));
    QProcess start;
    start.setProcessEnvironment(environment);
    start.start(QStringLiteral(KOV_LOCK_START), {name, QStringLiteral("passing"), QStringLiteral("recounting")});
    const auto stop = qScopeGuard([&] { endStarts({&start}); });
    QCOMPARE(lineOf(start), QByteArray("ready"));

    QCOMPARE(answerOf(start, "go"), QByteArray("passing"));
    // Each number it is about to take is taken meanwhile, by a start that has ended since.
    for (int attempt = 1; attempt < kAttempts; ++attempt) {
        const qint64 taken = last - (kAttempts - 1) + attempt;
        QVERIFY(leaveLockFile(path + QStringLiteral(".turn.%1").arg(taken), Before::DeadProcess, ended));
        QCOMPARE(answerOf(start, "on"), QByteArray(taken < last ? "passing" : "recounting"));
    }
    QCOMPARE(answerOf(start, "on"), QByteArray("passing"));
    QCOMPARE(answerOf(start, "on"), QByteArray("held"));
    QCOMPARE(holderOf(path), start.processId());
    QVERIFY(!QFile::exists(path + QStringLiteral(".turn.%1").arg(last)));
}

// Where the file system takes no locks, a start takes 2^63-1, the last number of the count, while
// another start that read the turn before clears, and finds the lock held: it can neither pass
// its turn on nor remove it, and leaves it naming no one. Once the holder has ended, the next
// start holds while the refused one still runs, its message open.
void tst_SingleInstanceLock::startRefusedAtTheEndOfTheCountKeepsNoLaterStartOut()
{
    const QString name = QStringLiteral("RefusedAtTheEnd");
    const QString path = SingleInstanceLock::lockFilePath(name);
    const SingleInstanceLock folderMade(name);
    const qint64 ended = endedProcess();
    QVERIFY(leaveLockFile(path, Before::Empty, ended));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KOV_NO_LOCKS));
    QProcess holder;
    QProcess clearing;
    QProcess refused;
    QProcess later;
    for (QProcess *start : {&holder, &clearing, &refused, &later})
        start->setProcessEnvironment(environment);
    holder.start(QStringLiteral(KOV_LOCK_START), {name});
    clearing.start(QStringLiteral(KOV_LOCK_START), {name, QStringLiteral("passing")});
    refused.start(QStringLiteral(KOV_LOCK_START), {name});
    later.start(QStringLiteral(KOV_LOCK_START), {name});
    const auto stop = qScopeGuard([&] { endStarts({&holder, &clearing, &refused, &later}); });
    for (QProcess *start : {&holder, &clearing, &refused, &later})
        QCOMPARE(lineOf(*start), QByteArray("ready"));

    QCOMPARE(answerOf(holder, "go"), QByteArray("held"));
    QVERIFY(leaveLockFile(path + QStringLiteral(".turn.9223372036854775806"), Before::DeadProcess, ended));
    // Read 2^63-2 as naming no one; about to take 2^63-1.
    QCOMPARE(answerOf(clearing, "go"), QByteArray("passing"));
    QCOMPARE(answerOf(refused, "go"), QByteArray("refused"));
    QVERIFY(QFile::exists(path + QStringLiteral(".turn.9223372036854775807")));
    clearing.write("on\n");
    QCOMPARE(lastLineOf(clearing), QByteArray("refused"));
    QCOMPARE(answerOf(holder, "end"), QByteArray("ended"));

    QCOMPARE(answerOf(later, "go"), QByteArray("held"));
    QCOMPARE(holderOf(path), later.processId());
    QCOMPARE(refused.state(), QProcess::Running);
}

// Where the file system takes no locks, two starts run under a umask that takes the owner's read
// permission (0477) beside a lock file naming an ended process: the first takes its turn and
// pauses there. The second reads that turn file, its own user's, as the live start's that it is,
// and is refused; it never reads the lock file as naming no one while the first removes it and
// links its own, to remove that in turn. Once the first has ended, the second holds, and after
// it a start of the usual umask. As for entryLeftBesideTheLockLetsStartsIn, the starts
// run as nobody where the test runs as root, which reads any file.
void tst_SingleInstanceLock::startsWhoseUmaskTakesTheOwnersReadLeaveOneHolder()
{
    const QString name = QStringLiteral("Umask");
    const bool asNobody = ::geteuid() == 0;
    QTemporaryDir home;
    QVERIFY(home.isValid());
    if (asNobody) {
        const QByteArray folder = QFile::encodeName(home.filePath(QStringLiteral("Halvane")));
        QCOMPARE(::chmod(QFile::encodeName(home.path()).constData(), 0755), 0);
        QCOMPARE(::mkdir(folder.constData(), 0700), 0);
        QCOMPARE(::chown(folder.constData(), kNobody, kNobody), 0);
    }
    const SingleInstanceLock folderMade(name);
    const QString path = asNobody ? home.filePath(QStringLiteral("Halvane/%1.lock").arg(name))
                                  : SingleInstanceLock::lockFilePath(name);
    QVERIFY(leaveLockFile(path, Before::DeadProcess, endedProcess()));
    if (asNobody)
        QCOMPARE(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KOV_NO_LOCKS));
    if (asNobody)
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    QProcess first;
    QProcess second;
    const mode_t umask = ::umask(0477);
    for (QProcess *start : {&first, &second}) {
        start->setProcessEnvironment(environment);
        const QStringList arguments{name, QStringLiteral("paused"), QStringLiteral("turn")};
        if (asNobody) {
            start->start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=%1").arg(kNobody),
                                                                 QStringLiteral("--regid=%1").arg(kNobody),
                                                                 QStringLiteral("--clear-groups"),
                                                                 QStringLiteral(KOV_LOCK_START)}
                                                        + arguments);
        } else {
            start->start(QStringLiteral(KOV_LOCK_START), arguments);
        }
    }
    ::umask(umask);
    const auto stop = qScopeGuard([&] { endStarts({&first, &second}); });
    QCOMPARE(lineOf(first), QByteArray("ready"));
    QCOMPARE(lineOf(second), QByteArray("ready"));

    QCOMPARE(answerOf(first, "go"), QByteArray("turn"));
    second.write("go\n");
    // Were it to take a turn of its own, it goes on to the lock file, and pauses before removing it.
    QByteArray secondSaid = lineOf(second);
    if (secondSaid == "turn") {
        secondSaid = answerOf(second, "on");
    }
    QCOMPARE(answerOf(first, "on"), QByteArray("opened"));
    QCOMPARE(answerOf(first, "on"), QByteArray("held"));
    if (secondSaid == "opened") {
        secondSaid = answerOf(second, "on");
    }
    QCOMPARE(secondSaid, QByteArray("refused"));
    QCOMPARE(holderOf(path), first.processId());

    // What the first leaves once it has ended keeps no later start out, of either umask.
    QCOMPARE(answerOf(first, "end"), QByteArray("ended"));
    QCOMPARE(answerOf(second, "end"), QByteArray("ended"));
    QCOMPARE(answerOf(second, "go"), QByteArray("turn"));
    QCOMPARE(answerOf(second, "on"), QByteArray("opened"));
    QCOMPARE(answerOf(second, "on"), QByteArray("held"));
    QCOMPARE(holderOf(path), second.processId());
    QCOMPARE(answerOf(second, "end"), QByteArray("ended"));
    QProcess later;
    later.setProcessEnvironment(environment);
    if (asNobody) {
        later.start(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=%1").arg(kNobody), QStringLiteral("--regid=%1").arg(kNobody),
                     QStringLiteral("--clear-groups"), QStringLiteral(KOV_LOCK_START), name});
    } else {
        later.start(QStringLiteral(KOV_LOCK_START), {name});
    }
    const auto stopLater = qScopeGuard([&] { endStarts({&later}); });
    QCOMPARE(lineOf(later), QByteArray("ready"));
    QCOMPARE(answerOf(later, "go"), QByteArray("held"));
}

// Where the file system takes no locks, a FIFO named as a turn beside the lock file is never
// opened (a device would answer an open, a FIFO wake a writer waiting for a reader): a start
// holds, and the entry is only looked at.
void tst_SingleInstanceLock::turnEntryThatIsNoFileIsNeverOpened()
{
    const QString name = QStringLiteral("Fifo");
    const QString path = SingleInstanceLock::lockFilePath(name);
    const SingleInstanceLock folderMade(name);
    QVERIFY(leaveLockFile(path, Before::DeadProcess, endedProcess()));
    const QByteArray fifo = QFile::encodeName(path + QStringLiteral(".turn.3"));
    ::unlink(fifo.constData());
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
    QVERIFY(::inotify_add_watch(watch, fifo.constData(), IN_OPEN) >= 0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KOV_NO_LOCKS));
    QProcess start;
    start.setProcessEnvironment(environment);
    start.start(QStringLiteral(KOV_LOCK_START), {name});
    const auto stop = qScopeGuard([&] { endStarts({&start}); });
    QCOMPARE(lineOf(start), QByteArray("ready"));
    QCOMPARE(answerOf(start, "go"), QByteArray("held"));
    alignas(inotify_event) char events[4096];
    const ssize_t got = ::read(watch, events, sizeof events);
    bool opened = false;
    for (ssize_t at = 0; at < got;) {
        const auto *event = reinterpret_cast<const inotify_event *>(events + at);
        opened = opened || (event->mask & IN_OPEN) != 0;
        at += ssize_t(sizeof(inotify_event) + event->len);
    }
    QVERIFY(!opened);
}

// Where the file system takes no locks, rounds of 2 to 8 starts race beside a turn file left at
// 2^63-1, 2^63-2 or 2^63-3 (put back each round), each pausing at every step of its turn and
// going on in an order drawn at random; 30-50 % of each round's starts are killed, each at a
// pause drawn for it or once it has said. Never do two live starts hold; once those killed have
// ended, the starts refused try once more, as the launcher tries again a second later, and one
// start of the round holds.
void tst_SingleInstanceLock::racingStartsSomeKilledBesideTheEndOfTheCountLeaveOneHolder()
{
    constexpr int kRounds = 80;
    constexpr int kMost = 8;
    const QString name = QStringLiteral("Racing");
    const QString path = SingleInstanceLock::lockFilePath(name);
    const SingleInstanceLock folderMade(name);
    const qint64 ended = endedProcess();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KOV_NO_LOCKS));
    std::unique_ptr<QProcess> starts[kMost];
    const auto launch = [&](int i) {
        starts[i] = std::make_unique<QProcess>();
        starts[i]->setProcessEnvironment(environment);
        starts[i]->start(QStringLiteral(KOV_LOCK_START), {name, QStringLiteral("paused"), QStringLiteral("turn"),
                                                          QStringLiteral("passing"), QStringLiteral("recounting")});
        return lineOf(*starts[i]) == "ready";
    };
    const auto stop = qScopeGuard([&] {
        for (const auto &start : starts) {
            if (start)
                endStarts({start.get()});
        }
    });
    for (int i = 0; i < kMost; ++i)
        QVERIFY(launch(i));
    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("drawn with seed %u", seed);
    QRandomGenerator random(seed);
    const qint64 last = std::numeric_limits<qint64>::max();
    int startsRun = 0;
    int killed = 0;
    int tries = 0;
    for (int round = 0; round < kRounds; ++round) {
        QVERIFY(leaveLockFile(path, round % 2 ? Before::Empty : Before::DeadProcess, ended));
        const qint64 left = last - qint64(random.bounded(3));
        QVERIFY(leaveLockFile(path + QStringLiteral(".turn.%1").arg(left), Before::DeadProcess, ended));
        const int count = 2 + int(random.bounded(kMost - 1));
        const size_t size = size_t(count);
        // The pause at which each is killed, or once it has said where it says first (0), -1 never.
        std::vector<int> killAt(size, -1);
        const int victims = std::max(1, (count * (30 + int(random.bounded(21))) + 50) / 100);
        for (int victim = 0; victim < victims;) {
            const int i = int(random.bounded(quint32(count)));
            if (killAt[size_t(i)] < 0) {
                killAt[size_t(i)] = int(random.bounded(5));
                ++victim;
            }
        }
        std::vector<QByteArray> said(size);
        std::vector<bool> dead(size, false);
        int holder = -1;
        // Lets the starts of goers race until each has said or is dead; false when two live ones
        // hold.
        const auto race = [&](const std::vector<int> &goers, bool kills) {
            std::vector<int> pauses(size, 0);
            std::vector<bool> paused(size, false);
            for (const int i : goers) {
                said[size_t(i)].clear();
                starts[i]->write("go\n");
                ++tries;
            }
            for (;;) {
                for (const int i : goers) {
                    if (dead[size_t(i)] || paused[size_t(i)] || !said[size_t(i)].isEmpty())
                        continue;
                    const QByteArray line = lineOf(*starts[i]);
                    if (line == "passing" || line == "turn" || line == "opened" || line == "recounting") {
                        paused[size_t(i)] = true;
                        ++pauses[size_t(i)];
                    } else {
                        said[size_t(i)] = line.isEmpty() ? QByteArray("<nothing>") : line;
                        if (line == "held") {
                            if (holder >= 0 && !dead[size_t(holder)])
                                return false;
                            holder = i;
                        }
                    }
                    const int at = kills ? killAt[size_t(i)] : -1;
                    if (at >= 0 && (!said[size_t(i)].isEmpty() || pauses[size_t(i)] == at)) {
                        starts[i]->kill();
                        TestBound::waitForProcess(*starts[i], QStringLiteral("a killed start"));
                        dead[size_t(i)] = true;
                        paused[size_t(i)] = false;
                        ++killed;
                    }
                }
                std::vector<int> waiting;
                for (const int i : goers) {
                    if (paused[size_t(i)])
                        waiting.push_back(i);
                }
                if (waiting.empty())
                    return true;
                const int next = waiting[random.bounded(quint32(waiting.size()))];
                paused[size_t(next)] = false;
                starts[next]->write("on\n");
            }
        };
        std::vector<int> goers(size);
        std::iota(goers.begin(), goers.end(), 0);
        startsRun += count;
        QVERIFY2(race(goers, true), qPrintable(QStringLiteral("round %1: two live holders").arg(round)));
        std::vector<int> again;
        for (const int i : goers) {
            if (dead[size_t(i)])
                continue;
            QVERIFY2(said[size_t(i)] == "held" || said[size_t(i)] == "refused", said[size_t(i)].constData());
            if (said[size_t(i)] == "refused") {
                QCOMPARE(answerOf(*starts[i], "end"), QByteArray("ended"));
                again.push_back(i);
            }
        }
        QVERIFY2(race(again, false), qPrintable(QStringLiteral("round %1: two live holders on trying again").arg(round)));
        QVERIFY2(holder >= 0 && !dead[size_t(holder)], qPrintable(QStringLiteral("round %1: none holds").arg(round)));
        QCOMPARE(holderOf(path), starts[holder]->processId());
        for (const int i : goers) {
            if (dead[size_t(i)]) {
                QVERIFY(launch(i));
                continue;
            }
            QVERIFY2(said[size_t(i)] == "held" || said[size_t(i)] == "refused", said[size_t(i)].constData());
            QCOMPARE(answerOf(*starts[i], "end"), QByteArray("ended"));
        }
    }
    qInfo("%d rounds: %d starts, %d killed, %d tries, never two holders, one holding each round", kRounds, startsRun,
          killed, tries);
}

void tst_SingleInstanceLock::startsWhereModeChangesAreRefusedHold_data()
{
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("before");
    for (const int mask : {022, 077}) {
        QTest::addRow("umask %03o, no lock file", mask) << mask << int(Before::Absent);
        QTest::addRow("umask %03o, a lock file naming an ended process", mask) << mask << int(Before::DeadProcess);
    }
}

// Where the file system takes no locks and refuses every mode change (a folder mounted with
// bindfs --chmod-deny), each private file a start makes is the user's alone already under the
// usual umasks: a start holds, a second is refused while it runs, and a third holds after it.
void tst_SingleInstanceLock::startsWhereModeChangesAreRefusedHold()
{
    QFETCH(int, umask);
    QFETCH(int, before);

    const QString name = QStringLiteral("NoModeChanges");
    const QString path = SingleInstanceLock::lockFilePath(name);
    const SingleInstanceLock folderMade(name);
    QVERIFY(leaveLockFile(path, Before(before), endedProcess()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KOV_NO_LOCKS " " KOV_NO_MODE_CHANGES));
    QProcess first;
    QProcess second;
    QProcess third;
    const mode_t previous = ::umask(mode_t(umask));
    for (QProcess *start : {&first, &second, &third}) {
        start->setProcessEnvironment(environment);
        start->start(QStringLiteral(KOV_LOCK_START), {name});
    }
    ::umask(previous);
    const auto stop = qScopeGuard([&] { endStarts({&first, &second, &third}); });
    for (QProcess *start : {&first, &second, &third})
        QCOMPARE(lineOf(*start), QByteArray("ready"));

    QCOMPARE(answerOf(first, "go"), QByteArray("held"));
    QCOMPARE(holderOf(path), first.processId());
    QCOMPARE(answerOf(second, "go"), QByteArray("refused"));
    QCOMPARE(answerOf(first, "end"), QByteArray("ended"));
    QCOMPARE(answerOf(third, "go"), QByteArray("held"));
    QCOMPARE(holderOf(path), third.processId());
}

// Where the file system takes no locks and refuses every mode change, a start under a umask that
// takes the owner's read (0477) would hold by a lock file its user's other starts cannot read,
// which one of the usual umask clears as naming no one, to hold beside it: the start fails, and
// one of the usual umask holds. As root, which reads any file, the starts run as nobody.
void tst_SingleInstanceLock::startWhereModeChangesAreRefusedAndTheOwnersReadIsTakenFailsSoNoneHoldsBesideIt()
{
    const QString name = QStringLiteral("NoModeChangesUnread");
    const bool asNobody = ::geteuid() == 0;
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString path = lockFileForStarts(home, name, asNobody);
    QVERIFY(!path.isEmpty());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KOV_NO_LOCKS " " KOV_NO_MODE_CHANGES));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QFileInfo(QFileInfo(path).path()).path());
    QProcess unread;
    QProcess usual;
    for (QProcess *start : {&unread, &usual})
        start->setProcessEnvironment(environment);
    const mode_t previous = ::umask(0477);
    startAs(unread, QStringLiteral(KOV_LOCK_START), {name}, asNobody);
    ::umask(022);
    startAs(usual, QStringLiteral(KOV_LOCK_START), {name}, asNobody);
    ::umask(previous);
    const auto stop = qScopeGuard([&] { endStarts({&unread, &usual}); });
    QCOMPARE(lineOf(unread), QByteArray("ready"));
    QCOMPARE(lineOf(usual), QByteArray("ready"));

    QCOMPARE(answerOf(unread, "go"), QByteArray("failed"));
    QCOMPARE(answerOf(usual, "go"), QByteArray("held"));
    QCOMPARE(holderOf(path), usual.processId());
}

void tst_SingleInstanceLock::fileTheStartCannotReadOrAnotherUsersKeepsNoStartOut_data()
{
    // The file left beside the lock: the lock file ("lock"), the instance file ("instance"), or
    // a private turn file ("private") beside a turn file numbered 2^63-1, where no number follows
    // and a start looks for other starts clearing.
    QTest::addColumn<QString>("file");
    // The process the file names: process 1, which the starts may not signal ("first"), or a
    // live process of the starts' user, running cat ("live").
    QTest::addColumn<QString>("process");
    // Whether it is another user's file that the starts can read (the test as root alone); else
    // one they cannot read.
    QTest::addColumn<bool>("readable");
    QTest::newRow("a lock file the starts cannot read") << "lock" << "live" << false;
    QTest::newRow("another user's lock file naming a live process") << "lock" << "live" << true;
    QTest::newRow("an instance file the starts cannot read") << "instance" << "live" << false;
    QTest::newRow("a private turn file of process 1 the starts cannot read, beside 2^63-1")
        << "private" << "first" << false;
    QTest::newRow("a private turn file of a live process the starts cannot read, beside 2^63-1")
        << "private" << "live" << false;
    QTest::newRow("another user's private turn file naming a live process, beside 2^63-1")
        << "private" << "live" << true;
}

// Where the file system takes no locks, a file in the lock's folder whom it names cannot be told
// keeps no start out: a start holds, a second is refused while it runs and holds once it has
// ended. A private file of a process the starts may not signal, another user's, is taken back;
// any other such file stays as it was. As root, which reads any file, the starts run as nobody
// beside root's files (of mode 0600 where they cannot read them); else the user's file has mode 000.
void tst_SingleInstanceLock::fileTheStartCannotReadOrAnotherUsersKeepsNoStartOut()
{
    QFETCH(QString, file);
    QFETCH(QString, process);
    QFETCH(bool, readable);

    const bool asNobody = ::geteuid() == 0;
    if (readable && !asNobody)
        QSKIP("Another user's file is made where the test runs as root.");
    const QString name = QStringLiteral("Untold");
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString path = lockFileForStarts(home, name, asNobody);
    QVERIFY(!path.isEmpty());
    QProcess live;
    startAs(live, QStringLiteral("cat"), {}, asNobody);
    QVERIFY(live.waitForStarted(TestBound::remainingMs()));
    const auto stopLive = qScopeGuard([&] { endStarts({&live}); });
    const qint64 named = process == QLatin1String("first") ? 1 : live.processId();
    const QString folder = QFileInfo(path).path();
    const QString target = file == QLatin1String("lock")       ? path
                           : file == QLatin1String("instance") ? folder + QStringLiteral("/%1.instance").arg(name)
                                                               : path + QStringLiteral(".turn.%1.abcdef").arg(named);
    const qint64 ended = endedProcess();
    if (file != QLatin1String("lock"))
        QVERIFY(leaveLockFile(path, Before::Empty, ended));
    if (file == QLatin1String("private"))
        QVERIFY(leaveLockFile(path + QStringLiteral(".turn.9223372036854775807"), Before::DeadProcess, ended));
    if (asNobody) {
        for (const QString &left : QDir(folder).entryList(QDir::Files)) {
            const QByteArray file = QFile::encodeName(folder + QLatin1Char('/') + left);
            QCOMPARE(::chown(file.constData(), kNobody, kNobody), 0);
        }
    }
    const mode_t mode = readable ? 0644 : asNobody ? 0600 : 0;
    QVERIFY(writeFile(target, holderText(named, "cat"), mode));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KOV_NO_LOCKS));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QFileInfo(folder).path());
    QProcess first;
    QProcess second;
    for (QProcess *start : {&first, &second}) {
        start->setProcessEnvironment(environment);
        startAs(*start, QStringLiteral(KOV_LOCK_START), {name}, asNobody);
    }
    const auto stop = qScopeGuard([&] { endStarts({&first, &second}); });
    QCOMPARE(lineOf(first), QByteArray("ready"));
    QCOMPARE(lineOf(second), QByteArray("ready"));

    QCOMPARE(answerOf(first, "go"), QByteArray("held"));
    QCOMPARE(holderOf(path), first.processId());
    QCOMPARE(answerOf(second, "go"), QByteArray("refused"));
    for (QProcess *start : {&first, &second})
        QCOMPARE(answerOf(*start, "end"), QByteArray("ended"));
    QCOMPARE(answerOf(second, "go"), QByteArray("held"));
    QCOMPARE(holderOf(path), second.processId());
    if (file == QLatin1String("private") && process == QLatin1String("first")) {
        QVERIFY(!QFileInfo::exists(target));
    } else if (file != QLatin1String("lock")) {
        QCOMPARE(modeOf(target), int(mode));
        QCOMPARE(QFileInfo(target).size(), qint64(holderText(named, "cat").size()));
    }
}

void tst_SingleInstanceLock::fifoPutInAFilesPlaceBeforeItsOpenIsNeverWaitedFor_data()
{
    // The file a FIFO takes the place of: the lock file, naming an ended process ("lock"); a
    // turn file naming one ("turn"); a private turn file naming a live process, beside a turn
    // file numbered 2^63-1 ("private").
    QTest::addColumn<QString>("file");
    QTest::newRow("the lock file") << "lock";
    QTest::newRow("a turn file") << "turn";
    QTest::newRow("a private turn file") << "private";
}

// Where the file system takes no locks, a FIFO is put in the place of a file beside the lock
// once the start has looked at it and before it opens it to read whom it names: the start
// neither waits for a writer nor reads the FIFO as a file, and holds; a second is refused.
void tst_SingleInstanceLock::fifoPutInAFilesPlaceBeforeItsOpenIsNeverWaitedFor()
{
    QFETCH(QString, file);

    const QString name = QStringLiteral("Swapped");
    const QString path = SingleInstanceLock::lockFilePath(name);
    const SingleInstanceLock folderMade(name);
    QDir folder = QFileInfo(path).dir();
    for (const QString &left : folder.entryList({name + QStringLiteral(".lock.*")}, QDir::AllEntries | QDir::System))
        QVERIFY(folder.remove(left));
    const qint64 ended = endedProcess();
    QVERIFY(leaveLockFile(path, Before::DeadProcess, ended));
    QProcess live;
    live.start(QStringLiteral("cat"), QStringList());
    QVERIFY(live.waitForStarted(TestBound::remainingMs()));
    const auto stopLive = qScopeGuard([&] { endStarts({&live}); });
    QString target = path;
    if (file == QLatin1String("turn")) {
        target = path + QStringLiteral(".turn.5");
        QVERIFY(leaveLockFile(target, Before::DeadProcess, ended));
    } else if (file == QLatin1String("private")) {
        QVERIFY(leaveLockFile(path + QStringLiteral(".turn.9223372036854775807"), Before::DeadProcess, ended));
        target = path + QStringLiteral(".turn.%1.abcdef").arg(live.processId());
        QVERIFY(writeFile(target, holderText(live.processId(), "cat"), 0600));
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KOV_NO_LOCKS));
    QProcess first;
    QProcess second;
    for (QProcess *start : {&first, &second})
        start->setProcessEnvironment(environment);
    first.start(QStringLiteral(KOV_LOCK_START), {name, QStringLiteral("reading")});
    second.start(QStringLiteral(KOV_LOCK_START), {name});
    const auto stop = qScopeGuard([&] { endStarts({&first, &second}); });
    QCOMPARE(lineOf(first), QByteArray("ready"));
    QCOMPARE(lineOf(second), QByteArray("ready"));

    const QByteArray reading = "reading " + QFile::encodeName(QFileInfo(target).fileName());
    bool swapped = false;
    QByteArray said = answerOf(first, "go");
    for (; said.startsWith("reading "); said = answerOf(first, "on")) {
        if (said != reading || swapped)
            continue;
        const QByteArray fifo = QFile::encodeName(path + QStringLiteral(".fifo"));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        QCOMPARE(::rename(fifo.constData(), QFile::encodeName(target).constData()), 0);
        swapped = true;
    }
    QVERIFY(swapped);
    QCOMPARE(said, QByteArray("held"));
    QCOMPARE(holderOf(path), first.processId());
    QCOMPARE(answerOf(second, "go"), QByteArray("refused"));
}

void tst_SingleInstanceLock::startsWhoseUmaskTakesAnOwnersRightWhereLocksWorkLeaveOneHolder_data()
{
    QTest::addColumn<int>("umask");
    QTest::newRow("the owner's read taken (0477)") << 0477;
    QTest::newRow("the owner's write taken (0277)") << 0277;
}

// Where locks work, starts under a umask that takes the owner's read or write make the instance
// and lock files without it: a start holds, a second is refused while it runs and holds once it
// has ended, and after it a start of the usual umask. As root, which opens any file, the starts
// run as nobody.
void tst_SingleInstanceLock::startsWhoseUmaskTakesAnOwnersRightWhereLocksWorkLeaveOneHolder()
{
    QFETCH(int, umask);

    const QString name = QStringLiteral("UmaskLocked");
    const bool asNobody = ::geteuid() == 0;
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString path = lockFileForStarts(home, name, asNobody);
    QVERIFY(!path.isEmpty());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QFileInfo(QFileInfo(path).path()).path());
    QProcess first;
    QProcess second;
    QProcess later;
    const mode_t previous = ::umask(mode_t(umask));
    for (QProcess *start : {&first, &second}) {
        start->setProcessEnvironment(environment);
        startAs(*start, QStringLiteral(KOV_LOCK_START), {name}, asNobody);
    }
    ::umask(previous);
    later.setProcessEnvironment(environment);
    startAs(later, QStringLiteral(KOV_LOCK_START), {name}, asNobody);
    const auto stop = qScopeGuard([&] { endStarts({&first, &second, &later}); });
    for (QProcess *start : {&first, &second, &later})
        QCOMPARE(lineOf(*start), QByteArray("ready"));

    QCOMPARE(answerOf(first, "go"), QByteArray("held"));
    QCOMPARE(modeOf(path) & 0600, 0600 & ~umask);
    QCOMPARE(answerOf(second, "go"), QByteArray("refused"));
    for (QProcess *start : {&first, &second})
        QCOMPARE(answerOf(*start, "end"), QByteArray("ended"));
    QCOMPARE(answerOf(second, "go"), QByteArray("held"));
    QCOMPARE(answerOf(later, "go"), QByteArray("refused"));
    QCOMPARE(answerOf(second, "end"), QByteArray("ended"));
    QCOMPARE(answerOf(later, "end"), QByteArray("ended"));
    QCOMPARE(answerOf(later, "go"), QByteArray("held"));
}

// Where the file system takes no locks, a start reads the turn before the last of the count as
// naming no one and stops before taking the last; the last is then left naming no one, as by a
// start that took it and ended. A second start, whose opens of other processes' private turn files
// fail as on a network file system answering late, finds no number after the last: it cannot
// tell that the first is not clearing, so it neither counts again nor clears beside it. Counting
// again would let both clear the lock file naming an ended process at once, the first removing the
// second's lock file once it holds: two holders.
void tst_SingleInstanceLock::startWhosePrivateTurnFileFailsToReadKeepsTheCountFromStartingAgain()
{
    const QString name = QStringLiteral("FailingReads");
    const QString path = SingleInstanceLock::lockFilePath(name);
    const SingleInstanceLock folderMade(name);
    const qint64 ended = endedProcess();
    const qint64 last = std::numeric_limits<qint64>::max();
    QVERIFY(leaveLockFile(path, Before::DeadProcess, ended));
    QVERIFY(leaveLockFile(path + QStringLiteral(".turn.%1").arg(last - 1), Before::DeadProcess, ended));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KOV_NO_LOCKS));
    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(QStringLiteral(KOV_LOCK_START), {name, QStringLiteral("passing"), QStringLiteral("paused")});
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KOV_NO_LOCKS " " KOV_FAILING_READS));
    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(KOV_LOCK_START), {name, QStringLiteral("turn")});
    const auto stop = qScopeGuard([&] { endStarts({&first, &second}); });
    QCOMPARE(lineOf(first), QByteArray("ready"));
    QCOMPARE(lineOf(second), QByteArray("ready"));

    QCOMPARE(answerOf(first, "go"), QByteArray("passing"));
    QVERIFY(leaveLockFile(path + QStringLiteral(".turn.%1").arg(last), Before::DeadProcess, ended));
    const QByteArray secondSaid = answerOf(second, "go");
    QByteArray firstSaid = answerOf(first, "on");
    if (secondSaid == "turn") {
        // The second counted again and has its turn; the first takes the last number, freed.
        QCOMPARE(firstSaid, QByteArray("opened"));
        QCOMPARE(answerOf(second, "on"), QByteArray("held"));
        firstSaid = answerOf(first, "on");
        QFAIL(qPrintable(QStringLiteral("the second held, and the first said %1").arg(QString::fromLatin1(firstSaid))));
    }
    QCOMPARE(secondSaid, QByteArray("refused"));
    while (firstSaid == "passing" || firstSaid == "opened")
        firstSaid = answerOf(first, "on");
    QCOMPARE(firstSaid, QByteArray("held"));
    QCOMPARE(holderOf(path), first.processId());
}

// Where the file system takes no locks, a folder named as a private turn file of a live process
// is no start's, whose read failing would count it as clearing: beside a turn file numbered
// 2^63-1, a start holds, a second is refused while it runs and holds once it has ended. The
// folder stays.
void tst_SingleInstanceLock::folderNamedAsALiveProcesssPrivateTurnFileKeepsNoStartOut()
{
    const QString name = QStringLiteral("PrivateFolder");
    const QString path = SingleInstanceLock::lockFilePath(name);
    const SingleInstanceLock folderMade(name);
    const qint64 ended = endedProcess();
    QVERIFY(leaveLockFile(path, Before::DeadProcess, ended));
    QVERIFY(leaveLockFile(path + QStringLiteral(".turn.9223372036854775807"), Before::DeadProcess, ended));
    QProcess live;
    live.start(QStringLiteral("cat"), QStringList());
    QVERIFY(live.waitForStarted(TestBound::remainingMs()));
    const auto stopLive = qScopeGuard([&] { endStarts({&live}); });
    const QString folder = path + QStringLiteral(".turn.%1.abcdef").arg(live.processId());
    QVERIFY(QDir().mkpath(folder));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KOV_NO_LOCKS));
    QProcess first;
    QProcess second;
    for (QProcess *start : {&first, &second}) {
        start->setProcessEnvironment(environment);
        start->start(QStringLiteral(KOV_LOCK_START), {name});
    }
    const auto stop = qScopeGuard([&] { endStarts({&first, &second}); });
    QCOMPARE(lineOf(first), QByteArray("ready"));
    QCOMPARE(lineOf(second), QByteArray("ready"));

    QCOMPARE(answerOf(first, "go"), QByteArray("held"));
    QCOMPARE(answerOf(second, "go"), QByteArray("refused"));
    for (QProcess *start : {&first, &second})
        QCOMPARE(answerOf(*start, "end"), QByteArray("ended"));
    QCOMPARE(answerOf(second, "go"), QByteArray("held"));
    QCOMPARE(holderOf(path), second.processId());
    QVERIFY(QFileInfo(folder).isDir());
}

// Where the file system takes no locks, a start removes the private files of a process it finds
// ended as it reads the folder. The number may be given to a new start meanwhile, whose files the
// folder then gives after the ask (here the first ask answers that a live process has ended, later
// ones truly): the ended start's file goes, the live one's stay.
void tst_SingleInstanceLock::privateFilesOfANumberGivenAnewSinceItWasAskedAfterStay()
{
    const QString name = QStringLiteral("Renumbered");
    const QString path = SingleInstanceLock::lockFilePath(name);
    const SingleInstanceLock folderMade(name);
    QDir folder = QFileInfo(path).dir();
    QProcess live;
    live.start(QStringLiteral("cat"), QStringList());
    QVERIFY(live.waitForStarted(TestBound::remainingMs()));
    const auto stopLive = qScopeGuard([&] { endStarts({&live}); });
    const QByteArray text = holderText(live.processId(), "cat");
    const QString number = QString::number(live.processId());
    const QStringList kept{name + QStringLiteral(".lock.%1.kept01").arg(number),
                           name + QStringLiteral(".lock.turn.%1.kept02").arg(number)};
    for (const QString &file : kept)
        QVERIFY(writeFile(folder.filePath(file), text, 0600));
    // The ended start's file, one the folder gives before the live one's, in its own order.
    QString left;
    for (int candidate = 0; candidate < 64 && left.isEmpty(); ++candidate) {
        const QString file = name + QStringLiteral(".lock.%1.left%2").arg(number).arg(candidate, 2, 10, QLatin1Char('0'));
        QVERIFY(writeFile(folder.filePath(file), text, 0600));
        const QStringList order = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
        if (order.indexOf(file) < order.indexOf(kept.at(0)) && order.indexOf(file) < order.indexOf(kept.at(1)))
            left = file;
        else
            QVERIFY(folder.remove(file));
    }
    if (left.isEmpty())
        QSKIP("The folder gives no new file before the live process's.");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KOV_NO_LOCKS " " KOV_ENDED_AT_FIRST_ASK));
    environment.insert(QStringLiteral("KOV_ENDED_NUMBER"), number);
    QProcess start;
    start.setProcessEnvironment(environment);
    start.start(QStringLiteral(KOV_LOCK_START), {name});
    const auto stop = qScopeGuard([&] { endStarts({&start}); });
    QCOMPARE(lineOf(start), QByteArray("ready"));

    QCOMPARE(answerOf(start, "go"), QByteArray("held"));
    QVERIFY(!folder.exists(left));
    for (const QString &file : kept)
        QVERIFY2(folder.exists(file), qPrintable(file));
}

// Where the file system takes no locks, each file a start links into the place of the lock file
// or of a turn is on the disk before it has that name: another machine reading it by that name
// sees it whole, never empty.
void tst_SingleInstanceLock::filesReachTheDiskBeforeTheirNames()
{
    const QString path = SingleInstanceLock::lockFilePath(QStringLiteral("Synced"));
    const SingleInstanceLock folderMade(QStringLiteral("Synced"));
    QVERIFY(leaveLockFile(path, Before::DeadProcess, endedProcess()));
    QTemporaryDir records;
    QVERIFY(records.isValid());
    const QString links = records.filePath(QStringLiteral("links"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KOV_NO_LOCKS " " KOV_SYNCED_LINKS));
    environment.insert(QStringLiteral("KOV_LINKS_RECORD"), links);
    QProcess start;
    start.setProcessEnvironment(environment);
    start.start(QStringLiteral(KOV_LOCK_START), {QStringLiteral("Synced")});
    const auto stop = qScopeGuard([&] { endStarts({&start}); });
    QCOMPARE(lineOf(start), QByteArray("ready"));
    QCOMPARE(answerOf(start, "go"), QByteArray("held"));
    QCOMPARE(answerOf(start, "end"), QByteArray("ended"));
    QFile record(links);
    QVERIFY(record.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = record.readAll().split('\n');
    // Its turn, the turn passed on and its lock file.
    QStringList unsynced;
    int synced = 0;
    for (const QByteArray &line : lines) {
        if (line.startsWith("synced "))
            ++synced;
        else if (!line.isEmpty())
            unsynced << QString::fromLocal8Bit(line);
    }
    QCOMPARE(unsynced, QStringList());
    QCOMPARE(synced, 3);
}

void tst_SingleInstanceLock::namesAreIndependent()
{
    SingleInstanceLock halvane(QStringLiteral("Halvane"));
    SingleInstanceLock other(QStringLiteral("Other"));
    QCOMPARE(halvane.tryLock(), SingleInstanceLock::Acquired);
    QCOMPARE(other.tryLock(), SingleInstanceLock::Acquired);
}

void tst_SingleInstanceLock::folderInThePlaceOfTheLockFails()
{
    const QString path = SingleInstanceLock::lockFilePath(QStringLiteral("Blocked"));
    QVERIFY(QDir().mkpath(path));
    SingleInstanceLock lock(QStringLiteral("Blocked"));
    QCOMPARE(lock.tryLock(), SingleInstanceLock::Failed);
    QVERIFY(!lock.isLocked());
}

void tst_SingleInstanceLock::lockFolderIsTheUsersAlone_data()
{
    QTest::addColumn<QString>("before"); // the folder "Halvane" before the lock is made
    QTest::addColumn<bool>("acquired");
    QTest::newRow("missing") << "missing" << true;
    QTest::newRow("made open by the registry") << "0755" << true;
    QTest::newRow("another user's") << "other user" << false;
    QTest::newRow("a link to another folder") << "link" << false;
}

// The folder is made 0700, or made so; one that another user made first, or a link someone
// put in its place, is never used.
void tst_SingleInstanceLock::lockFolderIsTheUsersAlone()
{
    QFETCH(QString, before);
    QFETCH(bool, acquired);
    QTemporaryDir home;
    ScopedEnvironment config("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    const QString folder = home.filePath(QStringLiteral(".config/Halvane"));
    const QString elsewhere = home.filePath(QStringLiteral("elsewhere"));
    if (before == QLatin1String("link")) {
        QVERIFY(QDir().mkpath(elsewhere) && QDir().mkpath(QFileInfo(folder).path()));
        QVERIFY(QFile::link(elsewhere, folder));
    } else if (before != QLatin1String("missing")) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile(folder + QStringLiteral("/registry.ini")).open(QIODevice::WriteOnly));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        if (before == QLatin1String("other user"))
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
    }

    SingleInstanceLock lock(QStringLiteral("Halvane"));
    QCOMPARE(lock.tryLock(), acquired ? SingleInstanceLock::Acquired : SingleInstanceLock::Failed);
    QCOMPARE(QFile::exists(folder + QStringLiteral("/Halvane.lock")), acquired);
    QVERIFY(!QFile::exists(elsewhere + QStringLiteral("/Halvane.lock")));
    uid_t owner = 0;
    const int mode = modeOf(folder, &owner);
    if (acquired) {
        QCOMPARE(mode, 0700);
        QCOMPARE(owner, ::geteuid());
    } else if (before == QLatin1String("other user")) {
        QCOMPARE(mode, 0755);
        QCOMPARE(owner, uid_t(65534));
    }
    if (before == QLatin1String("0755"))
        QVERIFY(QFile::exists(folder + QStringLiteral("/registry.ini")));
}

QTEST_GUILESS_MAIN(tst_SingleInstanceLock)
#include "tst_SingleInstanceLock.moc"
