// The quick-check task tab filled from a list of tasks as the service's list reply gives it:
// the reply's row map stored as the sync stores it, then read and filled as the tab refreshes,
// and the event loop run once, so that the table shows. At 20,000 tasks and a quarter of it,
// each in a process of its own (BenchRows.h); the holds of a session (TableHolds.h); and the
// window beside a running task's sync (WindowBesideSync.h):
//   QT_QPA_PLATFORM=offscreen ./bench/bench_quickcheck_TaskTables [part of a row name]

#include "BenchRows.h"
#include "BenchStore.h"
#include "QuickCheckList.h"
#include "ReadStops.h"
#include "TableHolds.h"
#include "WindowBesideSync.h"

#include <DbTestFixture.h>
#include <WidgetTest.h>

#include <quickcheck/FormShkjFinished.h>
#include <quickcheck/ShkjTaskModel.h>

#include <database/KOVDataBase.h>
#include <database/ShkjDB.h>

#include <QApplication>
#include <QDateTime>
#include <QRadioButton>
#include <QElapsedTimer>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace BenchRows;

namespace {

const QString UserCode = QStringLiteral("u1");
// The most tasks a heavy user's list holds.
const qint64 Tasks = 20000;

// The tab reads its list on a thread of its own and shows it once the event loop brings it
// back: a refresh runs the loop until the list shows; the window's hold is the longest gap
// between two turns of the loop (TableHolds::held).
qint64 refreshUntilShown(FormShkjFinished &tab)
{
    int shown = 0;
    const QMetaObject::Connection connection =
        QObject::connect(&tab, &FormShkjFinished::listShown, [&shown] { ++shown; });
    const qint64 longest = TableHolds::held([&tab] { tab.onDataUpdated(); }, [&shown] { return shown > 0; });
    QObject::disconnect(connection);
    return longest;
}

// The tab of a signed-on user with uploads queued files before the tasks, shown; the tasks of
// the reply stored and the tab refreshed.
Row taskTableRow(const QString &name, int uploads)
{
    return {name, {Tasks / 4, Tasks}, [uploads](qint64 count) {
                DbTestFixture fixture;
                for (int i = 0; i < uploads; ++i) {
                    BenchStore::require(KOVDataBase::addFileUpload(QStringLiteral("shkj"), QString(), UserCode,
                                                                   QStringLiteral("f%1.txt").arg(i), QStringLiteral("/data/f.txt"),
                                                                   QStringLiteral("1"), QStringLiteral("1"), QString()), "addFileUpload");
                }
                const QMultiMap<QString, QString> reply = QuickCheckList::reply(count);
                qint64 characters = 0;
                for (const QString &value : reply)
                    characters += value.size();
                FormShkjFinished tab;
                tab.setAccountInfo({{QStringLiteral("usercode"), UserCode}, {QStringLiteral("ssohash"), QStringLiteral("S")}});
                tab.resize(WidgetTest::CheckTabSize);
                tab.show();
                QApplication::processEvents();
                QElapsedTimer timer;
                qint64 storedMs = 0;
                qint64 filledMs = 0;
                const qint64 ms = timeReader([&] {
                    timer.start();
                    BenchStore::require(ShkjDB::updateShkjCheckInfos(reply, UserCode), "updateShkjCheckInfos");
                    storedMs = timer.elapsed();
                    refreshUntilShown(tab);
                    filledMs = timer.elapsed();
                    QApplication::processEvents();
                });
                const QTableView *table = tab.findChild<QTableView *>(QStringLiteral("tableWidget"));
                return Outcome{characters * 2, ms,
                               QStringLiteral("%1 rows shown (stored %2 ms, read and filled %3 ms, shown %4 ms)")
                                   .arg(table->model()->rowCount())
                                   .arg(storedMs)
                                   .arg(filledMs - storedMs)
                                   .arg(ms - filledMs)};
            }};
}

// The tab of a signed-on user, shown.
void showTab(FormShkjFinished &tab)
{
    tab.setAccountInfo({{QStringLiteral("usercode"), UserCode}, {QStringLiteral("ssohash"), QStringLiteral("S")}});
    tab.resize(WidgetTest::CheckTabSize);
    tab.show();
}

// The holds of a heavy user's session with the tab (TableHolds.h), at the most finished
// tasks a heavy user's list holds, four times as many, and near the most one finished list
// may bring of its smallest records (340,654).
Row holdsRow()
{
    return {QStringLiteral("holds of the finished table"), {Tasks, 4 * Tasks, 300000}, [](qint64 count) {
                DbTestFixture fixture;
                FormShkjFinished tab;
                showTab(tab);
                TableHolds::Steps steps;
                // The sync stores the whole list at each pass (AutoSyncData::syncData).
                steps.store = [](qint64 count) {
                    const QMultiMap<QString, QString> list = QuickCheckList::reply(count);
                    BenchStore::require(ShkjDB::updateShkjCheckInfos(list, UserCode), "updateShkjCheckInfos");
                    return TableHolds::textBytes(list);
                };
                steps.changeOne = [](qint64 count) {
                    QMultiMap<QString, QString> list = QuickCheckList::reply(count);
                    TableHolds::setValue(list, QStringLiteral("dealstatus"), 0, QStringLiteral("2"));
                    BenchStore::require(ShkjDB::updateShkjCheckInfos(list, UserCode), "updateShkjCheckInfos");
                };
                steps.refresh = [&tab] { tab.onDataUpdated(); };
                int shown = 0;
                QObject::connect(&tab, &FormShkjFinished::listShown, [&shown] { ++shown; });
                steps.listsShown = [&shown] { return shown; };
                steps.windowRead = [] { ShkjDB::getShkjCachePath(QStringLiteral("L0")); };
                steps.table = [&tab] { return tab.findChild<QTableView *>(QStringLiteral("tableWidget")); };
                steps.timeColumn = 6;
                return TableHolds::run(count, steps);
            }};
}

// The user shows the undownloaded tasks, newest first, then all of them; the downloaded and
// the undownloaded ones alternate in time. The window's longest turn until "查看全部" shows,
// against the one until the undownloaded ones show.
Row filterSwitchRow()
{
    return {QStringLiteral("switch from undownloaded to all, sorted by time"), {5000, 10000, 20000, 40000, 80000}, [](qint64 count) {
                DbTestFixture fixture;
                const QMultiMap<QString, QString> list = QuickCheckList::reply(count);
                QMultiMap<QString, QString> timed;
                for (auto it = list.cbegin(); it != list.cend(); ++it) {
                    if (it.key() != QLatin1String("inserttime") && it.key() != QLatin1String("finishtime"))
                        timed.insert(it.key(), it.value());
                }
                const QDateTime first(QDate(2026, 1, 1), QTime(0, 0));
                for (qint64 i = 0; i < count; ++i) {
                    const QDateTime time = first.addSecs(60 * i);
                    timed.insert(QStringLiteral("inserttime"), time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
                    timed.insert(QStringLiteral("finishtime"), time.addSecs(65).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
                }
                BenchStore::require(ShkjDB::updateShkjCheckInfos(timed, UserCode), "updateShkjCheckInfos");
                FormShkjFinished tab;
                tab.setAccountInfo({{QStringLiteral("usercode"), UserCode}, {QStringLiteral("ssohash"), QStringLiteral("S")}});
                tab.resize(WidgetTest::CheckTabSize);
                tab.show();
                QApplication::processEvents();
                int shown = 0;
                QObject::connect(&tab, &FormShkjFinished::listShown, [&shown] { ++shown; });
                const auto click = [&](const char *name) {
                    const int before = shown;
                    return TableHolds::held([&] { tab.findChild<QRadioButton *>(QLatin1String(name))->click(); },
                                            [&] { return shown > before; });
                };
                QTableView *table = tab.findChild<QTableView *>(QStringLiteral("tableWidget"));
                const qint64 undown = click("radioButtonUndownoad");
                const int undownRows = table->model()->rowCount();
                table->sortByColumn(6, Qt::DescendingOrder);
                QApplication::processEvents();
                qint64 all = 0;
                const qint64 ms = timeReader([&] { all = click("radioButtonAll"); });
                return Outcome{TableHolds::textBytes(timed), std::max(ms, all),
                               QStringLiteral("undownloaded: %1 rows, held %2 ms; all: %3 rows, held %4 ms (shown after %5 ms)")
                                   .arg(undownRows)
                                   .arg(undown)
                                   .arg(table->model()->rowCount())
                                   .arg(all)
                                   .arg(ms)};
            }};
}

// Two refreshes asked together (the sync's and the user's), one task changing once the first
// list shows, as it does while a check runs: the time until the second list shows, against the
// time of one refresh after one change. A read waiting behind another plans against the rows of
// when it was asked; the list it brings is read once more.
Row waitingRefreshRow()
{
    return {QStringLiteral("a refresh waiting behind another, a task changed meanwhile"), {20000, 80000}, [](qint64 count) {
                DbTestFixture fixture;
                BenchStore::require(ShkjDB::updateShkjCheckInfos(QuickCheckList::reply(count), UserCode), "updateShkjCheckInfos");
                FormShkjFinished tab;
                tab.setAccountInfo({{QStringLiteral("usercode"), UserCode}, {QStringLiteral("ssohash"), QStringLiteral("S")}});
                tab.resize(WidgetTest::CheckTabSize);
                tab.show();
                refreshUntilShown(tab);
                int memo = 0;
                const auto changeOne = [&memo] {
                    QMultiMap<QString, QString> first = QuickCheckList::reply(1);
                    first.replace(QStringLiteral("memo"), QStringLiteral("备注%1").arg(++memo));
                    BenchStore::require(ShkjDB::updateShkjCheckInfos(first, UserCode), "updateShkjCheckInfos");
                };
                int shown = 0;
                QObject::connect(&tab, &FormShkjFinished::listShown, [&shown] { ++shown; });
                QElapsedTimer timer;
                changeOne();
                timer.start();
                tab.onDataUpdated();
                while (shown < 1)
                    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
                const qint64 one = timer.elapsed();
                const QMetaObject::Connection change = QObject::connect(&tab, &FormShkjFinished::listShown, [&] {
                    if (shown == 2)
                        changeOne();
                });
                changeOne();
                qint64 first = 0;
                qint64 both = 0;
                const qint64 ms = timeReader([&] {
                    timer.start();
                    tab.onDataUpdated();
                    tab.onDataUpdated();
                    while (shown < 2)
                        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
                    first = timer.elapsed();
                    while (shown < 3)
                        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
                    both = timer.elapsed();
                });
                QObject::disconnect(change);
                const QTableView *table = tab.findChild<QTableView *>(QStringLiteral("tableWidget"));
                const QString memoShown = table->model()->index(0, 3).data().toString();
                return Outcome{0, ms,
                               QStringLiteral("%1 rows; one refresh after one change shown after %2 ms; two together: "
                                              "the first shown after %3 ms, the second after %4 ms (%5 ms more, %6 "
                                              "times one refresh)")
                                   .arg(table->model()->rowCount())
                                   .arg(one)
                                   .arg(first)
                                   .arg(both)
                                   .arg(both - first)
                                   .arg(double(both - first) / std::max<qint64>(one, 1), 0, 'f', 2)};
            }};
}

// The tab closed (its module closed, or the client quitting) just after a refresh began: how
// long its destruction holds the window's thread, against the read's time.
Row closedDuringReadRow()
{
    return {QStringLiteral("tab closed during a read"), {20000, 80000, 300000}, [](qint64 count) {
                DbTestFixture fixture;
                BenchStore::require(ShkjDB::updateShkjCheckInfos(QuickCheckList::reply(count), UserCode), "updateShkjCheckInfos");
                auto *tab = new FormShkjFinished;
                tab->setAccountInfo({{QStringLiteral("usercode"), UserCode}, {QStringLiteral("ssohash"), QStringLiteral("S")}});
                tab->resize(WidgetTest::CheckTabSize);
                tab->show();
                const qint64 read = refreshUntilShown(*tab);
                QElapsedTimer timer;
                timer.start();
                tab->onDataUpdated();
                QApplication::processEvents();
                while (timer.elapsed() < 50)
                    QApplication::processEvents();
                qint64 closed = 0;
                const qint64 ms = timeReader([&] {
                    QElapsedTimer close;
                    close.start();
                    delete tab;
                    closed = close.elapsed();
                });
                return Outcome{0, ms,
                               QStringLiteral("the window's longest turn of a refresh %1 ms; the tab's destruction 50 ms "
                                              "into a read held the window's thread %2 ms")
                                   .arg(read)
                                   .arg(closed)};
            }};
}

// The plan of a list that drops every other row shown (a filter that leaves out tasks which
// alternate with the ones it keeps), made on the reader's thread: its time, against the plan of
// the same list with one row dropped.
Row scatteredRemovalRow()
{
    return {QStringLiteral("plan of a list dropping every other row"), {85163, 170327, 340654}, [](qint64 count) {
                // The tasks of ids, their texts packed as a read packs them.
                const auto tasks = [](const QVector<qint64> &ids) {
                    const QVector<TaskTexts> texts =
                        TaskTexts::pack(ids.size(), ShkjTasks::ColumnCount, [&ids](int task, int column) {
                            if (column == ShkjTasks::IdColumn)
                                return QStringLiteral("L%1").arg(ids.at(task));
                            return column == ShkjTasks::MemoColumn ? QStringLiteral("备注%1").arg(ids.at(task))
                                                                   : QString();
                        });
                    QVector<ShkjTasks::Task> made(texts.size());
                    for (int i = 0; i < texts.size(); ++i)
                        made[i].texts = texts.at(i);
                    return made;
                };
                QVector<qint64> all;
                QVector<qint64> halfIds;
                QVector<qint64> allButOneIds;
                for (qint64 i = 0; i < count; ++i) {
                    all << i;
                    if (i % 2 == 0)
                        halfIds << i;
                    if (i != count / 2)
                        allButOneIds << i;
                }
                ShkjTaskModel::Shown shown;
                shown.placeholder = false;
                for (const ShkjTasks::Task &task : tasks(all))
                    shown.rows << ShkjTaskModel::Row{task, false};
                const QVector<ShkjTasks::Task> half = tasks(halfIds);
                const QVector<ShkjTasks::Task> allButOne = tasks(allButOneIds);
                QElapsedTimer timer;
                timer.start();
                const ShkjTaskModel::Plan one = ShkjTaskModel::plan(shown, allButOne);
                const qint64 oneMs = timer.elapsed();
                qint64 halfMs = 0;
                bool reset = false;
                const qint64 ms = timeReader([&] {
                    QElapsedTimer planTimer;
                    planTimer.start();
                    reset = ShkjTaskModel::plan(shown, half).reset;
                    halfMs = planTimer.elapsed();
                });
                return Outcome{0, ms,
                               QStringLiteral("%1 rows shown: the plan dropping one row %2 ms (%3), every other row %4 ms (%5)")
                                   .arg(count)
                                   .arg(oneMs)
                                   .arg(one.reset ? QStringLiteral("laid anew") : QStringLiteral("in place"))
                                   .arg(halfMs)
                                   .arg(reset ? QStringLiteral("laid anew") : QStringLiteral("in place"))};
            }};
}

// A task changes and the tab refreshes while the user clicks through the rows, one click each
// interval (a click ticks the row it chose): when the change shows, at most 30 s on.
Row clickingRow(int interval)
{
    return {QStringLiteral("refresh while the user clicks a row every %1 ms").arg(interval), {20000, 80000}, [interval](qint64 count) {
                DbTestFixture fixture;
                BenchStore::require(ShkjDB::updateShkjCheckInfos(QuickCheckList::reply(count), UserCode), "updateShkjCheckInfos");
                FormShkjFinished tab;
                tab.setAccountInfo({{QStringLiteral("usercode"), UserCode}, {QStringLiteral("ssohash"), QStringLiteral("S")}});
                tab.resize(WidgetTest::CheckTabSize);
                tab.show();
                QElapsedTimer timer;
                timer.start();
                refreshUntilShown(tab);
                const qint64 alone = timer.elapsed();
                QTableView *table = tab.findChild<QTableView *>(QStringLiteral("tableWidget"));
                int clicks = 0;
                QTimer clicking;
                clicking.setInterval(interval);
                QObject::connect(&clicking, &QTimer::timeout, [&] {
                    emit table->clicked(table->model()->index(++clicks % 20, 2));
                });
                QMultiMap<QString, QString> first = QuickCheckList::reply(1);
                first.replace(QStringLiteral("memo"), QStringLiteral("changed"));
                BenchStore::require(ShkjDB::updateShkjCheckInfos(first, UserCode), "updateShkjCheckInfos");
                bool shown = false;
                QObject::connect(&tab, &FormShkjFinished::listShown, [&shown] { shown = true; });
                qint64 until = -1;
                const qint64 ms = timeReader([&] {
                    timer.start();
                    clicking.start();
                    tab.onDataUpdated();
                    while (!shown && timer.elapsed() < 30000)
                        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
                    if (shown)
                        until = timer.elapsed();
                    clicking.stop();
                });
                return Outcome{0, ms,
                               QStringLiteral("a refresh alone shows after %1 ms; clicking: %2 after %3 clicks")
                                   .arg(alone)
                                   .arg(until >= 0 ? QStringLiteral("shown after %1 ms").arg(until)
                                                   : QStringLiteral("not shown in 30 s"))
                                   .arg(clicks)};
            }};
}

// A heavy user's window beside a running task's sync (WindowBesideSync.h), at four times the
// most tasks a heavy user's list holds and near the most one list may bring of its smallest
// records: the last record still checks, and each pass another record is marked downloaded.
Row besideSyncRow()
{
    return {QStringLiteral("window beside the sync"), {4 * Tasks, 300000}, [](qint64 count) {
                DbTestFixture fixture;
                FormShkjFinished tab;
                showTab(tab);
                WindowBesideSync::Sync sync;
                sync.list = [](qint64 count) {
                    QMultiMap<QString, QString> list = QuickCheckList::reply(count);
                    TableHolds::setValue(list, QStringLiteral("dealstatus"), count - 1, QStringLiteral("1"));
                    return list;
                };
                // The sync's one store of a pass (AutoSyncData::syncData).
                sync.stores = [](const QMultiMap<QString, QString> &list) { BenchStore::require(ShkjDB::updateShkjCheckInfos(list, UserCode), "updateShkjCheckInfos"); };
                sync.markKey = QStringLiteral("dealstatus");
                sync.markValue = QStringLiteral("3");
                sync.windowRead = [] { ShkjDB::getShkjCachePath(QStringLiteral("L0")); };
                return WindowBesideSync::run(tab, count, sync);
            }};
}

// The tab closed, the user signed off and the client quit while the tab reads a heavy user's
// list (ReadStops.h).
Row readStopsRow()
{
    ReadStops::Setup<FormShkjFinished> setup;
    setup.store = [](qint64 count) { BenchStore::require(ShkjDB::updateShkjCheckInfos(QuickCheckList::reply(count), UserCode), "updateShkjCheckInfos"); };
    setup.changeOne = [changes = std::make_shared<int>(0)] {
        QMultiMap<QString, QString> first = QuickCheckList::reply(1);
        first.replace(QStringLiteral("memo"), QStringLiteral("备注%1").arg(++*changes));
        BenchStore::require(ShkjDB::updateShkjCheckInfos(first, UserCode), "updateShkjCheckInfos");
    };
    setup.signOn = [](FormShkjFinished &tab) {
        tab.setAccountInfo({{QStringLiteral("usercode"), UserCode}, {QStringLiteral("ssohash"), QStringLiteral("S")}});
    };
    setup.windowRead = [] { ShkjDB::getShkjCachePath(QStringLiteral("L0")); };
    return ReadStops::row(setup);
}

QVector<Row> rows()
{
    return {
        taskTableRow(QStringLiteral("finished tasks"), 0),
        // Queued uploads come first: the tasks are appended after them.
        taskTableRow(QStringLiteral("finished tasks after ten uploads"), 10),
        holdsRow(),
        filterSwitchRow(),
        waitingRefreshRow(),
        closedDuringReadRow(),
        scatteredRemovalRow(),
        clickingRow(1000),
        besideSyncRow(),
        readStopsRow(),
    };
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QApplication app(argc, argv);
    WidgetTest::prepare();
    return BenchRows::run(rows());
}
