/*
 * Limits clicks per key against a clock that a test may replace, and refuses a repeat within the
 * interval with a critical box.
 */
#include "ClickGuard.h"

#include "ServerMessage.h"

namespace {

ClickGuard::Clock &testClock()
{
    static ClickGuard::Clock c;
    return c;
}

} // namespace

void ClickGuard::setClock(Clock c)
{
    testClock() = std::move(c);
}

QDateTime ClickGuard::now()
{
    // When no test clock is set, the current local time is used.
    return testClock() ? testClock()() : QDateTime::currentDateTime();
}

bool ClickGuard::accept(const QString &key, const QDateTime &now)
{
    const auto last = m_clickTimes.constFind(key);
    // A refused click leaves the stored time as it is. With a 30-second interval, clicks at 0, 20
    // and 31 seconds are accepted, refused and accepted.
    if (last != m_clickTimes.constEnd() && now < last->addSecs(IntervalSeconds))
        return false;
    m_clickTimes.insert(key, now);
    return true;
}

bool ClickGuard::accept(const QString &key, QWidget *parent)
{
    if (accept(key, now()))
        return true;
    ServerMessage::critical(parent, QStringLiteral("提示"), QStringLiteral("您不可以频繁点击！"), QMessageBox::Ok);
    return false;
}
