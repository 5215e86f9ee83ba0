#include <win/SingleInstanceLock.h>

#include <ScopedEnvironment.h>
#include <TestBound.h>

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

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
