/*
 * Tests DialogViewFeeDetail in four parts. The first covers its fixed layout and its rules page
 * before any sign-in. The others cover how a GetUserSHXZServiceInfo reply becomes the quota table,
 * how a refusal is shown, and that two sign-ins close together cause one request. Each test gets a
 * fresh SoapTestServer that answers the quota method with Quotas. The table and cell helpers find
 * the grid by object name. For a position with no item, cell returns a marker text, so empty cells
 * can be compared without dereferencing null.
 */
#include <quickcheck/DialogViewFeeDetail.h>

#include "RiddleService.h"

#include <DbTestFixture.h>
#include <DialogAnswerer.h>
#include <Screenshot.h>
#include <SqlTestHelpers.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtWebKitWidgets/QWebFrame>
#include <QtWebKitWidgets/QWebView>

#include <memory>

using Row = QMap<QString, QString>;

namespace {

const Row Account{{"usercode", "u1"}, {"ssohash", "S-5ec2e7"}};

// Holds used and maximum counts for four periods, for quick check and for the month. The 3-month
// used value is not a number, and the 6-month used value exceeds its maximum, so the table must
// handle both cases.
const char Quotas[] = R"({"rtnCode":1,"rtnMemo":"ok",
    "zxshMonthDownIn7dayShzs":"120","zxshMonthMaxDownIn7dayShzs":"1000",
    "zxshMonthDownIn1MonthShzs":"300","zxshMonthMaxDownIn1MonthShzs":"2000",
    "zxshMonthDownIn3MonthShzs":"x","zxshMonthMaxDownIn3MonthShzs":"3000",
    "zxshMonthDownIn6MonthShzs":"4100","zxshMonthMaxDownIn6MonthShzs":"4000",
    "zxshMonthDownShzs":"50","zxshMonthMaxDownShzs":"500",
    "monthDownShzs":"800","monthMaxDownShzs":"5000"})";

} // namespace

class tst_DialogViewFeeDetail : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dialogShowsTheRulesAndAnEmptyTable();
    void replyFillsTheQuotaTable();
    void refusalShowsTheMemoAndKeepsTheTable();
    void mapsWithinTheIntervalLoadOnce();

private:
    static QTableWidget *table(DialogViewFeeDetail &dialog) { return dialog.findChild<QTableWidget *>("tableWidget"); }
    static QString cell(DialogViewFeeDetail &dialog, int row, int column)
    {
        const QTableWidgetItem *item = table(dialog)->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_DialogViewFeeDetail::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_DialogViewFeeDetail::init()
{
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(RiddleService::pointAt(*m_server));
    m_server->answerReturn("GetUserSHXZServiceInfo", QString::fromUtf8(Quotas));
}

void tst_DialogViewFeeDetail::cleanup()
{
    m_server.reset();
}

void tst_DialogViewFeeDetail::dialogShowsTheRulesAndAnEmptyTable()
{
    DialogViewFeeDetail dialog;
    QCOMPARE(dialog.windowTitle(), QString("消费详情/业务规则"));
    // A minimum equal to the maximum fixes the size at 830×300.
    QCOMPARE(dialog.minimumSize(), QSize(830, 300));
    QCOMPARE(dialog.maximumSize(), QSize(830, 300));
    auto *box = dialog.findChild<QDialogButtonBox *>("buttonBox");
    QCOMPARE(box->button(QDialogButtonBox::Ok)->text(), QString("确定"));
    QCOMPARE(box->button(QDialogButtonBox::Cancel)->text(), QString("取消"));
    QTableWidget *t = table(dialog);
    QCOMPARE(t->rowCount(), 5);
    QCOMPARE(t->columnCount(), 6);
    QCOMPARE(t->horizontalHeaderItem(5)->text(), QString("包月期内剩余实号下载量"));
    // Before any reply the grid already has its five rows and six columns but no items.
    QCOMPARE(cell(dialog, 0, 0), QString("<none>"));
    auto *tabs = dialog.findChild<QTabWidget *>("tabWidget");
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(tabs->tabText(1), QString("业务规则"));
    const QString page = dialog.findChild<QWebView *>("webView")->page()->mainFrame()->toPlainText();
    QVERIFY2(page.contains("实号快检"), qPrintable(page));
    // No request is made until an account is set.
    QVERIFY(m_server->requests().isEmpty());

    tabs->setCurrentIndex(1);
    dialog.show();
    // Gives the web view a moment to paint the rules before the screenshot is taken.
    QTest::qWait(50);
    Screenshot::save(&dialog, "KOVRiddle", "rule");
}

void tst_DialogViewFeeDetail::replyFillsTheQuotaTable()
{
    DialogViewFeeDetail dialog;
    dialog.show();
    dialog.setAccountInfo(Account);
    // Waits for the asynchronous reply to reach the table.
    KOV_TRY_COMPARE(cell(dialog, 4, 0), QString("实号快检"));
    // The request carries only userHash, taken from the account's ssohash.
    QCOMPARE(RiddleService::arguments(m_server->requests().first()), (Row{{"userHash", "S-5ec2e7"}}));
    // Remaining is the maximum minus the used count. 1000−120=880 and 2000−300=1700. The
    // unparsable "x" counts as 0, so 3000 remains, and 4100 against 4000 gives −100. For quick
    // check, 500−50=450. The monthly pair gives 800 used and 5000−800=4200, filled only in row 0
    // of columns 4 and 5.
    const QList<QStringList> expected{
        {"自选实号", "[1-7天]", "120", "880", "800", "4200"},
        {"自选实号", "[7天-1个月]", "300", "1700", "", ""},
        {"自选实号", "[1-3个月]", "0", "3000", "", ""},
        {"自选实号", "3个月以后", "4100", "-100", "", ""},
        {"实号快检", "[全部]", "50", "450", "", ""},
    };
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 6; ++column) {
            QCOMPARE(cell(dialog, row, column), expected.at(row).at(column));
            QCOMPARE(table(dialog)->item(row, column)->textAlignment(), int(Qt::AlignCenter));
        }
    }
    QTableWidget *t = table(dialog);
    // The first column merges the four period rows of one service, while the monthly columns 4 and
    // 5 each span all five rows.
    QCOMPARE(t->rowSpan(0, 0), 4);
    QCOMPARE(t->rowSpan(4, 0), 1);
    QCOMPARE(t->rowSpan(0, 4), 5);
    QCOMPARE(t->rowSpan(0, 5), 5);
    Screenshot::save(&dialog, "KOVRiddle");
}

void tst_DialogViewFeeDetail::refusalShowsTheMemoAndKeepsTheTable()
{
    DialogViewFeeDetail dialog;
    dialog.show();
    dialog.setAccountInfo(Account);
    // A first successful load, so the test can show that the refusal below does not clear it.
    KOV_TRY_COMPARE(cell(dialog, 0, 2), QString("120"));
    m_server->answerReturn("GetUserSHXZServiceInfo", R"({"rtnCode":-1,"rtnMemo":"登录已过期"})");
    DialogAnswerer answerer;
    // Queued before the call that brings the refusal, so the message box is dismissed as soon as
    // it appears.
    answerer.pressButton(QDialogButtonBox::Ok);
    // An empty account starts another load, which gets the refusal set above.
    dialog.setAccountInfo({});
    KOV_TRY_COMPARE(answerer.answered(), 1);
    QCOMPARE(answerer.seenTitles(), QStringList{"资费信息"});
    QCOMPARE(answerer.seenTexts(), QStringList{"登录已过期"});
    // The values from the earlier load stay in the table after the refusal.
    QCOMPARE(cell(dialog, 0, 2), QString("120"));
    // Without a sign-on hash the call is still made.
    QCOMPARE(RiddleService::arguments(m_server->requests().last()), (Row{{"userHash", ""}}));
}

void tst_DialogViewFeeDetail::mapsWithinTheIntervalLoadOnce()
{
    DialogViewFeeDetail dialog;
    // Two calls in a row; the load timer merges them into one request.
    dialog.setAccountInfo(Account);
    dialog.setAccountInfo(Account);
    KOV_TRY_COMPARE(cell(dialog, 0, 2), QString("120"));
    // Loaded, with no further load pending: the two calls came to one.
    QVERIFY(!dialog.m_loadTimer->isActive());
    QCOMPARE(m_server->requests().size(), 1);
}

KOV_WIDGET_TEST_MAIN(tst_DialogViewFeeDetail)
#include "tst_DialogViewFeeDetail.moc"
