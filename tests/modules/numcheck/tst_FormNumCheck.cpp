#include <numcheck/AutoHeartBeat.h>
#include <numcheck/AutoLogin.h>
#include <numcheck/AutoSyncData.h>
#include <numcheck/AutoUploadFile.h>
#include <numcheck/FormBzjcDealing.h>
#include <numcheck/FormBzjcFinished.h>
#include <numcheck/FormBzjcUpload.h>
#include <numcheck/FormNumCheck.h>
#include <shared/numcheck/FormAccountInfo.h>

#include "AccountServiceTest.h"
#include "NumCheckService.h"
#include "TabTestHelpers.h"

#include <HttpTestServer.h>
#include <Screenshot.h>
#include <SqlTestHelpers.h>
#include <WidgetTest.h>

#include <QElapsedTimer>
#include <QTabWidget>
#include <QTimer>

#include <memory>

using TabTest::Row;

namespace {
const Row Provider{{"usercode", "pu1"}, {"userpwd", "pw"}, {"ssohash", "sso-1"}};
const QString Login = QStringLiteral(R"({"rtnCode":1,"userHash":"H-1"})");
} // namespace

class tst_FormNumCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pageIsTheDesignedForm();
    void clientIdConfiguresTheChildren();
    void unknownClientIdChangesOnlyThePage();
    void loginReachesTheChildrenBeforeTheTimers();
    void secondMapDuringALoginStartsNoSecondLogin();
    void logoutStopsAndEmptiesEveryChild();
    void logoutDuringAStalledLoginDropsTheLateResult();
    void pauseHoldsUploadSyncAndRefreshButNotHeartbeats();

private:
    std::unique_ptr<FormNumCheck> page();
    // Runs the event loop until the page's timers run or timeoutMs passed.
    bool waitForService(FormNumCheck &page, int timeoutMs = 10000);
    static bool anyThreadRunning(FormNumCheck &page)
    {
        return page.m_autoLogin->isRunning() || page.m_autoHeartBeat->isRunning() || page.m_autoSync->isRunning()
               || page.m_autoUpload->isRunning();
    }
    static void waitForThreads(FormNumCheck &page)
    {
        page.m_autoUpload->wait();
        page.m_autoSync->wait();
        page.m_autoHeartBeat->wait();
        QCoreApplication::processEvents();
    }
    int calls(const QString &method) const { return NumCheckService::methods(*m_server).count(method); }

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
    std::unique_ptr<HttpTestServer> m_pages;
};

void tst_FormNumCheck::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_FormNumCheck::init()
{
    m_server = std::make_unique<SoapTestServer>();
    m_pages = std::make_unique<HttpTestServer>();
    m_pages->serve("/notice", "<html><body><h3>公告</h3></body></html>");
    m_pages->serve("/account", "<html><body><h3>我的账户</h3><p>余额与充值</p></body></html>");
    QVERIFY(AccountServiceTest::pointAt(*m_server));
    QVERIFY(AccountServiceTest::setConfig("sso_account_url", m_pages->url("/account")));
    qputenv("KOV_SERVICE_PORT", QByteArray::number(m_server->port()));
    KOVDataBase::updateClientConfig(
        {{"tekh", {"天启", m_pages->url("/notice"), "127.0.0.1", "86"}},
         {"dukh", {"地坤", QString(), "127.0.0.1", "86"}}},
        "127.0.0.1", "86");
    m_server->answerReturn("UserLogin", Login);
    m_server->answerReturn("GetSysParam", R"({"rtnCode":1,"srvStatus":"1"})");
    m_server->answerReturn("HeartBeat2", R"({"rtnCode":1,"refreshStamp":"s","refreshParam":"0"})");
    m_server->answerReturn("GetUserBalance", R"({"rtnCode":1,"remainmoney":"5","giftmoney":"1","topaymoney":"0","validnum":"9"})");
    m_server->answerReturn("GetDealInfo", R"({"rtnCode":1,"rsCount":0})");
    m_server->answerReturn("GetFinishedInfo", R"({"rtnCode":1,"rsCount":0})");
    m_server->answerReturn("Encrypt", R"({"rtnCode":1,"encryptData":"e"})");
    m_server->answerReturn("GetServerTime", R"({"rtnCode":1,"serverTime":"2024-03-01 10:00:00"})");
}

void tst_FormNumCheck::cleanup()
{
    m_server.reset();
}

std::unique_ptr<FormNumCheck> tst_FormNumCheck::page()
{
    auto result = std::make_unique<FormNumCheck>();
    result->setClientID("tekh");
    return result;
}

bool tst_FormNumCheck::waitForService(FormNumCheck &page, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!page.m_taskTimer->isActive() && clock.elapsed() < timeoutMs)
        QTest::qWait(10);
    return page.m_taskTimer->isActive();
}

void tst_FormNumCheck::pageIsTheDesignedForm()
{
    FormNumCheck form;
    auto *tabs = form.findChild<QTabWidget *>("tabWidget");
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    QCOMPARE(titles, QStringList({"上传数据", "下载数据", "费用查询", "充值查询"}));
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(form.size(), QSize(612, 385));
    QVERIFY(form.findChild<FormBzjcUpload *>());
    QVERIFY(form.findChild<FormBzjcDealing *>());
    QVERIFY(form.findChild<numcheckshared::FormAccountInfo *>());
    QVERIFY(!form.m_taskTimer->isActive());
    QVERIFY(!anyThreadRunning(form));
}

void tst_FormNumCheck::clientIdConfiguresTheChildren()
{
    auto p = page();
    QCOMPARE(p->m_clientID, QStringLiteral("tekh"));
    QCOMPARE(p->m_host, QStringLiteral("127.0.0.1"));
    QCOMPARE(p->m_port, QStringLiteral("86"));
    // The notice page of the configuration is loaded by the panel.
    QElapsedTimer clock;
    clock.start();
    while (m_pages->requests().isEmpty() && clock.elapsed() < 10000)
        QTest::qWait(10);
    QCOMPARE(m_pages->requests().value(0), QStringLiteral("/notice"));
    QCOMPARE(p->m_formFinished->m_clientName, QStringLiteral("天启"));
    QCOMPARE(p->m_formFinished->m_host, QStringLiteral("127.0.0.1"));
    QCOMPARE(p->m_formFinished->m_clientID, QStringLiteral("tekh"));
}

void tst_FormNumCheck::unknownClientIdChangesOnlyThePage()
{
    FormNumCheck form;
    form.setClientID("nope");
    QCOMPARE(form.m_clientID, QStringLiteral("nope"));
    QVERIFY(form.m_host.isEmpty());
    QVERIFY(form.m_formFinished->m_clientID.isEmpty());
    QVERIFY(form.m_formFinished->m_clientName.isEmpty());
}

void tst_FormNumCheck::loginReachesTheChildrenBeforeTheTimers()
{
    auto p = page();
    p->setAccountInfo(Provider);
    // The timers start in the same step that hands the map on, after the children.
    QVERIFY(waitForService(*p));
    QCOMPARE(p->m_formAccountInfo->userState(), 0);
    QCOMPARE(p->m_formUpload->m_accountInfo.value("userhash"), QStringLiteral("H-1"));
    QCOMPARE(p->m_formFinished->m_accountInfo.value("userhash"), QStringLiteral("H-1"));
    QCOMPARE(p->m_accountInfo.value("userhash"), QStringLiteral("H-1"));
    QCOMPARE(p->m_taskTimer->interval(), 5000);
    QCOMPARE(p->m_heartBeatTimer->interval(), 30000);
    QVERIFY(p->m_heartBeatTimer->isActive());
    QCOMPARE(calls("UserLogin"), 1);
    QCOMPARE(calls("GetUserBalance"), 1);
    // A tick starts the upload and sync passes, a heartbeat tick the heartbeat.
    p->onTimeOutTask();
    p->onTimeOutHeartBeat();
    waitForThreads(*p);
    QCOMPARE(calls("GetDealInfo"), 1);
    QCOMPARE(calls("HeartBeat2"), 1);
    KOVDataBase::addFileUpload("bzjc", "tekh", "pu1", "客户名单.txt", "/data/客户名单.txt", "1", "1", "三月");
    KOVDataBase::updateBzjcCheckDealInfos(
        SqlTest::rowMap({{{"batchid", "B-100"}, {"detail", "d"}, {"submittime", "2024-03-01 09:00:00"},
                          {"tftime", "2024-03-01 09:10:00"}, {"isverify", "1"}, {"numcount", "1000"},
                          {"finishcount", "420"}, {"optstatus", "2"}}}),
        "pu1", "tekh");
    p->m_formUpload->onDataUpdated();
    p->m_formDealing->onDataUpdated();
    p->resize(1000, 560);
    Screenshot::save(p.get(), "KOVNumCheck");
    KOVDataBase::clearFileUpload("bzjc", "tekh", "pu1");
    p->stopService();
    QVERIFY(!anyThreadRunning(*p));
}

void tst_FormNumCheck::secondMapDuringALoginStartsNoSecondLogin()
{
    m_server->answerStall("UserLogin");
    auto p = page();
    p->setAccountInfo(Provider);
    QVERIFY(NumCheckService::waitForRequests(*m_server, 1));
    Row second = Provider;
    second["usercode"] = "pu2";
    p->setAccountInfo(second);
    QTest::qWait(50);
    QCOMPARE(calls("UserLogin"), 1);
    p->stopService();
    QVERIFY(!anyThreadRunning(*p));
}

void tst_FormNumCheck::logoutStopsAndEmptiesEveryChild()
{
    auto p = page();
    p->setAccountInfo(Provider);
    QVERIFY(waitForService(*p));
    p->setAccountInfo({});
    QVERIFY(!p->m_taskTimer->isActive());
    QVERIFY(!p->m_heartBeatTimer->isActive());
    QVERIFY(!anyThreadRunning(*p));
    QCOMPARE(p->m_formAccountInfo->userState(), 1);
    QVERIFY(p->m_formUpload->m_accountInfo.isEmpty());
    auto *uploads = p->m_formUpload->findChild<QTableWidget *>("tableWidget");
    QCOMPARE(TabTest::cellText(uploads, 1, 6), QStringLiteral("   暂无信息"));
    auto *results = p->m_formFinished->findChild<QTableWidget *>("tableWidget");
    QCOMPARE(TabTest::cellText(results, 4, 6), QStringLiteral("暂无信息"));
}

void tst_FormNumCheck::logoutDuringAStalledLoginDropsTheLateResult()
{
    m_server->answerStall("UserLogin");
    auto p = page();
    p->setAccountInfo(Provider);
    QVERIFY(NumCheckService::waitForRequests(*m_server, 1));
    p->setAccountInfo({});
    QVERIFY(!anyThreadRunning(*p));
    // The aborted login still reports; its result changes nothing.
    QTest::qWait(100);
    QVERIFY(!p->m_taskTimer->isActive());
    QVERIFY(!p->m_heartBeatTimer->isActive());
    QCOMPARE(p->m_formAccountInfo->userState(), 1);
    QVERIFY(p->m_accountInfo.isEmpty());
}

void tst_FormNumCheck::pauseHoldsUploadSyncAndRefreshButNotHeartbeats()
{
    auto p = page();
    p->onSyncPause();
    p->setAccountInfo(Provider);
    QVERIFY(waitForService(*p));
    p->m_autoLogin->wait();
    QCOMPARE(calls("GetSysParam"), 0);
    KOVDataBase::addFileUpload("bzjc", "tekh", "pu1", "a.txt", "/nowhere/a.txt", "1", "1", "");
    p->onTimeOutTask();
    p->onTimeOutHeartBeat();
    waitForThreads(*p);
    QCOMPARE(calls("GetDealInfo"), 0);
    QCOMPARE(calls("ChkUserFeeStatus"), 0);
    QCOMPARE(RowMapReader(KOVDataBase::getAllUpload("bzjc", "tekh", "pu1")).value("uploadstate", 0), QStringLiteral("0"));
    QCOMPARE(calls("HeartBeat2"), 1);
    p->onSyncResume();
    p->onTimeOutTask();
    waitForThreads(*p);
    QCOMPARE(calls("GetDealInfo"), 1);
    QVERIFY(RowMapReader(KOVDataBase::getAllUpload("bzjc", "tekh", "pu1")).value("uploadstate", 0) != "0");
    KOVDataBase::clearFileUpload("bzjc", "tekh", "pu1");
    p->stopService();
}

KOV_WIDGET_TEST_MAIN(tst_FormNumCheck)
#include "tst_FormNumCheck.moc"
