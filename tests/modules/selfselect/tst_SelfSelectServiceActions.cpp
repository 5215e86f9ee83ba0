#include <core/widgets/BrowserLink.h>
#include <selfselect/FormAccountInfo_p.h>
#include <selfselect/FormZxsh.h>

#include "ZxshService.h"

#include <BrowserStandIn.h>
#include <DbTestFixture.h>
#include <DialogAnswerer.h>
#include <HostileCheck.h>
#include <HostileService.h>
#include <LifetimeProbe.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <core/widgets/CacheWebView.h>

#include <QDesktopServices>
#include <QPushButton>
#include <QUrl>
#include <QtTest>

#include <functional>
#include <memory>

using ZxshService::Row;

namespace {

// Account set on the strip or page; the quota call and the links use its hash.
const Row Account{{"usercode", "u1"}, {"ssohash", "HASH-41c0"}};

// A service action of the account strip: the method it waits on and how a user sets it off.
struct Action
{
    QString method;
    std::function<void(FormAccountInfo &strip)> run;
};

QMap<QString, Action> actions()
{
    // Returns a run step that clicks the named button inside the strip.
    const auto click = [](const char *name) {
        return [name](FormAccountInfo &strip) {
            QTest::mouseClick(strip.findChild<QPushButton *>(name), Qt::LeftButton);
        };
    };
    // Both charge entries share the same click and differ only in which method is made hostile or
    // stalled; the details entries work the same way.
    return {
        {"quota", {"GetUserZXSHServiceInfo", [](FormAccountInfo &strip) { strip.setAccountInfo(Account); }}},
        {"charge link, first call", {"Encrypt", click("pushButtonCharge")}},
        {"charge link, second call", {"GetServerTime", click("pushButtonCharge")}},
        {"details link, first call", {"Encrypt", click("pushButtonDetail")}},
        {"details link, second call", {"GetServerTime", click("pushButtonDetail")}},
    };
}

} // namespace

// The self-selected module's account strip against a hostile service (what the replies hold
// shows as text; a reply too long or never ending fails within the lowered deadline) and
// deleted while one of its calls waits (no crash, nothing opened or sent for it afterwards);
// the page deleted during any of the calls its sign-on makes in turn.
class tst_SelfSelectServiceActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void stripAgainstAHostileService_data();
    void stripAgainstAHostileService();
    void stripDeletedDuringACall_data();
    void stripDeletedDuringACall();
    void pageDeletedDuringItsSignOnCalls_data();
    void pageDeletedDuringItsSignOnCalls();

private:
    DbTestFixture m_database;
    std::unique_ptr<SoapTestServer> m_server;
    BrowserStandIn m_browser;
};

void tst_SelfSelectServiceActions::initTestCase()
{
    QVERIFY(m_database.isOpen());
    QDesktopServices::setUrlHandler("http", &m_browser, "open");
    QDesktopServices::setUrlHandler("https", &m_browser, "open");
    BrowserLink::setStandIn(&m_browser);
    // Threads the web view makes once per process, at its first page (the panel's own empty
    // page here), are no leak.
    init();
    {
        FormZxsh warmUp;
        warmUp.show();
        auto *panel = warmUp.findChild<CacheWebView *>();
        QVERIFY(panel);
        // The wait for a loaded URL, plus a further pause, lets the web view start its threads
        // now, before any test counts threads as its baseline.
        KOV_TRY_VERIFY(!panel->url().isEmpty());
        QTest::qWait(200);
    }
    cleanup();
}

void tst_SelfSelectServiceActions::init()
{
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(ZxshService::pointAt(*m_server));
    // Default quota reply with rtnCode 1, so the sign-on of every strip succeeds.
    m_server->answerReturn("GetUserZXSHServiceInfo",
                           R"({"rtnCode":1,"rtnMemo":"m","monthDownShzs":"1","monthMaxDownShzs":"9",)"
                           R"("monthStartTime":"2012-08-01 00:00:00","monthEndTime":"2012-08-31 23:59:59"})");
    m_server->answerReturn("GetServerTime", R"({"rtnCode":1,"serverTime":"2026-12-12 17:30:45.123"})");
    m_server->answerReturn("Encrypt", R"({"rtnCode":1,"encryptData":"e"})");
    // Links opened in one test must not count in the next.
    m_browser.opened.clear();
}

void tst_SelfSelectServiceActions::cleanup()
{
    m_server.reset();
}

void tst_SelfSelectServiceActions::stripAgainstAHostileService_data()
{
    QTest::addColumn<QString>("action");
    HostileService::addColumns();
    // Adds HostileService's rows for each action name; each row supplies the kind and value
    // columns read by the test.
    for (const QString &name : actions().keys())
        HostileService::addRows(name, name);
}

void tst_SelfSelectServiceActions::stripAgainstAHostileService()
{
    QFETCH(QString, action);
    QFETCH(QString, kind);
    QFETCH(QString, value);
    const Action chosen = actions().value(action);
    // A "hostile" value is set on the server only after sign-on; any other kind is installed now
    // as the chosen method's answer, built on a bare successful reply.
    const QString hostileValue = kind == QLatin1String("hostile") ? value : QString();
    if (kind != QLatin1String("hostile"))
        HostileService::answer(*m_server, chosen.method, R"({"rtnCode":1})", kind, value);
    FormAccountInfo strip;
    strip.show();
    // The link actions need a signed-on strip, while the quota action is the sign-on itself.
    if (action != QLatin1String("quota"))
        strip.setAccountInfo(Account);
    // After the sign-on: the strip's own first call gets a well-formed answer.
    m_server->setHostile(hostileValue);

    // Created before the action, so its findings cover only what the action sets off.
    HostileCheck check;
    chosen.run(strip);
    // The lowered deadline ended the call: the client cut the trickled answer.
    if (kind == QLatin1String("trickle"))
        KOV_TRY_VERIFY(m_server->cutAnswers() > 0);
    QTest::qWait(100);
    const QStringList offenders = check.findings();
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
    // Any link the strip opened must use plain http.
    for (const QUrl &url : qAsConst(m_browser.opened))
        QVERIFY2(url.scheme() == QLatin1String("http"), qPrintable(url.toString()));
}

void tst_SelfSelectServiceActions::stripDeletedDuringACall_data()
{
    QTest::addColumn<QString>("action");
    for (const QString &name : actions().keys())
        QTest::newRow(qPrintable(name)) << name;
}

void tst_SelfSelectServiceActions::stripDeletedDuringACall()
{
    QFETCH(QString, action);
    const Action chosen = actions().value(action);
    m_server->answerStall(chosen.method);
    // Baseline taken before the strip exists, so threads it starts must be gone again by the end.
    const int threads = LifetimeProbe::threadCount();
    auto strip = std::make_unique<FormAccountInfo>();
    strip->show();
    if (action != QLatin1String("quota"))
        strip->setAccountInfo(Account);
    // True once the server has received a request for the stalled method.
    const auto stalled = [&] {
        for (const auto &request : m_server->requests()) {
            if (request.method == chosen.method)
                return true;
        }
        return false;
    };
    DialogAnswerer answerer;
    // Runs the action until the stall, deletes the strip and compares request counts taken at the
    // action and afterwards, ending by deadline.
    const LifetimeProbe::Outcome outcome = LifetimeProbe::run(
        [&] { chosen.run(*strip); }, stalled, [&] { strip.reset(); },
        [&] { return m_server->requests().size(); }, LifetimeProbe::Ending::Deadline);
    QVERIFY(outcome.stalled);
    QVERIFY(outcome.returned);
    // No request is sent after the deletion.
    QCOMPARE(outcome.requestsAfter, outcome.requestsAtAction);
    QVERIFY(m_browser.opened.isEmpty());
    // No dialog was shown, even when the call ends without an answer.
    QCOMPARE(answerer.answered(), 0);
    QVERIFY(LifetimeProbe::waitForThreads(threads));
}

void tst_SelfSelectServiceActions::pageDeletedDuringItsSignOnCalls_data()
{
    QTest::addColumn<QString>("method");
    QTest::newRow("strip's quota") << "GetUserZXSHServiceInfo";
    QTest::newRow("reservations") << "GetMyHmyyInfo";
    QTest::newRow("hot areas") << "GetHotAreaUpdateInfo";
    QTest::newRow("panel link, first call") << "Encrypt";
    QTest::newRow("panel link, second call") << "GetServerTime";
}

void tst_SelfSelectServiceActions::pageDeletedDuringItsSignOnCalls()
{
    QFETCH(QString, method);
    // Empty record lists for the other sign-on calls, so only the chosen method stalls.
    m_server->answerReturn("GetMyHmyyInfo", ZxshService::records({}));
    m_server->answerReturn("GetHotAreaUpdateInfo", ZxshService::records({}));
    m_server->answerStall(method);
    const int threads = LifetimeProbe::threadCount();
    auto page = std::make_unique<FormZxsh>();
    page->show();
    DialogAnswerer answerer;
    const LifetimeProbe::Outcome outcome = LifetimeProbe::run(
        [&] { page->setAccountInfo(Account); },
        [&] { return ZxshService::count(*m_server, method) > 0; }, [&] { page.reset(); },
        [&] { return m_server->requests().size(); }, LifetimeProbe::Ending::Deadline);
    // fault() names whatever went wrong across stall, return, deletion and request count; empty
    // means none.
    QVERIFY2(outcome.fault().isEmpty(), qPrintable(outcome.fault()));
    QCOMPARE(answerer.answered(), 0);
    QVERIFY(LifetimeProbe::waitForThreads(threads));
}

KOV_WIDGET_TEST_MAIN(tst_SelfSelectServiceActions)
#include "tst_SelfSelectServiceActions.moc"
