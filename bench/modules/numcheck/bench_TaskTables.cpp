// The number check's finished-task tab through a heavy user's session (TableHolds.h): the
// list stored as the sync stores it, the tab's fill, refreshes, a sort and paging, at the
// most finished tasks a heavy user's list holds, four times as many, and near the most one
// finished list may bring of its smallest records, each in a process of its own (BenchRows.h);
// and the window beside a running task's sync (WindowBesideSync.h):
//   QT_QPA_PLATFORM=offscreen ./bench/bench_numcheck_TaskTables [part of a row name]

#include "BenchRows.h"
#include "BenchStore.h"
#include "ReadStops.h"
#include "TableHolds.h"
#include "WindowBesideSync.h"

#include <DbTestFixture.h>
#include <WidgetTest.h>

#include <numcheck/FormBzjcFinished.h>
#include <shared/checktabs/FinishedModel.h>

#include <database/KOVDataBase.h>

#include <QApplication>
#include <QDateTime>
#include <QRadioButton>
#include <QTableView>

#include <memory>

using namespace BenchRows;

namespace {

const QString UserCode = QStringLiteral("u1");
const QString ClientId = QStringLiteral("tekh");
// The most finished tasks a heavy user's list holds.
const qint64 Tasks = 20000;

// The row map of count finished batches with every field the reply names, downloaded in turn.
QMultiMap<QString, QString> batchList(qint64 count)
{
    QMultiMap<QString, QString> rows;
    for (qint64 i = count - 1; i >= 0; --i) {
        const QString id = QStringLiteral("B%1").arg(i);
        const QList<QPair<const char *, QString>> fields = {
            {"batchid", id}, {"batchtype", QStringLiteral("1")},
            {"detail", QStringLiteral("批次：%1\r\n2\r\n3\r\n4\r\n原始文件：%1.txt").arg(id)},
            {"resulttj", QStringLiteral("空号：10个(10%)\r\n实号：90个(90%)")},
            {"submittime", QStringLiteral("2026-12-12 10:00:00")}, {"finishtime", QStringLiteral("2026-12-12 11:00:00")},
            {"settlefee", QStringLiteral("1.25")}, {"giftfee", QStringLiteral("0")}, {"numcount", QStringLiteral("100")},
            {"dlcount", QStringLiteral("0")}, {"finishcount", QStringLiteral("90")}, {"optstatus", QStringLiteral("9")},
            {"ispass", QStringLiteral("1")}, {"isdeliver", i % 2 ? QStringLiteral("0") : QStringLiteral("1")},
            {"delivertime", QString()}};
        for (const auto &field : fields)
            rows.insert(QLatin1String(field.first), field.second);
    }
    return rows;
}

// One pass of the sync's stores (AutoSyncData::syncData): the batch that runs, then the finished
// list, its unlisted batches deleted.
void syncStores(const QMultiMap<QString, QString> &finished)
{
    QMultiMap<QString, QString> running = batchList(1);
    running.replace(QStringLiteral("batchid"), QStringLiteral("R0"));
    running.replace(QStringLiteral("optstatus"), QStringLiteral("1"));
    BenchStore::require(KOVDataBase::updateBzjcCheckDealInfos(running, UserCode, ClientId), "updateBzjcCheckDealInfos");
    BenchStore::require(KOVDataBase::deleteBzjcFinishExceptSrvIDs(ClientId, UserCode, finished.values(QStringLiteral("batchid"))), "deleteBzjcFinishExceptSrvIDs");
    BenchStore::require(KOVDataBase::updateBzjcCheckFinishInfos(finished, UserCode, ClientId), "updateBzjcCheckFinishInfos");
}

// The finished tab of a signed-on user, shown.
void showFinished(FormBzjcFinished &tab)
{
    tab.setClientID(ClientId);
    tab.setClientName(QStringLiteral("N"));
    tab.setAccountInfo({{QStringLiteral("usercode"), UserCode},
                        {QStringLiteral("ssohash"), QStringLiteral("S")},
                        {QStringLiteral("userhash"), QStringLiteral("H")}});
    tab.resize(WidgetTest::CheckTabSize);
    tab.show();
}

Row holdsRow()
{
    return {QStringLiteral("holds of the finished table"), {Tasks, 4 * Tasks, 300000}, [](qint64 count) {
                DbTestFixture fixture;
                FormBzjcFinished tab;
                showFinished(tab);
                TableHolds::Steps steps;
                steps.store = [](qint64 count) {
                    const QMultiMap<QString, QString> list = batchList(count);
                    syncStores(list);
                    return TableHolds::textBytes(list);
                };
                steps.changeOne = [](qint64 count) {
                    QMultiMap<QString, QString> list = batchList(count);
                    TableHolds::setValue(list, QStringLiteral("isdeliver"), 0, QStringLiteral("0"));
                    syncStores(list);
                };
                steps.refresh = [&tab] { tab.onDataUpdated(); };
                int shown = 0;
                QObject::connect(&tab, &FormBzjcFinished::listShown, [&shown] { ++shown; });
                steps.listsShown = [&shown] { return shown; };
                steps.windowRead = [] { KOVDataBase::getBzjcCachePath(ClientId, QStringLiteral("B0")); };
                steps.table = [&tab] { return tab.findChild<QTableView *>(QStringLiteral("tableWidget")); };
                steps.timeColumn = 5;
                return TableHolds::run(count, steps);
            }};
}

// count finished batches, each a minute after the one before, every other one downloaded: the
// downloaded and the undownloaded ones alternate in time.
QMultiMap<QString, QString> timedList(qint64 count)
{
    QMultiMap<QString, QString> rows = batchList(count);
    const QDateTime first(QDate(2026, 1, 1), QTime(0, 0));
    QMultiMap<QString, QString> timed;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        if (it.key() != QLatin1String("submittime") && it.key() != QLatin1String("finishtime"))
            timed.insert(it.key(), it.value());
    }
    // The row map holds a key's values last row first: the batches count - 1 down to 0.
    for (qint64 i = 0; i < count; ++i) {
        const QString time = first.addSecs(60 * i).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        timed.insert(QStringLiteral("submittime"), time);
        timed.insert(QStringLiteral("finishtime"), time);
    }
    return timed;
}

// The user shows the undownloaded tasks, newest first (or in the list's order), then all of
// them: the hold of the window's thread until "全部" shows, against the fill of the
// undownloaded ones.
Row filterSwitchRow(bool sorted)
{
    return {sorted ? QStringLiteral("switch from undownloaded to all, sorted by time")
                   : QStringLiteral("switch from undownloaded to all, in the list's order"),
            {5000, 10000, 20000, 40000, 80000}, [sorted](qint64 count) {
                DbTestFixture fixture;
                FormBzjcFinished tab;
                showFinished(tab);
                const QMultiMap<QString, QString> list = timedList(count);
                BenchStore::require(KOVDataBase::updateBzjcCheckFinishInfos(list, UserCode, ClientId), "updateBzjcCheckFinishInfos");
                int shown = 0;
                QObject::connect(&tab, &FormBzjcFinished::listShown, [&shown] { ++shown; });
                const auto click = [&](const char *name) {
                    const int before = shown;
                    return TableHolds::held([&] { tab.findChild<QRadioButton *>(QLatin1String(name))->click(); },
                                            [&] { return shown > before; });
                };
                QTableView *table = tab.findChild<QTableView *>(QStringLiteral("tableWidget"));
                const qint64 undown = click("radioButtonUndown");
                const int undownRows = table->model()->rowCount();
                if (sorted)
                    table->sortByColumn(5, Qt::DescendingOrder);
                else
                    table->model()->sort(-1);
                QApplication::processEvents();
                qint64 all = 0;
                const qint64 ms = BenchRows::timeReader([&] { all = click("radioButtonAll"); });
                return Outcome{TableHolds::textBytes(list), std::max(ms, all),
                               QStringLiteral("undownloaded: %1 rows, held %2 ms; all: %3 rows, held %4 ms (shown after %5 ms)")
                                   .arg(undownRows)
                                   .arg(undown)
                                   .arg(table->model()->rowCount())
                                   .arg(all)
                                   .arg(ms)};
            }};
}

// The bytes of the texts the tab's rows keep alive: each shared string once.
qint64 heldTextBytes(const checktabs::FinishedModel *model)
{
    const checktabs::FinishedModel::Shown shown = model->shown();
    QVector<const TaskTexts *> texts;
    for (const checktabs::FinishedModel::Row &row : shown.rows)
        texts << &row.task.texts;
    return TaskTexts::heldCharacters(texts) * 2;
}

// The user shows all the tasks, then the hundred undownloaded ones (the newest): what the tab
// keeps for the hundred rows it shows, against the same hundred shown at once.
Row filterNarrowedRow()
{
    return {QStringLiteral("memory after narrowing all to the undownloaded"), {20000, 80000}, [](qint64 count) {
                DbTestFixture fixture;
                QMultiMap<QString, QString> list = batchList(count);
                // The newest hundred are undownloaded, the rest downloaded: one run of rows goes.
                QMultiMap<QString, QString> marked;
                for (auto it = list.cbegin(); it != list.cend(); ++it) {
                    if (it.key() != QLatin1String("isdeliver"))
                        marked.insert(it.key(), it.value());
                }
                for (qint64 i = count - 1; i >= 0; --i)
                    marked.insert(QStringLiteral("isdeliver"), i < 100 ? QStringLiteral("0") : QStringLiteral("1"));
                BenchStore::require(KOVDataBase::updateBzjcCheckFinishInfos(marked, UserCode, ClientId), "updateBzjcCheckFinishInfos");
                const auto shownTab = [](const char *first, const char *second, qint64 *rows, qint64 *held, long *resident) {
                    FormBzjcFinished tab;
                    showFinished(tab);
                    int shown = 0;
                    QObject::connect(&tab, &FormBzjcFinished::listShown, [&shown] { ++shown; });
                    for (const char *name : {first, second}) {
                        if (!name)
                            continue;
                        const int before = shown;
                        tab.findChild<QRadioButton *>(QLatin1String(name))->click();
                        while (shown == before)
                            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
                    }
                    QApplication::processEvents();
                    malloc_trim(0);
                    const auto *model = tab.findChild<checktabs::FinishedModel *>();
                    *rows = model->rowCount();
                    *held = heldTextBytes(model);
                    *resident = BenchRows::residentKiB();
                };
                qint64 directRows = 0, directHeld = 0, narrowedRows = 0, narrowedHeld = 0;
                long directKiB = 0, narrowedKiB = 0;
                shownTab("radioButtonUndown", nullptr, &directRows, &directHeld, &directKiB);
                qint64 ms = BenchRows::timeReader([&] {
                    shownTab("radioButtonAll", "radioButtonUndown", &narrowedRows, &narrowedHeld, &narrowedKiB);
                });
                return Outcome{TableHolds::textBytes(marked), ms,
                               QStringLiteral("undownloaded shown at once: %1 rows keep %2 KiB of texts (resident %3 MiB); "
                                              "after all: %4 rows keep %5 KiB of texts (resident %6 MiB)")
                                   .arg(directRows)
                                   .arg(directHeld / 1024)
                                   .arg(directKiB / 1024)
                                   .arg(narrowedRows)
                                   .arg(narrowedHeld / 1024)
                                   .arg(narrowedKiB / 1024)};
            }};
}

// A heavy user's window beside a running task's sync (WindowBesideSync.h), at four times the
// most finished tasks a heavy user's list holds and near the most one finished list may bring of
// its smallest records: each pass another undownloaded batch is marked downloaded.
Row besideSyncRow()
{
    return {QStringLiteral("window beside the sync"), {4 * Tasks, 300000}, [](qint64 count) {
                DbTestFixture fixture;
                FormBzjcFinished tab;
                showFinished(tab);
                WindowBesideSync::Sync sync;
                sync.list = batchList;
                sync.stores = syncStores;
                sync.markKey = QStringLiteral("isdeliver");
                sync.markValue = QStringLiteral("1");
                sync.windowRead = [] { KOVDataBase::getBzjcCachePath(ClientId, QStringLiteral("B0")); };
                return WindowBesideSync::run(tab, count, sync);
            }};
}

// The tab closed, the user signed off and the client quit while the tab reads a heavy user's
// list (ReadStops.h).
Row readStopsRow()
{
    ReadStops::Setup<FormBzjcFinished> setup;
    setup.store = [](qint64 count) { BenchStore::require(KOVDataBase::updateBzjcCheckFinishInfos(batchList(count), UserCode, ClientId), "updateBzjcCheckFinishInfos"); };
    setup.changeOne = [changes = std::make_shared<int>(0)] {
        QMultiMap<QString, QString> first = batchList(1);
        first.replace(QStringLiteral("finishcount"), QString::number(++*changes));
        BenchStore::require(KOVDataBase::updateBzjcCheckFinishInfos(first, UserCode, ClientId), "updateBzjcCheckFinishInfos");
    };
    setup.signOn = [](FormBzjcFinished &tab) {
        tab.setClientID(ClientId);
        tab.setClientName(QStringLiteral("N"));
        tab.setAccountInfo({{QStringLiteral("usercode"), UserCode},
                            {QStringLiteral("ssohash"), QStringLiteral("S")},
                            {QStringLiteral("userhash"), QStringLiteral("H")}});
    };
    setup.windowRead = [] { KOVDataBase::getBzjcCachePath(ClientId, QStringLiteral("B0")); };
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
    return BenchRows::run({holdsRow(), filterSwitchRow(true), filterSwitchRow(false), filterNarrowedRow(),
                           besideSyncRow(), readStopsRow()});
}
