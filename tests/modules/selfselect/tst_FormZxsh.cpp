/*
 * Tests FormZxsh, the page that holds the account strip, the command area, three tabs, a web panel
 * and a timer that starts sync passes run by two worker threads. init empties the two task tables,
 * sets a service parameter and registers a default answer for each method the page calls on
 * sign-in, so a test only overrides what it exercises. The tests reach members such as m_timer,
 * m_syncData and the tab forms directly. They cover the signed-off state, repeated sign-on wiring
 * each connection once, stopService followed by sign-on, an order from the segment dialog through
 * sync and download, and a reservation from the reservations tab. They also cover deleting the
 * page while a sync call is blocked and the web panel following the user.
 */
#include <selfselect/FormZxsh.h>

#include <selfselect/AutoSyncZxshData_p.h>
#include <selfselect/AutoSyncZxshSltPackno_p.h>
#include <selfselect/DialogSelectSegment_p.h>
#include <selfselect/FormAccountInfo_p.h>
#include <selfselect/FormCommandArea_p.h>
#include <selfselect/FormShkjFree_p.h>
#include <selfselect/FormShkjHotArea_p.h>
#include <selfselect/FormShkjReserve_p.h>

#include "PackArchive.h"
#include "ZxshService.h"

#include <core/widgets/CacheWebView.h>
#include <database/KOVDataBase.h>
#include <database/ZxshDB.h>
#include <shared/quickcheck/FormAd.h>

#include <ChildCheck.h>
#include <DbTestFixture.h>
#include <HttpTestServer.h>
#include <DebugCapture.h>
#include <DialogAnswerer.h>
#include <Screenshot.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QWebView>
#include <QtTest>

#include <algorithm>
#include <memory>

using ZxshService::Row;

namespace {

const QString UserHash = QStringLiteral("HASH-2b7a");
const Row Account{{"usercode", "u1"}, {"ssohash", UserHash}, {"username", "张三"}};

// Builds a GetUserZXSHServiceInfo reply from a used and a maximum monthly count. The other quota
// fields and the month bounds are fixed.
QString quota(int used, int max)
{
    return QStringLiteral(R"({"rtnCode":1,"monthDownShzs":"%1","monthMaxDownShzs":"%2",)"
                          R"("zxshMonthDownShzs":"0","zxshMonthMaxDownShzs":"5000",)"
                          R"("zxshMonthDownIn7dayShzs":"0","zxshMonthMaxDownIn7dayShzs":"5000",)"
                          R"("monthStartTime":"2026-12-01 00:00:00","monthEndTime":"2026-12-31 23:59:59"})")
        .arg(used)
        .arg(max);
}

// Builds one GetZxshTaskInfo record for ssid with the given dealstatus; inserttime is the current
// time, so the task reads as new.
QString task(const QString &ssid, const QString &status)
{
    return ZxshService::records({{{"ssid", ssid}, {"dealstatus", status}, {"province", "广东"}, {"city", "深圳"},
                                  {"updatedays", "7"}, {"isp", "0"}, {"neednum", "200"}, {"rpnum", "180"},
                                  {"inserttime", QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss")},
                                  {"finishtime", ""}}});
}

} // namespace

class tst_FormZxsh : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void signedOffPageStartsNothing();
    void signOnOffOnWiresOnce();
    void stopServiceThenSignOnSyncsAgain();
    void orderSyncAndDownloadEndToEnd();
    void reservationFromTheReservationsTab();
    void destructionEndsABlockedPass();
    void webPanelFollowsTheUser();

private:
    QTabWidget *tabs(FormZxsh &page) { return page.findChild<QTabWidget *>("tabWidget"); }
    // The task list belongs to the free-list tab, m_free, not to the page itself.
    QTableWidget *taskTable(FormZxsh &page) { return page.m_free->findChild<QTableWidget *>("tableWidget"); }

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
    // The account service's pages and the module's public page of the web panel.
    HttpTestServer m_pages;
    // Exported files go here, and the directory is removed with the test object.
    QTemporaryDir m_saves;
};

void tst_FormZxsh::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    m_pages.serve("/account.html", "<html><head><title>自选实号</title></head><body style='background:#fff6e0'>"
                                   "<h3>自选实号包月</h3><p>本月已开通，可按地区选择实号包下载。</p></body></html>");
    m_pages.serve("/zxsh.html", "<html><head><title>自选实号</title></head><body><h3>自选实号</h3>"
                                "<p>登录后查看您的服务。</p></body></html>");
    // Signed on, the web panel loads the account page through this setting; signed off, it loads
    // the page stored under ad_app2_zxsh.
    QVERIFY(SqlTest::exec("update sys.config set value=? where name='sso_account_url'", {m_pages.url("/account.html")}));
    QVERIFY(KOVDataBase::updatePageAd({{"ad_app2_zxsh", m_pages.url("/zxsh.html")}}));
}

void tst_FormZxsh::init()
{
    // The database lives for the whole run, so task rows left by one test are removed before the
    // next.
    QVERIFY(SqlTest::exec("delete from user.SHKJ_ZXSH_TASK"));
    QVERIFY(SqlTest::exec("delete from user.SHKJ_ZXSH_TASK_PACKNO"));
    QVERIFY(KOVDataBase::updateSrvParam("vorn2", {{"ZxshPnumMaxSize", "1000"}}));
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(ZxshService::pointAt(*m_server));
    // Every method the page calls after sign-in gets an empty or successful default; tests
    // override single answers after init.
    m_server->answerReturn("GetZxshTaskInfo", ZxshService::records({}));
    m_server->answerReturn("GetUsrSlfSltPackSltInfo", ZxshService::records({}));
    m_server->answerReturn("GetUserZXSHServiceInfo", quota(100, 1000));
    m_server->answerReturn("GetMyHmyyInfo", ZxshService::records({}));
    m_server->answerReturn("GetHotAreaUpdateInfo", ZxshService::records({}));
    m_server->answerReturn("GetPackRealPnumInfo", PackArchive::packs("广东", "深圳", 4));
    m_server->answerReturn("Encrypt", R"({"rtnCode":1,"encryptData":"e"})");
    m_server->answerReturn("GetServerTime", R"({"rtnCode":1,"serverTime":"2026-12-12 16:40:33"})");
}

void tst_FormZxsh::cleanup()
{
    m_server.reset();
}

void tst_FormZxsh::signedOffPageStartsNothing()
{
    FormZxsh page;
    QCOMPARE(tabs(page)->count(), 3);
    QCOMPARE(tabs(page)->tabText(0), QString("自选实号列表"));
    QCOMPARE(tabs(page)->tabText(1), QString("热点区域"));
    QCOMPARE(tabs(page)->tabText(2), QString("我的预约"));
    QCOMPARE(tabs(page)->currentIndex(), 0);
    // The timer only runs once an account is set.
    QVERIFY(!page.m_timer->isActive());
    DialogAnswerer answerer;
    // While signed off, neither signal may open a dialog, switch tabs or send a request.
    emit page.m_hotArea->rowButtonClicked("HOTAREA", "广东-深圳");
    emit page.m_commandArea->zxshReserveDataUpdated();
    // Slots connected to the signals have run when they return; a queued reaction runs now.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(answerer.answered(), 0);
    QCOMPARE(tabs(page)->currentIndex(), 0);
    QCOMPARE(m_server->requests().size(), 0);
    // The strip's sign-in button reaches the host.
    QSignalSpy login(&page, &FormZxsh::buttonLoginClick);
    KOV_FIND_CHILD(signIn, QPushButton, page.m_accountInfo, "pushButtonLogin");
    signIn->click();
    QCOMPARE(login.size(), 1);
}

void tst_FormZxsh::signOnOffOnWiresOnce()
{
    FormZxsh page;
    // Signing on, off and on again must not connect signals twice, which the single dialog and the
    // single quota request below verify.
    page.setAccountInfo(Account);
    page.setAccountInfo({});
    page.setAccountInfo(Account);
    QVERIFY(page.m_timer->isActive());
    QCOMPARE(page.m_timer->interval(), 5000);

    // One row button opens one dialog.
    DialogAnswerer answerer;
    int dialogs = 0;
    answerer.handle([&](QWidget *dialog) {
        ++dialogs;
        // The dialog is closed only after its tree is enabled, so its own loading has finished
        // first.
        TestBound::waitUntil(
            [dialog] { return dialog->findChild<QTreeView *>("treeView")->isEnabled(); });
        dialog->close();
    });
    // The dialog runs inside the emit, as would a second one of a second connection.
    emit page.m_hotArea->rowButtonClicked("HOTAREA", "广东-深圳");
    QCOMPARE(dialogs, 1);
    QCOMPARE(answerer.answered(), 1);

    // One order signal reaches the strip once: one quota request.
    const int quotas = ZxshService::count(*m_server, "GetUserZXSHServiceInfo");
    emit page.m_commandArea->zxshDownDataUpdated();
    QCOMPARE(ZxshService::count(*m_server, "GetUserZXSHServiceInfo"), quotas + 1);

    // Signed off, ticks start no pass.
    page.setAccountInfo({});
    const int requests = m_server->requests().size();
    QSignalSpy ticks(page.m_timer, &QTimer::timeout);
    page.m_timer->setInterval(10);
    KOV_TRY_VERIFY(ticks.size() >= 5);
    QCOMPARE(m_server->requests().size(), requests);
    QVERIFY(page.m_timer->isActive());
}

void tst_FormZxsh::stopServiceThenSignOnSyncsAgain()
{
    FormZxsh page;
    page.setAccountInfo(Account);
    page.m_timer->setInterval(10);
    // One pass is counted before stopService, which stops the timer and the data sync thread.
    // Signing on again restarts the timer, and a second pass follows.
    KOV_TRY_COMPARE(ZxshService::count(*m_server, "GetZxshTaskInfo"), 1);
    page.stopService();
    QVERIFY(!page.m_timer->isActive());
    QVERIFY(!page.m_syncData->isRunning());
    page.setAccountInfo(Account);
    QVERIFY(page.m_timer->isActive());
    page.m_timer->setInterval(10);
    KOV_TRY_COMPARE(ZxshService::count(*m_server, "GetZxshTaskInfo"), 2);
}

void tst_FormZxsh::orderSyncAndDownloadEndToEnd()
{
    m_server->answerReturn("UserServiceVerify", R"({"rtnCode":1})");
    m_server->answerReturn("SubmitZxshTask", R"({"rtnCode":1,"ssid":"SS-1"})");
    // The result file carries "result bytes" in base64, which the download must write back decoded
    // to the chosen path.
    m_server->answerReturn("DlZxshResultFile",
                           QStringLiteral(R"({"rtnCode":1,"fileName":"r.zip","fileContent":"%1"})")
                               .arg(QString::fromLatin1(QByteArray("result bytes").toBase64())));
    QVERIFY(KOVDataBase::updateExportDir(m_saves.path()));
    FormZxsh page;
    page.setAccountInfo(Account);
    page.resize(1100, 620);
    page.show();
    // Starting on tab 1 lets the test see the order switch the page to the list on tab 0.
    tabs(page)->setCurrentIndex(1);

    DialogAnswerer answerer;
    int quotasWhileOpen = -1;
    QString statusWhileOpen;
    int tabWhileOpen = -1;
    answerer.handle([&](QWidget *widget) {
        auto *dialog = qobject_cast<DialogSelectSegment *>(widget);
        QVERIFY(dialog);
        QTreeView *tree = dialog->findChild<QTreeView *>("treeView");
        dialog->setRegion("广东", "深圳");
        KOV_TRY_VERIFY(tree->isEnabled());
        QTableWidget *grid = dialog->findChild<QTableWidget *>("tableWidget");
        grid->item(0, 0)->setSelected(true);
        grid->item(0, 1)->setSelected(true);
        const int before = ZxshService::count(*m_server, "GetUserZXSHServiceInfo");
        // Two boxes follow the download button, a confirmation answered Yes and a notice answered
        // Ok, so both answers are queued first.
        DialogAnswerer boxes;
        boxes.pressButton(QDialogButtonBox::Yes);
        boxes.pressButton(QDialogButtonBox::Ok);
        dialog->findChild<QPushButton *>("pushButtonToDown")->click();
        // While the dialog is open: the list shows the new task on tab 0, and the strip asked
        // for the quota (besides the order's own reading and the dialog's fee line).
        statusWhileOpen = taskTable(page)->item(0, 8) ? taskTable(page)->item(0, 8)->text() : QString();
        tabWhileOpen = tabs(page)->currentIndex();
        quotasWhileOpen = ZxshService::count(*m_server, "GetUserZXSHServiceInfo") - before;
        dialog->close();
    });
    // The click opens the segment dialog, and the handler above runs inside it before mouseClick
    // returns.
    QTest::mouseClick(page.m_commandArea->findChild<QPushButton *>("pushButtonFree"), Qt::LeftButton);
    QCOMPARE(statusWhileOpen, QString("未处理"));
    QCOMPARE(tabWhileOpen, 0);
    // Three quota requests come while the dialog is open: the order's own reading, the dialog's
    // fee line and the strip's refresh.
    QCOMPARE(quotasWhileOpen, 3);
    const QStringList submitted = ZxshService::lastValues(*m_server, "SubmitZxshTask");
    QCOMPARE(submitted.mid(0, 5), (QStringList{"广东", "深圳", "7", "0", "1"}));
    // The sixth value is a comma list with three entries.
    QCOMPARE(submitted.value(5).count(','), 2);

    // The service reports the task processed; the next tick of the real timer syncs it. The
    // timer's 5 s period only spaces the passes out: it ticks faster until the list shows it.
    m_server->answerReturn("GetZxshTaskInfo", task("SS-1", "2"));
    page.m_timer->setInterval(10);
    KOV_TRY_VERIFY(taskTable(page)->item(0, 8) && taskTable(page)->item(0, 8)->text() == "处理完毕");
    // Back to its period; the passes under way end and refresh the list before its buttons are used.
    page.m_timer->setInterval(5000);
    KOV_WAIT_THREAD(*page.m_syncData);
    KOV_WAIT_THREAD(*page.m_syncPackno);
    QCoreApplication::sendPostedEvents();
    // A processed task shows its status in red, and its download button in column 10 is enabled.
    QCOMPARE(taskTable(page)->item(0, 8)->foreground().color(), QColor(Qt::red));
    auto *download = qobject_cast<QPushButton *>(taskTable(page)->cellWidget(0, 10));
    QVERIFY(download->isEnabled());
    QWebView *view = page.m_ad->findChild<QWebView *>();
    // The screenshot waits for the web panel to finish loading its titled page.
    TestBound::waitUntil([view] { return view->title() == QString("自选实号"); });
    Screenshot::save(&page, "kovzxsh");

    const int quotas = ZxshService::count(*m_server, "GetUserZXSHServiceInfo");
    const QString path = m_saves.filePath("result.zip");
    // The file dialog's name field gets the target path before accepting, and Ok answers the
    // notice that follows.
    answerer.handle([&](QWidget *widget) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        dialog->findChild<QLineEdit *>("fileNameEdit")->setText(path);
        static_cast<QDialog *>(dialog)->accept();
    });
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(download, Qt::LeftButton);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("result bytes"));
    // A downloaded task turns blue, and the strip reads the quota once more.
    QCOMPARE(taskTable(page)->item(0, 8)->text(), QString("下载完毕"));
    QCOMPARE(taskTable(page)->item(0, 8)->foreground().color(), QColor(Qt::blue));
    QCOMPARE(ZxshService::count(*m_server, "GetUserZXSHServiceInfo"), quotas + 1);
}

void tst_FormZxsh::reservationFromTheReservationsTab()
{
    m_server->answerReturn("GetMyHmyyInfo",
                           ZxshService::records({{{"serialnum", "1"}, {"ordid", "O1"}, {"province", "广东"},
                                                  {"city", "深圳"}, {"attennum", "3"}, {"ordtime", "2026-12-01"},
                                                  {"state", "1"}, {"updatetime", "30"}, {"updatenum", "0"}}}));
    m_server->answerReturn("SubmitHmyy", R"({"rtnCode":1})");
    FormZxsh page;
    page.setAccountInfo(Account);
    QCOMPARE(tabs(page)->currentIndex(), 0);
    const int fetches = ZxshService::count(*m_server, "GetMyHmyyInfo");
    DialogAnswerer answerer;
    int fetchesWhenTabShown = -1;
    // The lambda records the fetch count at the moment the tab changes, to show that the list was
    // fetched again before tab 2 appeared.
    connect(tabs(page), &QTabWidget::currentChanged, this,
            [&] { fetchesWhenTabShown = ZxshService::count(*m_server, "GetMyHmyyInfo"); });
    answerer.handle([&](QWidget *dialog) {
        KOV_TRY_VERIFY(dialog->findChild<QTreeView *>("treeView")->isEnabled());
        DialogAnswerer boxes;
        boxes.pressButton(QDialogButtonBox::Yes);
        boxes.pressButton(QDialogButtonBox::Ok);
        // Yes confirms the reservation and Ok closes the result notice, both shown by the order
        // button inside the dialog.
        dialog->findChild<QPushButton *>("pushButtonOrder")->click();
    });
    QTableWidget *reservations = page.m_reserve->findChild<QTableWidget *>("tableWidget");
    // Column 11 holds the row's button, which opens the segment dialog for that region.
    qobject_cast<QPushButton *>(reservations->cellWidget(0, 11))->click();
    // SubmitHmyy sends province, city, "0" and the user's hash, in that order.
    QCOMPARE(ZxshService::lastValues(*m_server, "SubmitHmyy"), (QStringList{"广东", "深圳", "0", UserHash}));
    QCOMPARE(fetchesWhenTabShown, fetches + 1);
    QCOMPARE(tabs(page)->currentIndex(), 2);
}

void tst_FormZxsh::destructionEndsABlockedPass()
{
    // GetZxshTaskInfo is never answered, so the sync pass stays blocked inside that call.
    m_server->answerStall("GetZxshTaskInfo");
    // The page is created on the heap so that its deletion can be timed and logged.
    auto *page = new FormZxsh;
    KOV_FIND_CHILD(panel, CacheWebView, page, QString());
    QSignalSpy panelLoaded(panel, &QWebView::loadFinished);
    page->setAccountInfo(Account);
    page->m_timer->setInterval(10);
    QVERIFY(m_server->waitForRequests(3));
    KOV_TRY_COMPARE(ZxshService::count(*m_server, "GetZxshTaskInfo"), 1);
    // The web panel keeps its cache copier once its page has loaded. The account's page replaces
    // the page of the signed-off panel, whose load then ends unfinished when it was still running.
    KOV_TRY_VERIFY(std::any_of(panelLoaded.cbegin(), panelLoaded.cend(),
                               [](const QList<QVariant> &load) { return load.first().toBool(); }));
    // The data sync thread is still running, blocked on the stalled call, when the page is
    // deleted.
    AutoSyncZxshData *sync = page->m_syncData;
    QVERIFY(sync->isRunning());
    DebugCapture capture;
    QElapsedTimer clock;
    clock.start();
    delete page;
    qInfo("the page went in %lld ms", clock.elapsed());
    // The destruction ended the blocked call: no deadline or watchdog did.
    QCOMPARE(DebugCapture::countTransportFaults(capture.lines()), 0);
    QStringList destroyed;
    for (const QString &line : capture.lines()) {
        if (line.contains("Destroyed."))
            destroyed << line.section("\" ", 1);
    }
    // Destruction order: both sync workers first, then the web panel's page and view, the ad form,
    // the three tabs, the command area, the strip and the page.
    QCOMPARE(destroyed, (QStringList{"FormRiddle.AutoSyncZxshData Destroyed.",
                                     "FormRiddle.AutoSyncZxshSltPackno Destroyed.",
                                     "CacheWebPage Destroyed.",
                                     "CacheWebView Destroyed.",
                                     "FormRiddle.FormAd Destroyed.",
                                     "\"FormRiddle.FormShkjFree Destroyed.\"",
                                     "FormRiddle.FormShkjReserve Destroyed.",
                                     "FormRiddle.FormShkjHotArea Destroyed.",
                                     "FormCommandArea Destroyed.",
                                     "FormRiddle.FormAccountInfo Destroyed.",
                                     "FormZxsh Destroyed."}));
}

void tst_FormZxsh::webPanelFollowsTheUser()
{
    FormZxsh page;
    // The web panel form is a descendant of the page, so it is destroyed with it.
    QVERIFY(page.isAncestorOf(page.m_ad));
    page.setAccountInfo(Account);
    // The first value of the Encrypt request is the user's hash, used to sign the account page's
    // URL.
    QCOMPARE(ZxshService::lastValues(*m_server, "Encrypt").value(0), UserHash);
    QWebView *view = page.m_ad->findChild<QWebView *>();
    QVERIFY(view);
    // The account service's page signed for the user, with the module's page key.
    KOV_TRY_VERIFY(view->url().toString().startsWith(m_pages.url("/account.html?s=hv&r=")));
    QVERIFY(view->url().toString().endsWith("&p=ad_zxsh"));

    // An application made on the page ("申请成功") has the strip read the quota again.
    const int quotas = ZxshService::count(*m_server, "GetUserZXSHServiceInfo");
    // Signed on, the panel's userStateChanged signal costs exactly one quota request.
    emit page.m_ad->userStateChanged();
    QCOMPARE(ZxshService::count(*m_server, "GetUserZXSHServiceInfo"), quotas + 1);

    page.setAccountInfo({});
    KOV_TRY_COMPARE(view->url().toString(), m_pages.url("/zxsh.html"));
    // Signed off, the same signal sends no quota request.
    emit page.m_ad->userStateChanged();
    QCOMPARE(ZxshService::count(*m_server, "GetUserZXSHServiceInfo"), quotas + 1);
}

KOV_WIDGET_TEST_MAIN(tst_FormZxsh)
#include "tst_FormZxsh.moc"
