#include <core/widgets/BrowserLink.h>
#include <shared/common/ClickGuard.h>
#include <shared/quickcheck/FormAccountInfo.h>

#include <BrowserStandIn.h>
#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <DialogAnswerer.h>
#include <OpenerRow.h>
#include <Screenshot.h>
#include <SoapTestServer.h>
#include <SqlTestHelpers.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QMovie>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>

using quickcheck::FormAccountInfo;
using Row = QMap<QString, QString>;

namespace {

const Row Account{{"usercode", "u1"}, {"ssohash", "S-5ec2e7"}};
// Text of the prompt shown when a button is used without a signed-in user.
const QString SignedOut = QStringLiteral("您现在还没有登录系统，请登录后再操作！");
// Text of the prompt shown when a guarded button is clicked again too soon.
const QString TooOften = QStringLiteral("您不可以频繁点击！");

} // namespace

class tst_FormAccountInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void signedOutStripInvitesToSignIn();
    void userCodeWithoutHashCannotReachTheService();
    void signedInStripShowsTheMonthsQuota();
    void refusedQuotaShowsNotAvailable();
    void buttonsWaitThirtySecondsEach();
    void chargeOpensTheSignedPaymentPageOnlyOnTheWeb();
    void chargeWithoutABrowserTellsWithoutTheAddress_data();
    void chargeWithoutABrowserTellsWithoutTheAddress();
    void recommendationStripShowsDayAndMonth();
    void destructorLogs();

private:
    static QString text(FormAccountInfo &strip, const char *name)
    {
        return strip.findChild<QLabel *>(name)->text();
    }
    static void click(FormAccountInfo &strip, const char *name)
    {
        QTest::mouseClick(strip.findChild<QPushButton *>(name), Qt::LeftButton);
    }

    // Opened once in initTestCase and kept for all tests, so config set by one test is seen by the
    // next unless init resets it.
    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
    // Receives every URL opened through QDesktopServices or BrowserLink, so no real browser
    // starts.
    BrowserStandIn m_browser;
    // The time ClickGuard reads; tests move it forward to pass the 30-second guard.
    QDateTime m_now;
};

void tst_FormAccountInfo::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    // Points both service hosts at the loopback address where the test servers listen.
    QVERIFY(SqlTest::exec("update sys.config set value='127.0.0.1' where name in ('vorn_host','sso_host')"));
    QVERIFY(SqlTest::exec("update sys.config set value='hv2021-url-%1' where name='authcode_url'"));
    for (const char *scheme : {"http", "https", "file"})
        QDesktopServices::setUrlHandler(scheme, &m_browser, "open");
    BrowserLink::setStandIn(&m_browser);
}

void tst_FormAccountInfo::init()
{
    m_server = std::make_unique<SoapTestServer>();
    // The strip reads the service port from this variable, so each new server's port must be
    // published before any strip is built.
    qputenv("KOV_SERVICE_PORT", QByteArray::number(m_server->port()));
    m_server->answerReturn("GetUserSHKJServiceInfo",
                           R"({"rtnCode":1,"monthDownShzs":"1200","monthMaxDownShzs":"5000",
                               "monthStartTime":"2012-08-01 00:00:00","monthEndTime":"2012-08-31 23:59:59"})");
    m_server->answerReturn("Encrypt", R"({"rtnCode":1,"encryptData":"a+b/c=&d"})");
    m_server->answerReturn("GetServerTime", R"({"rtnCode":1,"serverTime":"2026-12-12 16:40:33.125"})");
    // Reset each time because chargeOpensTheSignedPaymentPageOnlyOnTheWeb switches it to a file
    // address.
    QVERIFY(SqlTest::exec("update sys.config set value='http://pay.example/pay.html' where name='sso_pay_url'"));
    m_browser.opened.clear();
    m_now = QDateTime(QDate(2026, 12, 12), QTime(16, 40, 33));
    // The clock captures this, so cleanup clears it before the test object can go away.
    ClickGuard::setClock([this] { return m_now; });
}

void tst_FormAccountInfo::cleanup()
{
    ClickGuard::setClock(nullptr);
    m_server.reset();
}

void tst_FormAccountInfo::signedOutStripInvitesToSignIn()
{
    FormAccountInfo strip;
    QCOMPARE(text(strip, "labelTip"), QString("您需要"));
    QCOMPARE(text(strip, "labelTip2"), QString("才可以使用该功能！"));
    QVERIFY(!strip.findChild<QWidget *>("pushButtonLogin")->isHidden());
    QVERIFY(strip.findChild<QWidget *>("widgetAccountInfo")->isHidden());
    // State 1 is the signed-out state; the signed-in strip reports 0 and the unreachable one 3.
    QCOMPARE(strip.userState(), 1);
    QCOMPARE(strip.findChild<QLabel *>("labelStateImage")->pixmap()->width(), 16);
    // A signed-out strip sends no request.
    QVERIFY(m_server->requests().isEmpty());

    QSignalSpy login(&strip, &FormAccountInfo::buttonLoginClick);
    strip.resize(963, 30);
    strip.show();
    click(strip, "pushButtonLogin");
    QCOMPARE(login.size(), 1);
    Screenshot::save(&strip, "KOVRiddle", "signedout");

    // Both buttons want a signed-in user.
    DialogAnswerer answerer;
    // Two answers are queued because each button call below opens its own modal prompt.
    answerer.pressButton(QDialogButtonBox::Ok);
    answerer.pressButton(QDialogButtonBox::Ok);
    strip.on_pushButtonRefreshUserState_clicked();
    strip.on_pushButtonCharge_clicked();
    QCOMPARE(answerer.seenTexts(), (QStringList{SignedOut, SignedOut}));
    QCOMPARE(answerer.seenTitles(), (QStringList{"提示", "提示"}));
    // Neither button call reached the service.
    QVERIFY(m_server->requests().isEmpty());
}

void tst_FormAccountInfo::userCodeWithoutHashCannotReachTheService()
{
    FormAccountInfo strip;
    strip.setAccountInfo({{"usercode", "u1"}});
    QCOMPARE(text(strip, "labelTip"), QString("实号快检服务无法连接！"));
    QCOMPARE(text(strip, "labelTip2"), QString("才可以使用该功能！"));
    QVERIFY(strip.findChild<QWidget *>("pushButtonLogin")->isHidden());
    QCOMPARE(strip.userState(), 3);
    // Without the hash no quota request is sent.
    QVERIFY(m_server->requests().isEmpty());
}

void tst_FormAccountInfo::signedInStripShowsTheMonthsQuota()
{
    FormAccountInfo strip;
    strip.setAccountInfo(Account);
    // The second number is the remaining quota: 5000 allowed minus 1200 used gives 3800.
    QCOMPARE(text(strip, "labelDownloaded"), QString("1200/3800"));
    // The reply's full timestamps are shortened to a two-digit year, month and day.
    QCOMPARE(text(strip, "labelChecked"), QString("12年08月01日-12年08月31日"));
    QVERIFY(!strip.findChild<QWidget *>("widgetAccountInfo")->isHidden());
    QVERIFY(strip.findChild<QWidget *>("widgetDefault")->isHidden());
    QCOMPARE(strip.userState(), 0);
    QVERIFY(!strip.findChild<QLabel *>("labelStateImage")->movie());
    QCOMPARE(m_server->requests().size(), 1);
    // The first request argument carries the sign-on hash from the account row.
    QCOMPARE(m_server->requests().first().arguments.value(0).second, QString("S-5ec2e7"));
    QVERIFY(strip.findChild<QLabel *>("label_8")->isHidden());
    strip.resize(963, 30);
    Screenshot::save(&strip, "KOVRiddle");

    // A refresh from the page, signed out or in, asks again.
    m_server->answerReturn("GetUserSHKJServiceInfo", R"({"rtnCode":1,"monthDownShzs":"6000","monthMaxDownShzs":"5000"})");
    strip.onDataUpdated();
    // The remaining count is not clamped: 5000 minus 6000 shows as -1000.
    QCOMPARE(text(strip, "labelDownloaded"), QString("6000/-1000"));
}

void tst_FormAccountInfo::refusedQuotaShowsNotAvailable()
{
    // A SOAP fault makes both quota labels read N/A.
    m_server->answerFault("GetUserSHKJServiceInfo", "Server", "busy");
    FormAccountInfo strip;
    strip.setAccountInfo(Account);
    QCOMPARE(text(strip, "labelDownloaded"), QString("N/A"));
    QCOMPARE(text(strip, "labelChecked"), QString("N/A"));
}

void tst_FormAccountInfo::buttonsWaitThirtySecondsEach()
{
    FormAccountInfo strip;
    strip.setAccountInfo(Account);
    strip.show();
    DialogAnswerer answerer;
    click(strip, "pushButtonRefreshUserState");
    // Two requests: the quota query from setAccountInfo and the one from this accepted click.
    QCOMPARE(m_server->requests().size(), 2);
    answerer.pressButton(QDialogButtonBox::Ok);
    click(strip, "pushButtonRefreshUserState");
    QCOMPARE(answerer.seenTexts(), QStringList{TooOften});
    // The refused click sent nothing new.
    QCOMPARE(m_server->requests().size(), 2);

    // The charge button keeps its own time.
    click(strip, "pushButtonCharge");
    // Charging succeeds although refresh was just refused, so each button has its own guard time.
    QCOMPARE(m_browser.opened.size(), 1);

    // 30 seconds after the accepted click the refresh goes through again.
    m_now = m_now.addSecs(30);
    click(strip, "pushButtonRefreshUserState");
    // The accepted refresh showed no message; the only answer is still the earlier refusal.
    QCOMPARE(answerer.answered(), 1);
    QCOMPARE(m_server->requests().last().method, QString("GetUserSHKJServiceInfo"));
}

void tst_FormAccountInfo::chargeOpensTheSignedPaymentPageOnlyOnTheWeb()
{
    FormAccountInfo strip;
    strip.setAccountInfo(Account);
    strip.on_pushButtonCharge_clicked();
    QCOMPARE(m_browser.opened.size(), 1);
    // The encrypted data "a+b/c=&d" is percent-encoded into the u parameter, and r is the
    // signature derived from the server time and the authcode_url template.
    QCOMPARE(m_browser.opened.first().toString(QUrl::FullyEncoded),
             QString("http://pay.example/pay.html?s=hv&r=7d7c49b8c61403356b13186b870c60c5&u=a%2Bb%2Fc%3D%26d&p=zxcz_shkj"));

    QVERIFY(SqlTest::exec("update sys.config set value='file:///etc/passwd' where name='sso_pay_url'"));
    // Moves past the guard so that the refusal below comes from the file scheme, not from clicking
    // too often.
    m_now = m_now.addSecs(30);
    strip.on_pushButtonCharge_clicked();
    QCOMPARE(m_browser.opened.size(), 1);
}

void tst_FormAccountInfo::chargeWithoutABrowserTellsWithoutTheAddress_data()
{
    // Each row picks one way the browser opener can behave; OpenerRow decides whether a row is
    // skipped here.
    OpenerRow::addRows();
}

// The payment page's address carries the sign-on's key: no message shows it, nor any output,
// whatever the opener prints. An opener that runs on is not told.
void tst_FormAccountInfo::chargeWithoutABrowserTellsWithoutTheAddress()
{
    QFETCH(int, opener);
    if (!OpenerRow::skipped(opener).isEmpty())
        QSKIP(qPrintable(OpenerRow::skipped(opener)));
    FormAccountInfo strip;
    strip.setAccountInfo(Account);
    strip.show();
    OpenerRow row(opener, &m_browser);
    QVERIFY(row.isValid());
    DebugCapture capture;
    DialogAnswerer answerer;
    // Starts with a non-empty marker so the compare below fails if the inspector never saw a
    // message box.
    QString details = QStringLiteral("not seen");
    answerer.setInspector([&details](QWidget *box) { details = qobject_cast<QMessageBox *>(box)->detailedText(); });
    // Only rows where the opener's failure reaches the strip expect a message to answer.
    if (row.told())
        answerer.pressButton(QDialogButtonBox::Ok);
    click(strip, "pushButtonCharge");
    if (row.told()) {
        KOV_TRY_COMPARE(answerer.answered(), 1);
        QCOMPARE(answerer.seenTitles(), QStringList{"提示"});
        QCOMPARE(answerer.seenTexts(), QStringList{"无法打开浏览器，请设置系统的默认浏览器后重试。\n"
                                                   "该地址可能带有您的登录信息，不予显示。"});
        QCOMPARE(details, QString());
    } else {
        // For an opener that keeps running, the row drives it to its end and collects its output
        // into capture.
        row.runOn(&strip, capture);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(answerer.answered(), 0);
    }
    QVERIFY(m_browser.opened.isEmpty());
    // Neither the payment host nor the encrypted part may appear in any captured output; the
    // output is printed if the check fails.
    QVERIFY2(!capture.text().contains(QStringLiteral("pay.example")) && !capture.text().contains(QStringLiteral("a%2Bb")),
             qPrintable(capture.text()));
}

void tst_FormAccountInfo::recommendationStripShowsDayAndMonth()
{
    m_server->answerReturn("GetUserJSJCServiceInfo", R"({"rtnCode":1,"daySubmitHmzs":"300","dayMaxSubmitHmzs":"1000",
                                                         "monthDownHmzs":"40","monthMaxDownHmzs":"100"})");
    // The recommendation variant queries GetUserJSJCServiceInfo and shows day and month counts in
    // the default widget.
    FormAccountInfo strip(FormAccountInfo::Variant::Recommendation);
    QCOMPARE(text(strip, "label_7"), QString("当日已检测/还可检测："));
    strip.setAccountInfo(Account);
    QCOMPARE(text(strip, "labelTip"), QString("您可以使用号码推荐服务"));
    QCOMPARE(text(strip, "labelTip2"), QString());
    QVERIFY(strip.findChild<QWidget *>("widgetAccountInfo")->isHidden());
    QVERIFY(!strip.findChild<QWidget *>("widgetDefault")->isHidden());
    // Day counts: 1000 allowed minus 300 used leaves 700; the month counts give 40/60 the same
    // way.
    QCOMPARE(text(strip, "labelChecked"), QString("300/700"));
    QCOMPARE(text(strip, "labelDownloaded"), QString("40/60"));
    QCOMPARE(m_server->requests().last().method, QString("GetUserJSJCServiceInfo"));
    strip.setAccountInfo({{"usercode", "u1"}});
    // Without the hash the tip names the recommendation service instead of the quick-check one.
    QCOMPARE(text(strip, "labelTip"), QString("号码推荐服务无法连接！"));
}

void tst_FormAccountInfo::destructorLogs()
{
    DebugCapture capture;
    delete new FormAccountInfo;
    // Exactly one destroy line, tagged with the quick-check module name, is logged for the one
    // strip.
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "FormRiddle.FormAccountInfo Destroyed."), 1);
}

KOV_WIDGET_TEST_MAIN(tst_FormAccountInfo)
#include "tst_FormAccountInfo.moc"
