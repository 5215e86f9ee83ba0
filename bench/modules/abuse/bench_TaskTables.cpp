// The anti-abuse check's finished-task and running-task tabs filled from a list of tasks as the
// service's list reply gives it: the reply's row map stored as the sync stores it, then read and filled as the
// tab refreshes, and the event loop run once, so that the table shows. At 20,000 tasks and a
// quarter of it, each in a process of its own (BenchRows.h); the holds of a session
// (TableHolds.h); and the window beside a running task's sync (WindowBesideSync.h):
//   QT_QPA_PLATFORM=offscreen ./bench/bench_abuse_TaskTables [part of a row name]

#include "BenchRows.h"
#include "BenchStore.h"
#include "ReadStops.h"
#include "TableHolds.h"
#include "WindowBesideSync.h"

#include <DbTestFixture.h>
#include <WidgetTest.h>

#include <abuse/FormWoolDealing.h>
#include <abuse/FormWoolFinished.h>

#include <database/KOVDataBase.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>

#include <memory>
#include <type_traits>

using namespace BenchRows;

namespace {

const QString UserCode = QStringLiteral("u1");
// The most finished tasks a heavy user's list holds.
const qint64 Tasks = 20000;

// The row map of count finished tasks with every field the reply names, downloaded in turn.
QMultiMap<QString, QString> taskList(qint64 count)
{
    QMultiMap<QString, QString> rows;
    for (qint64 i = count - 1; i >= 0; --i) {
        const QString id = QStringLiteral("T%1").arg(i);
        const QList<QPair<const char *, QString>> fields = {
            {"taskid", id}, {"pnumfiletype", QStringLiteral("1")}, {"origfilename", id + QStringLiteral(".txt")},
            {"hmzs", QStringLiteral("1000")}, {"zcsl", QStringLiteral("700")}, {"ycsl", QStringLiteral("200")},
            {"wzsl", QStringLiteral("100")}, {"feecount", QStringLiteral("1000")},
            {"createtime", QStringLiteral("2026-12-12 10:00:00")}, {"finishtime", QStringLiteral("2026-12-12 10:05:00")},
            {"state", QStringLiteral("3")}, {"statestr", QStringLiteral("完成")}, {"duefee", QStringLiteral("1.5")},
            {"settlefee", QStringLiteral("1.5")}, {"giftfee", QStringLiteral("0")}, {"memo", QStringLiteral("备注")},
            {"isdeliver", i % 2 ? QStringLiteral("0") : QStringLiteral("1")},
            {"delivertime", QStringLiteral("2026-12-12 11:00:00")}};
        for (const auto &field : fields)
            rows.insert(QLatin1String(field.first), field.second);
    }
    return rows;
}

// One pass of the sync's stores (AutoSyncData::syncData): the task that runs, then the finished
// list, its unlisted tasks deleted.
void syncStores(const QMultiMap<QString, QString> &finished)
{
    QMultiMap<QString, QString> running = taskList(1);
    running.replace(QStringLiteral("taskid"), QStringLiteral("R0"));
    running.replace(QStringLiteral("state"), QStringLiteral("1"));
    BenchStore::require(KOVDataBase::updateWoolCheckDealInfos(running, UserCode), "updateWoolCheckDealInfos");
    BenchStore::require(KOVDataBase::deleteWoolFinishExceptSrvIDs(UserCode, finished.values(QStringLiteral("taskid"))), "deleteWoolFinishExceptSrvIDs");
    BenchStore::require(KOVDataBase::updateWoolCheckFinishInfos(finished, UserCode), "updateWoolCheckFinishInfos");
}

// The finished tab of a signed-on user, shown.
void showFinished(FormWoolFinished &tab)
{
    tab.setAccountInfo({{QStringLiteral("usercode"), UserCode}, {QStringLiteral("ssohash"), QStringLiteral("S")}});
    tab.resize(WidgetTest::CheckTabSize);
    tab.show();
}

// The tab of a signed-on user, shown; the reply's tasks stored as store() does and the tab
// refreshed.
template<typename Tab>
Row tabRow(const QString &name, std::function<void(const QMultiMap<QString, QString> &reply)> store)
{
    return {name, {Tasks / 4, Tasks}, [store](qint64 count) {
                DbTestFixture fixture;
                const QMultiMap<QString, QString> reply = taskList(count);
                qint64 characters = 0;
                for (const QString &value : reply)
                    characters += value.size();
                Tab tab;
                tab.setAccountInfo({{QStringLiteral("usercode"), UserCode}, {QStringLiteral("ssohash"), QStringLiteral("S")}});
                tab.resize(WidgetTest::CheckTabSize);
                tab.show();
                QApplication::processEvents();
                // The finished tab reads its list on a thread of its own and shows it once the
                // read is back: "read and filled" is the asking, "shown" the rest.
                bool shown = !std::is_base_of<checktabs::FinishedTab, Tab>::value;
                if constexpr (std::is_base_of<checktabs::FinishedTab, Tab>::value)
                    QObject::connect(&tab, &Tab::listShown, [&shown] { shown = true; });
                QElapsedTimer timer;
                qint64 storedMs = 0;
                qint64 filledMs = 0;
                const qint64 ms = timeReader([&] {
                    timer.start();
                    store(reply);
                    storedMs = timer.elapsed();
                    tab.onDataUpdated();
                    filledMs = timer.elapsed();
                    QApplication::processEvents();
                    while (!shown)
                        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
                });
                const QTableView *table = tab.template findChild<QTableView *>();
                return Outcome{characters * 2, ms,
                               QStringLiteral("%1 rows shown (stored %2 ms, read and filled %3 ms, shown %4 ms)")
                                   .arg(table->model()->rowCount())
                                   .arg(storedMs)
                                   .arg(filledMs - storedMs)
                                   .arg(ms - filledMs)};
            }};
}

// The holds of a heavy user's session with the finished tab (TableHolds.h), at the most
// finished tasks a heavy user's list holds, four times as many, and near the most one finished
// list may bring of its smallest records.
Row holdsRow()
{
    return {QStringLiteral("holds of the finished table"), {Tasks, 4 * Tasks, 300000}, [](qint64 count) {
                DbTestFixture fixture;
                FormWoolFinished tab;
                showFinished(tab);
                TableHolds::Steps steps;
                steps.store = [](qint64 count) {
                    const QMultiMap<QString, QString> list = taskList(count);
                    syncStores(list);
                    return TableHolds::textBytes(list);
                };
                steps.changeOne = [](qint64 count) {
                    QMultiMap<QString, QString> list = taskList(count);
                    TableHolds::setValue(list, QStringLiteral("isdeliver"), 0, QStringLiteral("0"));
                    syncStores(list);
                };
                steps.refresh = [&tab] { tab.onDataUpdated(); };
                int shown = 0;
                QObject::connect(&tab, &FormWoolFinished::listShown, [&shown] { ++shown; });
                steps.listsShown = [&shown] { return shown; };
                steps.windowRead = [] { KOVDataBase::getWoolCachePath(QStringLiteral("T0")); };
                steps.table = [&tab] { return tab.findChild<QTableView *>(QStringLiteral("tableWidget")); };
                steps.timeColumn = 5;
                return TableHolds::run(count, steps);
            }};
}

// A heavy user's window beside a running task's sync (WindowBesideSync.h), at four times the
// most finished tasks a heavy user's list holds and near the most one finished list may bring of
// its smallest records: each pass another undownloaded task is marked downloaded.
Row besideSyncRow()
{
    return {QStringLiteral("window beside the sync"), {4 * Tasks, 300000}, [](qint64 count) {
                DbTestFixture fixture;
                FormWoolFinished tab;
                showFinished(tab);
                WindowBesideSync::Sync sync;
                sync.list = taskList;
                sync.stores = syncStores;
                sync.markKey = QStringLiteral("isdeliver");
                sync.markValue = QStringLiteral("1");
                sync.windowRead = [] { KOVDataBase::getWoolCachePath(QStringLiteral("T0")); };
                return WindowBesideSync::run(tab, count, sync);
            }};
}

// The tab closed, the user signed off and the client quit while the tab reads a heavy user's
// list (ReadStops.h).
Row readStopsRow()
{
    ReadStops::Setup<FormWoolFinished> setup;
    setup.store = [](qint64 count) { BenchStore::require(KOVDataBase::updateWoolCheckFinishInfos(taskList(count), UserCode), "updateWoolCheckFinishInfos"); };
    setup.changeOne = [changes = std::make_shared<int>(0)] {
        QMultiMap<QString, QString> first = taskList(1);
        first.replace(QStringLiteral("origfilename"), QStringLiteral("T0-%1.txt").arg(++*changes));
        BenchStore::require(KOVDataBase::updateWoolCheckFinishInfos(first, UserCode), "updateWoolCheckFinishInfos");
    };
    setup.signOn = [](FormWoolFinished &tab) {
        tab.setAccountInfo({{QStringLiteral("usercode"), UserCode}, {QStringLiteral("ssohash"), QStringLiteral("S")}});
    };
    setup.windowRead = [] { KOVDataBase::getWoolCachePath(QStringLiteral("T0")); };
    return ReadStops::row(setup);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QApplication app(argc, argv);
    WidgetTest::prepare();
    return BenchRows::run({
        tabRow<FormWoolFinished>(QStringLiteral("finished tasks"),
                                 [](const QMultiMap<QString, QString> &reply) {
                                     BenchStore::require(KOVDataBase::deleteWoolFinishExceptSrvIDs(UserCode, reply.values(QStringLiteral("taskid"))), "deleteWoolFinishExceptSrvIDs");
                                     BenchStore::require(KOVDataBase::updateWoolCheckFinishInfos(reply, UserCode), "updateWoolCheckFinishInfos");
                                 }),
        tabRow<FormWoolDealing>(QStringLiteral("running tasks"),
                                [](const QMultiMap<QString, QString> &reply) {
                                    BenchStore::require(KOVDataBase::updateWoolCheckDealInfos(reply, UserCode), "updateWoolCheckDealInfos");
                                }),
        holdsRow(),
        besideSyncRow(),
        readStopsRow(),
    });
}
