#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>

// Refuses a second click of one button within 30 seconds of its last accepted click; each
// button (by key) has its own interval, and a refused click does not extend it.
class ClickGuard
{
public:
    static constexpr int IntervalSeconds = 30;

    // True, and the time stored for key, when the click may proceed.
    bool accept(const QString &key, const QDateTime &now);

private:
    QMap<QString, QDateTime> m_lastClicks;
};
