#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QString>
#include <QThread>
#include <QtTest>

#include <type_traits>
#include <utility>

// The one bound of every wait of a test. ctest ends a test program at its limit (kov_add_test
// TIMEOUT, else 60 s), which it passes in KOV_TEST_TIMEOUT (seconds); a wait may last until
// 90 % of that limit, counted from the program's start. So a loaded machine makes a test
// slower instead of failing it, and a wait that never ends fails with a message saying what
// it waited for, while there is still time to stop the test's threads. Without the variable
// (a test run by hand) the limit is 600 s. A child process of the test inherits its end.
//
// Waits for a time-out of the code under test wait for its outcome, not for the time: the test
// configures that time-out short (SoapLimits, DownloadLimits) or sets the code's clock.
namespace TestBound {

// The end of every wait of this process.
QDeadlineTimer deadline();

// Milliseconds left before deadline(), 0 once it has passed: for calls that take a time-out.
int remainingMs();

// Milliseconds for a time-out of the code under test that must not come while the test runs: a
// minute past the bound. Only what the test does (an abort, a close) can then end that work
// before the bound; without it the test's wait fails there.
int pastTheBoundMs();

// What a wait that gave up says: what it waited for, and that the bound passed.
QString gaveUp(const QString &what);

// Processes events as QTest::qWait does until condition() holds; false when the bound passed
// first.
template <typename Condition>
bool waitUntil(Condition condition)
{
    return QTest::qWaitFor(std::move(condition), remainingMs());
}

// Until spy receives a further signal, as QSignalSpy::wait(); false when the bound passed first.
bool waitForSignal(QSignalSpy &spy);

// Stops a thread that outlived the bound: requestInterruption() and quit(), then waits for it
// until shortly before ctest's limit. A thread that still runs then ends the process with a
// message naming what, instead of being destroyed while running. The test fails.
void stop(QThread &thread, const QString &what);

template <typename Thread, typename = void>
struct HasAbort : std::false_type
{
};
template <typename Thread>
struct HasAbort<Thread, std::void_t<decltype(std::declval<Thread &>().abort())>> : std::true_type
{
};

// Blocks until the thread has ended, as QThread::wait(). A thread still running at the bound
// is aborted (its own abort() where it has one) and stopped, and the test fails.
template <typename Thread>
bool waitForThread(Thread &thread, const QString &what)
{
    if (thread.wait(deadline()))
        return true;
    if constexpr (HasAbort<Thread>::value)
        thread.abort();
    stop(thread, what);
    return false;
}

// Blocks until the process has finished, as QProcess::waitForFinished(). A process still
// running at the bound is killed, and the test fails.
bool waitForProcess(QProcess &process, const QString &what);

} // namespace TestBound

// QTRY_VERIFY, QTRY_VERIFY2 and QTRY_COMPARE with the test's bound: the check is retried while
// events are processed, and a check that never holds fails saying what it waited for.
#define KOV_TRY_VERIFY(expr)                                                                  \
    do {                                                                                      \
        if (!TestBound::waitUntil([&]() -> bool { return static_cast<bool>(expr); }))        \
            QFAIL(qPrintable(TestBound::gaveUp(QString::fromUtf8(#expr))));                   \
    } while (false)

#define KOV_TRY_VERIFY2(expr, message)                                                        \
    do {                                                                                      \
        if (!TestBound::waitUntil([&]() -> bool { return static_cast<bool>(expr); }))        \
            qWarning("%s", qPrintable(TestBound::gaveUp(QString::fromUtf8(#expr))));         \
        QVERIFY2(expr, message);                                                              \
    } while (false)

#define KOV_TRY_COMPARE(actual, expected)                                                     \
    do {                                                                                      \
        if (!TestBound::waitUntil([&]() -> bool { return (actual) == (expected); }))          \
            qWarning("%s", qPrintable(TestBound::gaveUp(                                      \
                               QString::fromUtf8(#actual " == " #expected))));                \
        QCOMPARE(actual, expected);                                                           \
    } while (false)

// A further signal of a QSignalSpy within the bound.
#define KOV_WAIT_SIGNAL(spy)                                                                  \
    do {                                                                                      \
        if (!TestBound::waitForSignal(spy))                                                   \
            QFAIL(qPrintable(TestBound::gaveUp(QStringLiteral("a signal of " #spy))));        \
    } while (false)

// The end of a QThread (or of a worker with abort()) within the bound; else it is aborted and
// waited for, and the test fails.
#define KOV_WAIT_THREAD(thread)                                                               \
    do {                                                                                      \
        if (!TestBound::waitForThread(thread, QStringLiteral(#thread)))                       \
            return;                                                                           \
    } while (false)
