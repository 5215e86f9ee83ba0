#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>

#include <functional>

class QWidget;

// Accepts one click per button (by key, such as its object name) within 30 seconds of its
// last accepted click; a refused click does not extend the interval.
class ClickGuard
{
public:
    using Clock = std::function<QDateTime()>;

    static constexpr int IntervalSeconds = 30;

    // True, and the time stored for key, when the click may proceed.
    bool accept(const QString &key, const QDateTime &now);
    // The same at the clock's time; a refused click shows "您不可以频繁点击！".
    bool accept(const QString &key, QWidget *parent);

    // Tests set the clock that every guard reads; a null clock is the system's.
    static void setClock(Clock clock);

private:
    static QDateTime now();

    QMap<QString, QDateTime> m_clickTimes;
};
