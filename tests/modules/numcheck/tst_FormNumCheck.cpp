/*
 * Drives the number-check page, FormNumCheck, against a local SOAP test server and an HTTP server
 * for its notice and account pages, reaching into its timers, worker threads and child tabs to
 * check each step. Each test gets fresh servers from init, which also writes the client
 * configuration and the default answers into the shared test database; the database fixture is
 * opened once for the whole run. A typical test builds a page for client tekh, signs it on with
 * setAccountInfo and waits until the task timer runs. It then calls the timer slots directly and
 * waits for the worker threads before counting the requests the server recorded. Signing off with
 * an empty map, pausing the sync and deleting the page are each checked to stop the timers and
 * threads.
 */
#include <numcheck/AutoHeartBeat.h>
#include <numcheck/AutoLogin.h>
#include <numcheck/AutoSyncData.h>
#include <numcheck/AutoUploadFile.h>
#include <numcheck/FormBzjcDealing.h>
#include <numcheck/FormBzjcFinished.h>
#include <numcheck/FormBzjcUpload.h>
#include <numcheck/FormNumCheck.h>
#include <shared/checktabs/FormAccountInfo.h>

#include "AccountServiceTest.h"
#include "NumCheckService.h"
#include "TabTestHelpers.h"

#include <HttpTestServer.h>
#include <Screenshot.h>
#include <SqlTestHelpers.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <DialogAnswerer.h>
#include <FileTestHelpers.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTimer>

#include <memory>

using TabTest::Row;

namespace {
// The account map a signed-on page receives; usercode pu1 is also the user under which the tests
// write and clear upload and deal rows.
const Row Provider{{"usercode", "pu1"}, {"userpwd", "pw"}, {"ssohash", "sso-1"}};
// Default reply to UserLogin; the tests expect its userHash H-1 to appear as userhash in the page
// and in its children after sign-on.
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
    void balanceOutShowsWaitingTasksAsUnpaid();
    void twoProvidersEndToEnd();

private:
    // Builds a page already set to client tekh, so it takes the host, port and notice page of that
    // client's configuration row written in init.
    std::unique_ptr<FormNumCheck> page();
    // Runs the event loop until the page's timers run, within the test's bound.
    static bool waitForService(FormNumCheck &page);
    // True while any of the page's four workers (login, heartbeat, sync or upload) still runs; a
    // stopped or signed-off page must give false.
    static bool anyThreadRunning(FormNumCheck &page)
    {
        return page.m_autoLogin->isRunning() || page.m_autoHeartBeat->isRunning() || page.m_autoSync->isRunning()
               || page.m_autoUpload->isRunning();
    }
    // Waits only for the passes a tick can start (upload, sync and heartbeat), not for the login.
    // The final processEvents delivers the results those threads queued to the graphical thread,
    // so the counts and tables checked afterwards include them.
    static void waitForThreads(FormNumCheck &page)
    {
        TestBound::waitForThread(*page.m_autoUpload, QStringLiteral("the upload pass"));
        TestBound::waitForThread(*page.m_autoSync, QStringLiteral("the sync pass"));
        TestBound::waitForThread(*page.m_autoHeartBeat, QStringLiteral("the heartbeat"));
        QCoreApplication::processEvents();
    }
    // Number of requests of one method that the current test's server has recorded so far, e.g. 1
    // for UserLogin after a single sign-on.
    int calls(const QString &method) const { return NumCheckService::methods(*m_server).count(method); }

    // Opened once in initTestCase and kept for every test, so rows a test adds stay unless the
    // test clears them itself, as several do before returning.
    std::unique_ptr<DbTestFixture> m_database;
    // Recreated in init and dropped in cleanup, so each test starts with no recorded requests and
    // only the default answers.
    std::unique_ptr<SoapTestServer> m_server;
    // Serves the notice and account pages; it is replaced by the next init rather than in cleanup.
    std::unique_ptr<HttpTestServer> m_pages;
};

void tst_FormNumCheck::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_FormNumCheck::init()
{
    // A fresh server per test keeps the request counts of one test out of the next.
    m_server = std::make_unique<SoapTestServer>();
    m_pages = std::make_unique<HttpTestServer>();
    m_pages->serve("/notice", "<html><body><h3>公告</h3></body></html>");
    m_pages->serve("/account", "<html><body><h3>我的账户</h3><p>余额与充值</p></body></html>");
    QVERIFY(AccountServiceTest::pointAt(*m_server));
    QVERIFY(SqlTest::setConfig("sso_account_url", m_pages->url("/account")));
    // KOV_SERVICE_PORT is set to this server's port; the end-to-end test relies on the same
    // variable, giving both of its servers one port and telling them apart only by host.
    qputenv("KOV_SERVICE_PORT", QByteArray::number(m_server->port()));
    // Two clients: tekh with a notice page, dukh without one; both point at the local host, so
    // pages of either client reach this test's server.
    QVERIFY(KOVDataBase::updateClientConfig(
        {{"tekh", {"天启", m_pages->url("/notice"), "127.0.0.1", "86"}},
         {"dukh", {"地坤", QString(), "127.0.0.1", "86"}}},
        "127.0.0.1", "86"));
    // Default answers; a test that needs another reply for a method overrides it after init and
    // before it builds the page.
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

bool tst_FormNumCheck::waitForService(FormNumCheck &page)
{
    // The task timer starts only once the login result has reached the children, so an active
    // timer marks the page as fully signed on.
    return TestBound::waitUntil([&page] { return page.m_taskTimer->isActive(); });
}

void tst_FormNumCheck::pageIsTheDesignedForm()
{
    FormNumCheck form;
    // A freshly built page, with no client id and no account, already shows the four designed tabs
    // with the first one current, and it starts neither timers nor workers.
    auto *tabs = form.findChild<QTabWidget *>("tabWidget");
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    QCOMPARE(titles, QStringList({"上传数据", "下载数据", "费用查询", "充值查询"}));
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(form.size(), QSize(612, 385));
    QVERIFY(form.findChild<FormBzjcUpload *>());
    QVERIFY(form.findChild<FormBzjcDealing *>());
    QVERIFY(form.findChild<checktabs::FormAccountInfo *>());
    QVERIFY(!form.m_taskTimer->isActive());
    QVERIFY(!anyThreadRunning(form));
}

void tst_FormNumCheck::clientIdConfiguresTheChildren()
{
    auto p = page();
    // Host and port come from the tekh row written in init, not from the defaults passed alongside
    // it.
    QCOMPARE(p->m_clientID, QStringLiteral("tekh"));
    QCOMPARE(p->m_host, QStringLiteral("127.0.0.1"));
    QCOMPARE(p->m_port, QStringLiteral("86"));
    // The notice page of the configuration is loaded by the panel.
    QVERIFY(TestBound::waitUntil([this] { return !m_pages->requests().isEmpty(); }));
    QCOMPARE(m_pages->requests().value(0), QStringLiteral("/notice"));
    // The results tab receives the client's display name, host and id from the same configuration
    // row.
    QCOMPARE(p->m_formFinished->m_clientName, QStringLiteral("天启"));
    QCOMPARE(p->m_formFinished->m_host, QStringLiteral("127.0.0.1"));
    QCOMPARE(p->m_formFinished->m_clientID, QStringLiteral("tekh"));
}

void tst_FormNumCheck::unknownClientIdChangesOnlyThePage()
{
    FormNumCheck form;
    // No configuration row exists for nope: the id is stored, but the host and the results tab's
    // settings stay empty instead of taking the defaults.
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
    // User state 0 is the signed-on strip; the sign-off tests expect 1.
    QCOMPARE(p->m_formAccountInfo->userState(), 0);
    // The hash from the login reply has been added to the map under userhash before the map is
    // handed to the children.
    QCOMPARE(p->m_formUpload->m_accountInfo.value("userhash"), QStringLiteral("H-1"));
    QCOMPARE(p->m_formFinished->m_accountInfo.value("userhash"), QStringLiteral("H-1"));
    QCOMPARE(p->m_accountInfo.value("userhash"), QStringLiteral("H-1"));
    // Task passes are spaced 5 s apart and heartbeats 30 s apart.
    QCOMPARE(p->m_taskTimer->interval(), 5000);
    QCOMPARE(p->m_heartBeatTimer->interval(), 30000);
    QVERIFY(p->m_heartBeatTimer->isActive());
    // A sign-on makes exactly one login and one balance query.
    QCOMPARE(calls("UserLogin"), 1);
    QCOMPARE(calls("GetUserBalance"), 1);
    // A tick starts the upload and sync passes, a heartbeat tick the heartbeat.
    p->onTimeOutTask();
    p->onTimeOutHeartBeat();
    waitForThreads(*p);
    QCOMPARE(calls("GetDealInfo"), 1);
    QCOMPARE(calls("HeartBeat2"), 1);
    // An upload row and a running batch with 420 of 1000 numbers done are written straight to the
    // database, then both tabs are refreshed from it so the screenshot shows filled lists. The
    // upload row is removed afterwards because the database outlives the test.
    QCOMPARE(KOVDataBase::addFileUpload("bzjc", "tekh", "pu1", "客户名单.txt", "/data/客户名单.txt", "1", "1", "三月"), 0);
    QCOMPARE(KOVDataBase::updateBzjcCheckDealInfos(
        SqlTest::rowMap({{{"batchid", "B-100"}, {"detail", "d"}, {"submittime", "2024-03-01 09:00:00"},
                          {"tftime", "2024-03-01 09:10:00"}, {"isverify", "1"}, {"numcount", "1000"},
                          {"finishcount", "420"}, {"optstatus", "2"}}}),
        "pu1", "tekh"), 0);
    p->m_formUpload->onDataUpdated();
    p->m_formDealing->onDataUpdated();
    p->resize(WidgetTest::PageSize);
    Screenshot::save(p.get(), "KOVNumCheck");
    QCOMPARE(KOVDataBase::clearFileUpload("bzjc", "tekh", "pu1"), 0);
    // stopService must leave no worker running.
    p->stopService();
    QVERIFY(!anyThreadRunning(*p));
}

void tst_FormNumCheck::secondMapDuringALoginStartsNoSecondLogin()
{
    // A slow login that finishes: a second one would still run when the first one's result
    // has come, or would have been counted.
    m_server->answerTrickle("UserLogin", Login, 5);
    auto p = page();
    p->setAccountInfo(Provider);
    // The test waits until the first login request has reached the server and checks that its
    // thread is still busy before handing over a second map for user pu2.
    QVERIFY(m_server->waitForRequests(1));
    QVERIFY(p->m_autoLogin->isRunning());
    Row second = Provider;
    second["usercode"] = "pu2";
    p->setAccountInfo(second);
    QVERIFY(waitForService(*p));
    // KOV_WAIT_THREAD waits for the first login's thread; the events it posted are then delivered
    // before the checks.
    KOV_WAIT_THREAD(*p->m_autoLogin);
    QCoreApplication::sendPostedEvents();
    QVERIFY(!p->m_autoLogin->isRunning());
    QCOMPARE(calls("UserLogin"), 1);
    p->stopService();
    QVERIFY(!anyThreadRunning(*p));
}

void tst_FormNumCheck::logoutStopsAndEmptiesEveryChild()
{
    auto p = page();
    p->setAccountInfo(Provider);
    QVERIFY(waitForService(*p));
    // An empty map signs the page off.
    p->setAccountInfo({});
    QVERIFY(!p->m_taskTimer->isActive());
    QVERIFY(!p->m_heartBeatTimer->isActive());
    QVERIFY(!anyThreadRunning(*p));
    // User state 1 is the signed-off strip.
    QCOMPARE(p->m_formAccountInfo->userState(), 1);
    QVERIFY(p->m_formUpload->m_accountInfo.isEmpty());
    auto *uploads = p->m_formUpload->findChild<QTableWidget *>("tableWidget");
    // Cleared lists show placeholder text in column 6, at row 1 of the upload table and at row 4
    // of the results view.
    QCOMPARE(TabTest::cellText(uploads, 1, 6), QStringLiteral("   暂无信息"));
    auto *results = p->m_formFinished->findChild<QTableView *>("tableWidget");
    QCOMPARE(TabTest::cellText(results, 4, 6), QStringLiteral("暂无信息"));
}

void tst_FormNumCheck::logoutDuringAStalledLoginDropsTheLateResult()
{
    // The stalled login never answers, so the page is still waiting for it when the sign-off
    // arrives.
    m_server->answerStall("UserLogin");
    auto p = page();
    p->setAccountInfo(Provider);
    QVERIFY(NumCheckService::waitForRequests(*m_server, 1));
    p->setAccountInfo({});
    // Sign-off must end the stalled login at once instead of waiting for its reply.
    QVERIFY(!anyThreadRunning(*p));
    // The aborted login still reports: its thread has ended, so the report is queued. Delivered,
    // it changes nothing.
    QCoreApplication::sendPostedEvents();
    // None of the sign-on effects may follow the late report: the timers stay stopped, the strip
    // stays signed off and the page keeps an empty map.
    QVERIFY(!p->m_taskTimer->isActive());
    QVERIFY(!p->m_heartBeatTimer->isActive());
    QCOMPARE(p->m_formAccountInfo->userState(), 1);
    QVERIFY(p->m_accountInfo.isEmpty());
}

void tst_FormNumCheck::pauseHoldsUploadSyncAndRefreshButNotHeartbeats()
{
    auto p = page();
    // The pause is set before sign-on: the login still completes and the timers start, but no
    // GetSysParam request is made while paused.
    p->onSyncPause();
    p->setAccountInfo(Provider);
    QVERIFY(waitForService(*p));
    KOV_WAIT_THREAD(*p->m_autoLogin);
    QCOMPARE(calls("GetSysParam"), 0);
    // The upload row points at a file that does not exist; the test only checks that its
    // uploadstate leaves "0" after resume, not what value it takes.
    QCOMPARE(KOVDataBase::addFileUpload("bzjc", "tekh", "pu1", "a.txt", "/nowhere/a.txt", "1", "1", ""), 0);
    // While paused, a task tick brings no GetDealInfo, no ChkUserFeeStatus and no change to the
    // row's state 0, yet the heartbeat tick still sends HeartBeat2.
    p->onTimeOutTask();
    p->onTimeOutHeartBeat();
    waitForThreads(*p);
    QCOMPARE(calls("GetDealInfo"), 0);
    QCOMPARE(calls("ChkUserFeeStatus"), 0);
    QCOMPARE(RowMapReader(KOVDataBase::getAllUpload("bzjc", "tekh", "pu1")).value("uploadstate", 0), QStringLiteral("0"));
    QCOMPARE(calls("HeartBeat2"), 1);
    // After resume, the same kind of tick runs the sync and picks up the queued row.
    p->onSyncResume();
    p->onTimeOutTask();
    waitForThreads(*p);
    QCOMPARE(calls("GetDealInfo"), 1);
    QVERIFY(RowMapReader(KOVDataBase::getAllUpload("bzjc", "tekh", "pu1")).value("uploadstate", 0) != "0");
    QCOMPARE(KOVDataBase::clearFileUpload("bzjc", "tekh", "pu1"), 0);
    p->stopService();
}

void tst_FormNumCheck::balanceOutShowsWaitingTasksAsUnpaid()
{
    // A balance where topaymoney 10.00 exceeds remainmoney 9.00 and validnum is 0; it is set
    // before page() so that the sign-on's balance query gets it.
    m_server->answerReturn("GetUserBalance",
                           R"({"rtnCode":1,"remainmoney":"9.00","giftmoney":"0","topaymoney":"10.00","validnum":"0"})");
    auto p = page();
    // A waiting batch with isverify 0, no tftime and optstatus 2, written before sign-on so the
    // running tab has it when refreshed.
    QCOMPARE(KOVDataBase::updateBzjcCheckDealInfos(
        SqlTest::rowMap({{{"batchid", "B-5"}, {"isverify", "0"}, {"tftime", ""}, {"optstatus", "2"}}}), "pu1", "tekh"), 0);
    p->setAccountInfo(Provider);
    QVERIFY(waitForService(*p));
    p->m_formDealing->onDataUpdated();
    auto *monitor = p->m_formDealing->findChild<QTableWidget *>("tableWidget");
    // The first cell of the running table carries the status as the tooltip of a label.
    QCOMPARE(TabTest::labelAt(monitor, 0, 0)->toolTip(), QStringLiteral("等待付款"));
    p->stopService();
    // An empty list clears pu1's running batches again, so later tests start without B-5.
    QCOMPARE(KOVDataBase::updateBzjcCheckDealInfos({}, "pu1", "tekh"), 0);
}

namespace {

// One provider's service on its own host.
void answerProvider(SoapTestServer &server, const QString &letter)
{
    // Each provider puts its own letter into userHash (H-T or H-D) and into the batch id, so the
    // test can tell which server served which page.
    server.answerReturn("UserLogin", QStringLiteral(R"({"rtnCode":1,"userHash":"H-%1"})").arg(letter));
    server.answerReturn("GetSysParam", R"({"rtnCode":1,"srvStatus":"1"})");
    server.answerReturn("HeartBeat2", R"({"rtnCode":1,"refreshStamp":"s","refreshParam":"0"})");
    server.answerReturn("GetUserBalance", R"({"rtnCode":1,"remainmoney":"50","giftmoney":"0","topaymoney":"0","validnum":"5000"})");
    server.answerReturn("ChkUserFeeStatus", R"({"rtnCode":1,"rtnMemo":"ok"})");
    server.answerReturn("PackTran", R"({"rtnCode":1})");
    server.answerReturn("PackMerge", R"({"rtnCode":1,"fileHash":"FH"})");
    // The submit reply names batch B-<letter>; GetDealInfo then returns that batch as one running
    // record with 10 of 1000 numbers done.
    server.answerReturn("SubmitPnumFile",
                        QStringLiteral(R"({"rtnCode":2,"rtnMemo":"ok","batchid":"B-%1","submittime":"2026-12-12 10:00:00"})")
                            .arg(letter));
    server.answerReturn("GetDealInfo",
                        QStringLiteral(R"({"rtnCode":1,"rsCount":1,"0":{"batchid":"B-%1","isverify":"1","optstatus":"2",)"
                                       R"("numcount":"1000","finishcount":"10","tftime":"2026-12-12 10:01:00"}})")
                            .arg(letter));
    server.answerReturn("GetFinishedInfo", R"({"rtnCode":1,"rsCount":0})");
    server.answerReturn("Encrypt", R"({"rtnCode":1,"encryptData":"e"})");
    server.answerReturn("GetServerTime", R"({"rtnCode":1,"serverTime":"2026-12-12 10:00:00"})");
}

void finishBatch(SoapTestServer &server, const QString &letter)
{
    // Moves the batch from running to finished: the running list comes back empty, and the
    // finished list holds B-<letter> with ispass 1. DlResultFile returns the text "result
    // <letter>" in Base64, e.g. the bytes of "result T" for the first provider.
    server.answerReturn("GetDealInfo", R"({"rtnCode":1,"rsCount":0})");
    server.answerReturn("GetFinishedInfo",
                        QStringLiteral(R"({"rtnCode":1,"rsCount":1,"0":{"batchid":"B-%1","ispass":"1","isdeliver":"0",)"
                                       R"("detail":"a\r\nb\r\nc\r\nd\r\n原始文件：n.txt","finishcount":"1000"}})")
                            .arg(letter));
    server.answerReturn("DlResultFile",
                        QStringLiteral(R"({"rtnCode":2,"rtnMemo":"ok","fileContent":"%1"})")
                            .arg(QString::fromLatin1(QByteArray("result " + letter.toLatin1()).toBase64())));
}

int countOf(const SoapTestServer &server, const QString &method)
{
    // Same count as calls(), but for a server other than m_server.
    return NumCheckService::methods(server).count(method);
}

} // namespace

void tst_FormNumCheck::twoProvidersEndToEnd()
{
    if (!qEnvironmentVariableIsSet("KOV_SLOW_TESTS"))
        QSKIP("slow: runs on the page's real timers; run with KOV_SLOW_TESTS set");
    SoapTestServer first;
    SoapTestServer second(QHostAddress(QStringLiteral("127.0.0.2")), first.port());
    QVERIFY(second.port() == first.port());
    qputenv("KOV_SERVICE_PORT", QByteArray::number(first.port()));
    QVERIFY(KOVDataBase::updateClientConfig({{"tekh", {"天启", QString(), "127.0.0.1", "86"}},
                                     {"dukh", {"地坤", QString(), "127.0.0.2", "86"}}},
                                    "127.0.0.1", "86"));
    answerProvider(first, "T");
    answerProvider(second, "D");
    QTemporaryDir files;
    QStringList numbers;
    // A thousand distinct numbers, each 7919 apart: 13900000000, then 13900007919, up to
    // 13907911081 for i = 999.
    for (int i = 0; i < 1000; ++i)
        numbers << QString::number(13900000000LL + i * 7919LL);
    const QString numberFile = files.filePath("n.txt");
    FileTest::writeText(numberFile, FileTest::lines(numbers));

    // The pages, ids and servers arrays share an index: pages[0] is tekh on first, pages[1] is
    // dukh on second.
    std::unique_ptr<FormNumCheck> pages[2] = {std::make_unique<FormNumCheck>(), std::make_unique<FormNumCheck>()};
    const QString ids[2] = {"tekh", "dukh"};
    SoapTestServer *servers[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        pages[i]->setClientID(ids[i]);
        pages[i]->show();
        // Each page signs on with its own usercode, e2etekh or e2edukh.
        pages[i]->setAccountInfo({{"usercode", "e2e" + ids[i]}, {"userpwd", "pw"}, {"ssohash", "sso-e2e"}});
    }
    for (auto &page : pages)
        QVERIFY(TestBound::waitUntil([&] { return page->m_formAccountInfo->userState() == 0; }));
    // One login on each server shows that neither page reached the other's host.
    QCOMPARE(countOf(first, "UserLogin"), 1);
    QCOMPARE(countOf(second, "UserLogin"), 1);
    // The page's own task timer drives every pass below; its 5 s period (checked above) only
    // spaces the passes out, so it ticks faster here.
    for (auto &page : pages) {
        QVERIFY(page->m_taskTimer->isActive());
        page->m_taskTimer->setInterval(100);
    }

    // A number file queued on each page through the list's add button and the submit dialog.
    for (auto &page : pages) {
        // The answerer handles the submit dialog that the add button opens. Inside it, a second
        // answerer picks the number file when Open is clicked, then the number option is chosen
        // and the form is submitted.
        DialogAnswerer answerer;
        answerer.handle([&](QWidget *dialog) {
            DialogAnswerer chooser;
            chooser.chooseFile(numberFile);
            QTest::mouseClick(dialog->findChild<QPushButton *>("pushButtonOpen"), Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QRadioButton *>("radioButtonNum"), Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton *>("pushButtonSubmit"), Qt::LeftButton);
        });
        QTest::mouseClick(page->m_formUpload->findChild<QPushButton *>("pushButtonAddFile"), Qt::LeftButton);
        // The submitted file shows as one row in the upload list.
        QCOMPARE(page->m_formUpload->findChild<QTableWidget *>("tableWidget")->rowCount(), 1);
    }
    // Packs go to each page's own server; the sync moves the batch to the monitor.
    for (int i = 0; i < 2; ++i) {
        auto *monitor = pages[i]->m_formDealing->findChild<QTableWidget *>("tableWidget");
        auto *uploads = pages[i]->m_formUpload->findChild<QTableWidget *>("tableWidget");
        // The wait ends once the batch appears in column 1 of the running table and the upload
        // table is disabled; both come only from the timer's own passes.
        QVERIFY(TestBound::waitUntil([&] {
            return TabTest::rowOf(monitor, 1, "B-" + QString(i == 0 ? "T" : "D")) >= 0 && !uploads->isEnabled();
        }));
    }
    for (int i = 0; i < 2; ++i) {
        QVERIFY(countOf(*servers[i], "PackTran") >= 1);
        QCOMPARE(countOf(*servers[i], "SubmitPnumFile"), 1);
        // The immediately invoked lambda picks the first SubmitPnumFile request, or an empty
        // Request if there is none. Its userHash must be that server's own login hash, e.g. H-D on
        // the second server.
        QCOMPARE(NumCheckService::argument(
                     [&] {
                         for (const auto &request : servers[i]->requests())
                             if (request.method == "SubmitPnumFile")
                                 return request;
                         return SoapTestServer::Request();
                     }(),
                     "userHash"),
                 QStringLiteral("H-") + (i == 0 ? "T" : "D"));
    }
    // The finished batch reaches the results tab; a double click saves the decoded result.
    finishBatch(first, "T");
    finishBatch(second, "D");
    for (int i = 0; i < 2; ++i) {
        auto *results = pages[i]->m_formFinished->findChild<QTableView *>("tableWidget");
        const QString batch = "B-" + QString(i == 0 ? "T" : "D");
        QVERIFY(TestBound::waitUntil([&] { return TabTest::rowOf(results, 0, batch) >= 0; }));
        // The result is saved as <batch>.zip in the temporary directory; the answerer picks that
        // path in the file dialog and presses Ok on what follows.
        const QString saved = files.filePath(batch + ".zip");
        DialogAnswerer answerer;
        answerer.chooseFile(saved);
        answerer.pressButton(QDialogButtonBox::Ok);
        const int row = TabTest::rowOf(results, 0, batch);
        // Tab 1 is made current and the event loop runs briefly, so the results view is laid out
        // and visualRect gives a real cell.
        pages[i]->findChild<QTabWidget *>("tabWidget")->setCurrentIndex(1);
        QTest::qWait(50);
        // Column 5 of the batch's row is the cell that gets clicked.
        const QRect cell = results->visualRect(results->model()->index(row, 5));
        // The press of a double click comes first, as from a mouse.
        QTest::mouseClick(results->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(results->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        // The second text the answerer saw must be the download success message.
        QCOMPARE(answerer.seenTexts().value(1), QStringLiteral("单子下载成功"));
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The saved file holds the decoded DlResultFile content.
        QCOMPARE(file.readAll(), QByteArray("result ") + (i == 0 ? "T" : "D"));
    }
    // One download per server: the single click before the double click does not bring a second
    // request.
    QCOMPARE(countOf(first, "DlResultFile"), 1);
    QCOMPARE(countOf(second, "DlResultFile"), 1);

    // Paused: a queued file waits and no sync asks; resumed: the file goes up.
    for (auto &page : pages)
        page->onSyncPause();
    // Passes that began before the pause end before the counts are taken.
    for (auto &page : pages)
        waitForThreads(*page);
    // These counts are taken after the in-flight passes have ended, so any later sync request
    // would raise them.
    const int pausedDeals = countOf(first, "GetDealInfo") + countOf(first, "GetFinishedInfo");
    const int pausedFees = countOf(first, "ChkUserFeeStatus");
    // A new upload row for the first page's user e2etekh, queued while paused.
    QCOMPARE(KOVDataBase::addFileUpload("bzjc", "tekh", "e2etekh", "n.txt", numberFile, "1", "1", ""), 0);
    // A tick of the task timer after the file was queued, and the passes it started.
    QSignalSpy ticks(pages[0]->m_taskTimer, &QTimer::timeout);
    // KOV_WAIT_SIGNAL waits for one timeout of the 100 ms timer; the passes that tick started are
    // waited for next.
    KOV_WAIT_SIGNAL(ticks);
    waitForThreads(*pages[0]);
    // Neither the sync nor the upload sent anything during the paused tick.
    QCOMPARE(countOf(first, "GetDealInfo") + countOf(first, "GetFinishedInfo"), pausedDeals);
    QCOMPARE(countOf(first, "ChkUserFeeStatus"), pausedFees);
    for (auto &page : pages)
        page->onSyncResume();
    // Once resumed, the queued file's upload shows as a new ChkUserFeeStatus request.
    QVERIFY(TestBound::waitUntil([&] { return countOf(first, "ChkUserFeeStatus") > pausedFees; }));

    // A QPointer becomes null when its object is destroyed, so these entries show afterwards
    // whether each timer and worker went with its page.
    QList<QPointer<QObject>> parts;
    for (auto &page : pages) {
        page->stopService();
        QVERIFY(!anyThreadRunning(*page));
        parts << page->m_taskTimer << page->m_heartBeatTimer << page->m_autoLogin << page->m_autoHeartBeat
              << page->m_autoSync << page->m_autoUpload;
    }
    for (auto &page : pages)
        page.reset();
    // Objects released with deleteLater are destroyed only when deferred deletes are delivered, so
    // those events are flushed before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // No timer or thread of a page is left to call: each went with its page.
    for (const QPointer<QObject> &part : parts)
        QVERIFY(part.isNull());
}

KOV_WIDGET_TEST_MAIN(tst_FormNumCheck)
#include "tst_FormNumCheck.moc"
