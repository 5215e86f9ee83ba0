/*
 * Tests the anti-abuse page FormWool against a test database and a SoapTestServer that WoolService
 * points the page's service calls at. init empties three tables and gives each service method a
 * default reply. Tests drive the page directly: setAccountInfo hands over a sign-on map, and
 * onTimeOutTask is the timer tick that starts the upload worker m_upload and the sync worker
 * m_sync. tickAndWait joins both workers, so the server's recorded requests and the tables can be
 * checked afterwards. Stalled replies catch a worker in the middle of a call, to check that
 * sign-out, stopService and destruction stop it.
 */
#include <abuse/AutoSyncData.h>
#include <abuse/AutoUploadFile.h>
#include <abuse/FormWool.h>
#include <abuse/FormWoolFinished.h>
#include <shared/checktabs/FormAccountInfo.h>

#include "WoolService.h"

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <FileTestHelpers.h>
#include <Screenshot.h>
#include <SqlTestHelpers.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <core/widgets/CacheWebView.h>
#include <database/KOVDataBase.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using Row = QMap<QString, QString>;

namespace {

const QString UserCode = QStringLiteral("u1");
// A sign-on map: no service login key ("userhash"), so the panel never builds an account page.
const Row Account{{"usercode", UserCode}, {"ssohash", "S-1"}};
// Success with zero rows. It is the default reply for both list methods, so a pass finds no
// running or finished tasks.
const QString Empty = QStringLiteral(R"({"rtnCode":1,"rsCount":0})");

} // namespace

class tst_FormWool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pageIsTheFormWithFourTabs();
    void loadingAnimationShowsWholeInEachTab();
    void emptyMapBeforeASignOnStartsNothing();
    void signedMapsStartTheTimerOnceAndReachTheWorkers();
    void tickWithBothWorkersRunningOnlyLogsTheStart();
    void pausedTicksSendNothingUntilResumed();
    void logoutDuringAStalledPackStopsTheService();
    void deletingThePageDuringAStalledPackStopsFirst();
    void queuedFileBecomesARunningThenAFinishedTask();
    void accountStripKeyedByTheSignOn();

private:
    int queueFile();
    static QString uploadState(int fileId);
    // One tick, then the passes it started run to their end.
    static void tickAndWait(FormWool &page);
    // The calls of the workers: all but the account strip's balance queries.
    QStringList workerMethods() const;
    // True while either worker thread still runs. Tests use it to check that stopping joined both
    // workers.
    static bool running(const FormWool &page) { return page.m_upload->isRunning() || page.m_sync->isRunning(); }

    // Also set as TMPDIR in initTestCase, so temporary files resolved through TMPDIR land here.
    QTemporaryDir m_temp;
    std::unique_ptr<DbTestFixture> m_database;
    // A fresh server for each test, created in init and destroyed in cleanup, so recorded requests
    // and stalls never carry over between tests.
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_FormWool::initTestCase()
{
    QVERIFY(m_temp.isValid());
    // TMPDIR is set before the database fixture or any page exists.
    qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_FormWool::init()
{
    QVERIFY(SqlTest::exec("delete from user.FILE_UPLOAD"));
    QVERIFY(SqlTest::exec("delete from user.WOOL_CHECK_DEALING"));
    QVERIFY(SqlTest::exec("delete from user.WOOL_CHECK_FINISHED"));
    m_server = std::make_unique<SoapTestServer>();
    WoolService::pointAt(*m_server);
    m_server->answerReturn("GetfhymTask", Empty);
    m_server->answerReturn("GetfhymHt", Empty);
    m_server->answerReturn("UserServiceVerify", R"({"rtnCode":1})");
    m_server->answerReturn("PackTran", R"({"rtnCode":1})");
    m_server->answerReturn("PackMerge", R"({"rtnCode":1,"fileHash":"FH"})");
    // The taskid "77" in this reply is the id that queuedFileBecomesARunningThenAFinishedTask
    // later reports back as running and then as finished.
    m_server->answerReturn("SubmitfhymFile", R"({"rtnCode":2,"rtnMemo":"m","taskid":"77","inserttime":"t"})");
    m_server->answerReturn("GetUserBalance",
                           R"({"rtnCode":1,"remainmoney":"12","giftmoney":"1","topaymoney":"3","validnum":"9"})");
}

QStringList tst_FormWool::workerMethods() const
{
    // Balance queries are dropped because the account strip asks for the balance on every
    // setAccountInfo: two maps give two GetUserBalance calls even when no worker ran.
    QStringList methods = WoolService::methods(*m_server);
    methods.removeAll("GetUserBalance");
    return methods;
}

void tst_FormWool::cleanup()
{
    // Destroying the server after each test also ends any reply still stalled.
    m_server.reset();
}

int tst_FormWool::queueFile()
{
    // A segment file, sent as it is in one pack.
    const QString path = m_temp.filePath("segments.txt");
    FileTest::writeText(path, "1390001\r\n");
    // The row mirrors what the dialog stores: module "wool", empty client, type "2" for segments,
    // task "1" and empty memo. A nonzero return marks the test failed.
    if (KOVDataBase::addFileUpload("wool", "", UserCode, "segments.txt", path, "2", "1", "") != 0)
        QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    // The highest FILE_ID is taken as the id of the row just added.
    return SqlTest::value("select max(FILE_ID) from user.FILE_UPLOAD").toInt();
}

QString tst_FormWool::uploadState(int fileId)
{
    return SqlTest::value("select UPLOAD_STATE from user.FILE_UPLOAD where FILE_ID = ?", {fileId}).toString();
}

void tst_FormWool::tickAndWait(FormWool &page)
{
    // The tick is called directly rather than waiting for the 5000 ms timer; the waits then join
    // whichever workers it started.
    page.onTimeOutTask();
    KOV_WAIT_THREAD(*page.m_upload);
    KOV_WAIT_THREAD(*page.m_sync);
}

void tst_FormWool::pageIsTheFormWithFourTabs()
{
    DebugCapture capture;
    FormWool page;
    QCOMPARE(page.size(), QSize(612, 385));
    auto *tabs = page.findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
    QCOMPARE(tabs->currentIndex(), 0);
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    QCOMPARE(texts, (QStringList{"上传数据", "下载数据", "费用查询", "充值查询"}));
    auto *finished = page.findChild<FormWoolFinished *>();
    QVERIFY(finished);
    // The finished-task list sits inside the download tab.
    QCOMPARE(finished->parentWidget(), page.findChild<QWidget *>("tabDownload"));
    // The panel beside the tabs, 280 pixels wide; without its page row (offline) it shows the
    // program's own empty page.
    auto *panel = page.findChild<QWidget *>("FormAd");
    QVERIFY(panel);
    auto *view = panel->findChild<CacheWebView *>();
    QVERIFY(view);
    QCOMPARE(view->maximumWidth(), 280);
    KOV_TRY_COMPARE(view->url(), QUrl("qrc:/nopage.htm"));
    // Sign-on, tab and size are set so the screenshot shows the download tab of a signed-on page.
    page.setAccountInfo(Account);
    tabs->setCurrentIndex(1);
    page.resize(WidgetTest::PageSize);
    QVERIFY(Screenshot::save(&page, "KOVWool"));
    // Stops the service that the sign-on started before the page goes out of scope.
    page.stopService();
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "FormWool Creating."), 1);
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "FormWool Created."), 1);
}

void tst_FormWool::loadingAnimationShowsWholeInEachTab()
{
    FormWool page;
    page.setAccountInfo(Account);
    page.resize(WidgetTest::PageSize);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page, TestBound::remainingMs()));
    auto *tabs = page.findChild<QTabWidget *>("tabWidget");
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        Screenshot::save(&page, "KOVWool", QStringLiteral("loading-%1").arg(i));
        // Cells scroll, so the fit check leaves them alone: the table must show the movie itself.
        for (QTableView *table : tabs->widget(i)->findChildren<QTableView *>()) {
            for (QLabel *label : table->viewport()->findChildren<QLabel *>()) {
                // Only visible labels that carry a movie are checked.
                if (!label->movie() || !label->isVisible())
                    continue;
                // The failure message names the tab, the label's geometry and the viewport size.
                QVERIFY2(table->viewport()->rect().contains(label->geometry()),
                         qPrintable(QStringLiteral("%1: %2,%3 %4x%5 in %6x%7")
                                        .arg(tabs->tabText(i))
                                        .arg(label->x())
                                        .arg(label->y())
                                        .arg(label->width())
                                        .arg(label->height())
                                        .arg(table->viewport()->width())
                                        .arg(table->viewport()->height())));
            }
        }
    }
    page.stopService();
}

void tst_FormWool::emptyMapBeforeASignOnStartsNothing()
{
    queueFile();
    FormWool page;
    // A map with a user code but no ssohash leaves the timer off. Even a forced tick sends no
    // request at all, not even a balance query, though a row is queued.
    page.setAccountInfo({{"usercode", UserCode}});
    QVERIFY(!page.m_timer->isActive());
    tickAndWait(page);
    QVERIFY(m_server->requests().isEmpty());
}

void tst_FormWool::signedMapsStartTheTimerOnceAndReachTheWorkers()
{
    FormWool page;
    page.setAccountInfo(Account);
    QVERIFY(page.m_timer->isActive());
    // The tick period is 5000 ms.
    QCOMPARE(page.m_timer->interval(), 5000);
    const int timerId = page.m_timer->timerId();
    Row second = Account;
    second.insert("ssohash", "S-2");
    page.setAccountInfo(second);
    // An unchanged timer id shows that the second map did not restart the timer.
    QCOMPARE(page.m_timer->timerId(), timerId);

    // Each map reached the account strip, which asked for the balance with it.
    const auto balances = WoolService::requestsOf(*m_server, "GetUserBalance");
    QCOMPARE(balances.size(), 2);
    // The strip sends the map's ssohash as userHash, so the second query carries "S-2".
    QCOMPARE(WoolService::arguments(balances.at(1)).value("userHash"), QString("S-2"));
    // The second map reached the sync worker, whose pass is forced.
    tickAndWait(page);
    QCOMPARE(workerMethods(), (QStringList{"GetfhymTask", "GetfhymHt"}));
    // mid skips the two balance requests, which were sent before the tick.
    for (const auto &request : m_server->requests().mid(balances.size()))
        QCOMPARE(WoolService::arguments(request).value("userHash"), QString("S-2"));
    // ... and the upload worker, which sends its rows with it.
    const int id = queueFile();
    tickAndWait(page);
    // After the upload pass the queued row is at state "3", and its pack call carried the second
    // map's hash.
    QCOMPARE(uploadState(id), QString("3"));
    QCOMPARE(WoolService::arguments(WoolService::requestsOf(*m_server, "PackTran").first()).value("userHash"),
             QString("S-2"));
}

void tst_FormWool::tickWithBothWorkersRunningOnlyLogsTheStart()
{
    queueFile();
    // Both workers stall on their first call, so they are still running at the second tick.
    m_server->answerStall("GetfhymTask");
    m_server->answerStall("UserServiceVerify");
    FormWool page;
    page.setAccountInfo(Account);
    DebugCapture capture;
    page.onTimeOutTask();
    // The balance and both stalled calls.
    QVERIFY(m_server->waitForRequests(3));
    QCOMPARE(capture.takeLines(), (QStringList{"FormWool::onTimeOutTask start",
                                               "FormWool::onTimeOutTask m_upload->start()",
                                               "FormWool::onTimeOutTask m_sync->start()"}));
    page.onTimeOutTask();
    // With both workers still busy, the second tick logs only its start and starts neither worker
    // again.
    QCOMPARE(capture.takeLines(), QStringList{"FormWool::onTimeOutTask start"});
    // The two stalled calls are the only worker requests; the second tick sent none.
    QCOMPARE(workerMethods().size(), 2);
    page.stopService();
    // stopService must end both stalled calls and join their threads.
    QVERIFY(!running(page));
}

void tst_FormWool::pausedTicksSendNothingUntilResumed()
{
    const int id = queueFile();
    FormWool page;
    page.setAccountInfo(Account);
    page.onSyncPause();
    // Two ticks show that the pause holds beyond a single tick.
    tickAndWait(page);
    tickAndWait(page);
    QVERIFY(workerMethods().isEmpty());
    // State "0" shows that the row was not touched while paused.
    QCOMPARE(uploadState(id), QString("0"));
    page.onSyncResume();
    tickAndWait(page);
    QCOMPARE(uploadState(id), QString("3"));
    QVERIFY(WoolService::methods(*m_server).contains("GetfhymTask"));
}

void tst_FormWool::logoutDuringAStalledPackStopsTheService()
{
    const int id = queueFile();
    m_server->answerStall("PackTran");
    m_server->answerStall("GetfhymTask");
    FormWool page;
    page.setAccountInfo(Account);
    page.onTimeOutTask();
    // The balance, the permission, the stalled pack and the stalled running tasks.
    QVERIFY(m_server->waitForRequests(4));

    // An empty map is a sign-out.
    page.setAccountInfo({});
    // Joined at once: the stalled calls were cancelled.
    QVERIFY(!running(page));
    QVERIFY(!page.m_timer->isActive());
    // The row keeps state "2", where the cancelled pack left it, rather than returning to "0" or
    // reaching "3".
    QCOMPARE(uploadState(id), QString("2"));
    const int requests = m_server->requests().size();
    tickAndWait(page);
    // After sign-out a tick sends nothing, since the request count is unchanged.
    QCOMPARE(m_server->requests().size(), requests);

    // A new sign-on uploads the row.
    m_server->answerReturn("PackTran", R"({"rtnCode":1})");
    m_server->answerReturn("GetfhymTask", Empty);
    page.setAccountInfo(Account);
    QVERIFY(page.m_timer->isActive());
    tickAndWait(page);
    QCOMPARE(uploadState(id), QString("3"));
}

void tst_FormWool::deletingThePageDuringAStalledPackStopsFirst()
{
    const int id = queueFile();
    m_server->answerStall("PackTran");
    auto page = std::make_unique<FormWool>();
    page->setAccountInfo(Account);
    page->onTimeOutTask();
    // Waits until the pack request has reached the server, so the upload worker is inside the
    // stalled call.
    KOV_TRY_VERIFY(!WoolService::requestsOf(*m_server, "PackTran").isEmpty());
    DebugCapture capture;
    page.reset();
    // Destruction cancels the pack and leaves the row at state "2", like a sign-out does.
    QCOMPARE(uploadState(id), QString("2"));
    const QString log = capture.text();
    const int destroyed = log.indexOf("FormWool Destroyed.");
    // Both workers' destruction lines must come before the page's own line.
    QVERIFY(destroyed > 0);
    QVERIFY(log.indexOf("FormWool.AutoUpload Destroyed.") >= 0);
    QVERIFY(log.indexOf("FormWool.AutoUpload Destroyed.") < destroyed);
    QVERIFY(log.indexOf("FormWool.AutoSyncData Destroyed.") >= 0);
    QVERIFY(log.indexOf("FormWool.AutoSyncData Destroyed.") < destroyed);
}

void tst_FormWool::queuedFileBecomesARunningThenAFinishedTask()
{
    const int id = queueFile();
    FormWool page;
    page.setAccountInfo(Account);
    tickAndWait(page);
    QCOMPARE(uploadState(id), QString("3"));

    // The service lists the submitted task as running: it leaves the queue.
    m_server->answerReturn("GetfhymTask", WoolService::listReply(1, {{{"taskid", "77"}, {"state", "4"}}}));
    tickAndWait(page);
    QCOMPARE(SqlTest::value("select count(*) from user.FILE_UPLOAD").toInt(), 0);
    QCOMPARE(KOVDataBase::getWoolCheckDealingInfos(UserCode).value("taskid"), QString("77"));

    // Then as finished, not yet downloaded.
    m_server->answerReturn("GetfhymTask", Empty);
    m_server->answerReturn("GetfhymHt",
                           WoolService::listReply(1, {{{"taskid", "77"}, {"isdeliver", "0"}, {"hmzs", "3"}, {"zcsl", "1"}}}));
    tickAndWait(page);
    QVERIFY(KOVDataBase::getWoolCheckDealingInfos(UserCode).isEmpty());
    // Queried with "0", the same value the reply sent as isdeliver; zcsl is copied from the reply.
    const auto finished = KOVDataBase::getWoolCheckFinishInfos(UserCode, "0");
    QCOMPARE(finished.value("taskid"), QString("77"));
    QCOMPARE(finished.value("zcsl"), QString("1"));

    page.stopService();
    QVERIFY(!running(page));
    QVERIFY(!page.m_timer->isActive());
}

void tst_FormWool::accountStripKeyedByTheSignOn()
{
    FormWool page;
    const auto label = [&page](const char *name) { return page.findChild<QLabel *>(name)->text(); };
    // Before any sign-on the strip shows its sign-on prompt, and the login button only emits
    // buttonLoginClick.
    QCOMPARE(label("labelTip"), QString("您需要"));
    QCOMPARE(label("labelTip2"), QString("才可以使用该功能！"));
    QSignalSpy login(&page, &FormWool::buttonLoginClick);
    QTest::mouseClick(page.findChild<QPushButton *>("pushButtonLogin"), Qt::LeftButton);
    QCOMPARE(login.size(), 1);

    page.setAccountInfo(Account);
    // The reply's remainmoney 12 and topaymoney 3 are shown with a currency sign.
    QCOMPARE(label("labelUserBlance"), QString("￥12"));
    QCOMPARE(label("labelToPay"), QString("待付金额:￥3"));
    QVERIFY(page.findChild<QPushButton *>("pushButtonBind")->isHidden());
    Screenshot::save(page.findChild<QWidget *>("FormAccountInfo"), "KOVWool");

    // Signed out: the strip asks for a sign-on again; a user code alone means no service.
    page.setAccountInfo({});
    QCOMPARE(label("labelTip"), QString("您需要"));
    const int balances = WoolService::requestsOf(*m_server, "GetUserBalance").size();
    auto *strip = page.findChild<QWidget *>("FormAccountInfo");
    QVERIFY(strip);
    // Fed a map with only a user code, the strip shows the service-unreachable text and sends no
    // balance query, since the count stays the same.
    qobject_cast<checktabs::FormAccountInfo *>(strip)->setAccountInfo({{"usercode", UserCode}});
    QCOMPARE(label("labelTip"), QString("防薅羊毛检测服务无法连接！"));
    QCOMPARE(WoolService::requestsOf(*m_server, "GetUserBalance").size(), balances);
    page.stopService();
}

KOV_WIDGET_TEST_MAIN(tst_FormWool)
#include "tst_FormWool.moc"
