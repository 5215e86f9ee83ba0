#include <shared/common/PassThread.h>

#include <TestBound.h>

#include <QMutexLocker>
#include <QSemaphore>
#include <QtTest>

#include <atomic>

namespace {

// A pass that records what it saw and, when gated, waits until the test lets it end.
class RecordingPass : public PassThread
{
public:
    bool gated = false;
    QSemaphore entered;
    QSemaphore released;
    std::atomic_int starts{0};
    std::atomic_int passes{0};
    std::atomic_int cancels{0};
    std::atomic_bool sawAbort{false};
    // The stop that the pass's writes and reads in parts look at.
    std::atomic_bool sawStop{false};
    std::atomic_bool startedBeforeThread{false};
    // Read after wait().
    QList<bool> newAccounts;
    QMap<QString, QString> lastAccount;

    ~RecordingPass() override { TestBound::waitForThread(*this, QStringLiteral("the pass")); }

protected:
    void passStarting() override
    {
        ++starts;
        startedBeforeThread = !isRunning() && QThread::currentThread() == thread();
    }

    void runPass() override
    {
        ++passes;
        {
            QMutexLocker lock(&m_inputLock);
            lastAccount = accountInfo();
            newAccounts << takeNewAccount();
        }
        if (gated) {
            entered.release();
            // A test that failed before it let the pass end leaves it at the bound.
            released.tryAcquire(1, TestBound::remainingMs());
        }
        sawAbort = aborted();
        sawStop = isInterruptionRequested();
    }

    void cancelCall() override { ++cancels; }
};

bool runPass(RecordingPass &pass)
{
    pass.startPass();
    return TestBound::waitForThread(pass, QStringLiteral("the pass"));
}

const QMap<QString, QString> Account{{"usercode", "u1"}, {"ssohash", "h1"}};

} // namespace

class tst_PassThread : public QObject
{
    Q_OBJECT

private slots:
    void startWhileAPassRunsKeepsThatPassAndItsAbort();
    void pausedThreadRunsNoPass_data();
    void pausedThreadRunsNoPass();
    void eachNewMapIsTakenOnce();
};

void tst_PassThread::startWhileAPassRunsKeepsThatPassAndItsAbort()
{
    RecordingPass pass;
    pass.gated = true;
    pass.startPass();
    QVERIFY(pass.entered.tryAcquire(1, TestBound::remainingMs()));
    pass.abort();
    QCOMPARE(pass.cancels.load(), 1);
    pass.startPass();
    pass.released.release();
    KOV_WAIT_THREAD(pass);
    QCOMPARE(pass.starts.load(), 1);
    QCOMPARE(pass.passes.load(), 1);
    QVERIFY(pass.sawAbort);
    QVERIFY(pass.sawStop);
    QVERIFY(pass.startedBeforeThread);

    // The next start clears the flag and the stop.
    pass.gated = false;
    QVERIFY(runPass(pass));
    QCOMPARE(pass.passes.load(), 2);
    QVERIFY(!pass.sawAbort);
    QVERIFY(!pass.sawStop);
}

void tst_PassThread::pausedThreadRunsNoPass_data()
{
    QTest::addColumn<bool>("quickCheckName");
    QTest::newRow("setPause") << false;
    QTest::newRow("setPaused") << true;
}

void tst_PassThread::pausedThreadRunsNoPass()
{
    QFETCH(bool, quickCheckName);
    RecordingPass pass;
    const auto pause = [&](bool paused) { quickCheckName ? pass.setPaused(paused) : pass.setPause(paused); };
    pause(true);
    QVERIFY(runPass(pass));
    QCOMPARE(pass.passes.load(), 0);
    pause(false);
    QVERIFY(runPass(pass));
    QCOMPARE(pass.passes.load(), 1);
}

void tst_PassThread::eachNewMapIsTakenOnce()
{
    RecordingPass pass;
    // The first pass is the first with the map of the start.
    QVERIFY(runPass(pass));
    pass.setAccountInfo(Account);
    QVERIFY(runPass(pass));
    QVERIFY(runPass(pass));
    pass.setAccountInfo({});
    pass.setAccountInfo(Account);
    QVERIFY(runPass(pass));
    QCOMPARE(pass.newAccounts, QList<bool>({true, true, false, true}));
    QCOMPARE(pass.lastAccount, Account);
}

QTEST_GUILESS_MAIN(tst_PassThread)
#include "tst_PassThread.moc"
