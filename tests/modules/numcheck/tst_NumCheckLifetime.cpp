/*
 * Builds the number-check page and its parts (the notice panel, the account strip and the fee and
 * charge query tabs) and hands them to LifetimeTest as a table of rows. Each row names the service
 * method held stalled, a factory for the widget, the action that makes the widget call that
 * method, and the sign-off applied while the call waits. prepare writes the configuration and the
 * ordinary answers, and warmUp runs one full sign-on of a page.
 */
#include <numcheck/FormBzjcCharge.h>
#include <numcheck/FormBzjcFee.h>
#include <numcheck/FormNumCheck.h>
#include <numcheck/NumCheckAccountService.h>
#include <shared/checktabs/FormAccountInfo.h>
#include <shared/checktabs/FormAd.h>

#include "AccountServiceTest.h"
#include "NumCheckService.h"
#include "TabTestHelpers.h"

#include <base/WaitingCall.h>

#include <LifetimeTest.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QtTest>

#include <functional>
#include <memory>

using checktabs::FormAccountInfo;
using checktabs::FormAd;
using TabTest::Row;

namespace {

// The account map the page signs on with.
const Row Provider{{"usercode", "pu1"}, {"userpwd", "pw"}, {"ssohash", "sso-1"}};

using WidgetLifetime::Action;
using WidgetLifetime::click;
using WidgetLifetime::setAccount;

std::unique_ptr<QWidget> panel()
{
    // Client tekh points the panel at the notice page configured in prepare.
    auto form = std::make_unique<FormAd>("ad_", "FormNumchk.FormAd Destroyed.");
    form->setClientID("tekh");
    return form;
}

std::unique_ptr<QWidget> strip()
{
    // The service object is handed over as a unique_ptr, so the strip owns it and it goes with the
    // strip.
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
    // A strip that is already signed on, for rows whose action is a button click rather than a
    // sign-on.
    static_cast<FormAccountInfo &>(*form).setAccountInfo(TabTest::signedOn("u"));
    return form;
}

template<typename Tab>
std::unique_ptr<QWidget> queryTab()
{
    // Each query tab starts signed on as user u, so its query button only needs a click.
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
// arrives queued and then makes its calls), within the test's bound.
void signOnPage(QWidget &widget, const std::function<bool()> &stalled)
{
    static_cast<FormNumCheck &>(widget).setAccountInfo(Provider);
    // Both conditions are needed: the call under test must have reached the server, and the
    // graphical thread must have no call still waiting.
    TestBound::waitUntil([&stalled] { return stalled() && WaitingCall::count() == 0; });
}

QMap<QString, Action> actions(const std::function<bool()> &stalled)
{
    // Sign-on and sign-off actions for each widget kind; the page's sign-on goes through
    // signOnPage so it waits for the queued login result.
    const auto panelOn = setAccount<FormAd>(TabTest::signedOn("u"));
    const auto panelOff = setAccount<FormAd>({});
    const auto stripOn = setAccount<FormAccountInfo>(TabTest::signedOn("u"));
    const auto stripOff = setAccount<FormAccountInfo>({});
    const auto pageOn = [stalled](QWidget &widget) { signOnPage(widget, stalled); };
    const auto pageOff = setAccount<FormNumCheck>({});
    const auto query = click("pushButtonQuery");
    // Each row gives the method held stalled, the factory, the action that reaches it and the
    // sign-off. Links make two calls, Encrypt and GetServerTime, and each has its own row so that
    // either one can be the stalled call.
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
class tst_NumCheckLifetime : public LifetimeTest
{
    Q_OBJECT

public:
    tst_NumCheckLifetime()
        : LifetimeTest(Pages::Served)
    {
    }

private:
    // No action saves a file; a page's sign-on waits until the row's call has arrived.
    QMap<QString, Action> actions(const QString &) override
    {
        // The row name is unused; the predicate reads stalledMethod() only when called, so it
        // follows whichever row runs.
        return ::actions([this] { return arrived(stalledMethod()); });
    }
    void prepare() override;
    void warmUp() override;

    // True once the server has recorded at least one request of that method.
    bool arrived(const QString &method) { return NumCheckService::methods(server()).contains(method); }
};

void tst_NumCheckLifetime::prepare()
{
    // Pages served locally: the notice page for the panel and the account page named in the
    // sso_account_url setting.
    pages().serve("/notice", "<html><body>n</body></html>");
    pages().serve("/account", "<html><body>a</body></html>");
    QVERIFY(AccountServiceTest::pointAt(server()));
    QVERIFY(SqlTest::setConfig("sso_account_url", pages().url("/account")));
    QVERIFY(SqlTest::setConfig("sso_pay_url", pages().url("/pay")));
    QVERIFY(SqlTest::setConfig("authcode_url", "sign-%1"));
    QVERIFY(KOVDataBase::updateClientConfig({{"tekh", {"天启", pages().url("/notice"), "127.0.0.1", "86"}}},
                                            "127.0.0.1", "86"));
    // Ordinary answers for sign-on and balance; the signing answers serve the Encrypt and
    // GetServerTime calls of the links.
    server().answerReturn("UserLogin", R"({"rtnCode":1,"userHash":"H-1"})");
    server().answerReturn("GetSysParam", R"({"rtnCode":1,"srvStatus":"1"})");
    server().answerReturn("GetUserBalance",
                          R"({"rtnCode":1,"remainmoney":"5","giftmoney":"1","topaymoney":"0","validnum":"9"})");
    AccountServiceTest::answerSigning(server(), "e", "2024-03-01 10:00:00");
}

void tst_NumCheckLifetime::warmUp()
{
    // One page is signed on and waited for until its balance query arrives, then deleted, followed
    // by a 200 ms run of the event loop.
    auto warmUpPage = page();
    warmUpPage->show();
    signOnPage(*warmUpPage, [this] { return arrived(QStringLiteral("GetUserBalance")); });
    warmUpPage.reset();
    QTest::qWait(200);
}

KOV_WIDGET_TEST_MAIN(tst_NumCheckLifetime)
#include "tst_NumCheckLifetime.moc"
