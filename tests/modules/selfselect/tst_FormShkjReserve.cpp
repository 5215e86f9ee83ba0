/*
 * Tests FormShkjReserve, the reservation list, against a SoapTestServer whose GetMyHmyyInfo
 * answers supply the rows. init registers a successful DelHmyy answer for every test. The
 * reservation() helper fixes the count fields, so a test only varies the order id, the region, the
 * state and the update time. The tests check the row count and the request value, each column's
 * text and raw UserRole value, and the placeholder on a refused fetch with the user hash kept out
 * of the log. They also check deletion with and without a checked box and the refusals when signed
 * off. Request counts start from zero because init creates a new server per test.
 */
#include <selfselect/FormShkjReserve_p.h>

#include "ZxshService.h"

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <DialogAnswerer.h>
#include <Screenshot.h>
#include <WidgetTest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using ZxshService::Row;

namespace {

// The hash is named so that refusedFetchShowsNoData can assert that it never appears in the
// captured output.
const QString UserHash = QStringLiteral("HASH-9e5e");
const Row Account{{"usercode", "u1"}, {"ssohash", UserHash}};

// serialnum is derived as ordid + "-n". attennum 12 and updatenum 300 are the numbers the label
// checks in cells() expect. state defaults to "1" and updateTime to "30".
Row reservation(const QString &ordid, const QString &province, const QString &city, const QString &state = "1",
                const QString &updateTime = "30")
{
    return {{"serialnum", ordid + "-n"}, {"ordid", ordid},           {"province", province},
            {"city", city},              {"attennum", "12"},         {"ordtime", "2026-12-01 10:00:00"},
            {"state", state},            {"updatetime", updateTime}, {"updatenum", "300"}};
}

} // namespace

class tst_FormShkjReserve : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rowsFromTheReply();
    void cells_data();
    void cells();
    void refusedFetchShowsNoData();
    void deleteWithNothingCheckedAsksAndFetchesAgain();
    void deleteSendsTheCheckedReservations();
    void signedOffActionsRefuse();

private:
    QTableWidget *table(FormShkjReserve &tab) { return tab.findChild<QTableWidget *>("tableWidget"); }

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_FormShkjReserve::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_FormShkjReserve::init()
{
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(ZxshService::pointAt(*m_server));
    // Both delete tests rely on this success answer for each DelHmyy they send.
    m_server->answerReturn("DelHmyy", R"({"rtnCode":1})");
}

void tst_FormShkjReserve::cleanup()
{
    m_server.reset();
}

void tst_FormShkjReserve::rowsFromTheReply()
{
    m_server->answerReturn("GetMyHmyyInfo", ZxshService::records({reservation("O1", "北京", "北京"),
                                                                  reservation("O2", "广东", "深圳"),
                                                                  reservation("O3", "浙江", "杭州")}));
    FormShkjReserve tab;
    tab.setAccountInfo(Account);
    QCOMPARE(ZxshService::lastValues(*m_server, "GetMyHmyyInfo"), QStringList{UserHash});
    QCOMPARE(table(tab)->rowCount(), 3);
    QVERIFY(table(tab)->isEnabled());
    tab.resize(760, 300);
    Screenshot::save(&tab, "kovzxsh");
}

// Column 3 shows the name once when province and city match, and otherwise both joined. Column 7
// maps "1" and "2" to labels and anything else to a fallback. Column 8 gives 29 a day label, gives
// 30, 90 and 180 fixed labels, shows 60 as sent, and turns "x" into a zero-day label.
void tst_FormShkjReserve::cells_data()
{
    QTest::addColumn<Row>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::newRow("same province and city") << reservation("O1", "北京", "北京") << 3 << "北京";
    QTest::newRow("province and city") << reservation("O1", "广东", "深圳") << 3 << "广东深圳";
    QTest::newRow("state 1") << reservation("O1", "广东", "深圳", "1") << 7 << "预约中";
    QTest::newRow("state 2") << reservation("O1", "广东", "深圳", "2") << 7 << "已完成";
    QTest::newRow("state x") << reservation("O1", "广东", "深圳", "x") << 7 << "未知";
    QTest::newRow("29") << reservation("O1", "广东", "深圳", "1", "29") << 8 << "29天内";
    QTest::newRow("30") << reservation("O1", "广东", "深圳", "1", "30") << 8 << "1月内";
    QTest::newRow("60") << reservation("O1", "广东", "深圳", "1", "60") << 8 << "60";
    QTest::newRow("90") << reservation("O1", "广东", "深圳", "1", "90") << 8 << "3月内";
    QTest::newRow("180") << reservation("O1", "广东", "深圳", "1", "180") << 8 << "半年内";
    QTest::newRow("x") << reservation("O1", "广东", "深圳", "1", "x") << 8 << "0天内";
}

void tst_FormShkjReserve::cells()
{
    QFETCH(Row, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    m_server->answerReturn("GetMyHmyyInfo", ZxshService::records({row}));
    FormShkjReserve tab;
    tab.setAccountInfo(Account);
    QCOMPARE(table(tab)->item(0, column)->text(), text);
    // UserRole keeps the raw field behind the column: city for 3, state for 7, and updatetime for
    // 8.
    QCOMPARE(table(tab)->item(0, column)->data(Qt::UserRole).toString(), row.value(column == 3 ? "city" : column == 7 ? "state" : "updatetime"));
    // Column 5 wraps attennum 12 in a red font label, and column 10 wraps updatenum 300.
    QCOMPARE(qobject_cast<QLabel *>(table(tab)->cellWidget(0, 5))->text(), QString("<font color=red>12</font>人"));
    QCOMPARE(qobject_cast<QLabel *>(table(tab)->cellWidget(0, 10))->text(), QString("共<font color=red>300</font>条"));
    QSignalSpy clicked(&tab, &FormShkjReserve::rowButtonClicked);
    auto *button = qobject_cast<QPushButton *>(table(tab)->cellWidget(0, 11));
    QCOMPARE(button->text(), QString("选择实号"));
    button->click();
    // The payload is the tab's tag plus "province-city", taken from the record's own fields.
    QCOMPARE(clicked.at(0), (QVariantList{"RESERVE", row.value("province") + "-" + row.value("city")}));
}

void tst_FormShkjReserve::refusedFetchShowsNoData()
{
    m_server->answerReturn("GetMyHmyyInfo", ZxshService::failure("无记录"));
    DebugCapture capture;
    FormShkjReserve tab;
    tab.setAccountInfo(Account);
    // Eight disabled placeholder rows, as on the hot-area tab, but here the text sits in column 6
    // of row 4.
    QCOMPARE(table(tab)->rowCount(), 8);
    QVERIFY(!table(tab)->isEnabled());
    QCOMPARE(table(tab)->item(4, 6)->text(), QString("暂无信息"));
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "RespGetMyHmyyInfo \"无记录\""), 1);
    // The request carries the hash, but the logged failure must not show it.
    QVERIFY(!capture.text().contains(UserHash));
}

void tst_FormShkjReserve::deleteWithNothingCheckedAsksAndFetchesAgain()
{
    m_server->answerReturn("GetMyHmyyInfo", ZxshService::records({reservation("O1", "广东", "深圳")}));
    FormShkjReserve tab;
    tab.setAccountInfo(Account);
    DialogAnswerer answerer;
    // Yes confirms the question; with no box checked the tab sends no DelHmyy.
    answerer.pressButton(QDialogButtonBox::Yes);
    tab.findChild<QPushButton *>("pushButtonDel")->click();
    QCOMPARE(answerer.seenTexts(), QStringList{"您确定要删除吗？"});
    // The only requests are the first fetch and one fetch after the confirmation.
    QCOMPARE(ZxshService::methods(*m_server), (QStringList{"GetMyHmyyInfo", "GetMyHmyyInfo"}));
}

void tst_FormShkjReserve::deleteSendsTheCheckedReservations()
{
    m_server->answerReturn("GetMyHmyyInfo", ZxshService::records({reservation("O1", "北京", "北京"),
                                                                  reservation("O2", "广东", "深圳")}));
    FormShkjReserve tab;
    tab.setAccountInfo(Account);
    // One click on the form's "checkBox" marks both rows, as the two DelHmyy requests below show.
    tab.findChild<QCheckBox *>("checkBox")->click();
    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::Yes);
    tab.findChild<QPushButton *>("pushButtonDel")->click();
    QStringList deleted;
    // Each DelHmyy carries one order id as its first value; the list is sorted because the send
    // order is not asserted.
    for (const auto &request : m_server->requests()) {
        if (request.method == "DelHmyy")
            deleted << ZxshService::values(request).value(0);
    }
    deleted.sort();
    QCOMPARE(deleted, (QStringList{"O1", "O2"}));
    // After the deletes the tab fetches the list again.
    QCOMPARE(ZxshService::methods(*m_server).last(), QString("GetMyHmyyInfo"));
}

void tst_FormShkjReserve::signedOffActionsRefuse()
{
    FormShkjReserve tab;
    tab.setAccountInfo({});
    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::Ok);
    // One Ok is queued per click, because each refused action shows its own dialog.
    answerer.pressButton(QDialogButtonBox::Ok);
    tab.findChild<QPushButton *>("pushButton")->click();
    tab.findChild<QPushButton *>("pushButtonDel")->click();
    const QString refusal = "您现在还没有登录系统，请登录后再操作！";
    QCOMPARE(answerer.seenTexts(), (QStringList{refusal, refusal}));
    // Zero requests: signing off, the refresh and the delete reach no server.
    QCOMPARE(m_server->requests().size(), 0);
}

KOV_WIDGET_TEST_MAIN(tst_FormShkjReserve)
#include "tst_FormShkjReserve.moc"
