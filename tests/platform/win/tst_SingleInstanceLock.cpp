#include <win/SingleInstanceLock.h>

#include <QtTest>

class tst_SingleInstanceLock : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void oneHolderAtATime();
    void lockOfEndedProcessIsTakenOver();
    void namesAreIndependent();
    void folderInThePlaceOfTheLockFails();

private:
    QTemporaryDir m_runtime;
};

void tst_SingleInstanceLock::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    QFile::setPermissions(m_runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    QCOMPARE(SingleInstanceLock::lockFilePath(QStringLiteral("Halvane")),
             m_runtime.path() + QStringLiteral("/Halvane.lock"));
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
    QVERIFY(ended.waitForFinished());
    const qint64 pid = ended.processId() ? ended.processId() : 999999;

    QFile stale(SingleInstanceLock::lockFilePath(QStringLiteral("Halvane")));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray::number(pid) + "\nHalvaneApp\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();

    SingleInstanceLock lock(QStringLiteral("Halvane"));
    QCOMPARE(lock.tryLock(), SingleInstanceLock::Acquired);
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

QTEST_GUILESS_MAIN(tst_SingleInstanceLock)
#include "tst_SingleInstanceLock.moc"
