#include <quickcheck/DialogViewFeeDetail.h>
#include <quickcheck/FormRiddle.h>
#include <quickcheck/FormShkjFinished.h>
#include <quickcheck/FormUpload.h>
#include <shared/common/ClickGuard.h>
#include <shared/quickcheck/FormAccountInfo.h>
#include <shared/quickcheck/FormAd.h>

#include "RiddleService.h"

#include <BrowserStandIn.h>
#include <DbTestFixture.h>
#include <SqlTestHelpers.h>
#include <WidgetLifetime.h>
#include <WidgetTest.h>

#include <database/KOVDataBase.h>
#include <database/ShkjDB.h>

#include <QDesktopServices>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using WidgetLifetime::Action;
using WidgetLifetime::click;
using WidgetLifetime::setAccount;

namespace {

const QMap<QString, QString> SignedOn{{"usercode", "u1"}, {"ssohash", "S-5ec2e7"}};

bool setConfig(const QString &name, const QString &value)
{
    return SqlTest::exec("delete from sys.config where name=?", {name})
           && SqlTest::exec("insert into sys.config values(?,?)", {name, value});
}

template<typename Widget>
std::unique_ptr<QWidget> made()
{
    return std::make_unique<Widget>();
}

template<typename Widget>
std::unique_ptr<QWidget> signedOn()
{
    auto widget = std::make_unique<Widget>();
    widget->setAccountInfo(SignedOn);
    return widget;
}

// A finished record the service has results of; the tab shows it first.
std::unique_ptr<QWidget> finishedTab()
{
    ShkjDB::updateShkjCheckInfos(
        SqlTest::rowMap({{{"uqrycode", "QL2"}, {"detail", "文件：L2.txt"}, {"hmzs", "1000"},
                          {"ltf_tj", "实号|未知|实号:300个"}, {"ltf_list", "1000,700,300"},
                          {"forecast_tj", "空号:100|停机:50|关机:50|实号:800|x"}, {"forecast_list", "100,50,50,800"},
                          {"inserttime", "2026-12-12 10:00:00"}, {"finishtime", "2026-12-12 10:01:05"},
                          {"dealstatus", "2"}, {"ltfid", "L2"}, {"memo", "备注"}}}),
        "u1");
    auto tab = std::make_unique<FormShkjFinished>();
    tab->setAccountInfo(SignedOn);
    tab->onDataUpdated();
    return tab;
}

// Hands the widget the account and loads at once what its timer would load shortly after.
template<typename Widget>
void signOnAndLoad(QWidget &widget)
{
    static_cast<Widget &>(widget).setAccountInfo(SignedOn);
    QMetaObject::invokeMethod(&widget, "onTimeOut");
}

QMap<QString, Action> actions(const QString &savePath)
{
    using quickcheck::FormAccountInfo;
    using quickcheck::FormAd;
    const auto answerDownload = [savePath](DialogAnswerer &answerer) {
        answerer.pressButton(QDialogButtonBox::Yes);
        answerer.chooseFile(savePath);
        return 2;
    };
    const auto panelOn = setAccount<FormAd>(SignedOn);
    const auto panelOff = setAccount<FormAd>({});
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
class tst_RiddleLifetime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void endedDuringACall_data();
    void endedDuringACall();

private:
    QTemporaryDir m_files;
    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
    std::unique_ptr<HttpTestServer> m_pages;
    BrowserStandIn m_browser;
};

void tst_RiddleLifetime::initTestCase()
{
    QVERIFY(m_files.isValid());
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    qRegisterMetaType<QMap<QString, QString>>("QMap<QString,QString>");
    QDesktopServices::setUrlHandler("http", &m_browser, "open");
    QDesktopServices::setUrlHandler("https", &m_browser, "open");
    ClickGuard::setClock([] { return QDateTime(QDate(2024, 3, 1), QTime(10, 0)); });
    // Threads Qt and the web view make once per process, at the first request and page, are
    // no leak.
    init();
    auto warmUp = made<FormRiddle>();
    warmUp->show();
    static_cast<FormRiddle &>(*warmUp).setAccountInfo(SignedOn);
    QTest::qWait(200);
    warmUp.reset();
    cleanup();
}

void tst_RiddleLifetime::init()
{
    QVERIFY(SqlTest::exec("delete from user.SHXZ_SHKJ"));
    m_server = std::make_unique<SoapTestServer>();
    m_pages = std::make_unique<HttpTestServer>();
    m_pages->serve("/account", "<html><body>a</body></html>");
    QVERIFY(RiddleService::pointAt(*m_server));
    QVERIFY(setConfig("sso_account_url", m_pages->url("/account")));
    QVERIFY(setConfig("sso_pay_url", m_pages->url("/account/pay")));
    KOVDataBase::updateExportDir(m_files.path());
    m_server->answerReturn("GetUserSHKJServiceInfo",
                           R"({"rtnCode":1,"monthDownShzs":"1","monthMaxDownShzs":"9",)"
                           R"("monthStartTime":"2026-12-01 00:00:00","monthEndTime":"2026-12-31 23:59:59"})");
    m_server->answerReturn("Encrypt", R"({"rtnCode":1,"encryptData":"e"})");
    m_server->answerReturn("GetServerTime", R"({"rtnCode":1,"serverTime":"2026-12-12 10:00:00"})");
    m_server->answerReturn("UserServiceVerify", R"({"rtnCode":1,"rtnMemo":"ok"})");
    m_server->answerReturn("DlShkjResultFile", R"({"rtnCode":1,"fileContent":"UEs="})");
    m_browser.opened.clear();
}

void tst_RiddleLifetime::cleanup()
{
    m_server.reset();
    m_pages.reset();
}

void tst_RiddleLifetime::endedDuringACall_data()
{
    WidgetLifetime::addRows(actions({}));
}

void tst_RiddleLifetime::endedDuringACall()
{
    QFETCH(QString, action);
    QFETCH(bool, deleted);
    const QString savePath = m_files.filePath(QStringLiteral("result.zip"));
    WidgetLifetime::endDuringTheCall(*m_server, actions(savePath).value(action), deleted, m_browser.opened, m_pages.get());
    // Nothing was written for the result that did not come.
    QVERIFY(!QFile::exists(savePath));
}

KOV_WIDGET_TEST_MAIN(tst_RiddleLifetime)
#include "tst_RiddleLifetime.moc"
