#include <mainwindow/MainWindow.h>

#include <mainwindow/ClickLabel_p.h>
#include <mainwindow/DialogUpdateSeg_p.h>
#include <mainwindow/SplashPicture.h>

#include "MainTestHelpers.h"

#include <abuse/FormWool.h>
#include <core/widgets/BrowserLink.h>
#include <database/KOVDataBase.h>
#include <numcheck/FormNumCheck.h>
#include <quickcheck/FormRiddle.h>
#include <selfselect/FormZxsh.h>
#include <workbench/FormVorn.h>

#include <BrowserStandIn.h>
#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <DialogAnswerer.h>
#include <HttpTestServer.h>
#include <OpenerRow.h>
#include <Screenshot.h>
#include <SoapTestServer.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSizeGrip>
#include <QSplashScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace MainTest;

using AccountMap = QMap<QString, QString>;

namespace {

// Builds the map the sign-on slots take: userid is always "1", the code serves as both usercode
// and username, and the hash becomes the window's m_ssoHash
// (automaticSignInAfterAManualOneIsDropped reads it back), which the heartbeat and sign-off calls
// then send.
AccountMap account(const QString &code, const QString &hash)
{
    return {{"userid", "1"}, {"usercode", code}, {"ssohash", hash}, {"username", code}};
}

} // namespace

// Records what every splash screen shown meanwhile displays: its picture's size and its
// messages.
class SplashWatcher : public QObject
{
    Q_OBJECT

public:
    // Filters events for the whole application, so splash screens the window creates inside its
    // close are caught without any pointer to them; the destructor removes the filter again so no
    // test keeps a filter that points at a destroyed watcher.
    SplashWatcher() { qApp->installEventFilter(this); }
    ~SplashWatcher() override { qApp->removeEventFilter(this); }

    // Messages of every splash screen seen, in the order they were set, across screens.
    QStringList messages;
    // One size per splash screen, taken from its pixmap at its first Show event.
    QList<QSize> pictures;

protected:
    // Only the first Show of each splash is recorded: without m_seen a second Show would add a
    // second size and a second connection, and each message would then be appended twice.
    // Returning false lets the event go on to the splash itself.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *splash = qobject_cast<QSplashScreen *>(watched);
        if (splash && event->type() == QEvent::Show && !m_seen.contains(splash)) {
            m_seen.append(splash);
            pictures.append(splash->pixmap().size());
            connect(splash, &QSplashScreen::messageChanged, this,
                    [this](const QString &message) { messages.append(message); });
        }
        return false;
    }

private:
    // Splash screens already recorded; the pointers are only compared, never used to reach the
    // widget.
    QList<QObject *> m_seen;
};

class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void builtWithTheWorkbenchShown();
    void toolbarSwitchesPages_data();
    void toolbarSwitchesPages();
    void aboutLeavesThePageShown();
    void segmentLabelOpensTheDialogOnALeftClick_data();
    void segmentLabelOpensTheDialogOnALeftClick();
    void segmentCheckShowsTheVersion();
    void newerSegmentsShowTheDialogAndPauseThePages();
    void heartBeatInterval_data();
    void heartBeatInterval();
    void signOnShowsTheUserAndFetchesProviderAccounts();
    void providerAccountsOfAnEarlierSignOnReachNoPage();
    void automaticSignInAfterAManualOneIsDropped();
    void heartBeat_data();
    void heartBeat();
    void refreshStampCarriesOverToTheNextSignOn();
    void oneHeartBeatInFlightAtATime();
    void signOffButton_data();
    void signOffButton();
    void accountButtonOpensTheSignedAccountPage();
    void accountButtonWithoutABrowserTellsWithoutTheAddress_data();
    void accountButtonWithoutABrowserTellsWithoutTheAddress();
    void closeSignedOff();
    void closeSignedOn();

private:
    // Builds the window with the constructor's false argument and shows it, so that visibility
    // checks and mouse clicks act on laid-out, visible widgets.
    std::unique_ptr<MainWindow> makeWindow();
    // Closes before deleting so that the window's own close handling (sign-off, splash, tear-down)
    // runs and is counted by the test, then frees the window.
    static void closeWindow(std::unique_ptr<MainWindow> &window);
    // The window's page of that class; a number-check page by its provider.
    static QWidget *pageOf(const MainWindow &window, const char *className, const QString &provider = {});
    static bool signedOn(MainWindow &window) { return !window.m_ssoHash.isEmpty(); }
    // Counts the UserLogout requests the current server has received; the server is rebuilt in
    // init, so the count starts at 0 in every test.
    int userLogouts() const { return sent(*m_server, QStringLiteral("UserLogout")).size(); }

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
    // Receives every http address the window opens through QDesktopServices or BrowserLink; opened
    // lists them, so no real browser starts during the tests.
    BrowserStandIn m_browser;
};

void tst_MainWindow::initTestCase()
{
    // Registers these types under the spelled names the signals use, so that signals carrying them
    // can be queued between threads.
    qRegisterMetaType<AccountMap>("QMap<QString,QString>");
    qRegisterMetaType<QList<QStringList>>("QList<QStringList>");
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    // Nothing answers the application host: the background download ends at once.
    QVERIFY(setConfig(QStringLiteral("appconfig_url"), HttpTestServer::refusedUrl(QStringLiteral("/a.xml"))));
    // A fixed application hash: the heartbeat and sign-off tests compare the arguments sent with
    // getAppHash(), so any known value works.
    QVERIFY(KOVDataBase::updateAppHash(QStringLiteral("0123456789abcdef0123456789abcdef")));
    // Routes http addresses given to QDesktopServices to m_browser's open slot instead of the
    // desktop's browser.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
    BrowserLink::setStandIn(&m_browser);
}

void tst_MainWindow::init()
{
    // A new server for each test keeps one test's answers and request log out of the next; cleanup
    // destroys it after the window of that test is gone.
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(pointServicesAt(*m_server));
    // Two client-config entries, tekh and dukh, both pointing at the local address and port.
    QVERIFY(KOVDataBase::updateClientConfig({{QStringLiteral("tekh"), {QStringLiteral("甲"), QString(), QStringLiteral("127.0.0.1"), QStringLiteral("86")}},
                                     {QStringLiteral("dukh"), {QStringLiteral("乙"), QString(), QStringLiteral("127.0.0.1"), QStringLiteral("86")}}},
                                    QStringLiteral("127.0.0.1"), QStringLiteral("86")));
    // Default answers: the segment check reports nothing newer, so the update dialog stays hidden,
    // and sign-off succeeds; a test that needs another answer sets it before it builds its window.
    m_server->answerReturn(QStringLiteral("chkBaseSegVersion"), reply(0));
    m_server->answerReturn(QStringLiteral("DlBaseSegInfo"), reply(0));
    m_server->answerReturn(QStringLiteral("UserLogout"), reply(1));
    // Empties the stored sign-ons so each test starts with no user on record.
    QVERIFY(SqlTest::exec(QStringLiteral("delete from user.USER_LOGON")));
    // An empty default provider is the state the "number check, no default" row relies on; the
    // other rows set theirs in the test.
    QVERIFY(setConfig(QStringLiteral("default_numchk_corp"), QString()));
    m_browser.opened.clear();
}

void tst_MainWindow::cleanup()
{
    m_server.reset();
}

std::unique_ptr<MainWindow> tst_MainWindow::makeWindow()
{
    // The window is shown at once so that later size and visibility checks see a laid-out window.
    auto window = std::make_unique<MainWindow>(false);
    window->show();
    return window;
}

void tst_MainWindow::closeWindow(std::unique_ptr<MainWindow> &window)
{
    window->close();
    window.reset();
}

QWidget *tst_MainWindow::pageOf(const MainWindow &window, const char *className, const QString &provider)
{
    for (const MainWindow::PageEntry &entry : window.m_pages) {
        if (entry.page->inherits(className) && entry.provider == provider)
            return entry.page;
    }
    return nullptr;
}

// Checks that construction logs its start and end once each, lays the six pages out with only the
// workbench visible, and starts signed off with the segment check pending.
void tst_MainWindow::builtWithTheWorkbenchShown()
{
    DebugCapture capture;
    auto window = makeWindow();
    QCOMPARE(window->size(), QSize(1024, 720));
    QCOMPARE(window->windowTitle(), QStringLiteral("Halvane2012"));
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), QStringLiteral("MainWindow Creating.")), 1);
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), QStringLiteral("MainWindow Created.")), 1);

    // The pages are the items of this layout, in order, so their index is their place on the
    // screen.
    auto *pages = window->findChild<QVBoxLayout *>(QStringLiteral("verticalLayout"));
    QStringList classes;
    QList<QWidget *> widgets;
    for (int i = 0; i < pages->count(); ++i) {
        widgets.append(pages->itemAt(i)->widget());
        classes.append(QString::fromLatin1(widgets.last()->metaObject()->className()));
    }
    // Six pages but five tool buttons: the two number-check pages at 1 and 2 share the
    // number-check button, and toolbarSwitchesPages shows which one it chooses.
    QCOMPARE(classes, (QStringList{"FormVorn", "FormNumCheck", "FormNumCheck", "FormZxsh", "FormRiddle", "FormWool"}));
    QCOMPARE(widgets.at(1), pageOf(*window, "FormNumCheck", "tessaly"));
    QCOMPARE(widgets.at(2), pageOf(*window, "FormNumCheck", "dunmere"));
    // Only the workbench, at index 0, is visible after construction.
    for (int i = 0; i < widgets.size(); ++i)
        QCOMPARE(widgets.at(i)->isVisible(), i == 0);
    // The sizes the tests of the check pages and their tabs give them.
    for (QWidget *page : {widgets.at(1), widgets.at(5)}) {
        widgets.first()->hide();
        page->show();
        auto *tabs = page->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        QVERIFY(tabs);
        KOV_TRY_COMPARE(page->size(), WidgetTest::PageSize);
        QCOMPARE(tabs->widget(0)->size(), WidgetTest::CheckTabSize);
        const QList<QWidget *> upload = tabs->widget(0)->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(upload.size(), 2);
        QCOMPARE(upload.at(0)->size(), WidgetTest::UploadListSize);
        QCOMPARE(upload.at(1)->size(), WidgetTest::MonitorSize);
        page->hide();
        widgets.first()->show();
    }

    QCOMPARE(window->m_toolButtons.first()->text(), QStringLiteral("Halvane"));
    QVERIFY(window->m_toolButtons.first()->isChecked());
    QCOMPARE(window->m_toolButtons.size(), 5);
    for (QToolButton *button : qAsConst(window->m_toolButtons))
        QCOMPARE(button->width(), 120);

    // From the right edge: the program version, then the segment version.
    QCOMPARE(window->m_labelAppVersion->text(), QStringLiteral("  主程序版本：7.8.6  "));
    QCOMPARE(window->m_labelSegVersion->text(), QStringLiteral("  号段版本：正在检查更新..."));
    QVERIFY(window->m_labelAppVersion->x() > window->m_labelSegVersion->x());
    // The window cannot be resized: no grip in either corner of the status bar.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    for (const QSizeGrip *grip : window->findChildren<QSizeGrip *>())
        QVERIFY(!grip->isVisible());
    QCOMPARE(window->m_labelWelcome->text(), QStringLiteral("欢迎您,请"));
    QVERIFY(window->m_pushButtonLogin->isVisible() && window->m_pushButtonReg->isVisible());
    QVERIFY(!window->m_pushButtonLogout->isVisible() && !window->m_pushButtonAccount->isVisible());
    QCOMPARE(window->m_pushButtonLogin->property("class").toString(), QStringLiteral("txt-green-bold"));
    QVERIFY(!window->m_dialogUpdateSeg->isVisible());
    // Saves an image of the built window under the library name used for this module's
    // screenshots.
    Screenshot::save(window.get(), QStringLiteral("KOVMain"));
    closeWindow(window);
}

void tst_MainWindow::toolbarSwitchesPages_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("corp");
    // The key of the page expected visible, looked up in the map the test builds from pageOf.
    QTest::addColumn<QString>("page"); // object member shown

    QTest::newRow("workbench") << "Halvane" << "" << "vorn";
    QTest::newRow("quick check") << "实号快检" << "" << "riddle";
    QTest::newRow("self-selected") << "实号快‘拣’" << "" << "zxsh";
    // The number-check button shows the tessaly page ("tekh") with no default or a tessaly
    // default, and the dunmere page ("dukh") when the default provider is quellin.
    QTest::newRow("number check, no default") << "智能号码检测" << "" << "tekh";
    QTest::newRow("number check, tessaly") << "智能号码检测" << "tessaly" << "tekh";
    QTest::newRow("number check, quellin") << "智能号码检测" << "quellin" << "dukh";
}

void tst_MainWindow::toolbarSwitchesPages()
{
    QFETCH(QString, button);
    QFETCH(QString, corp);
    QFETCH(QString, page);
    QVERIFY(setConfig(QStringLiteral("default_numchk_corp"), corp));
    auto window = makeWindow();
    // Start away from the workbench, so that each row shows a change.
    QTest::mouseClick(window->m_toolButtons.at(1), Qt::LeftButton);
    QToolButton *clicked = nullptr;
    // The button is found by its text; when two matched, the last would win, but every text in the
    // rows belongs to one button.
    for (QToolButton *tool : qAsConst(window->m_toolButtons)) {
        if (tool->text() == button)
            clicked = tool;
    }
    QVERIFY(clicked);
    QTest::mouseClick(clicked, Qt::LeftButton);
    const QMap<QString, QWidget *> pages = {
        {"vorn", pageOf(*window, "FormVorn")}, {"riddle", pageOf(*window, "FormRiddle")},
        {"zxsh", pageOf(*window, "FormZxsh")}, {"tekh", pageOf(*window, "FormNumCheck", "tessaly")},
        {"dukh", pageOf(*window, "FormNumCheck", "dunmere")}, {"wool", pageOf(*window, "FormWool")}};
    // Each page must be visible exactly when its key is the row's; QVERIFY2 names the page that
    // breaks this.
    for (auto it = pages.constBegin(); it != pages.constEnd(); ++it)
        QVERIFY2(it.value()->isVisible() == (it.key() == page), qPrintable(it.key()));
    QVERIFY(clicked->isChecked());
    closeWindow(window);
}

void tst_MainWindow::aboutLeavesThePageShown()
{
    // Starts on the quick-check page (button 1) so the test can see it stays shown after the about
    // dialog closes.
    auto window = makeWindow();
    QTest::mouseClick(window->m_toolButtons.at(1), Qt::LeftButton);
    DialogAnswerer answerer;
    QString shown;
    // The about dialog runs modally; recording its class and accepting it lets the click return.
    answerer.handle([&shown](QWidget *dialog) {
        shown = QString::fromLatin1(dialog->metaObject()->className());
        static_cast<QDialog *>(dialog)->accept();
    });
    QTest::mouseClick(window->m_toolButtons.at(4), Qt::LeftButton);
    QCOMPARE(shown, QStringLiteral("DialogAbout"));
    QVERIFY(pageOf(*window, "FormRiddle")->isVisible());
    // The exclusive group keeps the checked button checked.
    QVERIFY(window->m_toolButtons.at(4)->isChecked());
    closeWindow(window);
}

void tst_MainWindow::segmentLabelOpensTheDialogOnALeftClick_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("opens");
    QTest::newRow("left") << int(Qt::LeftButton) << true;
    QTest::newRow("right") << int(Qt::RightButton) << false;
    QTest::newRow("middle") << int(Qt::MiddleButton) << false;
}

// Only a left click on the segment label opens the update dialog; right and middle clicks leave it
// hidden.
void tst_MainWindow::segmentLabelOpensTheDialogOnALeftClick()
{
    QFETCH(int, button);
    QFETCH(bool, opens);
    auto window = makeWindow();
    QTest::mouseClick(window->m_labelSegVersion, Qt::MouseButton(button));
    QCOMPARE(window->m_dialogUpdateSeg->isVisible(), opens);
    closeWindow(window);
}

void tst_MainWindow::segmentCheckShowsTheVersion()
{
    auto window = makeWindow();
    // With the default "nothing newer" answer the label ends with the stored segment version in
    // red; the check runs after construction, so the text is awaited rather than read at once.
    const QString shown = QStringLiteral("  号段版本：<font color=red>") + KOVDataBase::getSegVersion()
                          + QStringLiteral("</font>  ");
    KOV_TRY_COMPARE(window->m_labelSegVersion->text(), shown);
    QVERIFY(!window->m_dialogUpdateSeg->isVisible());
    closeWindow(window);
}

// A newer version (V9, 3 segments) is announced while the segment download answers with a fault;
// the update dialog must still appear.
void tst_MainWindow::newerSegmentsShowTheDialogAndPauseThePages()
{
    m_server->answerReturn(QStringLiteral("chkBaseSegVersion"),
                           reply(1, QStringLiteral(",\"newVersion\":\"V9\",\"newNum\":\"3\"")));
    m_server->answerFault(QStringLiteral("DlBaseSegInfo"), QStringLiteral("Server"), QStringLiteral("busy"));
    auto window = makeWindow();
    KOV_TRY_VERIFY(window->m_dialogUpdateSeg->isVisible());
    closeWindow(window);
}

void tst_MainWindow::heartBeatInterval_data()
{
    // Seconds of the heartBeatTime parameter; "-" stores the sso group without that parameter.
    QTest::addColumn<QString>("seconds"); // "-" : no such parameter
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("running");
    // The interval is the seconds times 1000: "5" gives 5000 ms. Absent, "0" or non-numeric values
    // fall back to 30000 ms; "-2" gives -2000 ms and the timer is not running.
    QTest::newRow("5") << "5" << 5000 << true;
    QTest::newRow("absent") << "-" << 30000 << true;
    QTest::newRow("0") << "0" << 30000 << true;
    QTest::newRow("not a number") << "x" << 30000 << true;
    QTest::newRow("negative") << "-2" << -2000 << false;
}

void tst_MainWindow::heartBeatInterval()
{
    QFETCH(QString, seconds);
    QFETCH(int, interval);
    QFETCH(bool, running);
    // Each row replaces the whole sso group, so no heartBeatTime of an earlier row remains.
    QVERIFY(KOVDataBase::updateSrvParam(QStringLiteral("sso"), seconds == QLatin1String("-")
                                    ? AccountMap{{"other", "1"}}
                                    : AccountMap{{"heartBeatTime", seconds}}));
    auto window = makeWindow();
    QCOMPARE(window->m_heartBeatTimer->interval(), interval);
    QCOMPARE(window->m_heartBeatTimer->isActive(), running);
    closeWindow(window);
}

void tst_MainWindow::signOnShowsTheUserAndFetchesProviderAccounts()
{
    // One system in the user's sign-on list and one provider account for it; the first provider
    // page signs on with t-user.
    m_server->answerReturn(QStringLiteral("GetUserSSO"), reply(1, QStringLiteral(",\"0\":{\"sysCode\":\"1\"}")));
    m_server->answerReturn(QStringLiteral("GetSysAccount"), reply(1, QStringLiteral(",\"userCode\":\"t-user\",\"userPwd\":\"t-pw\"")));
    auto window = makeWindow();
    window->onSSOLoginSucceed(account(QStringLiteral("zhang"), QStringLiteral("hash-A")));
    QCOMPARE(window->m_labelWelcome->text(), QStringLiteral("欢迎您,zhang"));
    QVERIFY(window->m_pushButtonLogout->isVisible() && window->m_pushButtonAccount->isVisible());
    QVERIFY(!window->m_pushButtonLogin->isVisible() && !window->m_pushButtonReg->isVisible());
    // The first provider's page signs on with the provider account; the thread is gone then.
    KOV_TRY_VERIFY(window->m_ssoManages.isEmpty());
    KOV_TRY_VERIFY(m_server->requests().size() > 0 && !sent(*m_server, QStringLiteral("UserLogin")).isEmpty());
    QCOMPARE(sent(*m_server, QStringLiteral("UserLogin")).first().value(0), QStringLiteral("t-user"));
    // GetUserSSO was sent exactly once, with the signed user's hash.
    QCOMPARE(sent(*m_server, QStringLiteral("GetUserSSO")), QVector<QStringList>{{"hash-A"}});
    Screenshot::save(window.get(), QStringLiteral("KOVMain"), QStringLiteral("signedon"));
    closeWindow(window);
}

void tst_MainWindow::providerAccountsOfAnEarlierSignOnReachNoPage()
{
    // Hash-A's GetUserSSO call stalls, while hash-B's gets a list of one system; both hashes have
    // provider accounts, so only the window can keep a-user out of the pages.
    m_server->answerStall(QStringLiteral("GetUserSSO"));
    m_server->answerReturn(QStringLiteral("GetUserSSO"), QStringLiteral("userHash"), QStringLiteral("hash-B"),
                           reply(1, QStringLiteral(",\"0\":{\"sysCode\":\"1\"}")));
    m_server->answerReturn(QStringLiteral("GetSysAccount"), QStringLiteral("userHash"), QStringLiteral("hash-B"),
                           reply(1, QStringLiteral(",\"userCode\":\"b-user\",\"userPwd\":\"b-pw\"")));
    m_server->answerReturn(QStringLiteral("GetSysAccount"), QStringLiteral("userHash"), QStringLiteral("hash-A"),
                           reply(1, QStringLiteral(",\"userCode\":\"a-user\",\"userPwd\":\"a-pw\"")));
    auto window = makeWindow();
    window->onSSOLoginSucceed(account(QStringLiteral("a"), QStringLiteral("hash-A")));
    // Waits until A's sign-on call is at the server, so the logout and B's sign-on happen while it
    // is in flight.
    QVERIFY(m_server->waitForRequests(1));
    window->logout();
    window->onSSOLoginSucceed(account(QStringLiteral("b"), QStringLiteral("hash-B")));
    KOV_TRY_VERIFY(window->m_ssoManages.isEmpty());
    // The sign-on threads have ended; whatever they reported reaches the pages now.
    QCoreApplication::sendPostedEvents();
    KOV_TRY_VERIFY(!sent(*m_server, QStringLiteral("UserLogin")).isEmpty());
    // Closing ends every page's login thread: each login a page began has been counted.
    closeWindow(window);
    for (const QStringList &login : sent(*m_server, QStringLiteral("UserLogin")))
        QCOMPARE(login.value(0), QStringLiteral("b-user"));
}

void tst_MainWindow::automaticSignInAfterAManualOneIsDropped()
{
    // GetUserSSO faults so no provider sign-on runs; the automatic sign-in arriving after the
    // manual one must leave the manual user's hash and name.
    m_server->answerFault(QStringLiteral("GetUserSSO"), QStringLiteral("Server"), QStringLiteral("x"));
    auto window = makeWindow();
    window->onSSOLoginSucceed(account(QStringLiteral("manual"), QStringLiteral("hash-M")));
    window->onAutoLoginOK(account(QStringLiteral("auto"), QStringLiteral("hash-X")));
    QCOMPARE(window->m_ssoHash, QStringLiteral("hash-M"));
    QCOMPARE(window->m_labelWelcome->text(), QStringLiteral("欢迎您,manual"));
    closeWindow(window);
}

void tst_MainWindow::heartBeat_data()
{
    // The HeartBeat answer; an empty string makes the server answer with a SOAP fault instead.
    QTest::addColumn<QString>("answer"); // "" : a SOAP fault
    // Times the quick-check page's userStateChanged signal fires after one beat.
    QTest::addColumn<int>("userStateChanges");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("staysSignedOn");

    // A result of 1 with a non-zero refreshParam fires one state change and 0 none; -1 and 0 sign
    // the user off with their message and one UserLogout; a fault or an unreadable answer leaves
    // the user signed on with no message.
    QTest::newRow("1, refresh") << reply(1, ",\"refreshParam\":\"10\",\"refreshStamp\":\"S1\"") << 1 << "" << true;
    QTest::newRow("1, no refresh") << reply(1, ",\"refreshParam\":\"0\",\"refreshStamp\":\"S1\"") << 0 << "" << true;
    QTest::newRow("-1") << reply(-1) << 0 << "您已经在别处登录，系统自动下线！" << false;
    QTest::newRow("0") << reply(0) << 0 << "您的登陆凭据已经失效，系统自动下线！" << false;
    QTest::newRow("empty") << "" << 0 << "" << true;
    QTest::newRow("unreadable") << "<html/>" << 0 << "" << true;
}

void tst_MainWindow::heartBeat()
{
    QFETCH(QString, answer);
    QFETCH(int, userStateChanges);
    QFETCH(QString, box);
    QFETCH(bool, staysSignedOn);
    // GetUserSSO faults so the only calls made after sign-on are the heartbeat and any sign-off.
    m_server->answerFault(QStringLiteral("GetUserSSO"), QStringLiteral("Server"), QStringLiteral("x"));
    if (answer.isEmpty())
        m_server->answerFault(QStringLiteral("HeartBeat"), QStringLiteral("Server"), QStringLiteral("x"));
    else
        m_server->answerReturn(QStringLiteral("HeartBeat"), answer);
    auto window = makeWindow();
    window->onSSOLoginSucceed(account(QStringLiteral("zhang"), QStringLiteral("hash-A")));
    QSignalSpy userState(pageOf(*window, "FormRiddle"), SIGNAL(userStateChanged()));
    DialogAnswerer answerer;
    // Presses OK on whatever message box the beat opens, so a modal box does not hold onTimeOut.
    answerer.pressButton(QDialogButtonBox::Ok);
    // The beat is run directly rather than waiting for the timer's interval.
    window->onTimeOut();
    // Sends the hash, "hv-" with the program version, the refresh stamp (empty on the first beat)
    // and the application hash.
    QCOMPARE(sent(*m_server, QStringLiteral("HeartBeat")),
             (QVector<QStringList>{{"hash-A", "hv-7.8.6", "", KOVDataBase::getAppHash()}}));
    QCOMPARE(userState.size(), userStateChanges);
    QCOMPARE(answerer.seenTexts(), box.isEmpty() ? QStringList() : QStringList{box});
    QCOMPARE(signedOn(*window), staysSignedOn);
    QCOMPARE(userLogouts(), staysSignedOn ? 0 : 1);
    if (!staysSignedOn)
        QCOMPARE(window->m_labelWelcome->text(), QStringLiteral("欢迎您,请"));
    closeWindow(window);
}

void tst_MainWindow::refreshStampCarriesOverToTheNextSignOn()
{
    // Traces the refresh stamp: beat 1 sends none and gets S1, beat 2 sends S1 and its answer
    // (result 2) carries no stamp, the tick after logout sends nothing, and B's first beat still
    // sends S1, so three beats in all.
    m_server->answerFault(QStringLiteral("GetUserSSO"), QStringLiteral("Server"), QStringLiteral("x"));
    m_server->answerReturn(QStringLiteral("HeartBeat"), reply(1, ",\"refreshStamp\":\"S1\""));
    auto window = makeWindow();
    window->onSSOLoginSucceed(account(QStringLiteral("a"), QStringLiteral("hash-A")));
    window->onTimeOut();
    m_server->answerReturn(QStringLiteral("HeartBeat"), reply(2));
    window->onTimeOut();
    window->logout();
    window->onTimeOut(); // signed off: nothing is sent
    window->onSSOLoginSucceed(account(QStringLiteral("b"), QStringLiteral("hash-B")));
    window->onTimeOut();
    const QVector<QStringList> beats = sent(*m_server, QStringLiteral("HeartBeat"));
    QCOMPARE(beats.size(), 3);
    QCOMPARE(beats.at(0).value(2), QString());
    QCOMPARE(beats.at(1).value(2), QStringLiteral("S1"));
    QCOMPARE(beats.at(2).value(0), QStringLiteral("hash-B"));
    QCOMPARE(beats.at(2).value(2), QStringLiteral("S1"));
    closeWindow(window);
}

void tst_MainWindow::oneHeartBeatInFlightAtATime()
{
    m_server->answerFault(QStringLiteral("GetUserSSO"), QStringLiteral("Server"), QStringLiteral("x"));
    // A slow answer that finishes: the ticks during the call find it busy.
    m_server->answerTrickle(QStringLiteral("HeartBeat"), reply(2), 20);
    auto window = makeWindow();
    window->onSSOLoginSucceed(account(QStringLiteral("a"), QStringLiteral("hash-A")));
    int ticksDuringTheCall = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, window.get(), [&] {
        ++ticksDuringTheCall;
        window->onTimeOut();
    });
    ticker.start(10);
    // onTimeOut waits for its call while events keep running, which is how the ticker's ticks
    // reach the window during it.
    window->onTimeOut(); // returns when its call has ended
    ticker.stop();
    QVERIFY2(ticksDuringTheCall >= 2, qPrintable(QString::number(ticksDuringTheCall)));
    QCOMPARE(sent(*m_server, QStringLiteral("HeartBeat")).size(), 1);
    // Closing ends a waiting call; the window tears down all the same.
    m_server->answerStall(QStringLiteral("HeartBeat"));
    QTimer closer;
    connect(&closer, &QTimer::timeout, window.get(), [&] {
        if (sent(*m_server, QStringLiteral("HeartBeat")).size() == 2) {
            closer.stop();
            window->close();
        }
    });
    closer.start(10);
    // Starts the beat from the event loop so this code can go on to wait for m_partsDeleted.
    QTimer::singleShot(0, window.get(), &MainWindow::onTimeOut);
    KOV_TRY_VERIFY(window->m_partsDeleted);
    // Lets the events left by the ended call run while the window still exists, before it is
    // deleted.
    QTest::qWait(100);
    window.reset();
}

void tst_MainWindow::signOffButton_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("signsOff");
    // Yes on the confirmation signs off; No leaves the user signed on.
    QTest::newRow("yes") << int(QDialogButtonBox::Yes) << true;
    QTest::newRow("no") << int(QDialogButtonBox::No) << false;
}

void tst_MainWindow::signOffButton()
{
    QFETCH(int, answer);
    QFETCH(bool, signsOff);
    m_server->answerFault(QStringLiteral("GetUserSSO"), QStringLiteral("Server"), QStringLiteral("x"));
    auto window = makeWindow();
    window->onSSOLoginSucceed(account(QStringLiteral("a"), QStringLiteral("hash-A")));
    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::StandardButton(answer));
    QTest::mouseClick(window->m_pushButtonLogout, Qt::LeftButton);
    QCOMPARE(answerer.seenTitles(), QStringList{"确认"});
    QCOMPARE(answerer.seenTexts(), QStringList{"是否注销？"});
    QCOMPARE(signedOn(*window), !signsOff);
    // A sign-off sends the hash, the versioned client name and the application hash.
    QCOMPARE(userLogouts(), signsOff ? 1 : 0);
    if (signsOff)
        QCOMPARE(sent(*m_server, QStringLiteral("UserLogout")).first(),
                 (QStringList{"hash-A", "hv-7.8.6", KOVDataBase::getAppHash()}));
    closeWindow(window);
    // One sign-off in both rows: after Yes the close sends none, after No the close signs the user
    // off itself.
    QCOMPARE(userLogouts(), 1);
}

void tst_MainWindow::accountButtonOpensTheSignedAccountPage()
{
    m_server->answerFault(QStringLiteral("GetUserSSO"), QStringLiteral("Server"), QStringLiteral("x"));
    // The address is built from these answers: authcode_url "key%1" with the server time cut to
    // the minute gives "key2024-06-01 10:20", whose md5 is r, and the encrypted data "a+b/c=" goes
    // into u percent-encoded as "a%2Bb%2Fc%3D".
    m_server->answerReturn(QStringLiteral("Encrypt"), reply(1, ",\"encryptData\":\"a+b/c=\""));
    m_server->answerReturn(QStringLiteral("GetServerTime"), reply(1, ",\"serverTime\":\"2024-06-01 10:20:30.123\""));
    QVERIFY(setConfig(QStringLiteral("sso_account_url"), QStringLiteral("http://acc.example/account")));
    QVERIFY(setConfig(QStringLiteral("authcode_url"), QStringLiteral("key%1")));
    auto window = makeWindow();
    window->onSSOLoginSucceed(account(QStringLiteral("a"), QStringLiteral("hash-A")));
    QTest::mouseClick(window->m_pushButtonAccount, Qt::LeftButton);
    const QString r = md5(QStringLiteral("key2024-06-01 10:20"));
    QCOMPARE(m_browser.opened,
             QList<QUrl>{QUrl(QStringLiteral("http://acc.example/account?s=hv&r=") + r
                              + QStringLiteral("&u=a%2Bb%2Fc%3D&p=index"))});
    closeWindow(window);
}

void tst_MainWindow::accountButtonWithoutABrowserTellsWithoutTheAddress_data()
{
    OpenerRow::addRows();
}

// No browser on the desktop, or an opener that cannot open the address: a message on the window
// says so, without the signed address, which carries the user's key; the output does not name it
// either (whatever the opener prints), and the window keeps its focus. An opener that runs on is
// not told, and the window answers meanwhile.
void tst_MainWindow::accountButtonWithoutABrowserTellsWithoutTheAddress()
{
    QFETCH(int, opener);
    // A row whose opener cannot be set up on this platform is skipped with the reason OpenerRow
    // gives.
    if (!OpenerRow::skipped(opener).isEmpty())
        QSKIP(qPrintable(OpenerRow::skipped(opener)));
    m_server->answerFault(QStringLiteral("GetUserSSO"), QStringLiteral("Server"), QStringLiteral("x"));
    m_server->answerReturn(QStringLiteral("Encrypt"), reply(1, ",\"encryptData\":\"a+b/c=\""));
    m_server->answerReturn(QStringLiteral("GetServerTime"), reply(1, ",\"serverTime\":\"2024-06-01 10:20:30.123\""));
    QVERIFY(setConfig(QStringLiteral("sso_account_url"), QStringLiteral("http://acc.example/account")));
    QVERIFY(setConfig(QStringLiteral("authcode_url"), QStringLiteral("key%1")));
    auto window = makeWindow();
    // Waits for the window to be active so the focus checks at the end measure what the click
    // changed.
    QVERIFY(QTest::qWaitForWindowActive(window.get(), TestBound::remainingMs()));
    window->onSSOLoginSucceed(account(QStringLiteral("a"), QStringLiteral("hash-A")));
    window->m_pushButtonAccount->setFocus(Qt::TabFocusReason);

    // Sets up this row's way of failing to open the address; told() says whether the window is
    // expected to show a message.
    OpenerRow row(opener, &m_browser);
    QVERIFY(row.isValid());
    DebugCapture capture;
    DialogAnswerer answerer;
    answerer.setScreenshotLibrary(QStringLiteral("KOVMain"));
    QString details;
    answerer.setInspector([&details](QWidget *dialog) { details = qobject_cast<QMessageBox *>(dialog)->detailedText(); });
    // The box is answered with OK and its screenshot saved under the "no-browser" name.
    if (row.told())
        answerer.pressButton(QDialogButtonBox::Ok, QStringLiteral("no-browser"));
    QTest::mouseClick(window->m_pushButtonAccount, Qt::LeftButton);
    if (row.told()) {
        KOV_TRY_COMPARE(answerer.answered(), 1);
        QCOMPARE(answerer.seenTitles(), QStringList{"提示"});
        QCOMPARE(answerer.seenTexts(), QStringList{"无法打开浏览器，请设置系统的默认浏览器后重试。\n"
                                                   "该地址可能带有您的登录信息，不予显示。"});
        // The box carries no detailed text, so the address is not hidden behind its details button
        // either.
        QCOMPARE(details, QString());
    } else {
        // For an opener that keeps running, the row itself checks the window answers meanwhile; a
        // failure there ends the test, since the checks below would add nothing.
        row.runOn(window.get(), capture);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(answerer.answered(), 0);
    }
    const QString r = md5(QStringLiteral("key2024-06-01 10:20"));
    // Neither the account host nor the signed value r may appear in the captured output.
    QVERIFY(!capture.text().contains(QStringLiteral("acc.example")) && !capture.text().contains(r));
    QVERIFY(m_browser.opened.isEmpty());
    KOV_TRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(window.get()));
    KOV_TRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(window->m_pushButtonAccount));
    closeWindow(window);
}

void tst_MainWindow::closeSignedOff()
{
    // A 300×100 picture is placed in the splash cache; the signed-off close is expected to show
    // the configured picture's size instead.
    QVERIFY(QDir().mkpath(SplashPicture::cacheFolder()));
    QImage cached(300, 100, QImage::Format_RGB32);
    cached.fill(Qt::darkCyan);
    QVERIFY(cached.save(SplashPicture::cachedPath(), "JPG"));

    auto window = makeWindow();
    SplashWatcher splash;
    DebugCapture capture;
    // Closing signed off shows one message, sends no sign-off and deletes the window's parts.
    QVERIFY(window->close());
    QCOMPARE(splash.messages, QStringList{"正在关闭..."});
    QCOMPARE(splash.pictures, QList<QSize>{QPixmap(KOVDataBase::getSplashImageName()).size()});
    QCOMPARE(userLogouts(), 0);
    QVERIFY(window->m_partsDeleted);
    // A second close request is ignored.
    QVERIFY(!window->close());
    QVERIFY(capture.lines().contains(QStringLiteral("closing")));
    const QStringList lines = capture.lines();
    // The update dialog's destruction is logged during the close, not at the window's deletion.
    const int dialog = lines.indexOf(QRegularExpression(QStringLiteral(".*DialogUpdateSeg Destroyed\\.")));
    QVERIFY(dialog >= 0);
    window.reset();
    // The window's destructor logs its end exactly once, after the close already tore down its
    // parts.
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), QStringLiteral("MainWindow Destroyed.")), 1);
    // Removes the cached picture so it cannot change the splash of a later test.
    QFile::remove(SplashPicture::cachedPath());
}

void tst_MainWindow::closeSignedOn()
{
    m_server->answerFault(QStringLiteral("GetUserSSO"), QStringLiteral("Server"), QStringLiteral("x"));
    // A 300×300 cached picture, which the signed-on close shows.
    QImage cached(300, 300, QImage::Format_RGB32);
    cached.fill(Qt::darkCyan);
    QVERIFY(QDir().mkpath(SplashPicture::cacheFolder()));
    QVERIFY(cached.save(SplashPicture::cachedPath(), "JPG"));

    auto window = makeWindow();
    window->onSSOLoginSucceed(account(QStringLiteral("a"), QStringLiteral("hash-A")));
    SplashWatcher splash;
    DebugCapture capture;
    QVERIFY(window->close());
    // Signed on, the close first stops services, then signs off, then closes, sending one
    // UserLogout and ending the sign-on threads without writing the hash to the output.
    QCOMPARE(splash.messages, (QStringList{"正在关闭服务...", "正在注销...", "正在关闭..."}));
    QCOMPARE(splash.pictures, QList<QSize>{QSize(300, 300)});
    QCOMPARE(userLogouts(), 1);
    QVERIFY(window->m_ssoManages.isEmpty());
    QVERIFY(!capture.text().contains(QStringLiteral("hash-A")));
    window.reset();
    QFile::remove(SplashPicture::cachedPath());
}

KOV_WIDGET_TEST_MAIN(tst_MainWindow)
#include "tst_MainWindow.moc"
