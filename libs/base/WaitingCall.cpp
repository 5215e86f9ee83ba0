/*
 * Keeps the count in a dynamic property of the application object, so every library's copy reads
 * and changes one shared number. Each object decides once, when built, whether it counts, and its
 * destructor undoes only that.
 */
#include "WaitingCall.h"

#include <QCoreApplication>
#include <QThread>
#include <QVariant>

namespace {
const char CountProperty[] = "kovWaitingCalls";

bool inGraphicalThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}
} // namespace

WaitingCall::WaitingCall()
    : m_counted(inGraphicalThread())
{
    if (m_counted)
        add(1);
}

WaitingCall::~WaitingCall()
{
    // Once the application object is gone there is no property left to lower.
    if (m_counted && QCoreApplication::instance())
        add(-1);
}

int WaitingCall::count()
{
    const QCoreApplication *application = QCoreApplication::instance();
    // Without an application object no call is counted, so the answer is zero.
    return application ? application->property(CountProperty).toInt() : 0;
}

void WaitingCall::add(int step)
{
    QCoreApplication *application = QCoreApplication::instance();
    application->setProperty(CountProperty, application->property(CountProperty).toInt() + step);
}
