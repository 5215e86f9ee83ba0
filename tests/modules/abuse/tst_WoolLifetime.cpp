/*
 * Gives LifetimeTest the anti-abuse actions. Each named action pairs a service method with a
 * factory for the widget that calls it, the step that starts the call, a step that clears the
 * account, and an optional handler for a dialog the call opens. prepare points WoolService at the
 * base's server, clears finished tasks, sets the sign-on and pay config, and queues success
 * replies for the balance, list, encrypt and server-time calls. warmUp builds the whole page from
 * the "page, strip balance" action, shows it, signs it on and waits 200 ms.
 */
#include <abuse/FormWool.h>
#include <abuse/FormWoolCharge.h>
#include <abuse/FormWoolFee.h>
#include <abuse/FormWoolFinished.h>
#include <abuse/WoolAccountService.h>
#include <shared/checktabs/FormAccountInfo.h>

#include "WoolService.h"

#include <LifetimeTest.h>
#include <ListShown.h>
#include <SqlTestHelpers.h>
#include <WidgetTest.h>

#include <database/KOVDataBase.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

#include <memory>

using checktabs::FormAccountInfo;
using WidgetLifetime::Action;
using WidgetLifetime::click;
using WidgetLifetime::setAccount;

namespace {

const QMap<QString, QString> SignedOn{{"usercode", "u1"}, {"ssohash", "S-1"}};

// The strip gets its own WoolAccountService and the client id "wool"; it is left signed out, so
// the balance action's sign-on step is what sends GetUserBalance.
std::unique_ptr<QWidget> strip()
{
    FormAccountInfo::Settings settings;
    settings.serviceName = QStringLiteral("防薅羊毛检测服务");
    settings.destroyedLine = QStringLiteral("FormWool.FormAccountInfo Destroyed.");
    settings.signOnKey = true;
    auto form = std::make_unique<FormAccountInfo>(settings, std::make_unique<WoolAccountService>());
    form->setClientID(QStringLiteral("wool"));
    return form;
}

// Signed on when built, so that a charge or pay click can go on to its service calls.
std::unique_ptr<QWidget> signedOnStrip()
{
    auto form = strip();
    static_cast<FormAccountInfo &>(*form).setAccountInfo(SignedOn);
    return form;
}

// Any tab type with setAccountInfo, built signed on with the shared account.
template<typename Widget>
std::unique_ptr<QWidget> signedOn()
{
    auto widget = std::make_unique<Widget>();
    widget->setAccountInfo(SignedOn);
    return widget;
}

// Stores finished task 51 for u1 and fails the test if the tab does not show its list after
// sign-on.
std::unique_ptr<QWidget> finishedTab()
{
    if (KOVDataBase::updateWoolCheckFinishInfos(
        SqlTest::rowMap({{{"taskid", "51"}, {"isdeliver", "0"}, {"hmzs", "3"}, {"zcsl", "1"}, {"ycsl", "1"},
                          {"wzsl", "1"}, {"feecount", "3"}, {"origfilename", "f51"}, {"finishtime", "2026-12-01"},
                          {"settlefee", "1.5"}}}),
        "u1") != 0)
        QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    auto tab = std::make_unique<FormWoolFinished>();
    tab->setAccountInfo(SignedOn);
    if (!ListShown::refreshed(*tab))
        QTest::qFail("the tab did not show its list", __FILE__, __LINE__);
    return tab;
}

// Looks for the row whose column-0 value under Qt::UserRole is "51" and double-clicks it, which
// starts the result download.
void downloadFirstRow(QWidget &widget)
{
    auto &tab = static_cast<FormWoolFinished &>(widget);
    auto *table = tab.findChild<QTableView *>("tableWidget");
    int row = 0;
    while (row < table->model()->rowCount()
           && !(table->model()->index(row, 0).data(Qt::UserRole).isValid() && table->model()->index(row, 0).data(Qt::UserRole).toString() == QLatin1String("51")))
        ++row;
    // The tab may be gone when this returns.
    tab.on_tableWidget_cellDoubleClicked(row, 0);
}

// savePath goes to the save dialog: the handler types it into fileNameEdit and accepts the dialog.
QMap<QString, Action> actions(const QString &savePath)
{
    const auto stripOn = setAccount<FormAccountInfo>(SignedOn);
    const auto stripOff = setAccount<FormAccountInfo>({});
    const auto query = click("pushButtonQuery");
    const auto page = [] { return std::unique_ptr<QWidget>(new FormWool); };
    const auto answerSave = [savePath](DialogAnswerer &answerer) {
        answerer.handle([savePath](QWidget *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(savePath);
            static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
        });
        return 1;
    };
    // A charge or pay click calls Encrypt and then GetServerTime, so each link has two actions,
    // each naming the call that is held.
    return {
        {"strip balance", {"GetUserBalance", strip, stripOn, stripOff, {}}},
        {"strip charge link, first call", {"Encrypt", signedOnStrip, click("pushButtonCharge"), stripOff, {}}},
        {"strip charge link, second call", {"GetServerTime", signedOnStrip, click("pushButtonCharge"), stripOff, {}}},
        {"strip pay link, first call", {"Encrypt", signedOnStrip, click("pushButtonPay"), stripOff, {}}},
        {"strip pay link, second call", {"GetServerTime", signedOnStrip, click("pushButtonPay"), stripOff, {}}},
        {"fee query", {"GetCostInfo", signedOn<FormWoolFee>, query, setAccount<FormWoolFee>({}), {}}},
        {"charge query", {"GetChargeInfo", signedOn<FormWoolCharge>, query, setAccount<FormWoolCharge>({}), {}}},
        {"result download",
         {"DlfhymResultFile", finishedTab, downloadFirstRow, setAccount<FormWoolFinished>({}), answerSave}},
        {"page, strip balance", {"GetUserBalance", page, setAccount<FormWool>(SignedOn), setAccount<FormWool>({}), {}}},
    };
}

} // namespace

// The anti-abuse page, its account strip, query tabs and finished tab deleted or signed off
// while one of their calls waits on a stalled service.
class tst_WoolLifetime : public LifetimeTest
{
    Q_OBJECT

public:
    tst_WoolLifetime()
        : LifetimeTest(Pages::None)
    {
    }

private:
    QMap<QString, Action> actions(const QString &savePath) override { return ::actions(savePath); }
    void prepare() override;
    void warmUp() override;
};

void tst_WoolLifetime::prepare()
{
    QVERIFY(SqlTest::exec("delete from user.WOOL_CHECK_FINISHED"));
    // Every call goes to the base's server, so the replies queued below are the ones the widgets
    // receive.
    WoolService::pointAt(server());
    QVERIFY(SqlTest::setConfig("sso_host", "127.0.0.1"));
    QVERIFY(SqlTest::setConfig("sso_pay_url", "http://pay.example/pay"));
    server().answerReturn("GetUserBalance",
                          R"({"rtnCode":1,"remainmoney":"12","giftmoney":"1","topaymoney":"3","validnum":"9"})");
    // Empty task and history lists, so the page's tabs get an answer on sign-on.
    server().answerReturn("GetfhymTask", R"({"rtnCode":1,"rsCount":0})");
    server().answerReturn("GetfhymHt", R"({"rtnCode":1,"rsCount":0})");
    server().answerReturn("Encrypt", R"({"rtnCode":1,"encryptData":"e"})");
    server().answerReturn("GetServerTime", R"({"rtnCode":1,"serverTime":"2024-03-01 10:00:00"})");
}

void tst_WoolLifetime::warmUp()
{
    // Builds the page with the same factory the actions use.
    auto page = actions({}).value("page, strip balance").make();
    page->show();
    static_cast<FormWool &>(*page).setAccountInfo(SignedOn);
    QTest::qWait(200);
}

KOV_WIDGET_TEST_MAIN(tst_WoolLifetime)
#include "tst_WoolLifetime.moc"
