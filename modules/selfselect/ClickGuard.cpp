/*
 * Per-key click timing for ClickGuard.
 */
#include "ClickGuard_p.h"

bool ClickGuard::accept(const QString &key, const QDateTime &now)
{
    const auto last = m_lastClicks.constFind(key);
    // A last accepted click at 10:00:00 refuses 10:00:29 and accepts 10:00:30.
    if (last != m_lastClicks.constEnd() && now < last->addSecs(IntervalSeconds))
        return false;
    m_lastClicks.insert(key, now);
    return true;
}
