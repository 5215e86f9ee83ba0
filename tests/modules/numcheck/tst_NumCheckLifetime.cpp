#include <numcheck/FormBzjcCharge.h>
#include <numcheck/FormBzjcFee.h>
#include <numcheck/FormNumCheck.h>
#include <numcheck/NumCheckAccountService.h>
#include <shared/checktabs/FormAccountInfo.h>
#include <shared/checktabs/FormAd.h>
#include <shared/common/ClickGuard.h>

#include "AccountServiceTest.h"
#include "NumCheckService.h"
#include "TabTestHelpers.h"

#include <base/WaitingCall.h>

#include <BrowserStandIn.h>
#include <LifetimeProbe.h>
#include <WidgetLifetime.h>
#include <WidgetTest.h>

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QtTest>

#include <functional>
#include <memory>

using checktabs::FormAccountInfo;
using checktabs::FormAd;
using TabTest::Row;

namespace {

const Row Provider{{"usercode", "pu1"}, {"userpwd", "pw"}, {"ssohash", "sso-1"}};

using WidgetLifetime::Action;
using WidgetLifetime::click;
using WidgetLifetime::setAccount;

std::unique_ptr<QWidget> panel()
{
    auto form = std::make_unique<FormAd>("ad_", "FormNumchk.FormAd Destroyed.");
    form->setClientID("tekh");
    return form;
}

std::unique_ptr<QWidget> strip()
{
    auto form = std::make_unique<FormAccountInfo>(
        FormAccountInfo::Settings{"空号检测服务", "FormRiddle.FormAccountInfo Destroyed.", {{"tekh", "1"}}},
        std::make_unique<NumCheckAccountService>());
    form->setHost(NumCheckService::host(), NumCheckService::port());
    form->setClientID("tekh");
    return form;
}

std::unique_ptr<QWidget> signedOnStrip()
{
    auto form = strip();
    static_cast<FormAccountInfo &>(*form).setAccountInfo(TabTest::signedOn("u"));
    return form;
}

template<typename Tab>
std::unique_ptr<QWidget> queryTab()
{
    auto tab = std::make_unique<Tab>();
    tab->setHost(NumCheckService::host(), NumCheckService::port());
    tab->setClientID("tekh");
    tab->setAccountInfo(TabTest::signedOn("u"));
    return tab;
}

std::unique_ptr<QWidget> page()
{
    auto form = std::make_unique<FormNumCheck>();
    form->setClientID("tekh");
    return form;
}

// Runs the event loop until no call of the graphical thread waits (the page's login result
// arrives queued and then makes its calls).
void signOnPage(QWidget &widget, const std::function<bool()> &stalled)
{
    static_cast<FormNumCheck &>(widget).setAccountInfo(Provider);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000 && !(stalled() && WaitingCall::count() == 0))
        QTest::qWait(10);
}

QMap<QString, Action> actions(const std::function<bool()> &stalled)
{
    const auto panelOn = setAccount<FormAd>(TabTest::signedOn("u"));
    const auto panelOff = setAccount<FormAd>({});
    const auto stripOn = setAccount<FormAccountInfo>(TabTest::signedOn("u"));
    const auto stripOff = setAccount<FormAccountInfo>({});
    const auto pageOn = [stalled](QWidget &widget) { signOnPage(widget, stalled); };
    const auto pageOff = setAccount<FormNumCheck>({});
    const auto query = click("pushButtonQuery");
    return {
        {"panel link, first call", {"Encrypt", panel, panelOn, panelOff}},
        {"panel link, second call", {"GetServerTime", panel, panelOn, panelOff}},
        {"strip balance", {"GetUserBalance", strip, stripOn, stripOff}},
        {"strip charge link, first call", {"Encrypt", signedOnStrip, click("pushButtonCharge"), stripOff}},
        {"strip charge link, second call", {"GetServerTime", signedOnStrip, click("pushButtonCharge"), stripOff}},
        {"strip pay link, first call", {"Encrypt", signedOnStrip, click("pushButtonPay"), stripOff}},
        {"strip pay link, second call", {"GetServerTime", signedOnStrip, click("pushButtonPay"), stripOff}},
        {"fee query", {"GetCostInfo", queryTab<FormBzjcFee>, query, setAccount<FormBzjcFee>({})}},
        {"charge query", {"GetChargeInfo", queryTab<FormBzjcCharge>, query, setAccount<FormBzjcCharge>({})}},
        {"page, panel link, first call", {"Encrypt", page, pageOn, pageOff}},
        {"page, panel link, second call", {"GetServerTime", page, pageOn, pageOff}},
        {"page, strip balance", {"GetUserBalance", page, pageOn, pageOff}},
    };
}

} // namespace

// The number-check page, its panel, account strip and query tabs deleted or signed off while
// one of their calls waits on a stalled service: no crash, the call returns at once (it is
// aborted, well within the lowered deadline), nothing more is sent, opened, loaded or asked
// for the account that went, and no thread is left running.
class tst_NumCheckLifetime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void endedDuringACall_data();
    void endedDuringACall();

private:
    bool stalledArrived() const;

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
    std::unique_ptr<HttpTestServer> m_pages;
    BrowserStandIn m_browser;
    QString m_stalled;
};

void tst_NumCheckLifetime::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    qRegisterMetaType<QMap<QString, QString>>("QMap<QString,QString>");
    QDesktopServices::setUrlHandler("http", &m_browser, "open");
    QDesktopServices::setUrlHandler("https", &m_browser, "open");
    ClickGuard::setClock([] { return QDateTime(QDate(2024, 3, 1), QTime(10, 0)); });
    // Threads Qt and the web view make once per process, at the first request and page, are
    // no leak.
    init();
    m_stalled = QStringLiteral("GetUserBalance");
    auto warmUp = page();
    warmUp->show();
    signOnPage(*warmUp, [this] { return stalledArrived(); });
    warmUp.reset();
    QTest::qWait(200);
    cleanup();
}

void tst_NumCheckLifetime::init()
{
    m_server = std::make_unique<SoapTestServer>();
    m_pages = std::make_unique<HttpTestServer>();
    m_pages->serve("/notice", "<html><body>n</body></html>");
    m_pages->serve("/account", "<html><body>a</body></html>");
    QVERIFY(AccountServiceTest::pointAt(*m_server));
    QVERIFY(AccountServiceTest::setConfig("sso_account_url", m_pages->url("/account")));
    QVERIFY(AccountServiceTest::setConfig("sso_pay_url", m_pages->url("/pay")));
    QVERIFY(AccountServiceTest::setConfig("authcode_url", "sign-%1"));
    KOVDataBase::updateClientConfig({{"tekh", {"天启", m_pages->url("/notice"), "127.0.0.1", "86"}}},
                                    "127.0.0.1", "86");
    m_server->answerReturn("UserLogin", R"({"rtnCode":1,"userHash":"H-1"})");
    m_server->answerReturn("GetSysParam", R"({"rtnCode":1,"srvStatus":"1"})");
    m_server->answerReturn("GetUserBalance",
                           R"({"rtnCode":1,"remainmoney":"5","giftmoney":"1","topaymoney":"0","validnum":"9"})");
    AccountServiceTest::answerSigning(*m_server, "e", "2024-03-01 10:00:00");
    m_browser.opened.clear();
}

void tst_NumCheckLifetime::cleanup()
{
    m_server.reset();
    m_pages.reset();
}

bool tst_NumCheckLifetime::stalledArrived() const
{
    return NumCheckService::methods(*m_server).contains(m_stalled);
}

void tst_NumCheckLifetime::endedDuringACall_data()
{
    WidgetLifetime::addRows(actions({}));
}

void tst_NumCheckLifetime::endedDuringACall()
{
    QFETCH(QString, action);
    QFETCH(bool, deleted);
    m_stalled = actions({}).value(action).method;
    WidgetLifetime::endDuringTheCall(*m_server, actions([this] { return stalledArrived(); }).value(action), deleted,
                                     m_browser.opened, m_pages.get());
}

KOV_WIDGET_TEST_MAIN(tst_NumCheckLifetime)
#include "tst_NumCheckLifetime.moc"
