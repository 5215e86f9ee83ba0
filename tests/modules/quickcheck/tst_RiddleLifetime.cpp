/*
 * Checks that the quick-check widgets survive being deleted or signed off while one of their
 * service calls is stalled. actions maps each case to an Action holding the service method to
 * stall, a factory that builds the widget, a step that starts the call, an optional sign-off step
 * and an optional dialog answerer; LifetimeTest runs them. prepare empties the stored checks,
 * points the service and the sign-on pages at the test's servers, sets the export folder and gives
 * each method a successful reply. warmUp shows the page once, signed on, before the cases run.
 */
#include <quickcheck/DialogViewFeeDetail.h>
#include <quickcheck/FormRiddle.h>
#include <quickcheck/FormShkjFinished.h>
#include <quickcheck/FormUpload.h>
#include <shared/quickcheck/FormAccountInfo.h>
#include <shared/quickcheck/FormAd.h>

#include "RiddleService.h"

#include <LifetimeTest.h>
#include <ListShown.h>
#include <SqlTestHelpers.h>
#include <WidgetTest.h>

#include <database/KOVDataBase.h>
#include <database/ShkjDB.h>

#include <QtTest>

#include <memory>

using WidgetLifetime::Action;
using WidgetLifetime::click;
using WidgetLifetime::setAccount;

namespace {

const QMap<QString, QString> SignedOn{{"usercode", "u1"}, {"ssohash", "S-5ec2e7"}};

template<typename Widget>
std::unique_ptr<QWidget> made()
{
    return std::make_unique<Widget>();
}

template<typename Widget>
std::unique_ptr<QWidget> signedOn()
{
    // Builds the widget already signed on, so the case's step only has to start the call, such as
    // a click.
    auto widget = std::make_unique<Widget>();
    widget->setAccountInfo(SignedOn);
    return widget;
}

// A finished record the service has results of; the tab shows it first.
std::unique_ptr<QWidget> finishedTab()
{
    // Stores one finished record (dealstatus "2") with result figures for user u1, so the tab has
    // a row the download button can act on.
    if (ShkjDB::updateShkjCheckInfos(
        SqlTest::rowMap({{{"uqrycode", "QL2"}, {"detail", "文件：L2.txt"}, {"hmzs", "1000"},
                          {"ltf_tj", "实号|未知|实号:300个"}, {"ltf_list", "1000,700,300"},
                          {"forecast_tj", "空号:100|停机:50|关机:50|实号:800|x"}, {"forecast_list", "100,50,50,800"},
                          {"inserttime", "2026-12-12 10:00:00"}, {"finishtime", "2026-12-12 10:01:05"},
                          {"dealstatus", "2"}, {"ltfid", "L2"}, {"memo", "备注"}}}),
        "u1") != 0)
        QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    auto tab = std::make_unique<FormShkjFinished>();
    tab->setAccountInfo(SignedOn);
    // Fails the case when the tab's list never shows, since the download step would then find
    // nothing.
    if (!ListShown::refreshed(*tab))
        QTest::qFail("the tab did not show its list", __FILE__, __LINE__);
    return tab;
}

// Hands the widget the account and loads at once what its timer would load shortly after.
template<typename Widget>
void signOnAndLoad(QWidget &widget)
{
    static_cast<Widget &>(widget).setAccountInfo(SignedOn);
    // Calls the timer slot by name at once, so the load starts without waiting for the timer.
    QMetaObject::invokeMethod(&widget, "onTimeOut");
}

QMap<QString, Action> actions(const QString &savePath)
{
    using quickcheck::FormAccountInfo;
    using quickcheck::FormAd;
    // Presses Yes at the confirmation, then saves to savePath; it returns 2, the number of dialogs
    // answered.
    const auto answerDownload = [savePath](DialogAnswerer &answerer) {
        answerer.pressButton(QDialogButtonBox::Yes);
        answerer.chooseFile(savePath);
        return 2;
    };
    // Cases that reach the same widget through two service calls, such as Encrypt then
    // GetServerTime, stall each call in its own case.
    const auto panelOn = setAccount<FormAd>(SignedOn);
    const auto panelOff = setAccount<FormAd>({});
    // These sign-off steps pass an empty account; cases with no sign-off step only delete the
    // widget.
    const auto stripOff = setAccount<FormAccountInfo>({});
    const auto tabOff = setAccount<FormShkjFinished>({});
    const auto charge = click("pushButtonCharge");
    const auto download = click("pushButtonDownload");
    return {
        {"panel link, first call", {"Encrypt", made<FormAd>, panelOn, panelOff, {}}},
        {"panel link, second call", {"GetServerTime", made<FormAd>, panelOn, panelOff, {}}},
        {"strip figures",
         {"GetUserSHKJServiceInfo", made<FormAccountInfo>, setAccount<FormAccountInfo>(SignedOn), stripOff, {}}},
        {"strip charge link, first call", {"Encrypt", signedOn<FormAccountInfo>, charge, stripOff, {}}},
        {"strip charge link, second call", {"GetServerTime", signedOn<FormAccountInfo>, charge, stripOff, {}}},
        {"result download, permission", {"UserServiceVerify", finishedTab, download, tabOff, answerDownload}},
        {"result download, file", {"DlShkjResultFile", finishedTab, download, tabOff, answerDownload}},
        {"upload form quota", {"GetUserSHKJServiceInfo", made<FormUpload>, signOnAndLoad<FormUpload>, {}, {}}},
        {"fee details", {"GetUserSHXZServiceInfo", made<DialogViewFeeDetail>, signOnAndLoad<DialogViewFeeDetail>, {}, {}}},
        {"page, strip figures", {"GetUserSHKJServiceInfo", made<FormRiddle>, setAccount<FormRiddle>(SignedOn),
                                 setAccount<FormRiddle>({}), {}}},
    };
}

} // namespace

// The quick-check page, its panel, account strip and finished tab deleted or signed off, and
// its upload form and fee details deleted, while one of their calls waits on a stalled service.
class tst_RiddleLifetime : public LifetimeTest
{
    Q_OBJECT

public:
    tst_RiddleLifetime()
        : LifetimeTest(Pages::Served)
    {
    }

private:
    QMap<QString, Action> actions(const QString &savePath) override { return ::actions(savePath); }
    void prepare() override;
    void warmUp() override;
};

void tst_RiddleLifetime::prepare()
{
    QVERIFY(SqlTest::exec("delete from user.SHXZ_SHKJ"));
    pages().serve("/account", "<html><body>a</body></html>");
    QVERIFY(RiddleService::pointAt(server()));
    // The sign-on account and pay links point at the served pages so the panel and strip links
    // open served pages.
    QVERIFY(SqlTest::setConfig("sso_account_url", pages().url("/account")));
    QVERIFY(SqlTest::setConfig("sso_pay_url", pages().url("/account/pay")));
    // Downloads go to the test's own files folder.
    QVERIFY(KOVDataBase::updateExportDir(filesPath()));
    // The monthly figures reply; whichever method a case stalls, the other calls it makes get
    // these answers.
    server().answerReturn("GetUserSHKJServiceInfo",
                          R"({"rtnCode":1,"monthDownShzs":"1","monthMaxDownShzs":"9",)"
                          R"("monthStartTime":"2026-12-01 00:00:00","monthEndTime":"2026-12-31 23:59:59"})");
    server().answerReturn("Encrypt", R"({"rtnCode":1,"encryptData":"e"})");
    server().answerReturn("GetServerTime", R"({"rtnCode":1,"serverTime":"2026-12-12 10:00:00"})");
    server().answerReturn("UserServiceVerify", R"({"rtnCode":1,"rtnMemo":"ok"})");
    server().answerReturn("DlShkjResultFile", R"({"rtnCode":1,"fileContent":"UEs="})");
}

void tst_RiddleLifetime::warmUp()
{
    auto page = made<FormRiddle>();
    page->show();
    static_cast<FormRiddle &>(*page).setAccountInfo(SignedOn);
    // Waits 200 ms so the page's first loads can run before the cases start.
    QTest::qWait(200);
}

KOV_WIDGET_TEST_MAIN(tst_RiddleLifetime)
#include "tst_RiddleLifetime.moc"
