#pragma once

#include <QDate>

#include <functional>

// The days the clock showed around a step: made before the step, close()d after it. A date the
// code under test read during the step is one of the two, also when the step crosses midnight.
class DaysAround
{
public:
    void close() { m_last = QDate::currentDate(); }
    bool holds(const QDate &day) const { return day == m_first || day == m_last; }
    bool anyDay(const std::function<bool(const QDate &)> &check) const { return check(m_first) || check(m_last); }

private:
    QDate m_first = QDate::currentDate();
    QDate m_last = m_first;
};
