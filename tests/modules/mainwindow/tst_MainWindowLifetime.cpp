#include <core/widgets/BrowserLink.h>
#include <mainwindow/MainWindow.h>
#include <page/ServicePage.h>

#include "MainTestHelpers.h"

#include <BrowserStandIn.h>
#include <DbTestFixture.h>
#include <DialogAnswerer.h>
#include <HttpTestServer.h>
#include <LifetimeProbe.h>
#include <ScopedEnvironment.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <base/WaitingCall.h>
#include <core/services/DownloadLimits.h>

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace MainTest;

namespace {

QMap<QString, QString> account(const QString &hash)
{
    return {{"userid", "1"}, {"usercode", "a"}, {"ssohash", hash}, {"username", "a"}};
}

// The requests after the first count, but the sign-off, that carry the user's hash.
QStringList forUserAfter(const SoapTestServer &server, int count, const QString &hash)
{
    QStringList found;
    const auto requests = server.requests();
    for (int i = count; i < requests.size(); ++i) {
        if (requests.at(i).method == QLatin1String("UserLogout"))
            continue;
        for (const auto &argument : requests.at(i).arguments) {
            if (argument.second == hash)
                found << requests.at(i).method;
        }
    }
    return found;
}

} // namespace

// The main window closed, or the user signed off, while one of its calls waits on a stalled
// service; and a close while the splash picture never ends or the sign-off trickles. No
// crash, the close ends the call (it is aborted, or left to its deadline after a sign-off) and
// returns, nothing but the sign-off goes out for the user afterwards, and no thread is left
// running. How long a close took goes to the test log.
class tst_MainWindowLifetime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void endedDuringABlockingCall_data();
    void endedDuringABlockingCall();
    void endedDuringAPageCall_data();
    void endedDuringAPageCall();
    void closeEndsWhateverTheServersDo_data();
    void closeEndsWhateverTheServersDo();

private:
    // The close or sign-off came while the call waited, both returned, and nothing but the
    // sign-off went out for the user afterwards. An outcome of Ending::Aborted: the close or
    // sign-off ended the call; no deadline or watchdog did, neither while it ran nor after.
    void verifyEnded(const LifetimeProbe::Outcome &outcome);

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
    BrowserStandIn m_browser;
};

void tst_MainWindowLifetime::initTestCase()
{
    qRegisterMetaType<QMap<QString, QString>>("QMap<QString,QString>");
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    QVERIFY(setConfig(QStringLiteral("appconfig_url"), HttpTestServer::refusedUrl(QStringLiteral("/a.xml"))));
    QVERIFY(KOVDataBase::updateAppHash(QStringLiteral("0123456789abcdef0123456789abcdef")));
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
    BrowserLink::setStandIn(&m_browser);
    // Threads Qt makes once per process, at the first window and request, are no leak.
    SoapTestServer server;
    QVERIFY(pointServicesAt(server));
    auto window = std::make_unique<MainWindow>(false);
    window->show();
    QTest::qWait(200);
    window->close();
}

void tst_MainWindowLifetime::init()
{
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(pointServicesAt(*m_server));
    m_server->answerReturn(QStringLiteral("chkBaseSegVersion"), reply(0));
    m_server->answerReturn(QStringLiteral("UserLogout"), reply(1));
    m_server->answerFault(QStringLiteral("GetUserSSO"), QStringLiteral("Server"), QStringLiteral("x"));
    m_server->answerReturn(QStringLiteral("Encrypt"), reply(1, QStringLiteral(",\"encryptData\":\"e\"")));
    m_browser.opened.clear();
}

void tst_MainWindowLifetime::cleanup()
{
    m_server.reset();
}

void tst_MainWindowLifetime::verifyEnded(const LifetimeProbe::Outcome &outcome)
{
    QVERIFY(outcome.stalled);
    QVERIFY(outcome.returned);
    if (outcome.ending == LifetimeProbe::Ending::Aborted)
        QVERIFY2(outcome.faultsDuringAction == 0 && outcome.faultsAfterAction == 0, qPrintable(outcome.fault()));
    const QStringList others = forUserAfter(*m_server, outcome.requestsAtAction, QStringLiteral("hash-A"));
    QVERIFY2(others.isEmpty(), qPrintable(others.join(QLatin1Char(' '))));
    QVERIFY(m_browser.opened.isEmpty());
}

void tst_MainWindowLifetime::endedDuringABlockingCall_data()
{
    QTest::addColumn<QString>("stalled");
    QTest::addColumn<QString>("slot");
    QTest::addColumn<bool>("close"); // else sign off
    QTest::newRow("heartbeat, close") << "HeartBeat" << "onTimeOut" << true;
    QTest::newRow("heartbeat, sign-off") << "HeartBeat" << "onTimeOut" << false;
    QTest::newRow("account link, first call, close") << "Encrypt" << "onPushButtonAccountClick" << true;
    QTest::newRow("account link, second call, close") << "GetServerTime" << "onPushButtonAccountClick" << true;
    QTest::newRow("account link, second call, sign-off") << "GetServerTime" << "onPushButtonAccountClick" << false;
}

void tst_MainWindowLifetime::endedDuringABlockingCall()
{
    QFETCH(QString, stalled);
    QFETCH(QString, slot);
    QFETCH(bool, close);
    const int threads = LifetimeProbe::threadCount();
    auto window = std::make_unique<MainWindow>(false);
    window->show();
    // The pages' panels sign on through the same methods; only the window's own call stalls.
    window->onSSOLoginSucceed(account(QStringLiteral("hash-A")));
    QTest::qWait(100);
    m_server->answerStall(stalled);
    DialogAnswerer answerer;

    const auto stalledArrived = [&] {
        for (const auto &request : m_server->requests()) {
            if (request.method == stalled)
                return true;
        }
        return false;
    };
    const LifetimeProbe::Outcome outcome = LifetimeProbe::run(
        [&] { QMetaObject::invokeMethod(window.get(), qPrintable(slot)); }, stalledArrived,
        [&] {
            if (close)
                window->close();
            else
                window->logout();
        },
        [&] { return m_server->requests().size(); },
        // Signing off leaves the window's call to its deadline; the answer then concerns no one.
        close ? LifetimeProbe::Ending::Aborted : LifetimeProbe::Ending::Deadline);

    verifyEnded(outcome);
    if (QTest::currentTestFailed())
        return;
    window.reset();
    QVERIFY(LifetimeProbe::waitForThreads(threads));
}

void tst_MainWindowLifetime::endedDuringAPageCall_data()
{
    QTest::addColumn<QString>("stalled");
    QTest::addColumn<bool>("close"); // else sign off
    for (const char *method : {"Encrypt", "GetServerTime", "GetUserBalance"}) {
        QTest::newRow(qPrintable(QStringLiteral("number-check page, %1, close").arg(QLatin1String(method))))
            << QString::fromLatin1(method) << true;
        QTest::newRow(qPrintable(QStringLiteral("number-check page, %1, sign-off").arg(QLatin1String(method))))
            << QString::fromLatin1(method) << false;
    }
}

// The number-check page's panel builds its signed link, then its strip reads the balance, once
// the provider's service login is done; the window closes or signs off while one waits. The
// page stays until the call has returned.
void tst_MainWindowLifetime::endedDuringAPageCall()
{
    QFETCH(QString, stalled);
    QFETCH(bool, close);
    m_server->answerReturn(QStringLiteral("GetUserSSO"), reply(1, QStringLiteral(",\"0\":{\"sysCode\":\"1\"}")));
    m_server->answerReturn(QStringLiteral("GetSysAccount"),
                           reply(1, QStringLiteral(",\"userCode\":\"t-user\",\"userPwd\":\"t-pw\"")));
    m_server->answerReturn(QStringLiteral("UserLogin"), reply(1, QStringLiteral(",\"userHash\":\"H-1\"")));
    m_server->answerReturn(QStringLiteral("GetServerTime"),
                           reply(1, QStringLiteral(",\"serverTime\":\"2024-03-01 10:00:00\"")));
    m_server->answerStall(stalled);
    const int threads = LifetimeProbe::threadCount();
    auto window = std::make_unique<MainWindow>(false);
    window->show();
    QTest::qWait(100);
    DialogAnswerer answerer;

    const auto stalledArrived = [&] { return !sent(*m_server, stalled).isEmpty(); };
    bool ended = false;
    bool callsReturned = false;
    const LifetimeProbe::Outcome outcome = LifetimeProbe::run(
        [&] {
            // Returns once the page's calls have returned.
            window->onSSOLoginSucceed(account(QStringLiteral("hash-A")));
            callsReturned = TestBound::waitUntil([&] { return ended && WaitingCall::count() == 0; });
        },
        stalledArrived,
        [&] {
            ended = true;
            if (close)
                window->close();
            else
                window->logout();
        },
        [&] { return m_server->requests().size(); });

    QVERIFY2(callsReturned, qPrintable(TestBound::gaveUp(QStringLiteral("the page's calls to return"))));
    verifyEnded(outcome);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(answerer.answered(), 0);
    // Closed: the pages went once the call had returned.
    if (close)
        KOV_TRY_VERIFY(window->findChildren<ServicePage *>().isEmpty());
    window.reset();
    QVERIFY(LifetimeProbe::waitForThreads(threads));
}

void tst_MainWindowLifetime::closeEndsWhateverTheServersDo_data()
{
    QTest::addColumn<bool>("endlessSplash");
    QTest::addColumn<bool>("trickledSignOff");
    QTest::newRow("splash picture without end") << true << false;
    QTest::newRow("sign-off trickles") << false << true;
    QTest::newRow("both") << true << true;
}

void tst_MainWindowLifetime::closeEndsWhateverTheServersDo()
{
    QFETCH(bool, endlessSplash);
    QFETCH(bool, trickledSignOff);
    HttpTestServer http;
    // A body that keeps coming, so the stall's time-out never comes, and a deadline past the
    // test's bound: only the close can end the download before the wait for the threads gives up.
    http.serveEndless(QStringLiteral("/product/splash.jpg"), 1000, "image/jpeg");
    const ScopedEnvironment noDeadline(DownloadLimits::FileDeadlineVariable,
                                       QByteArray::number(TestBound::pastTheBoundMs()));
    if (endlessSplash)
        QVERIFY(setConfig(QStringLiteral("appconfig_url"), http.url(QStringLiteral("/halvane/appconfig.xml"))));
    if (trickledSignOff)
        m_server->answerTrickle(QStringLiteral("UserLogout"), QString(4000, QLatin1Char('A')), 50);
    const int threads = LifetimeProbe::threadCount();

    auto window = std::make_unique<MainWindow>(false);
    window->show();
    window->onSSOLoginSucceed(account(QStringLiteral("hash-A")));
    if (endlessSplash)
        KOV_TRY_COMPARE(http.requests().size(), 1);
    QTest::qWait(100);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(window->close());
    window.reset();
    qInfo("the close took %lld ms", clock.elapsed());
    QCOMPARE(sent(*m_server, QStringLiteral("UserLogout")).size(), 1);
    // The close ended the sign-off at its short deadline: the client cut the trickled answer,
    // which takes 50 s to arrive whole.
    if (trickledSignOff)
        KOV_TRY_COMPARE(m_server->cutAnswers(), 1);
    QVERIFY(LifetimeProbe::waitForThreads(threads));
    QVERIFY(setConfig(QStringLiteral("appconfig_url"), HttpTestServer::refusedUrl(QStringLiteral("/a.xml"))));
}

KOV_WIDGET_TEST_MAIN(tst_MainWindowLifetime)
#include "tst_MainWindowLifetime.moc"
