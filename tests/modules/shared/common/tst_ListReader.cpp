#include <shared/common/ListReader.h>

#include <TestBound.h>

#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <unistd.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// The process's resident memory, in MiB.
long residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const long pages = statm.readAll().split(' ').value(1).toLong();
    return pages * sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

} // namespace

class tst_ListReader : public QObject
{
    Q_OBJECT

private slots:
    void workRunsOffTheOwnersThreadAndDoneOnIt();
    void readsAskedDuringOneCollapseIntoTheLast();
    void cancelStopsTheReadInHandAndDropsTheWaitingOne();
    void readerGoneDuringWorkLetsGoOfItAndCallsNoDone();
    void readerGoneAsksTheWorkInHandToStop();
    void aReadMadeAsItStartsSeesWhatTheReadBeforeLeft();
    void aReadGivesBackWhatItFreed_data();
    void aReadGivesBackWhatItFreed();
    void whatAStoppedWorkLeavesIsFreedOnceItsOwnerWent();
};

void tst_ListReader::workRunsOffTheOwnersThreadAndDoneOnIt()
{
    ListReader reader;
    QSignalSpy idle(&reader, &ListReader::idle);
    QThread *workThread = nullptr;
    QThread *doneThread = nullptr;
    reader.read([&] { workThread = QThread::currentThread(); },
                [&] { doneThread = QThread::currentThread(); });
    QVERIFY(reader.isReading());
    QVERIFY(idle.wait(TestBound::remainingMs()));
    QVERIFY(workThread);
    QVERIFY(workThread != QThread::currentThread());
    QCOMPARE(doneThread, QThread::currentThread());
    QVERIFY(!reader.isReading());
}

void tst_ListReader::readsAskedDuringOneCollapseIntoTheLast()
{
    ListReader reader;
    QSignalSpy idle(&reader, &ListReader::idle);
    QSemaphore held;
    QStringList worked;
    QStringList done;
    const auto ask = [&](const QString &name, bool hold) {
        reader.read(
            [&held, &worked, name, hold] {
                if (hold)
                    held.acquire();
                worked << name;
            },
            [&done, name] { done << name; });
    };
    ask(QStringLiteral("first"), true);
    ask(QStringLiteral("second"), false);
    ask(QStringLiteral("third"), false);
    ask(QStringLiteral("last"), false);
    held.release();
    QVERIFY(idle.wait(TestBound::remainingMs()));
    QCOMPARE(worked, (QStringList{QStringLiteral("first"), QStringLiteral("last")}));
    QCOMPARE(done, worked);
    QCOMPARE(idle.count(), 1);
}

// The owner no longer wants the lists (another account signed on): the read in hand is asked
// to stop and let go of, and a read asked next starts at once, on a thread of its own.
void tst_ListReader::cancelStopsTheReadInHandAndDropsTheWaitingOne()
{
    ListReader reader;
    QSignalSpy idle(&reader, &ListReader::idle);
    auto started = std::make_shared<QSemaphore>();
    auto stopped = std::make_shared<std::atomic_bool>(false);
    QStringList done;
    reader.read(
        [started, stopped] {
            started->release();
            while (!ListReader::stopAsked())
                QThread::yieldCurrentThread();
            *stopped = true;
        },
        [&] { done << QStringLiteral("held"); });
    reader.read([] {}, [&] { done << QStringLiteral("waiting"); });
    QVERIFY(started->tryAcquire(1, TestBound::remainingMs()));
    reader.cancel();
    QVERIFY(!reader.isReading());
    QCOMPARE(idle.count(), 1);
    KOV_TRY_VERIFY(*stopped);
    // A read asked after the cancel is done as ever.
    reader.read([] {}, [&] { done << QStringLiteral("after"); });
    QVERIFY(idle.wait(TestBound::remainingMs()));
    QCOMPARE(done, QStringList{QStringLiteral("after")});
}

// The owner goes (a tab closed) while the work holds the reader's thread: the owner waits for
// none of it, the work ends on its own and its done never runs.
void tst_ListReader::readerGoneDuringWorkLetsGoOfItAndCallsNoDone()
{
    auto started = std::make_shared<QSemaphore>();
    auto held = std::make_shared<QSemaphore>();
    auto workEnded = std::make_shared<std::atomic_bool>(false);
    bool done = false;
    {
        ListReader reader;
        reader.read(
            [started, held, workEnded] {
                started->release();
                held->tryAcquire(1, TestBound::remainingMs());
                *workEnded = true;
            },
            [&] { done = true; });
        QVERIFY(started->tryAcquire(1, TestBound::remainingMs()));
    }
    QVERIFY(!*workEnded);
    held->release();
    KOV_TRY_VERIFY(*workEnded);
    QCoreApplication::processEvents();
    QVERIFY(!done);
}

// The owner's rows change with each done: a read is made as it starts, once the read before it
// is done; a read its done asks replaces the waiting one and starts once that done returns.
void tst_ListReader::aReadMadeAsItStartsSeesWhatTheReadBeforeLeft()
{
    ListReader reader;
    QSignalSpy idle(&reader, &ListReader::idle);
    QSemaphore held;
    int shown = 0;
    QList<int> madeAt;
    const std::function<ListReader::Read()> make = [&] {
        madeAt << shown;
        const bool first = madeAt.size() == 1;
        ListReader::Read read;
        read.work = [&held, first] {
            if (first)
                held.acquire();
        };
        read.done = [&, first] {
            ++shown;
            if (first)
                reader.read(make);
        };
        return read;
    };
    reader.read(make);
    reader.read(make);
    held.release();
    QVERIFY(idle.wait(TestBound::remainingMs()));
    QCOMPARE(madeAt, (QList<int>{0, 1}));
    QCOMPARE(shown, 2);
    QCOMPARE(idle.count(), 1);
}

// A work that reads until it is asked to stop (a list read from the database heeds it between
// its parts) ends when its reader goes, instead of holding the owner's thread to its end.
void tst_ListReader::readerGoneAsksTheWorkInHandToStop()
{
    auto started = std::make_shared<QSemaphore>();
    auto stopped = std::make_shared<std::atomic_bool>(false);
    {
        ListReader reader;
        reader.read(
            [started, stopped] {
                started->release();
                while (!QThread::currentThread()->isInterruptionRequested())
                    QThread::yieldCurrentThread();
                *stopped = true;
            },
            [] {});
        QVERIFY(started->tryAcquire(1, TestBound::remainingMs()));
    }
    KOV_TRY_VERIFY(*stopped);
}

void tst_ListReader::aReadGivesBackWhatItFreed_data()
{
    QTest::addColumn<bool>("aside");
    QTest::newRow("freed by the work") << false;
    QTest::newRow("released aside") << true;
}

// A heavy user's list, read on the reader's thread, leaves its texts freed in that thread's
// allocator arena, pinned there by a block the result keeps: the read gives them back to the
// system, so that the process does not grow by a list at each read, whether the work frees them
// or releases them aside.
void tst_ListReader::aReadGivesBackWhatItFreed()
{
    QFETCH(bool, aside);
    constexpr long ReadMiB = 128;
    ListReader reader;
    QSignalSpy idle(&reader, &ListReader::idle);
    const long before = residentMiB();
    QString kept;
    reader.read(
        [&kept, aside] {
            // Texts as short as a list's fields, then the one text the result keeps.
            std::vector<QString> texts(ReadMiB * 1024 * 1024 / 256);
            for (QString &text : texts)
                text = QString(100, QLatin1Char('x'));
            kept = QString(100, QLatin1Char('k'));
            if (aside)
                ListReader::releaseAside(std::move(texts));
        },
        [] {});
    QVERIFY(idle.wait(TestBound::remainingMs()));
    const long after = residentMiB();
    QVERIFY2(before > 0 && after - before < ReadMiB / 4,
             qPrintable(QStringLiteral("%1 MiB before the read, %2 MiB after").arg(before).arg(after)));
}

// The work in hand stops as its reader goes; what it holds then (a heavy user's list, which
// takes longer to free than the owner should wait) is freed on another thread, after the
// owner went.
void tst_ListReader::whatAStoppedWorkLeavesIsFreedOnceItsOwnerWent()
{
    struct Leftover
    {
        Leftover(QSemaphore *freeing, std::atomic<QThread *> *freedOn)
            : freeing(freeing)
            , freedOn(freedOn)
        {
        }
        ~Leftover()
        {
            freeing->tryAcquire(1, TestBound::remainingMs());
            *freedOn = QThread::currentThread();
        }

        QSemaphore *freeing;
        std::atomic<QThread *> *freedOn;
    };
    QSemaphore started;
    QSemaphore freeing;
    std::atomic<QThread *> freedOn{nullptr};
    std::atomic<QThread *> workedOn{nullptr};
    {
        ListReader reader;
        reader.read(
            [&] {
                workedOn = QThread::currentThread();
                started.release();
                while (!ListReader::stopAsked())
                    QThread::yieldCurrentThread();
                ListReader::releaseAside(std::make_shared<Leftover>(&freeing, &freedOn));
            },
            [] {});
        started.acquire();
    }
    QVERIFY(!freedOn);
    freeing.release();
    KOV_TRY_VERIFY(freedOn);
    QVERIFY(freedOn != workedOn && freedOn != QThread::currentThread());
}

QTEST_GUILESS_MAIN(tst_ListReader)
#include "tst_ListReader.moc"
