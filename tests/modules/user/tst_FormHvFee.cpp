/*
 * Qt Test cases for FormHvFee, a form that queries one user's payment records by date range and
 * lists them in a table. The database fixture opens once for the whole run, while init gives each
 * test a fresh SoapTestServer, so canned answers and recorded requests never carry over between
 * tests. Each test presses the query button through query(). It then checks three things: the
 * request the server recorded, the table rows through verifyRowsHoldWholeRecords, and the message
 * boxes caught by DialogAnswerer. Replies are JSON strings holding rtnCode, rsCount and records
 * r1..rN, and Records holds the cell values each record should produce.
 */
#include <user/DialogHvFeeQuery.h>
#include <user/FormHvFee.h>

#include "UserTestHelpers.h"

#include <DaysAround.h>
#include <DebugCapture.h>
#include <DialogAnswerer.h>
#include <Screenshot.h>
#include <WidgetTest.h>

#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using namespace UserTest;

namespace {

// Two payments, in the order the service lists them.
const QString TwoPayments = QStringLiteral(
    "{\"rtnCode\":1,\"rtnMemo\":\"\",\"rsCount\":2,"
    "\"r1\":{\"serialnum\":\"s1\",\"payid\":\"P1\",\"usercode\":\"abc\",\"paymoney\":\"100\","
    "\"starttime\":\"2024-01-01\",\"endtime\":\"2024-12-31\",\"paytime\":\"2024-01-01 10:00\","
    "\"payfunc\":\"1\",\"memo\":\"first\"},"
    "\"r2\":{\"serialnum\":\"s2\",\"payid\":\"P2\",\"usercode\":\"abc\",\"paymoney\":\"50\","
    "\"starttime\":\"2024-02-01\",\"endtime\":\"2024-03-01\",\"paytime\":\"2024-02-01 11:00\","
    "\"payfunc\":\"2\",\"memo\":\"zz-second\"}}");

// Each record's cells, by pay id: the raw values of the eight columns.
const QMap<QString, QStringList> Records = {
    {"P1", {"P1", "abc", "100", "2024-01-01", "2024-12-31", "2024-01-01 10:00", "1", "first"}},
    {"P2", {"P2", "abc", "50", "2024-02-01", "2024-03-01", "2024-02-01 11:00", "2", "zz-second"}},
};

QTableWidget *table(QWidget *form)
{
    return child<QTableWidget>(form, "tableWidgetPayInfo");
}

// Every row holds exactly one record's values, and every record has its row.
void verifyRowsHoldWholeRecords(QTableWidget *payments)
{
    // Two rows, matching rsCount 2 in TwoPayments.
    QCOMPARE(payments->rowCount(), 2);
    QSet<QString> seen;
    for (int row = 0; row < payments->rowCount(); ++row) {
        // The pay id is read from the UserRole data of column 0 rather than from the row index, so
        // the check holds whatever order sorting left the rows in.
        const QString id = payments->item(row, 0)->data(Qt::UserRole).toString();
        QVERIFY2(Records.contains(id), qPrintable(id));
        seen.insert(id);
        // The raw value of each of the eight cells, kept in UserRole, must match the same record's
        // entry in Records, so no cell was taken from another row.
        for (int column = 0; column < 8; ++column)
            QCOMPARE(payments->item(row, column)->data(Qt::UserRole).toString(), Records[id].at(column));
        // Column 6 shows a name for payfunc instead of its code: P1 has payfunc "1", shown as
        // "帮我选号码", and P2 has "2", shown as "其他".
        QCOMPARE(payments->item(row, 6)->text(),
                 id == QLatin1String("P1") ? QString("帮我选号码") : QString("其他"));
    }
    // With two rows and two distinct ids seen, no record is repeated and none is missing.
    QCOMPARE(seen.size(), 2);
}

} // namespace

class tst_FormHvFee : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startsWithTheLastThirtyDays();
    void queryFillsWholeRecordsAfterResorting();
    void emptyAndFailedQueries_data();
    void emptyAndFailedQueries();
    void queryDialogHoldsTheForm();

private:
    void query(FormHvFee *form);

    // Opened once in initTestCase and kept for every test, unlike the server, which is rebuilt per
    // test.
    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_FormHvFee::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_FormHvFee::init()
{
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(pointServiceAt(*m_server));
}

void tst_FormHvFee::cleanup()
{
    // Dropping the server after each test discards its canned answers and its request log.
    m_server.reset();
}

void tst_FormHvFee::query(FormHvFee *form)
{
    child<QPushButton>(form, "pushButtonQueryPayInfo")->click();
}

void tst_FormHvFee::startsWithTheLastThirtyDays()
{
    // The form is built between creating days and calling close(), so the check on the end date
    // allows the date to change while the form is built.
    DaysAround days;
    FormHvFee form;
    days.close();
    const QDate end = child<QDateEdit>(&form, "dateEditEnd")->date();
    QVERIFY2(days.holds(end), qPrintable(end.toString(Qt::ISODate)));
    // The start is 30 days before the end, e.g. an end of 2024-03-31 gives a start of 2024-03-01.
    QCOMPARE(child<QDateEdit>(&form, "dateEditStart")->date(), end.addDays(-30));
    // Before any query the table is disabled and shows the placeholder rows, with "暂无信息" at row 1,
    // column 4.
    QVERIFY(!table(&form)->isEnabled());
    QCOMPARE(table(&form)->item(1, 4)->text(), QString("暂无信息"));
    DialogAnswerer answerer;
    query(&form);
    // Without a user hash, the query shows only the not-logged-in message.
    QCOMPARE(answerer.seenTexts(), QStringList{"您现在还未登录，请登录后再操作！"});
    form.setUserHash(QStringLiteral("h1"));
    // Neither the refused query nor setting the hash sends anything; a request goes out only when
    // the button is pressed with a hash set.
    QCOMPARE(m_server->requests().size(), 0);
}

void tst_FormHvFee::queryFillsWholeRecordsAfterResorting()
{
    // The answer is registered before the form exists, so the first query already gets it.
    m_server->answerReturn(QStringLiteral("GetHvPayInfo"), TwoPayments);
    FormHvFee form;
    form.setUserHash(QStringLiteral("h1"));
    child<QDateEdit>(&form, "dateEditStart")->setDate(QDate(2024, 1, 5));
    child<QDateEdit>(&form, "dateEditEnd")->setDate(QDate(2024, 12, 25));
    form.show();
    query(&form);
    // The request sends the dates as year/month/day without leading zeros, e.g. 2024-01-05 becomes
    // "2024/1/5", followed by the user hash.
    QCOMPARE(values(sent(*m_server, QStringLiteral("GetHvPayInfo")).value(0)),
             (QStringList{"2024/1/5", "2024/12/25", "h1"}));
    QVERIFY(table(&form)->isEnabled());
    QCOMPARE(table(&form)->columnCount(), 8);
    verifyRowsHoldWholeRecords(table(&form));
    QVERIFY(child<QLabel>(&form, "labelSubmit")->text().isEmpty());

    // The user sorts by the memo, descending; the next query fills under that header state.
    table(&form)->sortByColumn(7, Qt::DescendingOrder);
    query(&form);
    verifyRowsHoldWholeRecords(table(&form));
    // Descending by memo puts "zz-second" (P2) above "first" (P1), so row 0 shows that the sort
    // survived the refill.
    QCOMPARE(table(&form)->item(0, 0)->text(), QString("P2"));
    // The button is enabled again once the query has finished.
    QVERIFY(child<QPushButton>(&form, "pushButtonQueryPayInfo")->isEnabled());
}

void tst_FormHvFee::emptyAndFailedQueries_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("kept"); // the filled table stays
    // An empty result and a refusal both show no message and reset the table to its disabled
    // placeholder.
    QTest::newRow("none") << "{\"rtnCode\":1,\"rtnMemo\":\"\",\"rsCount\":0}" << "" << false;
    // An expired login and a missing reply each show their message and leave the earlier rows in
    // place.
    QTest::newRow("expired") << "{\"rtnCode\":-1,\"rtnMemo\":\"x\"}" << "登录超时，请重新登录！" << true;
    QTest::newRow("refused") << "{\"rtnCode\":0,\"rtnMemo\":\"x\"}" << "" << false;
    QTest::newRow("no reply") << "fault" << "网络连接失败！" << true;
}

void tst_FormHvFee::emptyAndFailedQueries()
{
    QFETCH(QString, answer);
    QFETCH(QString, message);
    QFETCH(bool, kept);
    // A first query with TwoPayments fills the table; only then is the answer under test
    // registered for the second query.
    m_server->answerReturn(QStringLiteral("GetHvPayInfo"), TwoPayments);
    FormHvFee form;
    form.setUserHash(QStringLiteral("h1"));
    query(&form);
    if (answer == QLatin1String("fault"))
        m_server->answerFault(QStringLiteral("GetHvPayInfo"), QStringLiteral("Server"), QStringLiteral("x"));
    else
        m_server->answerReturn(QStringLiteral("GetHvPayInfo"), answer);

    DialogAnswerer answerer;
    query(&form);
    // Exactly one box with the expected text, or none at all when the expected message is empty.
    QCOMPARE(answerer.seenTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (kept) {
        verifyRowsHoldWholeRecords(table(&form));
    } else {
        QVERIFY(!table(&form)->isEnabled());
        // The placeholder table has three rows.
        QCOMPARE(table(&form)->rowCount(), 3);
        QCOMPARE(table(&form)->item(1, 4)->text(), QString("暂无信息"));
    }
}

void tst_FormHvFee::queryDialogHoldsTheForm()
{
    m_server->answerReturn(QStringLiteral("GetHvPayInfo"), TwoPayments);
    // Capture starts before the dialog exists, so the debug lines written when it is destroyed are
    // caught.
    DebugCapture capture;
    {
        DialogHvFeeQuery dialog;
        dialog.setUserHash(QStringLiteral("h1"));
        dialog.show();
        // The dialog opens at a fixed 763 by 420 pixels.
        QCOMPARE(dialog.size(), QSize(763, 420));
        // The hash is set on the dialog, yet the embedded form's query succeeds, so the dialog
        // passes the hash on to its FormHvFee.
        query(dialog.findChild<FormHvFee *>());
        verifyRowsHoldWholeRecords(table(&dialog));
        Screenshot::save(&dialog, QStringLiteral("KOVUser"));
    }
    const QStringList lines = capture.lines();
    // Leaving the scope destroys the dialog and its form, and each logs its destruction exactly
    // once.
    QCOMPARE(DebugCapture::countSystemLines(lines, QStringLiteral("KOVUser.DialogHvFeeQuery Destroyed.")), 1);
    QCOMPARE(DebugCapture::countSystemLines(lines, QStringLiteral("KOVUser.FormHvFee Destroyed.")), 1);
}

KOV_WIDGET_TEST_MAIN(tst_FormHvFee)
#include "tst_FormHvFee.moc"
