#include "TestBound.h"

#include <QtGlobal>

#include <limits>

namespace {

constexpr char kLimitVariable[] = "KOV_TEST_TIMEOUT";
// When ctest ends the program, in milliseconds of the monotonic clock, which every process of
// the machine shares: a child process started by the test reads it from here.
constexpr char kEndVariable[] = "KOV_TEST_KILLED_AT";
constexpr qint64 kUnlimitedSeconds = 600;

struct Limits
{
    qint64 limitMs;
    qint64 killedAtMs;
};

Limits readLimits()
{
    bool ok = false;
    qint64 seconds = qEnvironmentVariableIntValue(kLimitVariable, &ok);
    if (!ok || seconds <= 0)
        seconds = kUnlimitedSeconds;
    Limits limits{seconds * 1000, 0};
    limits.killedAtMs = qEnvironmentVariable(kEndVariable).toLongLong(&ok);
    if (!ok) {
        limits.killedAtMs = QDeadlineTimer(limits.limitMs).deadline();
        qputenv(kEndVariable, QByteArray::number(limits.killedAtMs));
    }
    return limits;
}

// Read while the program starts, before main(): the program's time counts from there.
const Limits limits = readLimits();

QDeadlineTimer at(qint64 monotonicMs)
{
    QDeadlineTimer timer;
    timer.setDeadline(monotonicMs);
    return timer;
}

} // namespace

QDeadlineTimer TestBound::deadline()
{
    return at(limits.killedAtMs - limits.limitMs / 10);
}

int TestBound::remainingMs()
{
    return int(qBound<qint64>(0, deadline().remainingTime(), std::numeric_limits<int>::max()));
}

int TestBound::pastTheBoundMs()
{
    return int(qMin<qint64>(qint64(remainingMs()) + 60000, std::numeric_limits<int>::max()));
}

QString TestBound::gaveUp(const QString &what)
{
    return QStringLiteral("Gave up waiting for %1: the test's waits end at 90 % of its %2 s limit.")
        .arg(what)
        .arg(limits.limitMs / 1000);
}

bool TestBound::waitForSignal(QSignalSpy &spy)
{
    const int before = spy.count();
    const int remaining = remainingMs();
    if (remaining > 0)
        spy.wait(remaining);
    return spy.count() > before;
}

void TestBound::stop(QThread &thread, const QString &what)
{
    QTest::qFail(qPrintable(gaveUp(QStringLiteral("the end of ") + what)), __FILE__, __LINE__);
    thread.requestInterruption();
    thread.quit();
    // Until shortly before ctest ends the program, and a moment at least.
    QDeadlineTimer grace = at(limits.killedAtMs - limits.limitMs / 40);
    if (grace.remainingTime() < 1000)
        grace.setRemainingTime(1000);
    if (!thread.wait(grace))
        qFatal("%s did not end when it was stopped", qPrintable(what));
}

bool TestBound::waitForProcess(QProcess &process, const QString &what)
{
    if (process.waitForFinished(remainingMs()))
        return true;
    QTest::qFail(qPrintable(gaveUp(what)), __FILE__, __LINE__);
    process.kill();
    process.waitForFinished();
    return false;
}
