#pragma once

#include "BenchRows.h"
#include "TableHolds.h"

#include <shared/common/ListReader.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMultiMap>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

// A heavy user's window beside a running task's sync, as the client runs them: a thread runs
// the module's sync passes, started by a timer of the window's thread every 5 s unless one is
// still running (as the module's page starts its sync thread), for 60 s. Each pass makes the
// service's whole list anew on its thread, one more task changed, and stores it through the
// sync's own store calls. After each pass the finished tab refreshes, queued to the window's
// thread as the sync's dataSync() reaches it. Meanwhile the window makes a small read of the
// database every 200 ms (a result's cached path, as a download asks for it) and a timer of its
// own notes how late it comes. The row ends once the last pass has ended and the tab has shown
// what it read after it.
namespace WindowBesideSync {

// The modules' sync timer.
constexpr int PassInterval = 5000;
// How long passes start.
constexpr int PassesFor = 60000;
// The window's reads, and its timer that notes its lateness.
constexpr int ReadInterval = 200;
constexpr int TickInterval = 100;

// What a module's row gives: the service's list, its sync's stores of one pass, the mark a
// download sets on a task, and the window's small read of the database.
struct Sync
{
    // The service's list of count tasks, as the sync's thread reads it at each pass.
    std::function<QMultiMap<QString, QString>(qint64 count)> list;
    std::function<void(const QMultiMap<QString, QString> &list)> stores;
    // Each pass sets it on another task that has not got it (the odd rows of the lists here).
    QString markKey;
    QString markValue;
    std::function<void()> windowRead;
};

// A thread that runs one pass a start, as the modules' sync threads do.
class SyncThread : public QThread
{
public:
    std::function<void()> work;

protected:
    void run() override { work(); }
};

inline double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

// The waits at the 99th percentile: the smallest wait that 99 of every 100 do not pass.
inline qint64 percentile99(QVector<qint64> waits)
{
    if (waits.isEmpty())
        return 0;
    std::sort(waits.begin(), waits.end());
    const int at = int(std::ceil(0.99 * waits.size())) - 1;
    return waits.at(std::max(0, at));
}

// The row for a finished tab of type Tab, shown, and count tasks: pass 0 stores the list into
// empty tables and the tab shows it; then the sync and the window run side by side. The row's
// time is the window's longest wait: its longest read or its timer's longest lateness.
template<typename Tab>
BenchRows::Outcome run(Tab &tab, qint64 count, const Sync &given)
{
    int shown = 0;
    QObject::connect(&tab, &Tab::listShown, [&shown] { ++shown; });
    // Pass n's list has rows 1, 3, ..., 2n - 1 marked: one task more than the pass before. The
    // list is made on the sync's thread, as the service's reply is read there. Gives the time of
    // the stores.
    qint64 inputBytes = 0;
    const auto storePass = [count, &given, &inputBytes](int pass) {
        QMultiMap<QString, QString> list = given.list(count);
        for (int marked = 1; marked <= pass; ++marked)
            TableHolds::setValue(list, given.markKey, 2 * marked - 1, given.markValue);
        if (pass == 0)
            inputBytes = TableHolds::textBytes(list);
        QElapsedTimer stores;
        stores.start();
        given.stores(list);
        return stores.nsecsElapsed();
    };
    const ListReader *reader = tab.template findChild<ListReader *>();
    qint64 firstStoreNs = 0;
    TableHolds::onSyncThread([&] { firstStoreNs = storePass(0); });
    const int beforeFill = shown;
    tab.onDataUpdated();
    while (shown == beforeFill || reader->isReading())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);

    QElapsedTimer clock;
    std::atomic<qint64> longestPassNs{0};
    std::atomic<int> refreshesAsked{0};
    int refreshesRun = 0;
    int passes = 0;
    SyncThread sync;
    sync.work = [&] {
        longestPassNs = std::max(longestPassNs.load(), storePass(passes));
        ++refreshesAsked;
        QMetaObject::invokeMethod(
            &tab, [&] {
                ++refreshesRun;
                tab.onDataUpdated();
            },
            Qt::QueuedConnection);
    };
    const auto startPass = [&] {
        // The last tick comes 5 s before the end; a coarse timer may come a little early.
        if (sync.isRunning() || clock.elapsed() > PassesFor - PassInterval / 2)
            return;
        ++passes;
        sync.start();
    };
    QTimer passTimer;
    passTimer.setInterval(PassInterval);
    QObject::connect(&passTimer, &QTimer::timeout, startPass);

    QVector<qint64> readNs;
    QTimer reads;
    reads.setTimerType(Qt::PreciseTimer);
    reads.setInterval(ReadInterval);
    QObject::connect(&reads, &QTimer::timeout, [&] {
        QElapsedTimer read;
        read.start();
        given.windowRead();
        readNs << read.nsecsElapsed();
    });

    qint64 lastTick = -1;
    qint64 latestNs = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(TickInterval);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (lastTick >= 0)
            latestNs = std::max(latestNs, now - lastTick - qint64(TickInterval) * 1000000);
        lastTick = now;
    });

    const int shownBefore = shown;
    qint64 ranMs = 0;
    BenchRows::timeReader([&] {
        clock.start();
        passTimer.start();
        reads.start();
        ticks.start();
        startPass();
        // Until the passes stop, the last has ended, its refresh has run and the tab shows it.
        while (clock.elapsed() < PassesFor || sync.isRunning() || refreshesRun < refreshesAsked || reader->isReading())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ranMs = clock.elapsed();
    });
    passTimer.stop();
    reads.stop();
    ticks.stop();
    sync.wait();

    const qint64 longestReadNs = readNs.isEmpty() ? 0 : *std::max_element(readNs.begin(), readNs.end());
    const auto over = [&readNs](qint64 limitMs) {
        return std::count_if(readNs.begin(), readNs.end(), [limitMs](qint64 ns) { return ns >= limitMs * 1000000; });
    };
    qint64 waitedNs = 0;
    for (const qint64 ns : readNs)
        waitedNs += ns;
    const QString what =
        QStringLiteral("first store into empty tables %1 ms; %2 passes in %3 s, their stores at most %4 ms; %5 refreshes "
                       "shown; %6 reads of the window: longest %7 ms, 99th percentile %8 ms, %9 of 100 ms or more, "
                       "%10 of 1 s or more, %11 s in all; the window's timer late at most %12 ms")
            .arg(ms(firstStoreNs), 0, 'f', 0)
            .arg(passes)
            .arg(double(ranMs) / 1000, 0, 'f', 1)
            .arg(ms(longestPassNs), 0, 'f', 0)
            .arg(shown - shownBefore)
            .arg(readNs.size())
            .arg(ms(longestReadNs), 0, 'f', 1)
            .arg(ms(percentile99(readNs)), 0, 'f', 1)
            .arg(over(100))
            .arg(over(1000))
            .arg(ms(waitedNs) / 1000, 0, 'f', 1)
            .arg(ms(latestNs), 0, 'f', 1);
    return {inputBytes, qint64(ms(std::max(longestReadNs, latestNs))), what};
}

} // namespace WindowBesideSync
