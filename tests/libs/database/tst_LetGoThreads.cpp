#include "DbTestFixture.h"
#include "TestBound.h"

#include <database/DatabaseFileCopy.h>
#include <database/DbOperation_p.h>
#include <database/FileConnection_p.h>
#include <database/LetGoThreads.h>

#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Whether the thread of that id waits in pause(), as a thread held past the end does.
bool pausing(pid_t thread)
{
    QFile call(QStringLiteral("/proc/self/task/%1/syscall").arg(thread));
    return call.open(QIODevice::ReadOnly) && call.readAll().startsWith(QByteArray::number(SYS_pause) + ' ');
}

} // namespace

class tst_LetGoThreads : public QObject
{
    Q_OBJECT

private slots:
    // The application's end asks the threads let go to stop and waits for them: one that stops
    // when asked has ended as the end returns. One held past the bound goes no further than its
    // next look: its connection stays in Qt's list, which exit destroys.
    void endWaitsForLetGoThreadsAndHoldsTheLate()
    {
        DbTestFixture fixture;
        QVERIFY(fixture.isOpen());
        std::atomic_bool stoppedEnded{false};
        std::unique_ptr<QThread> stopping(QThread::create([&stoppedEnded] {
            while (!QThread::currentThread()->isInterruptionRequested())
                QThread::msleep(1);
            LetGoThreads::stayOutOfExit();
            stoppedEnded = true;
        }));
        QSemaphore opened;
        QSemaphore gate;
        std::atomic<pid_t> lateId{0};
        std::atomic_bool lateEnded{false};
        const QString file = fixture.userDir() + QStringLiteral("/user.db");
        // Never destroyed: it never ends.
        QThread *late = QThread::create([&] {
            {
                FileConnection connection(file, DbTestFixture::password());
                lateId = pid_t(gettid());
                opened.release();
                gate.acquire();
            }
            lateEnded = true;
        });
        LetGoThreads::add(stopping.get());
        LetGoThreads::add(late);
        stopping->start();
        late->start();
        QVERIFY(opened.tryAcquire(1, TestBound::remainingMs()));
        const int connections = QSqlDatabase::connectionNames().size();

        QVERIFY(!LetGoThreads::end());
        QVERIFY(stoppedEnded);
        QVERIFY(stopping->isFinished());

        gate.release();
        KOV_TRY_VERIFY(pausing(lateId) || lateEnded);
        QVERIFY(!lateEnded);
        QCOMPARE(QSqlDatabase::connectionNames().size(), connections);
    }

    // A copy of the databases (a backup's) held past the end, asked to stop as it copies, is
    // held with none of their locks: the window's writes of its own end still commit.
    void copyHeldPastTheEndLeavesTheDatabasesWritable()
    {
        DbTestFixture fixture;
        QVERIFY(fixture.isOpen());
        const QStringList files = {fixture.programDir() + QStringLiteral("/sys.db"),
                                   fixture.programDir() + QStringLiteral("/mseg.db"),
                                   fixture.userDir() + QStringLiteral("/user.db")};
        QTemporaryDir folder;
        QStringList targets;
        for (const QString &file : files)
            targets.append(folder.filePath(QFileInfo(file).fileName()));
        // The thread never ends: what it uses is never destroyed.
        auto *inCopy = new QSemaphore;
        auto *gate = new QSemaphore;
        auto *copyingId = new std::atomic<pid_t>{0};
        QThread *copying = QThread::create([=] {
            *copyingId = pid_t(gettid());
            bool asked = false;
            DatabaseFileCopy::copy(files, targets, DbTestFixture::password(), [&] {
                if (!asked) {
                    asked = true;
                    inCopy->release();
                    gate->acquire();
                }
                // As a backup's worker looks at its stop.
                LetGoThreads::stayOutOfExit();
                return QThread::currentThread()->isInterruptionRequested();
            });
            LetGoThreads::stayOutOfExit();
        });
        LetGoThreads::add(copying);
        copying->start();
        QVERIFY(inCopy->tryAcquire(1, TestBound::remainingMs()));

        QVERIFY(!LetGoThreads::end());
        gate->release();
        KOV_TRY_VERIFY(pausing(*copyingId));

        QVERIFY(DbOperation::writeWhole(QStringLiteral("user.written_at_the_end"), [](DbOperation &write) {
            return write.exec(QStringLiteral("create table user.written_at_the_end(x)"));
        }));
    }

    // A connection of a thread held past the end, which goes with its file still read in a
    // transaction (a step that failed before its commit), lets go of the file's lock first.
    void connectionClosedPastTheEndLeavesItsFileWritable()
    {
        DbTestFixture fixture;
        QVERIFY(fixture.isOpen());
        const QString file = fixture.userDir() + QStringLiteral("/user.db");
        // The thread never ends: what it uses is never destroyed.
        auto *reading = new QSemaphore;
        auto *gate = new QSemaphore;
        auto *readerId = new std::atomic<pid_t>{0};
        QThread *reader = QThread::create([=] {
            *readerId = pid_t(gettid());
            FileConnection connection(file, DbTestFixture::password());
            QSqlQuery query(connection.database());
            const bool read = query.exec(QStringLiteral("BEGIN"))
                              && query.exec(QStringLiteral("select count(*) from main.sqlite_master")) && query.next();
            query.finish();
            if (read)
                reading->release();
            gate->acquire();
        });
        LetGoThreads::add(reader);
        reader->start();
        QVERIFY(reading->tryAcquire(1, TestBound::remainingMs()));

        QVERIFY(!LetGoThreads::end());
        gate->release();
        KOV_TRY_VERIFY(pausing(*readerId));

        QVERIFY(DbOperation::writeWhole(QStringLiteral("user.written_after_a_held_close"), [](DbOperation &write) {
            return write.exec(QStringLiteral("create table user.written_after_a_held_close(x)"));
        }));
    }
};

QTEST_GUILESS_MAIN(tst_LetGoThreads)

#include "tst_LetGoThreads.moc"
