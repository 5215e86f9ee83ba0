#include "LifetimeProbe.h"

#include <soapcall/SoapLimits.h>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

namespace {
constexpr int SettleMs = 300;
}

LifetimeProbe::Outcome LifetimeProbe::run(const std::function<void()> &trigger,
                                          const std::function<bool()> &stalled,
                                          const std::function<void()> &action,
                                          const std::function<int()> &requestCount, int timeoutMs)
{
    Outcome outcome;
    QElapsedTimer sinceAction;
    // Requests set off before the action (a page's own start, a panel's link) may reach the
    // server late on a loaded machine; the action waits until none has come for a while, so
    // that whatever arrives after it was sent after it.
    QElapsedTimer quiet;
    int lastCount = -1;
    QTimer poll;
    poll.setInterval(10);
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
        poll.stop();
        outcome.stalled = true;
        outcome.requestsAtAction = requestCount();
        sinceAction.start();
        action();
        outcome.actionMs = sinceAction.elapsed();
    });
    poll.start();
    QTimer::singleShot(0, [&] {
        QElapsedTimer sinceTrigger;
        sinceTrigger.start();
        trigger();
        outcome.returned = true;
        outcome.callMs = sinceTrigger.elapsed();
        if (sinceAction.isValid())
            outcome.returnMs = sinceAction.elapsed();
    });

    QElapsedTimer clock;
    clock.start();
    while (!outcome.returned && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    poll.stop();
    // Whatever the call's end set off gets a moment to send its requests.
    QTest::qWait(200);
    outcome.requestsAfter = requestCount();
    return outcome;
}

QString LifetimeProbe::Outcome::fault(int actionLimitMs, int returnLimitMs) const
{
    if (!stalled)
        return QStringLiteral("the call never waited at the server");
    if (!returned)
        return QStringLiteral("the call did not return");
    if (actionMs >= actionLimitMs)
        return QStringLiteral("the action took %1 ms").arg(actionMs);
    if (returnMs >= returnLimitMs)
        return QStringLiteral("the call returned %1 ms after the action").arg(returnMs);
    if (requestsAfter != requestsAtAction)
        return QStringLiteral("%1 requests after the action").arg(requestsAfter - requestsAtAction);
    return QString();
}

int LifetimeProbe::deadline()
{
    return SoapLimits::deadline();
}

int LifetimeProbe::threadCount()
{
    // Idle threads of a thread pool stay a while by design; they are no leak.
    const QStringList names = threadNames();
    return names.size() - names.count(QStringLiteral("Thread (pooled)"));
}

QStringList LifetimeProbe::threadNames()
{
    QStringList names;
    const QString tasks = QStringLiteral("/proc/self/task");
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + QLatin1Char('/') + task + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll().trimmed());
    }
    return names;
}

bool LifetimeProbe::waitForThreads(int count, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (threadCount() > count) {
        if (clock.elapsed() >= timeoutMs) {
            qWarning() << "threads left:" << threadNames();
            return false;
        }
        QTest::qWait(20);
    }
    return true;
}
