#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>

#include <functional>

class QWidget;

namespace checktabs {

// Accepts one click per button (keyed by its object name) within 30 seconds; a refused
// click shows "您不可以频繁点击！" and keeps the time of the accepted one.
class ClickGuard
{
public:
    using Clock = std::function<QDateTime()>;

    // True and the time stored, or the refusal box and false.
    bool accept(const QString &key, QWidget *parent);

    // Tests set the clock that every guard reads; a null clock is the system's.
    static void setClock(Clock clock);

private:
    static QDateTime now();

    QMap<QString, QDateTime> m_clickTimes;
};

} // namespace checktabs
