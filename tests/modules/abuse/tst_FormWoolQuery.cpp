/*
 * Checks the fee and charge query tabs against a SOAP test server that WoolService points them at,
 * with the ClickGuard clock replaced by a lambda that returns the fixture's m_now so click
 * intervals can be stepped by hand. Each test builds a tab, signs it on with setAccountInfo, and
 * then queries, either by clicking pushButtonQuery or by calling onDataUpdated. It then checks the
 * requests the server received, the dialog texts DialogAnswerer caught and the table rows. init
 * gives every test a fresh server and the same start time, and cleanup unhooks the clock.
 */
#include <abuse/FormWoolCharge.h>
#include <abuse/FormWoolFee.h>

#include "WoolService.h"

#include <shared/common/ClickGuard.h>

#include <ChildCheck.h>
#include <DaysAround.h>
#include <DbTestFixture.h>
#include <DialogAnswerer.h>
#include <Screenshot.h>
#include <WidgetTest.h>

#include <QDateEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include <memory>

using Row = QMap<QString, QString>;

namespace {

// Counts as signed on; a row with usercode and userhash but no ssohash is refused as signed out in
// the first test, and ssohash "S-9" is what the query sends as userHash.
const Row SignedOn{{"usercode", "u1"}, {"ssohash", "S-9"}};

// The id fills both taskid and serialnum, so one value can show numeric order against text order;
// settle and count set settlefee and fee_count.
Row fee(const QString &id, const QString &settle, const QString &count)
{
    return {{"taskid", id}, {"serialnum", id}, {"usercode", "u1"}, {"fee_count", count}, {"origfilename", "f" + id},
            {"create_time", "c"}, {"finish_time", "f"}, {"price", "0.01"}, {"duefee", "1"}, {"settlefee", settle},
            {"giftfee", "0"}};
}

Row charge(const QString &id, const QString &money)
{
    // The charge date ends in the id's last character, e.g. id "2" gives "2026-12-02".
    return {{"chargeid", id}, {"serialnum", id}, {"usercode", "u1"}, {"chargetime", "2026-12-0" + id.right(1)},
            {"chargemoney", money}, {"giftmoney", "1.5"}};
}

// Reads the value kept under Qt::UserRole, not the display text, and gives an empty string for a
// missing item, so the list always has rowCount entries.
QStringList column(const QTableWidget *table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << (table->item(row, column) ? table->item(row, column)->data(Qt::UserRole).toString() : QString());
    return texts;
}

} // namespace

class tst_FormWoolQuery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void signedOutQuerySendsNothingAndIsNotTimed();
    void feeQuerySendsTheShownDates();
    void clickGuardPerTabAlsoAfterAFailedQuery();
    void failedQueryKeepsTheRowsAndEmptyAnswerShowsThePlaceholder();
    void columnsSortByTheirKindAndSelectionReturns();

private:
    // A real mouse click, so the sign-on check and the ClickGuard run as they would for a user.
    static void query(QWidget *form)
    {
        QTest::mouseClick(form->findChild<QPushButton *>("pushButtonQuery"), Qt::LeftButton);
    }
    // Counts the requests for that SOAP method this test's server has received.
    int calls(const QString &method) const { return WoolService::methods(*m_server).count(method); }

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
    QDateTime m_now;
};

void tst_FormWoolQuery::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_FormWoolQuery::init()
{
    // A new server per test, so request counts and queued answers never carry over between tests.
    m_server = std::make_unique<SoapTestServer>();
    WoolService::pointAt(*m_server);
    m_now = QDateTime(QDate(2026, 12, 1), QTime(10, 0));
    // The lambda reads m_now each time, so a test moves the guard's time just by assigning m_now.
    ClickGuard::setClock([this] { return m_now; });
}

void tst_FormWoolQuery::cleanup()
{
    // Unhooked so nothing later calls a lambda bound to this fixture.
    ClickGuard::setClock(nullptr);
}

void tst_FormWoolQuery::signedOutQuerySendsNothingAndIsNotTimed()
{
    FormWoolFee fees;
    fees.setAccountInfo({{"usercode", "u1"}, {"userhash", "H"}});
    DialogAnswerer answerer;
    query(&fees);
    QCOMPARE(answerer.seenTitles(), QStringList{"提示"});
    QCOMPARE(answerer.seenTexts(), QStringList{"您现在还没有登录系统，请登录后再操作！"});
    QVERIFY(m_server->requests().isEmpty());
    // The refused click started no interval.
    m_server->answerReturn("GetCostInfo", WoolService::listReply(1, {fee("1", "0.5", "3")}));
    fees.setAccountInfo(SignedOn);
    query(&fees);
    // One call at the unchanged m_now proves the refused click started no interval; had it done
    // so, this click would have been held back.
    QCOMPARE(calls("GetCostInfo"), 1);
}

void tst_FormWoolQuery::feeQuerySendsTheShownDates()
{
    m_server->answerReturn("GetCostInfo", WoolService::listReply(1, {fee("1", "0.5", "3")}));
    DaysAround days;
    FormWoolFee fees;
    days.close();
    fees.setAccountInfo(SignedOn);
    KOV_FIND_CHILD(start, QDateEdit, &fees, "dateEditStart");
    KOV_FIND_CHILD(end, QDateEdit, &fees, "dateEditEnd");
    // The start must be exactly 30 days before the shown end, e.g. an end of 2026-12-31 needs a
    // start of 2026-12-01.
    QVERIFY2(days.holds(end->date()), qPrintable(end->date().toString(Qt::ISODate)));
    QCOMPARE(start->date(), end->date().addDays(-30));
    query(&fees);
    const Row arguments = WoolService::arguments(m_server->requests().first());
    QCOMPARE(arguments.value("userHash"), QString("S-9"));
    const QString params = arguments.value("params");
    // Dates go out unpadded, e.g. 2026/1/5, and both shown dates must appear in params.
    QVERIFY2(params.contains(start->date().toString("yyyy/M/d")), qPrintable(params));
    QVERIFY2(params.contains(end->date().toString("yyyy/M/d")), qPrintable(params));
}

void tst_FormWoolQuery::clickGuardPerTabAlsoAfterAFailedQuery()
{
    m_server->answerFault("GetCostInfo", "Server", "busy");
    m_server->answerReturn("GetChargeInfo", WoolService::listReply(1, {charge("1", "10")}));
    FormWoolFee fees;
    FormWoolCharge charges;
    fees.setAccountInfo(SignedOn);
    charges.setAccountInfo(SignedOn);
    DialogAnswerer answerer;
    query(&fees);
    m_now = m_now.addSecs(10);
    // The fault shows "网络连接不可用", yet this second click 10 s later is refused, so a failed query
    // still starts the interval.
    query(&fees);
    // The other tab keeps its own time.
    query(&charges);
    QCOMPARE(answerer.seenTexts(), (QStringList{"网络连接不可用", "您不可以频繁点击！"}));
    QCOMPARE(calls("GetCostInfo"), 1);
    QCOMPARE(calls("GetChargeInfo"), 1);
    // Refused at 10 s but let through at 30 s after the first click, so the interval is longer
    // than 10 s and no longer than 30 s.
    m_now = m_now.addSecs(20);
    query(&fees);
    QCOMPARE(calls("GetCostInfo"), 2);
}

void tst_FormWoolQuery::failedQueryKeepsTheRowsAndEmptyAnswerShowsThePlaceholder()
{
    m_server->answerReturn("GetChargeInfo", WoolService::listReply(1, {charge("1", "10"), charge("2", "20")}));
    FormWoolCharge charges;
    charges.setAccountInfo(SignedOn);
    query(&charges);
    auto *table = charges.findChild<QTableWidget *>("tableWidget");
    QCOMPARE(table->rowCount(), 2);
    charges.resize(WidgetTest::CheckTabSize);
    QVERIFY(Screenshot::save(&charges, "KOVWool"));

    // A negative rtnCode shows its rtnMemo and leaves the two earlier rows in place.
    m_server->answerReturn("GetChargeInfo", R"({"rtnCode":-3,"rtnMemo":"查询失败"})");
    DialogAnswerer answerer;
    // Querying through onDataUpdated at the same m_now as the click is not held back by the
    // interval.
    charges.onDataUpdated();
    QCOMPARE(answerer.seenTexts(), QStringList{"查询失败"});
    QCOMPARE(table->rowCount(), 2);

    m_server->answerReturn("GetChargeInfo", WoolService::listReply(0, {}));
    charges.onDataUpdated();
    // An empty list gives 15 placeholder rows in a disabled table.
    QCOMPARE(table->rowCount(), 15);
    QVERIFY(!table->isEnabled());
    QCOMPARE(table->item(6, 3)->text(), QString("暂无信息"));

    // Signing out empties the table.
    m_server->answerReturn("GetChargeInfo", WoolService::listReply(1, {charge("1", "10")}));
    charges.onDataUpdated();
    charges.setAccountInfo({});
    QCOMPARE(table->rowCount(), 15);
}

void tst_FormWoolQuery::columnsSortByTheirKindAndSelectionReturns()
{
    m_server->answerReturn("GetCostInfo", WoolService::listReply(
                                              1, {fee("9", "2.5", "9"), fee("10", "10", "10"), fee("100", "9", "100")}));
    FormWoolFee fees;
    fees.setAccountInfo(SignedOn);
    query(&fees);
    auto *table = fees.findChild<QTableWidget *>("tableWidget");
    // After a query the header shows a descending sort.
    QCOMPARE(table->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    table->sortByColumn(0, Qt::AscendingOrder);
    // Column 0 sorts as numbers: text order would be "10", "100", "9".
    QCOMPARE(column(table, 0), (QStringList{"9", "10", "100"}));
    table->sortByColumn(6, Qt::AscendingOrder);
    QCOMPARE(column(table, 6), (QStringList{"2.5", "9", "10"}));
    table->sortByColumn(4, Qt::AscendingOrder);
    // Column 4 sorts as text, so "9" comes last.
    QCOMPARE(column(table, 4), (QStringList{"10", "100", "9"}));
    fees.resize(WidgetTest::CheckTabSize);
    QVERIFY(Screenshot::save(&fees, "KOVWool"));

    // The selected "编号" is selected again after the next query.
    table->selectRow(column(table, 0).indexOf("10"));
    fees.onDataUpdated();
    const QList<QTableWidgetItem *> selected = table->selectedItems();
    QVERIFY(!selected.isEmpty());
    QCOMPARE(table->item(selected.first()->row(), 0)->data(Qt::UserRole).toString(), QString("10"));
}

KOV_WIDGET_TEST_MAIN(tst_FormWoolQuery)
#include "tst_FormWoolQuery.moc"
