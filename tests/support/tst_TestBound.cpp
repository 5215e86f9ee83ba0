#include "TestBound.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>

namespace {

// A worker that runs until it is aborted, as the product's workers do.
class EndlessWorker : public QThread
{
public:
    void abort() { m_abort = true; }
    bool aborted() const { return m_abort; }

protected:
    void run() override
    {
        while (!m_abort)
            msleep(5);
    }

private:
    std::atomic_bool m_abort{false};
};

// Waits that never end, each run by a child process with a short limit.
class NeverEnding : public QObject
{
    Q_OBJECT

private slots:
    void condition() { KOV_TRY_VERIFY(false); }

    void comparison() { KOV_TRY_COMPARE(QCoreApplication::applicationName(), QStringLiteral("x")); }

    void signal()
    {
        QTimer timer;
        QSignalSpy timeout(&timer, &QTimer::timeout);
        KOV_WAIT_SIGNAL(timeout);
    }

    // The worker is aborted and waited for, then the test fails; it ends before its object.
    void worker()
    {
        EndlessWorker worker;
        worker.start();
        KOV_WAIT_THREAD(worker);
    }

    // A thread without abort() is asked to end its event loop.
    void eventLoop()
    {
        QThread thread;
        thread.start();
        KOV_WAIT_THREAD(thread);
    }
};

constexpr char kChild[] = "--never-ending";

} // namespace

// A wait that never ends fails naming what it waited for, at the bound taken from the test's
// ctest limit, and stops a thread it waited for instead of leaving it running.
class tst_TestBound : public QObject
{
    Q_OBJECT

private slots:
    void neverEndingWaitFailsSayingWhatItWaitedFor_data();
    void neverEndingWaitFailsSayingWhatItWaitedFor();
    void boundIsTheLimitLessTenPercent();
};

void tst_TestBound::neverEndingWaitFailsSayingWhatItWaitedFor_data()
{
    QTest::addColumn<QString>("wait");
    QTest::addColumn<QString>("said");
    QTest::newRow("condition") << "condition" << "Gave up waiting for false";
    QTest::newRow("comparison") << "comparison"
                                << "Gave up waiting for QCoreApplication::applicationName() == QStringLiteral(\"x\")";
    QTest::newRow("signal") << "signal" << "Gave up waiting for a signal of timeout";
    QTest::newRow("worker") << "worker" << "Gave up waiting for the end of worker";
    QTest::newRow("event loop") << "eventLoop" << "Gave up waiting for the end of thread";
}

void tst_TestBound::neverEndingWaitFailsSayingWhatItWaitedFor()
{
    QFETCH(QString, wait);
    QFETCH(QString, said);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A limit of its own, from its own start.
    environment.insert(QStringLiteral("KOV_TEST_TIMEOUT"), QStringLiteral("3"));
    environment.remove(QStringLiteral("KOV_TEST_KILLED_AT"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChild), wait});
    QVERIFY(TestBound::waitForProcess(child, QStringLiteral("the child")));
    const QString output = QString::fromUtf8(child.readAll());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(child.exitCode() == 1, qPrintable(output));
    QVERIFY2(output.contains(said + QStringLiteral(": the test's waits end at 90 % of its 3 s limit.")),
             qPrintable(output));
    QVERIFY2(!output.contains(QStringLiteral("Destroyed while")), qPrintable(output));
}

void tst_TestBound::boundIsTheLimitLessTenPercent()
{
    bool ok = false;
    const int limit = qEnvironmentVariableIntValue("KOV_TEST_TIMEOUT", &ok);
    if (!ok)
        QSKIP("runs under ctest, which gives the limit");
    const qint64 killedAt = qEnvironmentVariable("KOV_TEST_KILLED_AT").toLongLong(&ok);
    QVERIFY(ok);
    QCOMPARE(TestBound::deadline().deadline(), killedAt - limit * 100);
    QVERIFY(TestBound::remainingMs() > 0);
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], kChild) == 0) {
        NeverEnding waits;
        return QTest::qExec(&waits, {QString::fromLatin1(argv[0]), QString::fromLatin1(argv[2])});
    }
    tst_TestBound test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_TestBound.moc"
