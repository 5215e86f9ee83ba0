#pragma once

#include "BenchRows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMultiMap>
#include <QTableView>
#include <QThread>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <functional>
#include <iterator>

// How long a task tab's table holds the window's thread at each step of a heavy user's
// session, the event loop run after each step so that the table shows: the first fill of the
// list, a refresh that reads the same list, a refresh after one task changed, a sort by a time
// column, and each PageDown from the first row to the last. With the memory the process holds
// after the fill beyond what it held before the list, a task. The longest hold is the row's
// time. The database steps are the sync's, on a thread of their own as in the client, and are
// left out.
// A tab that reads its list on a thread of its own holds the window only between turns of the
// event loop: there a step's hold is the longest gap between two turns (a 0 ms timer's) from
// the step until the tab shows the list.
namespace TableHolds {

struct Steps
{
    // Stores the list of count tasks as the sync stores it; returns the bytes of its texts.
    std::function<qint64(qint64 count)> store;
    // Stores the list of count tasks again as the sync's next pass does, made anew with one
    // task changed (a download mark).
    std::function<void(qint64 count)> changeOne;
    // The tab's refresh.
    std::function<void()> refresh;
    std::function<QTableView *()> table;
    int timeColumn;
    // For a tab that reads its list on a thread of its own: how many lists it has shown.
    // Unset: a refresh shows its list before it returns.
    std::function<int()> listsShown;
    // A small read of the database the window makes at each turn of the event loop while such a
    // tab reads its list, as a running task's tab does at its refresh: a hold includes the wait
    // for the database the list's read holds.
    std::function<void()> windowRead;
};

// Sets the value of key in the row-th row of a row map (RowMapReader's rows).
inline void setValue(QMultiMap<QString, QString> &rows, const QString &key, qint64 row, const QString &value)
{
    auto it = rows.find(key);
    std::advance(it, row);
    *it = value;
}

// Runs work on a thread of its own and waits for it, as the sync's thread stores a list: the
// list is made, stored and freed in that thread's memory, not the window's.
inline void onSyncThread(const std::function<void()> &work)
{
    QThread *thread = QThread::create(work);
    thread->start();
    thread->wait();
    delete thread;
}

// The longest the window's thread is held from step until the tab shows what it asked for: the
// step with the event loop run once, or, where shown is given, each gap between two turns of
// the event loop until shown() holds.
inline qint64 held(const std::function<void()> &step, const std::function<bool()> &shown = {},
                   const std::function<void()> &eachTurn = {})
{
    QElapsedTimer timer;
    timer.start();
    if (!shown) {
        step();
        QApplication::processEvents();
        return timer.elapsed();
    }
    qint64 last = 0;
    qint64 longest = 0;
    const auto turn = [&] {
        if (eachTurn)
            eachTurn();
        const qint64 now = timer.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    };
    QTimer ticks;
    ticks.setInterval(0);
    QObject::connect(&ticks, &QTimer::timeout, turn);
    ticks.start();
    step();
    while (!shown())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
    turn();
    return longest;
}

// A refresh's hold: until its list shows, for a tab that reads it on a thread of its own.
inline qint64 refreshHeld(const Steps &steps)
{
    if (!steps.listsShown)
        return held(steps.refresh);
    const int before = steps.listsShown();
    return held(steps.refresh, [&steps, before] { return steps.listsShown() > before; }, steps.windowRead);
}

// Mean and longest of the times.
inline QString spread(const QVector<qint64> &times)
{
    if (times.isEmpty())
        return QStringLiteral("none");
    qint64 sum = 0;
    for (qint64 t : times)
        sum += t;
    return QStringLiteral("mean %1 ms, longest %2 ms")
        .arg(double(sum) / times.size(), 0, 'f', 1)
        .arg(*std::max_element(times.begin(), times.end()));
}

// The bytes of the texts of a list.
inline qint64 textBytes(const QMultiMap<QString, QString> &list)
{
    qint64 characters = 0;
    for (const QString &value : list)
        characters += value.size();
    return characters * 2;
}

inline BenchRows::Outcome run(qint64 count, const Steps &steps)
{
    QApplication::processEvents();
    malloc_trim(0);
    const long before = BenchRows::residentKiB();
    qint64 bytes = 0;
    onSyncThread([&] { bytes = steps.store(count); });
    qint64 fill = 0;
    const qint64 ms = BenchRows::timeReader([&] { fill = refreshHeld(steps); });
    // A tab that reads its list on a thread of its own gives back what the read freed there
    // itself (ListReader): its memory is measured as the user's process holds it.
    if (!steps.listsShown)
        malloc_trim(0);
    const long after = BenchRows::residentKiB();
    const qint64 same = refreshHeld(steps);
    onSyncThread([&] { steps.changeOne(count); });
    const qint64 one = refreshHeld(steps);
    QTableView *table = steps.table();
    const QAbstractItemModel *model = table->model();
    const qint64 sort = held([&] { table->sortByColumn(steps.timeColumn, Qt::DescendingOrder); });

    table->setFocus();
    table->setCurrentIndex(model->index(0, steps.timeColumn));
    QVector<qint64> pages;
    while (table->currentIndex().row() < model->rowCount() - 1) {
        pages << held([table] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
            QApplication::sendEvent(table, &press);
            QApplication::sendEvent(table, &release);
        });
    }
    const qint64 longest = std::max({fill, same, one, sort, pages.isEmpty() ? 0 : *std::max_element(pages.begin(), pages.end())});
    return {bytes, std::max(ms, longest),
            QStringLiteral("%1 rows%10; holds: fill %2 ms, refresh of the same list %3 ms, refresh after one change %4 ms, "
                           "sort by time %5 ms; %6 PageDowns: first 20 %7, last 20 %8; %9 bytes a task after the fill")
                .arg(model->rowCount())
                .arg(fill)
                .arg(same)
                .arg(one)
                .arg(sort)
                .arg(pages.size())
                .arg(spread(pages.mid(0, 20)))
                .arg(spread(pages.mid(std::max(0, pages.size() - 20))))
                .arg((after - before) * 1024 / std::max<qint64>(count, 1))
                .arg(steps.listsShown ? QStringLiteral(" (the fill shown after %1 ms)").arg(ms) : QString())};
}

} // namespace TableHolds
