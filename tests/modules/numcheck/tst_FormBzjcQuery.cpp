/*
 * Drives the fee and charge query tabs of the number-check module against a local SOAP test
 * server, checking what each tab refuses, sends, shows and keeps. init gives every test a fresh
 * server and a fake clock for ClickGuard, and advance moves that clock so repeated query clicks
 * can pass the guard or hit it without real waiting. The records helper builds the server's reply
 * text from rows made by charge and fee, and tab wires a form to the server and an account before
 * any click. Each test first sets the server's answer, then clicks through query and inspects the
 * dialogs, the sent requests and the tab's table.
 */
#include <numcheck/FormBzjcCharge.h>
#include <numcheck/FormBzjcFee.h>

#include "NumCheckService.h"
#include "TabTestHelpers.h"

#include <shared/common/ClickGuard.h>

#include <ChildCheck.h>
#include <DaysAround.h>
#include <DbTestFixture.h>
#include <DialogAnswerer.h>
#include <Screenshot.h>
#include <WidgetTest.h>

#include <QDateEdit>
#include <QPushButton>

#include <memory>

using TabTest::Row;

namespace {
// Screenshot library name under which the pictures of both tabs are saved.
const QString Library = QStringLiteral("KOVNumCheck");

// Builds a reply body: a header with rtnCode, rtnMemo "ok", rsCount set to the row count and the
// sum key set to "9", then one "rN" object per row with every field as a quoted string. For
// example records("sum_settlefee", {fee("B1")}) gives
// {"rtnCode":1,"rtnMemo":"ok","rsCount":1,"sum_settlefee":"9","r0":{...}}.
QString records(const QString &sumKey, const QList<Row> &rows, int code = 1)
{
    QStringList members{QStringLiteral(R"("rtnCode":%1,"rtnMemo":"ok","rsCount":%2,"%3":"9")")
                            .arg(code)
                            .arg(rows.size())
                            .arg(sumKey)};
    // Objects are numbered from r0 in list order, and the fields inside each follow the Row's own
    // iteration order.
    for (int i = 0; i < rows.size(); ++i) {
        QStringList fields;
        for (auto it = rows.at(i).cbegin(); it != rows.at(i).cend(); ++it)
            fields << QStringLiteral(R"("%1":"%2")").arg(it.key(), it.value());
        members << QStringLiteral(R"("r%1":{%2})").arg(i).arg(fields.join(','));
    }
    return QLatin1Char('{') + members.join(',') + QLatin1Char('}');
}

// Charge row whose serial and charge id are both id; the charge time takes only the last character
// of id, so "9" gives 2024-01-09 and "10" gives 2024-01-00.
Row charge(const QString &id, const QString &money)
{
    return {{"serialnum", id}, {"chargeid", id}, {"usercode", "u1"}, {"chargetime", "2024-01-0" + id.right(1)},
            {"chargemoney", money}, {"giftmoney", "1.5"}};
}

// Fee row in which only the batch id varies; numcount 100, price 0.01 and finishtime 2024-01-02
// are what the column checks read back.
Row fee(const QString &batchId)
{
    return {{"serialnum", "1"}, {"batchid", batchId}, {"batchtype", "1"}, {"detail", "d"}, {"usercode", "u1"},
            {"submittime", "2024-01-01"}, {"finishtime", "2024-01-02"}, {"numcount", "100"}, {"finishcount", "90"},
            {"price", "0.01"}, {"settlefee", "0.9"}, {"giftfee", "0"}};
}
} // namespace

class tst_FormBzjcQuery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void queryRefusesOutsideTheUsableState_data();
    void queryRefusesOutsideTheUsableState();
    void datesAreShownAndSentShort();
    void clickGuardCountsFromTheAcceptedClickPerTab();
    void failedQueryShowsTheMemoAndKeepsTheRows();
    void answerWithoutRecordsShowsThePlaceholder();
    void chargeIdsSortAsNumbersAndSelectionReturns();
    void signingOffClearsTheRows();

private:
    // Builds a tab of type Tab pointed at the test server with the given account info, by default
    // signed on as u1, which is the usable state.
    template<class Tab>
    std::unique_ptr<Tab> tab(const QMap<QString, QString> &info = TabTest::signedOn("u1"))
    {
        auto form = std::make_unique<Tab>();
        form->setHost(NumCheckService::host(), NumCheckService::port());
        form->setAccountInfo(info);
        return form;
    }
    // Clicks the tab's query button, which is found by the same object name in both tab types.
    static void query(QWidget *form)
    {
        QTest::mouseClick(form->findChild<QPushButton *>("pushButtonQuery"), Qt::LeftButton);
    }
    // Counts the requests for one SOAP method received by the current test's server.
    int calls(const QString &method) const { return NumCheckService::methods(*m_server).count(method); }
    // Moves the fake clock that ClickGuard reads; nothing else advances it, so the guard only sees
    // time pass through this call.
    void advance(int seconds) { m_now = m_now.addSecs(seconds); }

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
    // Fake current time, set by init to 2024-03-01 10:00 and handed to ClickGuard.
    QDateTime m_now;
};

// The database fixture is opened once for the whole run and must be open before any test starts.
void tst_FormBzjcQuery::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_FormBzjcQuery::init()
{
    // A fresh server per test, so request counts and queued answers never carry over from one test
    // to the next.
    m_server = std::make_unique<SoapTestServer>();
    NumCheckService::pointAt(*m_server);
    m_now = QDateTime(QDate(2024, 3, 1), QTime(10, 0));
    ClickGuard::setClock([this] { return m_now; });
}

void tst_FormBzjcQuery::cleanup()
{
    // Drops the clock that captures this test object, so ClickGuard reads no stale clock once the
    // test is over.
    ClickGuard::setClock(nullptr);
}

// Three account states short of usable: no info at all, an ssohash alone, and ssohash with
// usercode only; each maps to its own refusal text.
void tst_FormBzjcQuery::queryRefusesOutsideTheUsableState_data()
{
    QTest::addColumn<Row>("info");
    QTest::addColumn<QString>("text");
    QTest::newRow("signed off") << Row{} << QStringLiteral("您现在还没有登录系统，请登录后再操作！");
    QTest::newRow("not opened") << Row{{"ssohash", "s"}} << QStringLiteral("此项服务尚未开通，请开通后再操作！");
    QTest::newRow("unreachable") << Row{{"ssohash", "s"}, {"usercode", "u1"}}
                                 << QStringLiteral("此项服务暂时无法连接，请稍候重试！");
}

void tst_FormBzjcQuery::queryRefusesOutsideTheUsableState()
{
    QFETCH(Row, info);
    QFETCH(QString, text);
    auto fees = tab<FormBzjcFee>(info);
    auto charges = tab<FormBzjcCharge>(info);
    DialogAnswerer answerer;
    query(fees.get());
    query(charges.get());
    // Both tab types must refuse with the same text and title.
    QCOMPARE(answerer.seenTexts(), QStringList({text, text}));
    QCOMPARE(answerer.seenTitles(), QStringList({"提示", "提示"}));
    // No request may reach the server when a click is refused.
    QVERIFY(m_server->requests().isEmpty());
    // A refused click does not start the interval.
    fees->setAccountInfo(TabTest::signedOn("u1"));
    m_server->answerReturn("GetCostInfo", records("sum_settlefee", {fee("B1")}));
    query(fees.get());
    // One call with no advance of the clock shows the refused clicks never armed the guard.
    QCOMPARE(calls("GetCostInfo"), 1);
}

void tst_FormBzjcQuery::datesAreShownAndSentShort()
{
    m_server->answerReturn("GetChargeInfo", records("sum_chargemoney", {}));
    DaysAround days;
    auto charges = tab<FormBzjcCharge>();
    // The tab is built between creating and closing DaysAround, and holds() then checks the
    // default end date against that span.
    days.close();
    KOV_FIND_CHILD(start, QDateEdit, charges, "dateEditStart");
    KOV_FIND_CHILD(end, QDateEdit, charges, "dateEditEnd");
    QVERIFY2(days.holds(end->date()), qPrintable(end->date().toString(Qt::ISODate)));
    // The default range is thirty days ending on the end date.
    QCOMPARE(start->date(), end->date().addDays(-30));
    // With start after end, the tab still sends both dates as set, neither swapped nor refused.
    start->setDate(QDate(2024, 3, 5));
    end->setDate(QDate(2023, 12, 25));
    // Dates show as year/month/day without zero padding, and the same text goes into the request.
    QCOMPARE(start->text(), QStringLiteral("2024/3/5"));
    query(charges.get());
    QCOMPARE(m_server->requests().size(), 1);
    const auto arguments = NumCheckService::arguments(m_server->requests().at(0));
    QCOMPARE(arguments.value("dateStart"), QStringLiteral("2024/3/5"));
    QCOMPARE(arguments.value("dateEnd"), QStringLiteral("2023/12/25"));
    QCOMPARE(arguments.value("userHash"), QStringLiteral("hash-1"));
}

void tst_FormBzjcQuery::clickGuardCountsFromTheAcceptedClickPerTab()
{
    // Fee queries fail with a SOAP fault while charge queries succeed.
    m_server->answerFault("GetCostInfo", "Server", "down");
    m_server->answerReturn("GetChargeInfo", records("sum_chargemoney", {charge("1", "10")}));
    auto fees = tab<FormBzjcFee>();
    auto charges = tab<FormBzjcCharge>();
    DialogAnswerer answerer;
    query(fees.get()); // fails: "网络连接不可用"
    // Ten seconds after an accepted click, the second fee click is refused with the frequent-click
    // text and sends nothing.
    advance(10);
    query(fees.get());
    query(charges.get()); // the other tab keeps its own time
    // Thirty seconds after the first accepted fee click, which failed, the fee tab accepts again:
    // a failed query still starts the interval.
    advance(20);
    query(fees.get());
    QCOMPARE(answerer.seenTexts(), QStringList({"网络连接不可用", "您不可以频繁点击！", "网络连接不可用"}));
    QCOMPARE(calls("GetCostInfo"), 2);
    QCOMPARE(calls("GetChargeInfo"), 1);
    // After its success the charge tab leaves its button enabled and its state label empty.
    QVERIFY(charges->findChild<QPushButton *>("pushButtonQuery")->isEnabled());
    QCOMPARE(charges->findChild<QLabel *>("labelState")->text(), QString());
}

void tst_FormBzjcQuery::failedQueryShowsTheMemoAndKeepsTheRows()
{
    m_server->answerReturn("GetCostInfo", records("sum_settlefee", {fee("B1"), fee("B2")}));
    auto fees = tab<FormBzjcFee>();
    query(fees.get());
    auto *table = fees->findChild<QTableWidget *>("tableWidget");
    QCOMPARE(table->rowCount(), 2);
    QVERIFY(table->isEnabled());
    fees->resize(WidgetTest::CheckTabSize);
    Screenshot::save(fees.get(), Library);
    // Reply with rtnCode -3 and a memo but no records; the memo becomes the dialog text.
    m_server->answerReturn("GetCostInfo", R"({"rtnCode":-3,"rtnMemo":"会话失效"})");
    // Passes the click guard so the second query is really sent.
    advance(30);
    DialogAnswerer answerer;
    query(fees.get());
    QCOMPARE(answerer.seenTexts(), QStringList{"会话失效"});
    // The rows from the earlier answer survive the failed one.
    QCOMPARE(table->rowCount(), 2);
    // Counts and money are numbers, the batch id stays text.
    const int row = TabTest::rowOf(table, 0, "B2");
    // numcount 100 lands as an int in column 4, and price 0.01 as a double in column 6 with the
    // raw text as tooltip.
    QCOMPARE(table->item(row, 4)->data(Qt::DisplayRole), QVariant(100));
    QCOMPARE(table->item(row, 6)->data(Qt::DisplayRole), QVariant(0.01));
    QCOMPARE(table->item(row, 6)->toolTip(), QStringLiteral("0.01"));
    QCOMPARE(table->item(row, 0)->data(Qt::DisplayRole), QVariant(QStringLiteral("B2")));
    // Column 3 shows the fee's finishtime as plain text.
    QCOMPARE(TabTest::cellText(table, row, 3), QStringLiteral("2024-01-02"));
}

void tst_FormBzjcQuery::answerWithoutRecordsShowsThePlaceholder()
{
    // rtnCode 0 with no rows counts as an answer without records.
    m_server->answerReturn("GetChargeInfo", records("sum_chargemoney", {}, 0));
    auto charges = tab<FormBzjcCharge>();
    query(charges.get());
    auto *table = charges->findChild<QTableWidget *>("tableWidget");
    // Fifteen disabled placeholder rows, with the placeholder text in row 6, column 3.
    QCOMPARE(table->rowCount(), 15);
    QVERIFY(!table->isEnabled());
    QCOMPARE(TabTest::cellText(table, 6, 3), QStringLiteral("暂无信息"));
}

void tst_FormBzjcQuery::chargeIdsSortAsNumbersAndSelectionReturns()
{
    // Ids 9 and 10 tell numeric from text sort: sorted descending as text, 9 comes first, as
    // numbers 10 does; money "x" is text that is no number.
    m_server->answerReturn("GetChargeInfo", records("sum_chargemoney", {charge("9", "100.50"), charge("10", "x")}));
    auto charges = tab<FormBzjcCharge>();
    query(charges.get());
    auto *table = charges->findChild<QTableWidget *>("tableWidget");
    QCOMPARE(table->rowCount(), 2);
    // Descending until the user picks a header.
    QCOMPARE(table->item(0, 0)->data(Qt::UserRole).toString(), QStringLiteral("10"));
    // The first row starts selected.
    QCOMPARE(table->selectionModel()->selectedRows().value(0).row(), 0);
    table->sortByColumn(0, Qt::AscendingOrder);
    QCOMPARE(table->item(0, 0)->data(Qt::UserRole).toString(), QStringLiteral("9"));
    // 100.50 shows as 100.5 with the raw text kept as tooltip, while "x" shows as 0.0.
    QCOMPARE(table->item(0, 3)->data(Qt::DisplayRole), QVariant(100.5));
    QCOMPARE(table->item(0, 3)->toolTip(), QStringLiteral("100.50"));
    QCOMPARE(table->item(1, 3)->data(Qt::DisplayRole), QVariant(0.0));
    // Charge 10 carries the 2024-01-00 time built by charge().
    QCOMPARE(table->item(1, 2)->text(), QStringLiteral("2024-01-00"));

    table->selectRow(1); // charge 10
    // The new answer adds charge 8 and changes every amount; the selection must follow charge id
    // 10 wherever its row lands.
    m_server->answerReturn("GetChargeInfo",
                           records("sum_chargemoney", {charge("9", "1"), charge("10", "2"), charge("8", "3")}));
    advance(30);
    query(charges.get());
    QCOMPARE(table->rowCount(), 3);
    const int selected = table->selectionModel()->selectedRows().value(0).row();
    // The selected row is identified by the charge id kept in the user role, not by its row
    // number.
    QCOMPARE(table->item(selected, 0)->data(Qt::UserRole).toString(), QStringLiteral("10"));
    charges->resize(WidgetTest::CheckTabSize);
    Screenshot::save(charges.get(), Library);
}

void tst_FormBzjcQuery::signingOffClearsTheRows()
{
    m_server->answerReturn("GetCostInfo", records("sum_settlefee", {fee("B1")}));
    auto fees = tab<FormBzjcFee>();
    query(fees.get());
    auto *table = fees->findChild<QTableWidget *>("tableWidget");
    // Setting the same signed-on info again neither clears the rows nor sends another query.
    fees->setAccountInfo(TabTest::signedOn("u1"));
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(calls("GetCostInfo"), 1);
    // Empty info signs off and puts back the fifteen placeholder rows.
    fees->setAccountInfo({});
    QCOMPARE(table->rowCount(), 15);
    QCOMPARE(TabTest::cellText(table, 6, 3), QStringLiteral("暂无信息"));
}

KOV_WIDGET_TEST_MAIN(tst_FormBzjcQuery)
#include "tst_FormBzjcQuery.moc"
