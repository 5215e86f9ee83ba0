/*
 * Throttles clicks per key against a clock that tests can replace for every guard at once; only an
 * accepted click updates the stored time.
 */
#include "ClickGuard.h"

#include "TaskTable.h"

namespace checktabs {

namespace {
ClickGuard::Clock &clock()
{
    static ClickGuard::Clock c;
    return c;
}
} // namespace

void ClickGuard::setClock(Clock c)
{
    clock() = std::move(c);
}

QDateTime ClickGuard::now()
{
    return clock() ? clock()() : QDateTime::currentDateTime();
}

bool ClickGuard::accept(const QString &key, QWidget *parent)
{
    const QDateTime current = now();
    const QDateTime last = m_clickTimes.value(key);
    // An accepted click at 10:00:00 makes this refuse the others until 10:00:30, when a click is
    // accepted again.
    if (last.isValid() && current < last.addSecs(30)) {
        TaskTable::refuse(parent, QStringLiteral("您不可以频繁点击！"));
        return false;
    }
    m_clickTimes.insert(key, current);
    return true;
}

} // namespace checktabs
