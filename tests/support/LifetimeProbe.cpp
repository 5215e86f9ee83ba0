/*
 * Runs a blocking call from a zero-delay single shot while a 10 ms poll timer watches for it to
 * wait at the server with the request count unchanged for a while; the action then runs from
 * within that poll, inside the call's waiting loop. Transport faults counted by a DebugCapture
 * before the action, after it and at the call's return tell what ended the call. For
 * Ending::Aborted, an environment variable sets the calls' deadline past the test's bound for the
 * whole run. fault() reads the Outcome, and the thread helpers read /proc/self/task to find
 * threads left running.
 */
#include "LifetimeProbe.h"

#include "DebugCapture.h"
#include "ScopedEnvironment.h"
#include "TestBound.h"

#include <soapcall/SoapLimits.h>

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// How long the request count must stay unchanged before the action runs.
constexpr int SettleMs = 300;

int transportFaults(const DebugCapture &capture)
{
    return DebugCapture::countTransportFaults(capture.lines());
}

} // namespace

LifetimeProbe::Outcome LifetimeProbe::run(const std::function<void()> &trigger,
                                          const std::function<bool()> &stalled,
                                          const std::function<void()> &action,
                                          const std::function<int()> &requestCount, Ending ending)
{
    Outcome outcome;
    outcome.ending = ending;
    // Lives until run returns, so every call trigger sets off sees the deadline past the bound.
    std::unique_ptr<ScopedEnvironment> pastTheBound;
    if (ending == Ending::Aborted) {
        pastTheBound = std::make_unique<ScopedEnvironment>(
            SoapLimits::DeadlineVariable, QByteArray::number(TestBound::pastTheBoundMs()));
    }
    const DebugCapture capture;
    int faultsAtAction = 0;
    int faultsAfterAction = 0;
    QElapsedTimer sinceAction;
    // Requests set off before the action (a page's own start, a panel's link) may reach the
    // server late on a loaded machine; the action waits until none has come for a while, so
    // that whatever arrives after it was sent after it.
    QElapsedTimer quiet;
    int lastCount = -1;
    QTimer poll;
    poll.setInterval(10);
    // The quiet timer restarts whenever the count changes. For example, a count of 3 at 0 ms and 4
    // at 100 ms, with no request after that, lets the action run at about 400 ms.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (outcome.stalled || !stalled())
            return;
        const int count = requestCount();
        if (count != lastCount || !quiet.isValid()) {
            lastCount = count;
            quiet.start();
            return;
        }
        if (quiet.elapsed() < SettleMs)
            return;
        // Stopped before the action, whose waiting may process events, so this tick cannot run the
        // action twice.
        poll.stop();
        outcome.stalled = true;
        outcome.requestsAtAction = requestCount();
        faultsAtAction = transportFaults(capture);
        sinceAction.start();
        action();
        outcome.actionMs = sinceAction.elapsed();
        faultsAfterAction = transportFaults(capture);
    });
    poll.start();
    // Zero delay, so trigger runs inside the event processing of waitUntil below, with poll
    // already started.
    QTimer::singleShot(0, [&] {
        trigger();
        outcome.returned = true;
        // Only when the action ran; otherwise the fault counts stay 0.
        if (sinceAction.isValid()) {
            outcome.returnMs = sinceAction.elapsed();
            outcome.faultsDuringAction = faultsAfterAction - faultsAtAction;
            outcome.faultsAfterAction = transportFaults(capture) - faultsAfterAction;
        }
    });

    if (!TestBound::waitUntil([&] { return outcome.returned; }))
        qWarning("%s", qPrintable(TestBound::gaveUp(QStringLiteral("the call's return"))));
    // Also stops the poll where the call returned without ever stalling.
    poll.stop();
    // Whatever the call's end set off gets a moment to send its requests.
    QTest::qWait(200);
    outcome.requestsAfter = requestCount();
    qInfo("the action took %lld ms; the call returned %lld ms after the action began",
          outcome.actionMs, outcome.returnMs);
    return outcome;
}

QString LifetimeProbe::Outcome::fault() const
{
    // The first failed check wins. For example, 5 requests at the action and 7 after gives "2
    // requests after the action".
    if (!stalled)
        return QStringLiteral("the call never waited at the server");
    if (!returned)
        return QStringLiteral("the call did not return");
    if (faultsDuringAction > 0)
        return QStringLiteral("a call ended by its deadline or watchdog while the action ran");
    // With Ending::Deadline a fault after the action is the expected end.
    if (ending == Ending::Aborted && faultsAfterAction > 0)
        return QStringLiteral("the call was not aborted: it ended by its deadline or watchdog");
    if (requestsAfter != requestsAtAction)
        return QStringLiteral("%1 requests after the action").arg(requestsAfter - requestsAtAction);
    return QString();
}

int LifetimeProbe::threadCount()
{
    // Idle threads of a thread pool stay a while by design; they are no leak.
    const QStringList names = threadNames();
    // For example, 5 names of which 2 are "Thread (pooled)" count as 3.
    return names.size() - names.count(QStringLiteral("Thread (pooled)"));
}

QStringList LifetimeProbe::threadNames()
{
    QStringList names;
    const QString tasks = QStringLiteral("/proc/self/task");
    // Each subfolder is one thread; a thread that ended meanwhile has no readable comm and is
    // skipped.
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + QLatin1Char('/') + task + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll().trimmed());
    }
    return names;
}

bool LifetimeProbe::waitForThreads(int count)
{
    if (TestBound::waitUntil([count] { return threadCount() <= count; }))
        return true;
    qWarning() << TestBound::gaveUp(QStringLiteral("the threads to end")) << "threads left:" << threadNames();
    return false;
}
