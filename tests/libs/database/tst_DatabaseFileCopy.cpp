#include "BusyWait.h"
#include "DbTestFixture.h"
#include "TestBound.h"
#include "WriteInProgress.h"

#include <database/DatabaseFileCopy.h>
#include <database/DbOperation_p.h>
#include <database/KOVDataBase.h>
#include <database/OwnCopyHold_p.h>
#include <sqlcipher/SqlCipherDriver.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

class tst_DatabaseFileCopy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_fixture = std::make_unique<DbTestFixture>();
        QVERIFY(m_fixture->isOpen());
    }

    void failureLeavesNoCopy_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("the last copy cannot be made") << "taken";
        QTest::newRow("stopped in the last copy") << "stopped";
    }

    // A copy that fails at its last file takes away the copies it made before, and leaves a file
    // it did not make where it stands.
    void failureLeavesNoCopy()
    {
        QFETCH(QString, failure);
        const QStringList files = {m_fixture->programDir() + QStringLiteral("/sys.db"),
                                   m_fixture->programDir() + QStringLiteral("/mseg.db"),
                                   m_fixture->userDir() + QStringLiteral("/user.db")};
        QTemporaryDir folder;
        QStringList targets;
        for (const QString &file : files)
            targets.append(folder.filePath(QFileInfo(file).fileName()));
        if (failure == QLatin1String("taken")) {
            QFile taken(targets.last());
            QVERIFY(taken.open(QIODevice::WriteOnly));
            QCOMPARE(taken.write("not ours"), qint64(8));
        }
        // Stopped once the last copy is begun.
        const auto stopped = [&] { return failure == QLatin1String("stopped") && QFileInfo::exists(targets.last()); };

        const DatabaseFileCopy::Result result = DatabaseFileCopy::copy(files, targets, DbTestFixture::password(), stopped);

        if (failure == QLatin1String("taken")) {
            QCOMPARE(int(result.outcome), int(DatabaseFileCopy::Outcome::NotWritten));
            QCOMPARE(result.file, targets.last());
            QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList(QStringLiteral("user.db")));
            QFile taken(targets.last());
            QVERIFY(taken.open(QIODevice::ReadOnly));
            QCOMPARE(taken.readAll(), QByteArray("not ours"));
        } else {
            QCOMPARE(int(result.outcome), int(DatabaseFileCopy::Outcome::Stopped));
            QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
        }
    }

    // The copy holds the files' shared locks for its byte copies, for seconds on a heavy user's
    // file, and would refuse the commits of this process's writes meanwhile: a write of the
    // background waits for the copy before it begins, outside its bound and without the
    // database (the window reads on), and is stored once the copy has let go.
    void aWriteBesideThisProcesssCopyWaitsForItAndIsStored()
    {
        const QStringList files = {m_fixture->programDir() + QStringLiteral("/sys.db"),
                                   m_fixture->programDir() + QStringLiteral("/mseg.db"),
                                   m_fixture->userDir() + QStringLiteral("/user.db")};
        QTemporaryDir folder;
        QStringList targets;
        for (const QString &file : files)
            targets.append(folder.filePath(QFileInfo(file).fileName()));
        // Refused commits would end the write after a bound of 600 ms.
        const BusyWait wait(50);
        QVERIFY(KOVDataBase::addFileUpload(QStringLiteral("shkj"), QStringLiteral("c"), QStringLiteral("u"),
                                           QStringLiteral("a.txt"), QStringLiteral("/tmp/a.txt"), QStringLiteral("1"),
                                           QStringLiteral("1"), QString())
                == 0);
        const int fileId = KOVDataBase::getAllUpload(QStringLiteral("shkj"), QStringLiteral("c"), QStringLiteral("u"))
                               .value(QStringLiteral("fileid"))
                               .toInt();
        const SqlCipherDriver &driver = *qobject_cast<const SqlCipherDriver *>(DbOperation::connection().driver());
        const quint64 refused = driver.busyRefusals();

        // The copy holds the files at its first block until the test lets it go on.
        QSemaphore copying, goOn;
        std::atomic<bool> first{true};
        DatabaseFileCopy::Result result;
        std::unique_ptr<QThread> copy(QThread::create([&] {
            result = DatabaseFileCopy::copy(files, targets, DbTestFixture::password(), [&] {
                if (first.exchange(false)) {
                    copying.release();
                    goOn.tryAcquire(1, TestBound::remainingMs());
                }
                return false;
            });
        }));
        copy->start();
        QVERIFY(copying.tryAcquire(1, TestBound::remainingMs()));
        std::atomic<int> stored{-2};
        std::unique_ptr<QThread> writer(QThread::create([&] { stored = KOVDataBase::updateFileUploadPercent(fileId, 42); }));
        writer->start();
        const bool waits = TestBound::waitUntil([&] { return OwnCopyHold::waiting() == 1 || writer->isFinished(); });
        // The window reads meanwhile.
        const QString percent = KOVDataBase::getAllUpload(QStringLiteral("shkj"), QStringLiteral("c"), QStringLiteral("u"))
                                    .value(QStringLiteral("percent"));
        goOn.release();
        KOV_WAIT_THREAD(*copy);
        KOV_WAIT_THREAD(*writer);
        QVERIFY(waits);
        QCOMPARE(int(result.outcome), int(DatabaseFileCopy::Outcome::Copied));
        QVERIFY(percent != QLatin1String("42"));
        QCOMPARE(stored.load(), 0);
        QCOMPARE(driver.busyRefusals(), refused);
        QCOMPARE(KOVDataBase::getAllUpload(QStringLiteral("shkj"), QStringLiteral("c"), QStringLiteral("u"))
                     .value(QStringLiteral("percent")),
                 QStringLiteral("42"));
    }

private:
    std::unique_ptr<DbTestFixture> m_fixture;
};

QTEST_GUILESS_MAIN(tst_DatabaseFileCopy)

#include "tst_DatabaseFileCopy.moc"
