/*
 * Widget tests for FormBzjcDealing, the table of tasks that are still being checked. Each test
 * stores task rows through KOVDataBase::updateBzjcCheckDealInfos, then builds the form, gives it
 * the client id and the sign-on, and calls onDataUpdated to redraw it from the store. The task()
 * helper fills every column, so each test changes only the fields it studies. Without rows or
 * without a usable sign-on, the table shows a disabled ten-row placeholder. The checks cover how
 * the status fields choose icon, tooltip and progress, how counts are parsed, and that redraws
 * keep the selection, the scroll position and the keyboard focus.
 */
#include <numcheck/FormBzjcDealing.h>

#include "TabTestHelpers.h"

#include <shared/common/XProgressBar.h>

#include <DbTestFixture.h>
#include <FocusBeside.h>
#include <Screenshot.h>
#include <SqlTestHelpers.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QProgressBar>
#include <QScrollBar>
#include <QtTest>

#include <memory>

using TabTest::Row;

namespace {
const QString ClientId = QStringLiteral("tekh");
const QString UserCode = QStringLiteral("u100");

// The defaults give three numbers with two finished, so a task that is checking shows 66%: 2 of 3
// is 66.7, cut down to 66.
Row task(const QString &batchId, const QString &isVerify, const QString &optStatus, const QString &tfTime,
         const QString &numCount = QStringLiteral("3"), const QString &finishCount = QStringLiteral("2"))
{
    // dlcount 7 is the value column 5 keeps under Qt::UserRole, as numericColumnsAndTooltips
    // checks.
    return {{"batchid", batchId},   {"batchtype", "1"},        {"detail", "文件：" + batchId},
            {"resulttj", ""},       {"submittime", "2024-01-02 03:04:05"},
            {"tftime", tfTime},     {"vftime", ""},            {"isverify", isVerify},
            {"settlefee", "1.5"},   {"giftfee", "0"},          {"numcount", numCount},
            {"dlcount", "7"},       {"finishcount", finishCount}, {"optstatus", optStatus}};
}
} // namespace

class tst_FormBzjcDealing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void newMonitorShowsThePlaceholder();
    void accountStateChoosesTheLook_data();
    void accountStateChoosesTheLook();
    void taskStateGivesIconTipAndProgress_data();
    void taskStateGivesIconTipAndProgress();
    void balanceOutShowsFromTheNextRedraw();
    void numericColumnsAndTooltips();
    void selectedTaskIsKeptAcrossRedraws();
    void redrawsKeepTheRowsInView();
    void redrawsLeaveTheFocusWhereItWas_data();
    void redrawsLeaveTheFocusWhereItWas();
    void redrawWithoutRowsShowsThePlaceholder();

private:
    // A monitor of the signed-on user over the given stored tasks, redrawn once.
    std::unique_ptr<FormBzjcDealing> monitorOver(const QList<Row> &tasks);
    QTableWidget *table(FormBzjcDealing &form) { return form.findChild<QTableWidget *>("tableWidget"); }
    // Looks up the batch id in column 1.
    int rowOf(FormBzjcDealing &form, const QString &batchId) { return TabTest::rowOf(table(form), 1, batchId); }

    std::unique_ptr<DbTestFixture> m_database;
};

void tst_FormBzjcDealing::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

std::unique_ptr<FormBzjcDealing> tst_FormBzjcDealing::monitorOver(const QList<Row> &tasks)
{
    // A non-zero result means the rows were not stored, so the test stops here rather than failing
    // later on a misleading table.
    if (KOVDataBase::updateBzjcCheckDealInfos(SqlTest::rowMap(tasks), UserCode, ClientId) != 0)
        QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    auto form = std::make_unique<FormBzjcDealing>();
    form->setClientID(ClientId);
    form->setAccountInfo(TabTest::signedOn(UserCode));
    // onDataUpdated is the redraw; without it the new form would still show the placeholder.
    form->onDataUpdated();
    return form;
}

void tst_FormBzjcDealing::newMonitorShowsThePlaceholder()
{
    FormBzjcDealing form;
    QTableWidget *t = table(form);
    // The placeholder is ten disabled rows with its text in the middle cell, row 5 column 4.
    QCOMPARE(t->rowCount(), 10);
    QVERIFY(!t->isEnabled());
    QCOMPARE(TabTest::cellText(t, 5, 4), QStringLiteral("   暂无信息"));
    QCOMPARE(t->columnCount(), 9);
    QCOMPARE(t->horizontalHeaderItem(8)->text(), QStringLiteral("检测进度"));
    // Column 2 is kept but hidden at width 0; it holds the detail text.
    QCOMPARE(t->columnWidth(2), 0);
    QCOMPARE(t->columnWidth(8), 170);
    QVERIFY(t->isSortingEnabled() || !t->isEnabled());
}

void tst_FormBzjcDealing::accountStateChoosesTheLook_data()
{
    QTest::addColumn<Row>("info");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("animated");
    QTest::newRow("signed off") << Row{} << QStringLiteral("   暂无信息") << false;
    // Only a complete sign-on counts: ssohash alone, or with usercode, still shows the plain
    // placeholder.
    QTest::newRow("not opened") << Row{{"ssohash", "s"}} << QStringLiteral("   暂无信息") << false;
    QTest::newRow("unreachable") << Row{{"ssohash", "s"}, {"usercode", "u"}} << QStringLiteral("   暂无信息") << false;
    // A full sign-on shows the loading text with an animated movie label while the tasks are read.
    QTest::newRow("usable") << TabTest::signedOn("u") << QStringLiteral("  正在读取...") << true;
}

void tst_FormBzjcDealing::accountStateChoosesTheLook()
{
    QFETCH(Row, info);
    QFETCH(QString, text);
    QFETCH(bool, animated);
    FormBzjcDealing form;
    form.setAccountInfo(info);
    QTableWidget *t = table(form);
    QCOMPARE(t->rowCount(), 10);
    QVERIFY(!t->isEnabled());
    QCOMPARE(TabTest::cellText(t, 5, 4), text);
    QLabel *movie = TabTest::labelAt(t, 5, 4);
    QCOMPARE(movie && movie->movie(), animated);
}

void tst_FormBzjcDealing::taskStateGivesIconTipAndProgress_data()
{
    QTest::addColumn<QString>("isVerify");
    QTest::addColumn<QString>("optStatus");
    QTest::addColumn<QString>("tfTime");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("progress"); // label text, or the bar's text
    // A delivery time of exactly 2000-01-01 00:00:00, or an empty one, counts as none and the task
    // waits for review; one second later it waits for the check instead.
    const QString none = QStringLiteral("2000-01-01 00:00:00");
    const QString later = QStringLiteral("2000-01-01 00:00:01");
    QTest::newRow("waiting for review") << "0" << "2" << none << ":/task_lock.png" << "等待审核" << "等待审核";
    QTest::newRow("no delivery time") << "0" << "2" << "" << ":/task_lock.png" << "等待审核" << "等待审核";
    QTest::newRow("waiting for check") << "0" << "2" << later << ":/task_hourglass.png" << "等待检测" << "等待检测";
    QTest::newRow("waiting, deleted") << "0" << "-1" << none << ":/task_error.png" << "服务端已经删除或失效"
                                      << "服务端已经删除或失效";
    QTest::newRow("refused") << "2" << "2" << later << ":/task_error.png" << "审核未通过" << "审核未通过";
    QTest::newRow("outdated") << "1" << "-1" << later << ":/task_warning.png" << "文件已经失效" << "文件已经失效";
    // Stopped (optstatus 0) and checking keep a progress bar showing 66% from the default counts,
    // while the other states show their tip as a label.
    QTest::newRow("stopped") << "1" << "0" << later << "" << "停止" << "检测：66%";
    QTest::newRow("paused") << "1" << "1" << later << ":/task_pause.png" << "暂停" << "暂停";
    QTest::newRow("checking") << "1" << "2" << later << ":/task_play.png" << "正在检测" << "检测：66%";
    QTest::newRow("processing") << "1" << "3" << later << ":/task_play.png" << "正在处理" << "正在处理";
    QTest::newRow("error") << "1" << "5" << later << ":/task_error.png" << "发生错误" << "发生错误";
    // An unknown optstatus shows the ok icon and upload tip, with the status number itself in the
    // progress label.
    QTest::newRow("other") << "1" << "7" << later << ":/task_ok.png" << "上传成功" << "未知7";
}

void tst_FormBzjcDealing::taskStateGivesIconTipAndProgress()
{
    QFETCH(QString, isVerify);
    QFETCH(QString, optStatus);
    QFETCH(QString, tfTime);
    QFETCH(QString, icon);
    QFETCH(QString, tip);
    QFETCH(QString, progress);
    auto form = monitorOver({task("B1", isVerify, optStatus, tfTime)});
    QTableWidget *t = table(*form);
    QCOMPARE(t->rowCount(), 1);
    QVERIFY(t->isEnabled());
    QLabel *state = TabTest::labelAt(t, 0, 0);
    QVERIFY(state);
    QCOMPARE(state->toolTip(), tip);
    if (icon.isEmpty())
        QVERIFY(TabTest::showsNoPicture(state));
    else
        QVERIFY(TabTest::showsPicture(state, icon));
    // Column 8 holds either a progress bar with class "check" or a plain label; both show the
    // expected progress text.
    if (auto *bar = t->cellWidget(0, 8)->findChild<QProgressBar *>()) {
        QCOMPARE(bar->text(), progress);
        QCOMPARE(bar->property("class").toString(), QStringLiteral("check"));
    } else {
        QCOMPARE(TabTest::labelAt(t, 0, 8)->text(), progress);
    }
    // Only the checking row is saved as a screenshot, at a fixed size.
    if (QTest::currentDataTag() == QByteArray("checking")) {
        form->resize(720, 300);
        Screenshot::save(form.get(), QStringLiteral("KOVNumCheck"));
    }
}

void tst_FormBzjcDealing::balanceOutShowsFromTheNextRedraw()
{
    auto form = monitorOver({task("B1", "0", "2", "2000-01-01 00:00:00")});
    QTableWidget *t = table(*form);
    // onBalanceOut changes nothing until the next redraw; after it, a task waiting for review
    // reads waiting for payment, and onBalanceIn followed by a redraw brings it back.
    form->onBalanceOut();
    QCOMPARE(TabTest::labelAt(t, 0, 0)->toolTip(), QStringLiteral("等待审核"));
    form->onDataUpdated();
    QCOMPARE(TabTest::labelAt(t, 0, 0)->toolTip(), QStringLiteral("等待付款"));
    QCOMPARE(TabTest::labelAt(t, 0, 8)->text(), QStringLiteral("等待付款"));
    form->onBalanceIn();
    form->onDataUpdated();
    QCOMPARE(TabTest::labelAt(t, 0, 8)->text(), QStringLiteral("等待审核"));
}

void tst_FormBzjcDealing::numericColumnsAndTooltips()
{
    // B1 has numcount 0; B2 has counts that are not numbers, "x12" and "abc".
    auto form = monitorOver({task("B1", "1", "2", "2001-01-01 00:00:00", "0", "5"),
                             task("B2", "1", "2", "2001-01-01 00:00:00", "x12", "abc")});
    QTableWidget *t = table(*form);
    const int first = rowOf(*form, "B1");
    const int second = rowOf(*form, "B2");
    QVERIFY(first >= 0 && second >= 0);
    QCOMPARE(t->item(first, 1)->toolTip(), QStringLiteral("文件：B1"));
    // Counts are held as integers so they sort by value; "x12" becomes 0, while its text stays
    // under Qt::UserRole and in the tooltip.
    QCOMPARE(t->item(first, 4)->data(Qt::DisplayRole), QVariant(0));
    QCOMPARE(t->item(first, 5)->data(Qt::DisplayRole), QVariant(5));
    QCOMPARE(t->item(first, 5)->toolTip(), QStringLiteral("5"));
    // Column 5 shows finishcount but keeps dlcount, 7, under Qt::UserRole.
    QCOMPARE(t->item(first, 5)->data(Qt::UserRole).toString(), QStringLiteral("7"));
    // With numcount 0 the progress reads 0%.
    QCOMPARE(t->cellWidget(first, 8)->findChild<QProgressBar *>()->text(), QStringLiteral("检测：0%"));
    QCOMPARE(t->item(second, 4)->data(Qt::DisplayRole), QVariant(0));
    QCOMPARE(t->item(second, 4)->toolTip(), t->item(second, 4)->data(Qt::UserRole).toString());
    // Every cell of a record is in one row.
    QCOMPARE(t->item(second, 3)->text(), QStringLiteral("2024-01-02 03:04:05"));
    QCOMPARE(t->item(second, 2)->text(), QStringLiteral("文件：B2"));
}

void tst_FormBzjcDealing::selectedTaskIsKeptAcrossRedraws()
{
    auto form = monitorOver({task("B1", "1", "2", "2001-01-01 00:00:00"), task("B2", "1", "2", "2001-01-01 00:00:00"),
                             task("B3", "1", "2", "2001-01-01 00:00:00")});
    QTableWidget *t = table(*form);
    // A fresh redraw selects row 0.
    QCOMPARE(t->selectionModel()->selectedRows().value(0).row(), 0);
    t->selectRow(rowOf(*form, "B2"));
    // The new store drops B3, adds B0 and pauses B2 (optstatus 1): the selection must follow B2 to
    // its new row, and B2's tip must show the new state.
    QCOMPARE(KOVDataBase::updateBzjcCheckDealInfos(
        SqlTest::rowMap({task("B0", "1", "2", "2001-01-01 00:00:00"), task("B1", "1", "2", "2001-01-01 00:00:00"),
                         task("B2", "1", "1", "2001-01-01 00:00:00")}),
        UserCode, ClientId), 0);
    form->onDataUpdated();
    QCOMPARE(t->rowCount(), 3);
    QCOMPARE(t->selectionModel()->selectedRows().value(0).row(), rowOf(*form, "B2"));
    QCOMPARE(TabTest::labelAt(t, rowOf(*form, "B2"), 0)->toolTip(), QStringLiteral("暂停"));
}

// The user chose B002 and scrolled away from it to read others. A redraw every few seconds
// leaves the table where the user reads, tasks coming in or not, and B002 chosen.
void tst_FormBzjcDealing::redrawsKeepTheRowsInView()
{
    QList<Row> tasks;
    // 300 ids padded to three digits, B000 to B299, so the table can scroll well past B002.
    for (int i = 0; i < 300; ++i)
        tasks << task(QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0')), "1", "2", "2001-01-01 00:00:00");
    auto form = monitorOver(tasks);
    form->resize(816, 571);
    form->show();
    QTableWidget *t = table(*form);
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    t->setFocus();
    // A real click makes B002 current and selected through the view, as the user would.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(t->model()->index(rowOf(*form, "B002"), 3)).center());
    KOV_TRY_VERIFY(t->hasFocus());
    // Scrolls B002 out of view; top is the batch id of the first visible row.
    t->verticalScrollBar()->setValue(150);
    const QString top = TabTest::cellText(t, t->rowAt(0), 1);

    for (int redraw = 1; redraw <= 3; ++redraw) {
        // Each redraw adds one more task, C1 to C3, so the rows change on every pass.
        tasks << task(QStringLiteral("C%1").arg(redraw), "1", "2", "2001-01-01 00:00:00");
        QCOMPARE(KOVDataBase::updateBzjcCheckDealInfos(SqlTest::rowMap(tasks), UserCode, ClientId), 0);
        form->onDataUpdated();
        // The keyboard's place comes back once the event loop runs.
        QCoreApplication::processEvents();
        const QString context = QStringLiteral("redraw %1").arg(redraw);
        QVERIFY2(TabTest::cellText(t, t->rowAt(0), 1) == top, qPrintable(context));
        const QModelIndexList selected = t->selectionModel()->selectedRows();
        QVERIFY2(selected.size() == 1 && selected.first().row() == rowOf(*form, "B002"), qPrintable(context));
        QVERIFY2(t->currentIndex().row() == rowOf(*form, "B002"), qPrintable(context));
    }
}

void tst_FormBzjcDealing::redrawsLeaveTheFocusWhereItWas_data()
{
    QTest::addColumn<int>("place");
    QTest::newRow("the table had it") << int(FocusBeside::InTable);
    QTest::newRow("a field beside had it") << int(FocusBeside::Beside);
    QTest::newRow("the monitor hidden") << int(FocusBeside::BesideHidden);
}

// Only a sync pass redraws the monitor, every few seconds: the keys the user types go on where
// they went, in the table on its current row or elsewhere.
void tst_FormBzjcDealing::redrawsLeaveTheFocusWhereItWas()
{
    QFETCH(int, place);
    // FocusBeside puts the focus in the table, in a field beside it, or beside it with the monitor
    // hidden.
    const auto at = FocusBeside::Place(place);
    QList<Row> tasks{task("B1", "1", "2", "2001-01-01 00:00:00"), task("B2", "1", "2", "2001-01-01 00:00:00"),
                     task("B3", "1", "2", "2001-01-01 00:00:00")};
    auto form = monitorOver(tasks);
    FocusBeside page(form.get());
    QVERIFY(page.show());
    QTableWidget *t = table(*form);
    // B2 is made current so that any change of row after a redraw would show.
    t->setCurrentCell(rowOf(*form, "B2"), 3);
    QVERIFY(page.put(at, t));

    for (int redraw = 1; redraw <= 3; ++redraw) {
        tasks << task(QStringLiteral("C%1").arg(redraw), "1", "2", "2001-01-01 00:00:00");
        QCOMPARE(KOVDataBase::updateBzjcCheckDealInfos(SqlTest::rowMap(tasks), UserCode, ClientId), 0);
        form->onDataUpdated();
        // The keyboard's place comes back once the event loop runs.
        QCoreApplication::processEvents();
        const QString context = QStringLiteral("redraw %1").arg(redraw);
        // page.expected with false, meaning not the user's action, gives where a redraw must leave
        // the focus.
        QVERIFY2(QApplication::focusWidget() == page.expected(at, false, t), qPrintable(context));
        // The current row only matters when the focus is in the table.
        if (at == FocusBeside::InTable)
            QVERIFY2(t->currentRow() == rowOf(*form, "B2"), qPrintable(context));
    }
}

void tst_FormBzjcDealing::redrawWithoutRowsShowsThePlaceholder()
{
    auto form = monitorOver({task("B1", "1", "2", "2001-01-01 00:00:00")});
    // An empty store makes the redraw go back to the placeholder, even after rows were shown.
    QCOMPARE(KOVDataBase::updateBzjcCheckDealInfos({}, UserCode, ClientId), 0);
    form->onDataUpdated();
    QTableWidget *t = table(*form);
    QCOMPARE(t->rowCount(), 10);
    QVERIFY(!t->isEnabled());
    QCOMPARE(TabTest::cellText(t, 5, 4), QStringLiteral("   暂无信息"));
}

KOV_WIDGET_TEST_MAIN(tst_FormBzjcDealing)
#include "tst_FormBzjcDealing.moc"
