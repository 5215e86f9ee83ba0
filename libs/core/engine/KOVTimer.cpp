#include "KOVTimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

KOVTimer::KOVTimer(int seconds, QObject *parent)
    : QThread(parent)
    , m_seconds(seconds)
{
}

KOVTimer::~KOVTimer() = default;

void KOVTimer::abort()
{
    m_abort = true;
}

void KOVTimer::run()
{
    m_abort = false;
    // Monotonic, so changes of the wall clock (midnight, time adjustments) do not matter.
    QElapsedTimer stopwatch;
    stopwatch.start();
    const qint64 waitMsecs = qint64(m_seconds) * 1000;
    while (stopwatch.elapsed() < waitMsecs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        msleep(10);
        if (m_abort)
            return;
    }
}
