/*
 * Tests the account strip of the number-check service. It covers how setAccountInfo picks one of
 * four user states and shows the matching tips, widgets and state-image frame. It covers how the
 * balance from GetUserBalance is displayed and compared with the amount due to emit blanceIn or
 * blanceOut. It also covers what the pay, charge, refresh and bind buttons do. Each test gets a
 * fresh SOAP server, which NumCheckService and the account service both point at, and stores the
 * pay and signing addresses in config. URL opening goes to m_browser, which records addresses
 * instead of launching them. ClickGuard reads m_now as its clock, so tests move time by changing
 * that field, and cleanup removes the clock.
 */
#include <core/widgets/BrowserLink.h>
#include <numcheck/NumCheckAccountService.h>
#include <shared/common/ClickGuard.h>
#include <shared/checktabs/FormAccountInfo.h>

#include "AccountServiceTest.h"
#include "NumCheckService.h"
#include "TabTestHelpers.h"

#include <BrowserStandIn.h>
#include <DialogAnswerer.h>
#include <Screenshot.h>
#include <WidgetTest.h>

#include <QDesktopServices>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

using checktabs::FormAccountInfo;
using TabTest::Row;

namespace {
const QString Library = QStringLiteral("KOVNumCheck");
const QString NotSignedOn = QStringLiteral("您现在还没有登录系统，请登录后再操作！");

// A successful balance reply with a fixed gift amount of 2.50 and a valid count of 300. Only the
// balance and the amount due vary.
QString balanceReply(const QString &balance, const QString &toPay)
{
    return QStringLiteral(R"({"rtnCode":1,"remainmoney":"%1","giftmoney":"2.50","topaymoney":"%2","validnum":"300"})")
        .arg(balance, toPay);
}
} // namespace

class tst_FormAccountInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void stateLines_data();
    void stateLines();
    void signedOnShowsTheBalance();
    void failedBalanceShowsPlaceholders();
    void balanceAgainstAmountDue_data();
    void balanceAgainstAmountDue();
    void payAndChargeOpenSignedAddresses();
    void payWithoutLoginKeyIsRefusedAndStoresNoTime();
    void refreshGuardIsPerButton();
    void nonWebBaseOpensNothing();
    void bindRunsTheDialogWithTheSystemCode_data();
    void bindRunsTheDialogWithTheSystemCode();
    void stripDeletedWhileTheBalanceWaits();

private:
    // The settings map client "tekh" to system code "1" and "dukh" to "2", which the bind test
    // expects in the dialog's requests.
    std::unique_ptr<FormAccountInfo> strip(const QString &clientId = QStringLiteral("tekh"));
    // Counts the requests for one method since init, because init recreates the server for each
    // test.
    int calls(const QString &method) const { return NumCheckService::methods(*m_server).count(method); }
    static QString text(FormAccountInfo &form, const char *name)
    {
        return form.findChild<QLabel *>(QLatin1String(name))->text();
    }
    static void click(FormAccountInfo &form, const char *name)
    {
        QTest::mouseClick(form.findChild<QPushButton *>(QLatin1String(name)), Qt::LeftButton);
    }

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
    BrowserStandIn m_browser;
    QDateTime m_now;
};

void tst_FormAccountInfo::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    QDesktopServices::setUrlHandler("http", &m_browser, "open");
    QDesktopServices::setUrlHandler("https", &m_browser, "open");
    QDesktopServices::setUrlHandler("file", &m_browser, "open");
    // Links shown in the strip open through the same recorder as QDesktopServices.
    BrowserLink::setStandIn(&m_browser);
}

void tst_FormAccountInfo::init()
{
    m_server = std::make_unique<SoapTestServer>();
    NumCheckService::pointAt(*m_server);
    QVERIFY(AccountServiceTest::pointAt(*m_server));
    QVERIFY(SqlTest::setConfig("sso_pay_url", "http://pay.example/sso/pay.html"));
    // The signing template. The expected signature is built from it and the server time.
    QVERIFY(SqlTest::setConfig("authcode_url", "sign-%1-url"));
    m_browser.opened.clear();
    // A fixed start time, so the click-guard intervals are counted from a known point.
    m_now = QDateTime(QDate(2024, 3, 1), QTime(10, 0));
    ClickGuard::setClock([this] { return m_now; });
}

void tst_FormAccountInfo::cleanup()
{
    ClickGuard::setClock(nullptr);
}

std::unique_ptr<FormAccountInfo> tst_FormAccountInfo::strip(const QString &clientId)
{
    auto form = std::make_unique<FormAccountInfo>(
        FormAccountInfo::Settings{QStringLiteral("空号检测服务"), QStringLiteral("FormRiddle.FormAccountInfo Destroyed."),
                                  {{"tekh", "1"}, {"dukh", "2"}}},
        std::make_unique<NumCheckAccountService>());
    form->setHost(NumCheckService::host(), NumCheckService::port());
    form->setClientID(clientId);
    form->resize(908, 30);
    form->show();
    return form;
}

void tst_FormAccountInfo::stateLines_data()
{
    QTest::addColumn<Row>("info");
    QTest::addColumn<QStringList>("tips");
    QTest::addColumn<QStringList>("shown"); // visible widgets of the line
    QTest::addColumn<int>("state");
    // Empty info gives state 1, an ssohash alone gives state 2 with the bind button, ssohash with
    // usercode gives state 3, and a full sign-on gives state 0.
    QTest::newRow("not signed on") << Row{} << QStringList{"您需要", "才可以使用该功能！", ""}
                                   << QStringList{"widgetDefault", "pushButtonLogin"} << 1;
    QTest::newRow("not opened") << Row{{"ssohash", "s"}}
                                << QStringList{"尚未开通", "空号检测服务！请点击此处[ ", " ]"}
                                << QStringList{"widgetDefault", "pushButtonBind"} << 2;
    QTest::newRow("unreachable") << Row{{"ssohash", "s"}, {"usercode", "u"}}
                                 << QStringList{"空号检测服务无法连接！", "", ""} << QStringList{"widgetDefault"} << 3;
    QTest::newRow("signed on") << TabTest::signedOn("u") << QStringList{"", "", ""}
                               << QStringList{"widgetAccountInfo"} << 0;
}

void tst_FormAccountInfo::stateLines()
{
    QFETCH(Row, info);
    QFETCH(QStringList, tips);
    QFETCH(QStringList, shown);
    QFETCH(int, state);
    m_server->answerReturn("GetUserBalance", balanceReply("10.00", "1.00"));
    auto form = strip();
    form->setAccountInfo(info);
    QCOMPARE(form->userState(), state);
    QCOMPARE(QStringList({text(*form, "labelTip"), text(*form, "labelTip2"), text(*form, "labelTip3")}), tips);
    for (const char *name : {"widgetDefault", "widgetAccountInfo", "pushButtonLogin", "pushButtonBind"})
        QCOMPARE(form->findChild<QWidget *>(QLatin1String(name))->isVisible(), shown.contains(QLatin1String(name)));
    // The image holds four frames side by side, and frame n starts at n quarter widths. With a
    // width of 400, state 2 shows x 200 to 300.
    const QPixmap frames(":/service_state.png");
    QCOMPARE(form->findChild<QLabel *>("labelStateImage")->pixmap(Qt::ReturnByValue).toImage(),
             frames.copy(state * frames.width() / 4, 0, frames.width() / 4, frames.height()).toImage());
    // The balance is fetched only in state 0.
    QCOMPARE(calls("GetUserBalance"), state == 0 ? 1 : 0);
}

void tst_FormAccountInfo::signedOnShowsTheBalance()
{
    m_server->answerReturn("GetUserBalance", balanceReply("12.30", "4.00"));
    auto form = strip();
    QSignalSpy in(form.get(), &FormAccountInfo::blanceIn);
    form->setAccountInfo(TabTest::signedOn("u"));
    QCOMPARE(calls("GetUserBalance"), 1);
    // "hash-1" is the hash that TabTest::signedOn provides.
    QCOMPARE(NumCheckService::arguments(m_server->requests().at(0)).value("userHash"), QStringLiteral("hash-1"));
    QCOMPARE(text(*form, "labelUserBlance"), QStringLiteral("￥12.30"));
    QCOMPARE(text(*form, "labelGiftBalance"), QStringLiteral("￥2.50"));
    QCOMPARE(text(*form, "labelValidNum"), QStringLiteral("300"));
    QCOMPARE(text(*form, "labelToPay"), QStringLiteral("待付金额:￥4.00"));
    QCOMPARE(in.size(), 1);
    // A successful upload refreshes at once.
    form->onDataUpdated();
    QCOMPARE(calls("GetUserBalance"), 2);
    TabTest::saveScreenshot(form.get(), QStringLiteral("FormAccountInfo"));
}

void tst_FormAccountInfo::failedBalanceShowsPlaceholders()
{
    m_server->answerReturn("GetUserBalance", R"({"rtnCode":-2,"rtnMemo":"no"})");
    auto form = strip();
    QSignalSpy in(form.get(), &FormAccountInfo::blanceIn);
    QSignalSpy out(form.get(), &FormAccountInfo::blanceOut);
    form->setAccountInfo(TabTest::signedOn("u"));
    for (const char *name : {"labelUserBlance", "labelGiftBalance", "labelValidNum"})
        QCOMPARE(text(*form, name), QStringLiteral("N/A"));
    // This label ends in a full-width colon, while the success text uses a plain one, and the
    // exact texts are compared.
    QCOMPARE(text(*form, "labelToPay"), QStringLiteral("待付金额：N/A"));
    // A failed reply emits neither signal and leaves the state at 0.
    QCOMPARE(in.size() + out.size(), 0);
    QCOMPARE(form->userState(), 0);
}

void tst_FormAccountInfo::balanceAgainstAmountDue_data()
{
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QString>("toPay");
    QTest::addColumn<bool>("out");
    // blanceOut is emitted only when the balance is below the amount due, and equal amounts count
    // as in.
    QTest::newRow("9.00 against 10.00") << "9.00" << "10.00" << true;
    QTest::newRow("10.00 against 9.00") << "10.00" << "9.00" << false;
    QTest::newRow("equal") << "5.00" << "5.00" << false;
    // Values that are not numbers still give a signal, here blanceOut.
    QTest::newRow("texts") << "abc" << "abd" << true;
}

void tst_FormAccountInfo::balanceAgainstAmountDue()
{
    QFETCH(QString, balance);
    QFETCH(QString, toPay);
    QFETCH(bool, out);
    m_server->answerReturn("GetUserBalance", balanceReply(balance, toPay));
    auto form = strip();
    QSignalSpy inSpy(form.get(), &FormAccountInfo::blanceIn);
    QSignalSpy outSpy(form.get(), &FormAccountInfo::blanceOut);
    form->setAccountInfo(TabTest::signedOn("u"));
    QCOMPARE(outSpy.size(), out ? 1 : 0);
    QCOMPARE(inSpy.size(), out ? 0 : 1);
}

void tst_FormAccountInfo::payAndChargeOpenSignedAddresses()
{
    // Holds '+', '/', '=' and '&', so the check covers percent-encoding of the u parameter.
    const QString encrypted = QStringLiteral("ab+/c=d&e");
    const QString serverTime = QStringLiteral("2024-03-01 10:00:59.123");
    AccountServiceTest::answerSigning(*m_server, encrypted, serverTime);
    m_server->answerReturn("GetUserBalance", balanceReply("1", "0"));
    auto pay = strip("tekh");
    pay->setAccountInfo(TabTest::signedOn("u"));
    click(*pay, "pushButtonPay");
    auto charge = strip("dukh");
    charge->setAccountInfo({{"ssohash", "sso-7"}, {"usercode", "u"}});
    click(*charge, "pushButtonCharge");
    QCOMPARE(m_browser.opened.size(), 2);
    // The signed query holds s=hv, r as the signature of the template and server time, and u as
    // the encoded encrypted text. p follows as fk_<client> for pay and zxcz_<client> for charge.
    const QString signedPart = "?s=hv&r=" + AccountServiceTest::signature("sign-%1-url", serverTime) + "&u="
                               + AccountServiceTest::percentEncoded(encrypted);
    QCOMPARE(m_browser.opened.at(0).toString(QUrl::FullyEncoded),
             "http://pay.example/sso/pay.html" + signedPart + "&p=fk_tekh");
    QCOMPARE(m_browser.opened.at(1).toString(QUrl::FullyEncoded),
             "http://pay.example/sso/pay.html" + signedPart + "&p=zxcz_dukh");
    QStringList hashes;
    for (const auto &request : m_server->requests()) {
        if (request.method == "Encrypt")
            hashes << NumCheckService::arguments(request).value("data");
    }
    // Encrypt receives each strip's own hash: hash-1 from signedOn, then sso-7 from the charge
    // strip's info.
    QCOMPARE(hashes, QStringList({"hash-1", "sso-7"}));
}

void tst_FormAccountInfo::payWithoutLoginKeyIsRefusedAndStoresNoTime()
{
    AccountServiceTest::answerSigning(*m_server, "x", "2024-03-01 10:00:00");
    auto form = strip();
    form->setAccountInfo({{"ssohash", "s"}, {"usercode", "u"}});
    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::Ok);
    click(*form, "pushButtonPay");
    QCOMPARE(answerer.seenTexts(), QStringList{NotSignedOn});
    QVERIFY(m_browser.opened.isEmpty());
    m_server->answerReturn("GetUserBalance", balanceReply("1", "0"));
    form->setAccountInfo(TabTest::signedOn("u"));
    // Pay works at once after signing on, so the refused click started no guard window.
    click(*form, "pushButtonPay");
    QCOMPARE(m_browser.opened.size(), 1);
}

void tst_FormAccountInfo::refreshGuardIsPerButton()
{
    AccountServiceTest::answerSigning(*m_server, "x", "2024-03-01 10:00:00");
    m_server->answerReturn("GetUserBalance", balanceReply("1", "0"));
    auto form = strip();
    form->setAccountInfo(TabTest::signedOn("u"));
    QCOMPARE(calls("GetUserBalance"), 1);
    DialogAnswerer answerer;
    // An accepted refresh at 0 s, which makes the second balance call.
    click(*form, "pushButtonRefreshUserState"); // 0 s
    m_now = m_now.addSecs(10);
    answerer.pressButton(QDialogButtonBox::Ok);
    // Refused at 10 s inside the button's window, with the only message box.
    click(*form, "pushButtonRefreshUserState"); // 10 s: refused
    // Pay keeps its own window, so it opens an address despite the refresh just made.
    click(*form, "pushButtonPay");              // 10 s: its own window
    // Fetches without any guard: the third balance call.
    form->onDataUpdated();                      // not guarded
    m_now = m_now.addSecs(21);
    // Accepted at 31 s, so the refresh window lies between 10 and 31 seconds: the fourth call.
    click(*form, "pushButtonRefreshUserState"); // 31 s
    QCOMPARE(answerer.seenTexts(), QStringList{"您不可以频繁点击！"});
    QCOMPARE(calls("GetUserBalance"), 1 + 2 + 1);
    QCOMPARE(m_browser.opened.size(), 1);
}

void tst_FormAccountInfo::nonWebBaseOpensNothing()
{
    // A file: base address is not opened.
    QVERIFY(SqlTest::setConfig("sso_pay_url", "file:///etc/passwd"));
    AccountServiceTest::answerSigning(*m_server, "x", "2024-03-01 10:00:00");
    m_server->answerReturn("GetUserBalance", balanceReply("1", "0"));
    auto form = strip();
    form->setAccountInfo(TabTest::signedOn("u"));
    click(*form, "pushButtonCharge");
    QVERIFY(m_browser.opened.isEmpty());
}

void tst_FormAccountInfo::bindRunsTheDialogWithTheSystemCode_data()
{
    QTest::addColumn<QString>("clientId");
    QTest::addColumn<QString>("sysCode");
    QTest::newRow("tekh") << "tekh" << "1";
    QTest::newRow("dukh") << "dukh" << "2";
    // A client missing from the settings gets an empty system code.
    QTest::newRow("other") << "xyz" << "";
}

void tst_FormAccountInfo::bindRunsTheDialogWithTheSystemCode()
{
    QFETCH(QString, clientId);
    QFETCH(QString, sysCode);
    m_server->answerReturn("RegSysAccount", R"({"rtnCode":1,"rtnMemo":"ok"})");
    auto form = strip(clientId);
    form->setAccountInfo({{"ssohash", "sso-3"}});
    DialogAnswerer answerer;
    // Runs when the dialog appears. The click is posted, so the register reply box comes after the
    // handler has returned.
    answerer.handle([](QWidget *dialog) {
        QCOMPARE(dialog->metaObject()->className(), "DialogBindSystem");
        // Clicked after the answer returns, so that the answerer sees the box it brings.
        QTimer::singleShot(0, dialog->findChild<QPushButton *>("pushButtonRegService"), &QPushButton::click);
    });
    answerer.pressButton(QDialogButtonBox::Ok);
    click(*form, "pushButtonBind");
    QCOMPARE(calls("RegSysAccount"), 1);
    const auto sent = NumCheckService::arguments(m_server->requests().constLast());
    QCOMPARE(sent.value("sysCode"), sysCode);
    QCOMPARE(sent.value("userHash"), QStringLiteral("sso-3"));
    // The state stays 2 after a successful register.
    QCOMPARE(form->userState(), 2);
}

void tst_FormAccountInfo::stripDeletedWhileTheBalanceWaits()
{
    // The server holds GetUserBalance without replying, so the call keeps waiting.
    m_server->answerStall("GetUserBalance");
    // Released so that the delete in the timer is the only owner.
    FormAccountInfo *form = strip().release();
    QPointer<FormAccountInfo> watch(form);
    // Deleted from the call's own waiting loop once the request waits at the server.
    QTimer poll;
    // With the form as context, the connection ends when the form is deleted. The timer fires
    // inside the waiting call's event loop.
    connect(&poll, &QTimer::timeout, form, [this, form] {
        if (calls("GetUserBalance") > 0)
            delete form;
    });
    poll.start(10);
    form->setAccountInfo(TabTest::signedOn("u"));
    // setAccountInfo returns after its own strip was deleted, and the request was sent once.
    QVERIFY(watch.isNull());
    QCOMPARE(calls("GetUserBalance"), 1);
}

KOV_WIDGET_TEST_MAIN(tst_FormAccountInfo)
#include "tst_FormAccountInfo.moc"
