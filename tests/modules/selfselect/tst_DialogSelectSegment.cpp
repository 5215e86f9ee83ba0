/*
 * Tests the pack dialog against one SOAP test server and a test database: the region tree, the
 * pack grid and its badges, the fee line, filter presets, range selection, ordering end to end,
 * the refusals before submission, and reservation. init clears the task tables, sets the per-order
 * limit to 1000 and gives every test a fresh server whose default replies are eight packs of 100
 * real numbers and a quota with plenty left. Most tests start with clickCity, which clicks the
 * city in the tree and then waits, through waitForQuery, until the tree is enabled again. The grid
 * lists packs at random, so tests read a cell's pack id from the first colon-separated field of
 * its Qt::UserRole data. DialogAnswerer presses are queued before the action that opens the boxes.
 */
#include <selfselect/DialogSelectSegment_p.h>
#include <selfselect/XLabel_p.h>

#include "PackArchive.h"
#include "ZxshService.h"

#include <database/KOVDataBase.h>
#include <database/ZxshDB.h>

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <DialogAnswerer.h>
#include <KeyWalk.h>
#include <Screenshot.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTreeView>
#include <QtTest>

#include <memory>

using ZxshService::Row;

namespace {

// Given as the account's ssohash; the tests expect it as the last argument of each service call
// they check.
const QString UserHash = QStringLiteral("HASH-c0de");
// The signed-on account; an empty Row stands for a signed-off user.
const Row Account{{"usercode", "u1"}, {"ssohash", UserHash}};

// The service information: month max/used, self-selected max/used, then max/used of the
// 7-day, 1-month and 3-month classes.
QString quota(const QList<int> &figures)
{
    // The order of keys matches the order of figures; figures.value(i) gives 0 for any figure not
    // passed.
    const QStringList keys{"monthMaxDownShzs",           "monthDownShzs",
                           "zxshMonthMaxDownShzs",       "zxshMonthDownShzs",
                           "zxshMonthMaxDownIn7dayShzs", "zxshMonthDownIn7dayShzs",
                           "zxshMonthMaxDownIn1MonthShzs", "zxshMonthDownIn1MonthShzs",
                           "zxshMonthMaxDownIn3MonthShzs", "zxshMonthDownIn3MonthShzs"};
    QStringList members{R"("rtnCode":1)"};
    for (int i = 0; i < keys.size(); ++i)
        members << QStringLiteral(R"("%1":"%2")").arg(keys.at(i)).arg(figures.value(i));
    return "{" + members.join(",") + "}";
}

// Month 5000 max and 100 used; the 7-day class 500 max and 100 used leaves 400, which is the fee
// line the "7 days, class limits the rest" row expects.
const QString PlentyLeft = quota({5000, 100, 5000, 100, 500, 100, 500, 20, 500, 30});

// The expected tip text: the class label, the count used and the count still left.
QString feeText(const QString &period, int used, int left)
{
    return QStringLiteral("[%1]已下载<font size=5 color=red><strong>%2</strong></font>个，"
                          "还可下载<font size=5 color=red><strong>%3</strong></font>个")
        .arg(period)
        .arg(used)
        .arg(left);
}

// Renders a reference badge at 35x35 with the given picture and count, converted to ARGB32 so that
// it compares pixel for pixel with a grabbed badge converted the same way.
QImage badgeImage(const QString &picture, int count)
{
    XLabel label;
    label.setFixedSize(35, 35);
    label.setPixmap(QPixmap(picture));
    label.setCount(count);
    return label.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class tst_DialogSelectSegment : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void treeHoldsTheRegionsAndACityClickQueriesIt();
    void grid_data();
    void grid();
    void badgesAndPictures();
    void cellWidgetsFollowTheScrollPosition();
    void feeLine_data();
    void feeLine();
    void syncButtonIsDisabledDuringItsCall();
    void presets_data();
    void presets();
    void shiftSelectsARange();
    void orderEndToEnd_data();
    void orderEndToEnd();
    void refusedSubmissionStoresNothing();
    void orderRefusals_data();
    void orderRefusals();
    void reservation_data();
    void reservation();

private:
    // Finds the pack grid by object name.
    QTableWidget *table(DialogSelectSegment &d) { return d.findChild<QTableWidget *>("tableWidget"); }
    // A click on the city item of the tree, then the query's end.
    bool clickCity(DialogSelectSegment &dialog, const QString &province, const QString &city);
    // Walks the top-level province items, then their children; returns an invalid index when
    // either name is missing, and clickCity then returns false.
    QModelIndex cityIndex(DialogSelectSegment &dialog, const QString &province, const QString &city);
    void clickCell(DialogSelectSegment &dialog, int row, int column, Qt::KeyboardModifiers modifiers = {});
    // The tree stays disabled while a region query runs, so its re-enabling marks the query's end.
    bool waitForQuery(DialogSelectSegment &dialog);
    // Clicks the cell of a pack (the grid lists packs at random).
    void clickPack(DialogSelectSegment &dialog, const QString &packId);

    // Opened once for the whole test case; the server instead is rebuilt for each test.
    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_DialogSelectSegment::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_DialogSelectSegment::init()
{
    // Both task tables are emptied so that orders stored by an earlier test mark no pack as
    // ordered.
    QVERIFY(SqlTest::exec("delete from user.SHKJ_ZXSH_TASK"));
    QVERIFY(SqlTest::exec("delete from user.SHKJ_ZXSH_TASK_PACKNO"));
    // The largest count of real numbers one order may hold; orderRefusals expects it in its limit
    // message.
    QVERIFY(KOVDataBase::updateSrvParam("vorn2", {{"ZxshPnumMaxSize", "1000"}}));
    m_server = std::make_unique<SoapTestServer>();
    // pointAt sets the service port and points both configured hosts at 127.0.0.1.
    QVERIFY(ZxshService::pointAt(*m_server));
    // Eight packs of 100 real numbers each give the grid three lines.
    m_server->answerReturn("GetPackRealPnumInfo", PackArchive::packs("广东", "深圳", 8));
    m_server->answerReturn("GetUserZXSHServiceInfo", PlentyLeft);
}

void tst_DialogSelectSegment::cleanup()
{
    // Dropping the server clears its replies and its request log before the next test.
    m_server.reset();
}

QModelIndex tst_DialogSelectSegment::cityIndex(DialogSelectSegment &dialog, const QString &province,
                                               const QString &city)
{
    // Reads the dialog's region model directly rather than through the view.
    const QStandardItemModel *model = dialog.m_regionModel;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QStandardItem *item = model->item(row);
        if (item->text() != province)
            continue;
        for (int child = 0; child < item->rowCount(); ++child) {
            if (item->child(child)->text() == city)
                return item->child(child)->index();
        }
    }
    return {};
}

bool tst_DialogSelectSegment::waitForQuery(DialogSelectSegment &dialog)
{
    QTreeView *tree = dialog.findChild<QTreeView *>("treeView");
    return TestBound::waitUntil([tree] { return tree->isEnabled(); });
}

bool tst_DialogSelectSegment::clickCity(DialogSelectSegment &dialog, const QString &province, const QString &city)
{
    QTreeView *tree = dialog.findChild<QTreeView *>("treeView");
    const QModelIndex index = cityIndex(dialog, province, city);
    if (!index.isValid())
        return false;
    // The parent is expanded and the row scrolled into view so that visualRect gives a point on
    // screen; a collapsed child has no visible rectangle.
    tree->expand(index.parent());
    tree->scrollTo(index);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
    // A tree still enabled right after the click means no query started, which counts as failure.
    if (tree->isEnabled())
        return false;
    return waitForQuery(dialog);
}

void tst_DialogSelectSegment::clickCell(DialogSelectSegment &dialog, int row, int column,
                                        Qt::KeyboardModifiers modifiers)
{
    QTableWidget *grid = table(dialog);
    // visualRect is in viewport coordinates, so the click goes to the viewport.
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, cell.center());
}

void tst_DialogSelectSegment::clickPack(DialogSelectSegment &dialog, const QString &packId)
{
    QTableWidget *grid = table(dialog);
    for (int row = 0; row < grid->rowCount(); ++row) {
        // A grid line holds four pack cells.
        for (int column = 0; column < 4; ++column) {
            const QTableWidgetItem *item = grid->item(row, column);
            // The pack id is the first colon-separated field, as in "ZX036500001:100:1:0" placed
            // by orderRefusals.
            if (item && item->data(Qt::UserRole).toString().section(':', 0, 0) == packId)
                return clickCell(dialog, row, column);
        }
    }
    // QFAIL returns from this helper only; the calling test goes on and fails at its next check.
    QFAIL("no such pack");
}

void tst_DialogSelectSegment::treeHoldsTheRegionsAndACityClickQueriesIt()
{
    DialogSelectSegment dialog;
    dialog.setAccountInfo(Account);
    dialog.show();
    const QList<QStringList> regions = KOVDataBase::getRegionInfo();
    // Row 1 of the region info holds province names, which can repeat; the set keeps one of each
    // to match the tree's top-level rows.
    QSet<QString> provinces(regions.at(1).begin(), regions.at(1).end());
    QCOMPARE(dialog.m_regionModel->rowCount(), provinces.size());
    QCOMPARE(dialog.m_regionModel->horizontalHeaderItem(0)->text(), QString("号码地区"));
    QVERIFY(cityIndex(dialog, "广东", "深圳").isValid());
    QCOMPARE(dialog.findChild<QLabel *>("labelCount")->text(), QString("共%1个号段").arg(KOVDataBase::getSegCount()));

    // A province does nothing.
    QTreeView *tree = dialog.findChild<QTreeView *>("treeView");
    // The province item is the city item's parent.
    const QModelIndex province = cityIndex(dialog, "广东", "深圳").parent();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(province).center());
    // A province click leaves the tree enabled and sends no request.
    QVERIFY(tree->isEnabled());
    QCOMPARE(ZxshService::count(*m_server, "GetPackRealPnumInfo"), 0);

    QVERIFY(clickCity(dialog, "广东", "深圳"));
    QCOMPARE(ZxshService::count(*m_server, "GetPackRealPnumInfo"), 1);
    // The pack query carries province, city and the user hash, in that order.
    QCOMPARE(ZxshService::lastValues(*m_server, "GetPackRealPnumInfo"), (QStringList{"广东", "深圳", UserHash}));
    // Eight packs give three lines, as in the "8 packs" row of grid.
    QCOMPARE(table(dialog)->rowCount(), 3);
    QVERIFY(table(dialog)->item(0, 0));
}

void tst_DialogSelectSegment::grid_data()
{
    QTest::addColumn<int>("packs");
    QTest::addColumn<int>("lines");
    // The expected line counts fit packs / 4 + 1 in integer division: 8 → 3, 9 → 3, 0 → 1, and 200
    // → 51 in cellWidgetsFollowTheScrollPosition.
    QTest::newRow("8 packs") << 8 << 3;
    QTest::newRow("9 packs") << 9 << 3;
    QTest::newRow("none") << 0 << 1;
}

void tst_DialogSelectSegment::grid()
{
    QFETCH(int, packs);
    QFETCH(int, lines);
    m_server->answerReturn("GetPackRealPnumInfo", PackArchive::packs("广东", "深圳", packs));
    DialogSelectSegment dialog;
    dialog.setAccountInfo(Account);
    dialog.show();
    QVERIFY(clickCity(dialog, "广东", "深圳"));
    QTableWidget *grid = table(dialog);
    QCOMPARE(grid->rowCount(), lines);
    int items = 0;
    for (int row = 0; row < grid->rowCount(); ++row) {
        for (int column = 0; column < 4; ++column)
            items += grid->item(row, column) ? 1 : 0;
    }
    QCOMPARE(items, packs);
    QCOMPARE(dialog.findChild<QLabel *>("labelRealCount")->text(),
             QString("共<font color=red>%1</font>个实号包<font color=red>%2</font>个实号").arg(packs).arg(packs * 100));
    if (packs) {
        // Three colons: a cell's data holds four fields.
        QCOMPARE(grid->item(0, 0)->data(Qt::UserRole).toString().count(':'), 3);
        const QLabel *text = grid->cellWidget(0, 0)->findChildren<QLabel *>().value(1);
        QVERIFY(text);
        // The packs use day 365 counted from 1 January 2014, which the cell shows as 2015-01-01
        // next to the pack's 100 real numbers.
        QVERIFY(text->text().startsWith("2015-01-01[<font color =red>100</font>]"));
    }
}

void tst_DialogSelectSegment::badgesAndPictures()
{
    // Three packs on carriers 1, 2 and 3, with download counts "9+", "0" and "3".
    m_server->answerReturn("GetPackRealPnumInfo",
                           PackArchive::reply("广东", "深圳",
                                              {PackArchive::line(1, 100, "1", 3, "9+"),
                                               PackArchive::line(2, 100, "2", 3, "0"),
                                               PackArchive::line(3, 100, "3", 3, "3")}));
    // Pack 2 was ordered here before.
    QCOMPARE(ZxshDB::addShkjZxshTask("S-1", "u1", "广东", "深圳", "2026-12-01 10:00:00", "", 7, "2", "1",
                                     PackArchive::packId(2) + ",end", "", 100, 0), 0);
    // The same grid is checked for a signed-on and a signed-off user.
    for (const bool signedOn : {true, false}) {
        DialogSelectSegment dialog;
        dialog.setAccountInfo(signedOn ? Account : Row());
        dialog.show();
        QVERIFY(clickCity(dialog, "广东", "深圳"));
        QMap<QString, QImage> badges;
        for (int column = 0; column < 3; ++column) {
            const QString data = table(dialog)->item(0, column)->data(Qt::UserRole).toString();
            auto *badge = table(dialog)->cellWidget(0, column)->findChild<XLabel *>();
            QVERIFY(badge);
            badges.insert(data.section(':', 0, 0), badge->grab().toImage().convertToFormat(QImage::Format_ARGB32));
        }
        const QString ordered = signedOn ? "1" : "0";
        // The picture name is the carrier followed by "1" if the user ordered the pack before,
        // else "0"; a signed-off user sees 0 as every count.
        QCOMPARE(badges.value(PackArchive::packId(1)), badgeImage(":/ispimage/isp10", signedOn ? 10 : 0));
        QCOMPARE(badges.value(PackArchive::packId(2)),
                 badgeImage(":/ispimage/isp2" + ordered, signedOn ? 1 : 0));
        QCOMPARE(badges.value(PackArchive::packId(3)), badgeImage(":/ispimage/isp30", signedOn ? 3 : 0));
        if (signedOn) {
            table(dialog)->item(0, 0)->setSelected(true);
            table(dialog)->item(0, 2)->setSelected(true);
            // Selecting cells refreshes the tip with the fee line of the 7-day class.
            KOV_TRY_VERIFY(dialog.findChild<QLabel *>("labelTip")->text().contains("7天内实号数"));
            Screenshot::save(&dialog, "kovzxsh");
        }
    }
}

void tst_DialogSelectSegment::cellWidgetsFollowTheScrollPosition()
{
    m_server->answerReturn("GetPackRealPnumInfo", PackArchive::packs("广东", "深圳", 200));
    DialogSelectSegment dialog;
    dialog.setAccountInfo(Account);
    dialog.show();
    QVERIFY(clickCity(dialog, "广东", "深圳"));
    QTableWidget *grid = table(dialog);
    // Two hundred packs give 51 lines; at first only the top rows, up to row 6, hold cell widgets.
    QCOMPARE(grid->rowCount(), 51);
    QVERIFY(grid->cellWidget(6, 3));
    QVERIFY(!grid->cellWidget(7, 0));
    // After the scroll only rows 29 to 36 hold widgets; rows scrolled away lose theirs.
    grid->verticalScrollBar()->setValue(30);
    QVERIFY(!grid->cellWidget(10, 0));
    QVERIFY(!grid->cellWidget(28, 0));
    for (int row = 29; row < 37; ++row)
        QVERIFY(grid->cellWidget(row, 0));
    QVERIFY(!grid->cellWidget(37, 0));
}

void tst_DialogSelectSegment::feeLine_data()
{
    QTest::addColumn<Row>("account");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("text");
    // The month leaves 5000 − 4700 = 300 and the 7-day class 500 − 100 = 400; the smaller, 300, is
    // shown. With PlentyLeft the month leaves 4900, so the class's 400 shows; the 1-month class
    // gives 500 − 20 = 480 and the 3-month class 500 − 30 = 470.
    const QString sevenDays = quota({5000, 4700, 5000, 100, 500, 100, 900, 20, 900, 30});
    QTest::newRow("7 days, month limits the rest") << Account << sevenDays << "7" << feeText("7天内实号数", 100, 300);
    QTest::newRow("7 days, class limits the rest") << Account << PlentyLeft << "7" << feeText("7天内实号数", 100, 400);
    QTest::newRow("3 days shows the 7-day class") << Account << PlentyLeft << "3" << feeText("7天内实号数", 100, 400);
    QTest::newRow("30 days") << Account << PlentyLeft << "30" << feeText("1月内实号数", 20, 480);
    QTest::newRow("90 days") << Account << PlentyLeft << "90" << feeText("3月内实号数", 30, 470);
    // 180 days matches no class, so the tip shows the unknown-information text.
    QTest::newRow("180 days") << Account << PlentyLeft << "180" << "<font color=red>未知信息</font>";
    // The refusal memo's markup reaches the tip escaped.
    QTest::newRow("refused") << Account << ZxshService::failure("<b>停机</b>") << "7"
                             << "<font color=red>无法获取资费信息，错误原因：&lt;b&gt;停机&lt;/b&gt;</font>";
    // Signed off, the dialog asks nothing of the service.
    QTest::newRow("signed off") << Row() << PlentyLeft << "7" << "<font color=red>您需要登录后才能获得资费信息</font>";
}

void tst_DialogSelectSegment::feeLine()
{
    QFETCH(Row, account);
    QFETCH(QString, reply);
    QFETCH(QString, period);
    QFETCH(QString, text);
    m_server->answerReturn("GetUserZXSHServiceInfo", reply);
    DialogSelectSegment dialog;
    dialog.setAccountInfo(account);
    // updatedays picks the period class the fee line reads.
    dialog.setFilter({{"updatedays", period}});
    dialog.show();
    // The timer's first reading, then the button's.
    KOV_TRY_VERIFY(!dialog.m_feeTimer->isActive());
    QCOMPARE(ZxshService::count(*m_server, "GetUserZXSHServiceInfo"), account.isEmpty() ? 0 : 1);
    // Cleared so the comparison sees only the text of the button's reading.
    dialog.findChild<QLabel *>("labelTip")->clear();
    dialog.findChild<QPushButton *>("pushButtonSync")->click();
    QCOMPARE(dialog.findChild<QLabel *>("labelTip")->text(), text);
    QCOMPARE(ZxshService::count(*m_server, "GetUserZXSHServiceInfo"), account.isEmpty() ? 0 : 2);
}

void tst_DialogSelectSegment::syncButtonIsDisabledDuringItsCall()
{
    m_server->answerReturn("GetUserZXSHServiceInfo", ZxshService::failure("忙"));
    DialogSelectSegment dialog;
    dialog.setAccountInfo(Account);
    // The timer's first reading.
    KOV_TRY_COMPARE(ZxshService::count(*m_server, "GetUserZXSHServiceInfo"), 1);
    bool disabledDuringCall = false;
    // The trickled reply keeps the second call open long enough for the probe to look at the
    // button.
    m_server->answerTrickle("GetUserZXSHServiceInfo", ZxshService::failure("忙"), 1);
    QTimer probe;
    // Checked every millisecond; it records a disabled button only once the second request is
    // logged, so the test expects events to run during the click's call.
    connect(&probe, &QTimer::timeout, this, [&] {
        if (ZxshService::count(*m_server, "GetUserZXSHServiceInfo") == 2 && !dialog.findChild<QPushButton *>("pushButtonSync")->isEnabled())
            disabledDuringCall = true;
    });
    probe.start(1);
    QTest::mouseClick(dialog.findChild<QPushButton *>("pushButtonSync"), Qt::LeftButton);
    QVERIFY(disabledDuringCall);
    // The button comes back once the call ends.
    QVERIFY(dialog.findChild<QPushButton *>("pushButtonSync")->isEnabled());
}

void tst_DialogSelectSegment::presets_data()
{
    QTest::addColumn<Row>("filter");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("carrier");
    QTest::newRow("30, China Mobile") << Row{{"updatedays", "30"}, {"isp", "1"}} << "radioButton30" << "cmccRB";
    QTest::newRow("hidden 3 days, Telecom") << Row{{"updatedays", "3"}, {"isp", "3"}} << "radioButton3" << "ctccRB";
    QTest::newRow("virtual operators") << Row{{"updatedays", "90"}, {"isp", "6"}} << "radioButton90" << "xnRB";
    // Values with no matching button fall back to 7 days and all carriers.
    QTest::newRow("unknown values") << Row{{"updatedays", "45"}, {"isp", "9"}} << "radioButton7" << "allRB";
    QTest::newRow("none") << Row() << "radioButton7" << "allRB";
}

void tst_DialogSelectSegment::presets()
{
    QFETCH(Row, filter);
    QFETCH(QString, period);
    QFETCH(QString, carrier);
    DialogSelectSegment dialog;
    dialog.setFilter(filter);
    QVERIFY(dialog.findChild<QRadioButton *>(period)->isChecked());
    QVERIFY(dialog.findChild<QRadioButton *>(carrier)->isChecked());
    // Presetting the filter alone queries no packs.
    QCOMPARE(ZxshService::count(*m_server, "GetPackRealPnumInfo"), 0);
}

void tst_DialogSelectSegment::shiftSelectsARange()
{
    DialogSelectSegment dialog;
    dialog.setAccountInfo(Account);
    dialog.show();
    QVERIFY(clickCity(dialog, "广东", "深圳"));
    QTableWidget *grid = table(dialog);
    grid->setFocus();
    clickCell(dialog, 0, 0);
    // Holding Shift switches to extended selection; releasing it goes back to multi-selection,
    // where a plain click toggles one cell.
    QTest::keyPress(grid, Qt::Key_Shift, Qt::ShiftModifier);
    QCOMPARE(grid->selectionMode(), QAbstractItemView::ExtendedSelection);
    clickCell(dialog, 0, 3, Qt::ShiftModifier);
    QTest::keyRelease(grid, Qt::Key_Shift);
    QCOMPARE(grid->selectionMode(), QAbstractItemView::MultiSelection);
    // Cells (0,0) to (0,3): four packs of 100, so 400 real numbers.
    QCOMPARE(grid->selectedItems().size(), 4);
    QVERIFY(dialog.findChild<QLabel *>("labelSelect")->text().contains("<strong>4</strong></font>个实号包"));
    QVERIFY(dialog.findChild<QLabel *>("labelSelect")->text().contains("<strong>400</strong></font>个实号"));
    // Without a modifier a click toggles one cell.
    clickCell(dialog, 1, 0);
    QCOMPARE(grid->selectedItems().size(), 5);
    clickCell(dialog, 0, 1);
    QCOMPARE(grid->selectedItems().size(), 4);
    dialog.findChild<QPushButton *>("pushButtonClearSelect")->click();
    QCOMPARE(grid->selectedItems().size(), 0);
    QVERIFY(dialog.findChild<QLabel *>("labelSelect")->text().startsWith("已选择<font size=5 color =red><strong>0</strong>"));
}

void tst_DialogSelectSegment::orderEndToEnd_data()
{
    QTest::addColumn<bool>("byKeys");

    QTest::newRow("mouse") << false;
    QTest::newRow("keys") << true;
}

// By the mouse: a click on the city, on two packs, on "放入下载列表". By the keys: the arrows to
// the city and Enter (twice: the second press while the region loads orders nothing), Space on
// two packs, Enter in the grid.
void tst_DialogSelectSegment::orderEndToEnd()
{
    QFETCH(bool, byKeys);

    // Two packs of 250: 500 selected, 300 left for the month.
    m_server->answerReturn("GetPackRealPnumInfo",
                           PackArchive::reply("广东", "深圳", {PackArchive::line(1, 250), PackArchive::line(2, 250),
                                                            PackArchive::line(3, 250)}));
    // Month 1000 max and 700 used: 300 left against the 500 selected from two packs of 250.
    m_server->answerReturn("GetUserZXSHServiceInfo", quota({1000, 700, 5000, 100, 500, 100, 500, 0, 500, 0}));
    m_server->answerReturn("UserServiceVerify", R"({"rtnCode":1})");
    m_server->answerReturn("SubmitZxshTask", R"({"rtnCode":1,"ssid":"SS-88"})");
    // The answers are queued first: a box a wrong key opens takes one and ends no wait.
    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::Yes);
    answerer.pressButton(QDialogButtonBox::Ok);
    DialogSelectSegment dialog;
    dialog.setAccountInfo(Account);
    dialog.show();
    if (byKeys) {
        // Key clicks only reach the tree once the dialog is the active window.
        QVERIFY(QTest::qWaitForWindowActive(&dialog, TestBound::remainingMs()));
        QTreeView *tree = dialog.findChild<QTreeView *>("treeView");
        tree->setFocus(Qt::TabFocusReason);
        // The arrows only move: a region is queried on Enter, not on each step.
        QVERIFY(KeyWalk::treeTo(tree, cityIndex(dialog, "广东", "深圳")));
        QVERIFY(tree->isEnabled());
        QTest::keyClick(tree, Qt::Key_Return);
        // Enter started the region query, which disables the tree until it ends.
        QVERIFY(!tree->isEnabled());
        // Enter again while the region loads: nothing, though Qt moved the focus on to "详情".
        auto *detail = dialog.findChild<QPushButton *>("pushButtonDetail");
        QCOMPARE(QApplication::focusWidget(), detail);
        QSignalSpy detailPressed(detail, &QPushButton::clicked);
        QTest::keyClick(detail, Qt::Key_Return);
        QCOMPARE(detailPressed.size(), 0);
        QVERIFY(dialog.isVisible());
        QVERIFY(waitForQuery(dialog));
        // The focus returns to the tree once the region has loaded.
        QCOMPARE(QApplication::focusWidget(), tree);
    } else {
        QVERIFY(clickCity(dialog, "广东", "深圳"));
    }
    // The grid lists the packs at random: the ids of the two chosen cells, in grid order.
    const QString first = table(dialog)->item(0, 0)->data(Qt::UserRole).toString().section(':', 0, 0);
    const QString second = table(dialog)->item(0, 1)->data(Qt::UserRole).toString().section(':', 0, 0);
    const QString third = table(dialog)->item(0, 2)->data(Qt::UserRole).toString().section(':', 0, 0);
    if (byKeys) {
        QVERIFY(KeyWalk::tabTo(table(dialog)));
        // Tab into the grid lands on cell (0,0).
        QCOMPARE(table(dialog)->currentIndex(), table(dialog)->model()->index(0, 0));
        // Space selects (0,0), Right moves on, Space selects (0,1).
        for (int key : {Qt::Key_Space, Qt::Key_Right, Qt::Key_Space})
            QTest::keyClick(table(dialog), Qt::Key(key));
    } else {
        clickCell(dialog, 0, 0);
        clickCell(dialog, 0, 1);
    }
    QCOMPARE(table(dialog)->selectedItems().size(), 2);
    QSignalSpy ordered(&dialog, &DialogSelectSegment::zxshDownDataUpdated);
    // No box may open before the order is placed.
    QCOMPARE(answerer.answered(), 0);
    if (byKeys)
        QTest::keyClick(table(dialog), Qt::Key_Return);
    else
        QTest::mouseClick(dialog.findChild<QPushButton *>("pushButtonToDown"), Qt::LeftButton);
    QCOMPARE(answerer.seenTexts(), (QStringList{"此次下载需要扣除下载量，是否继续？", "您选择的广东深圳的号码已经添加下载列表！"}));
    QCOMPARE(answerer.seenTitles(), (QStringList{"确认", "系统通知"}));
    // The check names the call, then "300,7": the 300 still allowed this month and the 7-day
    // period.
    QCOMPARE(ZxshService::lastValues(*m_server, "UserServiceVerify"), (QStringList{"SubmitZxshTask", "300,7", UserHash}));
    // Pack ids joined by commas and closed with ",end".
    const QString packList = first + "," + second + ",end";
    QCOMPARE(ZxshService::lastValues(*m_server, "SubmitZxshTask"),
             (QStringList{"广东", "深圳", "7", "0", "1", packList, "", "300", UserHash}));
    // The stored task takes the ssid of the submit reply, status '0' and the 300 numbers needed.
    QCOMPARE(SqlTest::value("select count(*) from user.SHKJ_ZXSH_TASK where SSID='SS-88' and DEALSTATUS='0' "
                            "and NEEDNUM=300 and PACKNOLIST=?", {packList}).toInt(), 1);
    QVERIFY(ZxshDB::validatePacknoSelected(first, "u1"));
    QVERIFY(ZxshDB::validatePacknoSelected(second, "u1"));
    QVERIFY(!ZxshDB::validatePacknoSelected(third, "u1"));
    QCOMPARE(ordered.size(), 1);
    QVERIFY(dialog.isVisible());
    // The dialog stays open and ready for another order.
    QVERIFY(dialog.findChild<QPushButton *>("pushButtonToDown")->isEnabled());
    // The grid was refilled: the ordered packs show the downloaded picture.
    for (int column = 0; column < 3; ++column) {
        const QString id = table(dialog)->item(0, column)->data(Qt::UserRole).toString().section(':', 0, 0);
        const bool mine = id != third;
        auto *badge = table(dialog)->cellWidget(0, column)->findChild<XLabel *>();
        // Carrier 1 packs: the two ordered ones now show the picture with the ordered mark, the
        // third the plain one.
        QCOMPARE(badge->pixmap(Qt::ReturnByValue).toImage(), QPixmap(mine ? ":/ispimage/isp11" : ":/ispimage/isp10").toImage());
    }
}

void tst_DialogSelectSegment::refusedSubmissionStoresNothing()
{
    m_server->answerReturn("UserServiceVerify", R"({"rtnCode":1})");
    m_server->answerReturn("SubmitZxshTask", ZxshService::failure("提交失败"));
    DialogSelectSegment dialog;
    dialog.setAccountInfo(Account);
    dialog.show();
    QVERIFY(clickCity(dialog, "广东", "深圳"));
    clickCell(dialog, 0, 0);
    QSignalSpy ordered(&dialog, &DialogSelectSegment::zxshDownDataUpdated);
    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::Yes);
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(dialog.findChild<QPushButton *>("pushButtonToDown"), Qt::LeftButton);
    // The second box shows the service's refusal memo as its text.
    QCOMPARE(answerer.seenTexts().value(1), QString("提交失败"));
    QCOMPARE(SqlTest::value("select count(*) from user.SHKJ_ZXSH_TASK").toInt(), 0);
    // The signal is emitted once even though the submission was refused.
    QCOMPARE(ordered.size(), 1);
}

void tst_DialogSelectSegment::orderRefusals_data()
{
    QTest::addColumn<QString>("situation");
    // One press per box, in the order the boxes open.
    QTest::addColumn<QStringList>("answers"); // buttons: "Yes", "No", "Ok"
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("verifyCalls");
    // "1001" exceeds the limit of 1000 set in init, "1000" reaches the confirmation and declines
    // it, "no limit" removes the parameter so the limit reads 0, "ordered" repeats packs 1 and 2
    // ordered before, "nothing left" has the month used up, and only "verify refused" reaches the
    // service check.
    QTest::newRow("signed off") << "signed off" << QStringList{"Ok"} << "提示" << "您现在还没有登录系统，请登录后再操作！" << 0;
    QTest::newRow("nothing selected") << "none" << QStringList{"Ok"} << "提示" << "你至少要选择一个实号包！" << 0;
    QTest::newRow("no city") << "no city" << QStringList{"Ok"} << "系统通知" << "您选择的数据不完整！" << 0;
    QTest::newRow("over the limit") << "1001" << QStringList{"Ok"} << "提示" << "一次选择实号数量的最大值为[1000]，请重新选择" << 0;
    QTest::newRow("the limit passes") << "1000" << QStringList{"No"} << "确认" << "此次下载需要扣除下载量，是否继续？" << 0;
    QTest::newRow("no limit") << "no limit" << QStringList{"Ok"} << "提示" << "一次选择实号数量的最大值为[0]，请重新选择" << 0;
    QTest::newRow("ordered before") << "ordered" << QStringList{"No"} << "确认" << "您选择的实号包中，其中2个已经下载过，是否重复下载？" << 0;
    QTest::newRow("nothing left") << "nothing left" << QStringList{"Yes", "Ok"} << "提示" << "您的余额已不足，已经下载1000条实号" << 0;
    QTest::newRow("verify refused") << "verify refused" << QStringList{"Yes", "Ok"} << "提示" << "<i>额度不足</i>" << 1;
}

void tst_DialogSelectSegment::orderRefusals()
{
    QFETCH(QString, situation);
    QFETCH(QStringList, answers);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(int, verifyCalls);
    // Pack 1's real numbers; packs 2 and 3 hold one each.
    const int realNumbers = situation == "1001" ? 1001 : situation == "1000" ? 1000 : 100;
    m_server->answerReturn("GetPackRealPnumInfo",
                           PackArchive::reply("广东", "深圳", {PackArchive::line(1, realNumbers), PackArchive::line(2, 1),
                                                            PackArchive::line(3, 1)}));
    if (situation == "no limit")
        QVERIFY(KOVDataBase::updateSrvParam("vorn2", {}));
    if (situation == "nothing left")
        m_server->answerReturn("GetUserZXSHServiceInfo", quota({1000, 1000, 5000, 0, 500, 0, 500, 0, 500, 0}));
    // Every row gets a refusing check, but only "verify refused" gets that far.
    m_server->answerReturn("UserServiceVerify", ZxshService::failure("<i>额度不足</i>"));
    if (situation == "ordered")
        QCOMPARE(ZxshDB::addShkjZxshTask("S-0", "u1", "广东", "深圳", "", "", 7, "1", "1",
                                         PackArchive::packId(1) + "," + PackArchive::packId(2) + ",end", "", 2, 0), 0);

    DialogSelectSegment dialog;
    dialog.setAccountInfo(situation == "signed off" ? Row() : Account);
    dialog.show();
    if (situation != "no city") {
        QVERIFY(clickCity(dialog, "广东", "深圳"));
        if (situation != "none") {
            // clickPack finds the pack's cell, since the grid order is random.
            clickPack(dialog, PackArchive::packId(1));
            if (situation == "ordered") {
                clickPack(dialog, PackArchive::packId(2));
                clickPack(dialog, PackArchive::packId(3));
            }
        }
    } else {
        // Clears the selection, then places a selected item by hand so the dialog has a pack but
        // no region.
        dialog.findChild<QPushButton *>("pushButtonClearSelect")->click();
        // A selection without a region: an item placed by hand.
        table(dialog)->setRowCount(1);
        auto *item = new QTableWidgetItem;
        item->setData(Qt::UserRole, "ZX036500001:100:1:0");
        table(dialog)->setItem(0, 0, item);
        item->setSelected(true);
    }
    DialogAnswerer answerer;
    for (const QString &answer : answers)
        answerer.pressButton(answer == "Yes" ? QDialogButtonBox::Yes
                             : answer == "No" ? QDialogButtonBox::No
                                              : QDialogButtonBox::Ok);
    QSignalSpy ordered(&dialog, &DialogSelectSegment::zxshDownDataUpdated);
    dialog.findChild<QPushButton *>("pushButtonToDown")->click();
    // Only the last box is checked: it carries the refusal.
    QCOMPARE(answerer.seenTitles().last(), title);
    QCOMPARE(answerer.seenTexts().last(), text);
    QCOMPARE(ZxshService::count(*m_server, "UserServiceVerify"), verifyCalls);
    QCOMPARE(ZxshService::count(*m_server, "SubmitZxshTask"), 0);
    // No submission and no signal in any refusal.
    QCOMPARE(ordered.size(), 0);
}

void tst_DialogSelectSegment::reservation_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("reserved");
    QTest::newRow("accepted") << R"({"rtnCode":1})" << true;
    QTest::newRow("refused") << ZxshService::failure("已预约") << false;
}

void tst_DialogSelectSegment::reservation()
{
    QFETCH(QString, reply);
    QFETCH(bool, reserved);
    m_server->answerReturn("SubmitHmyy", reply);
    DialogSelectSegment dialog;
    dialog.setAccountInfo(Account);
    dialog.show();
    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::Ok);
    // Ordering before a city is chosen gives the incomplete-data notice.
    dialog.findChild<QPushButton *>("pushButtonOrder")->click();
    QCOMPARE(answerer.seenTexts(), QStringList{"您选择的数据不完整！"});

    QVERIFY(clickCity(dialog, "广东", "深圳"));
    QSignalSpy reservedSignal(&dialog, &DialogSelectSegment::zxshReserveDataUpdated);
    // The next two boxes: Yes to the question, Ok to the result.
    answerer.pressButton(QDialogButtonBox::Yes);
    answerer.pressButton(QDialogButtonBox::Ok);
    dialog.findChild<QPushButton *>("pushButtonOrder")->click();
    QCOMPARE(answerer.seenTexts().mid(1),
             (QStringList{"您需要预约[广东][深圳]地区吗？", reserved ? "您预约的广东深圳的号码成功！" : "已预约"}));
    // The reservation carries province, city, "0" and the user hash.
    QCOMPARE(ZxshService::lastValues(*m_server, "SubmitHmyy"), (QStringList{"广东", "深圳", "0", UserHash}));
    QCOMPARE(dialog.isReserved(), reserved);
    QCOMPARE(reservedSignal.size(), reserved ? 1 : 0);
    // A reservation the service accepts closes the dialog as accepted; a refused one leaves it
    // open and rejected.
    QCOMPARE(dialog.result(), reserved ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(dialog.isVisible(), !reserved);
}

KOV_WIDGET_TEST_MAIN(tst_DialogSelectSegment)
#include "tst_DialogSelectSegment.moc"
