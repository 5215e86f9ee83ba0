/*
 * Qt Test cases for quickcheck::FormAd, a panel with a fixed-width QWebView that shows a page
 * chosen from the database. Built without an account, it loads the sys.page_ad address for its
 * module, or the program's empty page when there is none. setAccountInfo with a hash loads the
 * account address signed with the Encrypt and GetServerTime answers, and an empty row loads
 * riddle_url. Only web addresses are loaded, and a page title of exactly the success text emits
 * userStateChanged. Each test gets fresh SOAP and HTTP test servers, and the HTTP server records
 * every path it serves.
 */
#include <shared/quickcheck/FormAd.h>

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <HttpTestServer.h>
#include <Screenshot.h>
#include <SoapTestServer.h>
#include <SqlTestHelpers.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QSignalSpy>
#include <QWebFrame>
#include <QtWebKitWidgets/QWebView>

#include <memory>

using quickcheck::FormAd;
using Row = QMap<QString, QString>;

namespace {

const Row Account{{"usercode", "u1"}, {"ssohash", "S-5ec2e7"}};
// With the time "2026-12-12 16:40:33.125" the template gives this signature.
const QString Template = QStringLiteral("hv2021-url-%1");
// Same expected signature as for the account strip, since both use this template and server time.
const QString Signature = QStringLiteral("7d7c49b8c61403356b13186b870c60c5");

} // namespace

class tst_FormAd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void publicPageThenSignedPageThenSignedOutPage();
    void successTitleEmitsUserStateChanged_data();
    void successTitleEmitsUserStateChanged();
    void onlyThePageOwnTitleSignals_data();
    void onlyThePageOwnTitleSignals();
    void addressesOtherThanWebPagesAreNotLoaded();
    void offlinePanelShowsTheProgramsEmptyPage();
    void eachModuleKeepsItsValues();

private:
    static void setConfig(const QString &name, const QString &value);
    static QWebView *view(FormAd &ad) { return ad.findChild<QWebView *>(); }

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_soap;
    std::unique_ptr<HttpTestServer> m_http;
};

void tst_FormAd::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    QVERIFY(SqlTest::exec("update sys.config set value='127.0.0.1' where name='sso_host'"));
    // The template is set once; per-test setup only changes addresses.
    setConfig("authcode_url", Template);
}

void tst_FormAd::init()
{
    m_soap = std::make_unique<SoapTestServer>();
    // The panel finds the SOAP service through this variable, so it must be set before any panel
    // is built.
    qputenv("KOV_SERVICE_PORT", QByteArray::number(m_soap->port()));
    m_soap->answerReturn("Encrypt", R"({"rtnCode":1,"encryptData":"a+b/c=&d"})");
    m_soap->answerReturn("GetServerTime", R"({"rtnCode":1,"serverTime":"2026-12-12 16:40:33.125"})");
    m_http = std::make_unique<HttpTestServer>();
    m_http->serve("/public", "<html><head><title>公开</title></head><body>实号快检</body></html>");
    m_http->serve("/account", "<html><head><title>账户</title></head><body>账户页面</body></html>");
    m_http->serve("/riddle", "<html><head><title>快检</title></head><body>实号快检介绍</body></html>");
    // Emptied before the insert so each test starts from the one known ad_app2_riddle row.
    QVERIFY(SqlTest::exec("delete from sys.page_ad"));
    QVERIFY(SqlTest::exec("insert into sys.page_ad(ad_id, ad_url) values('ad_app2_riddle', ?)",
                          {m_http->url("/public")}));
    // Both addresses point at this test's HTTP server, whose port changes per test.
    setConfig("sso_account_url", m_http->url("/account"));
    setConfig("riddle_url", m_http->url("/riddle"));
}

void tst_FormAd::cleanup()
{
    m_soap.reset();
    m_http.reset();
}

void tst_FormAd::setConfig(const QString &name, const QString &value)
{
    QVERIFY(SqlTest::exec("update sys.config set value=? where name=?", {value, name}));
}

void tst_FormAd::publicPageThenSignedPageThenSignedOutPage()
{
    FormAd ad;
    QCOMPARE(ad.minimumSize().width(), 0);
    // The panel itself may shrink, but the view keeps exactly 280 pixels.
    QCOMPARE(view(ad)->minimumWidth(), 280);
    QCOMPARE(view(ad)->maximumWidth(), 280);
    KOV_TRY_VERIFY(m_http->requests().contains("/public"));

    ad.setAccountInfo(Account);
    // The signed address appends s, r, u and p; p is ad_shkj for this default panel.
    const QString signedPage = "/account?s=hv&r=" + Signature + "&u=a%2Bb%2Fc%3D%26d&p=ad_shkj";
    KOV_TRY_VERIFY(m_http->requests().contains(signedPage));
    QCOMPARE(m_soap->requests().first().arguments.value(0).second, QString("S-5ec2e7"));
    KOV_TRY_COMPARE(view(ad)->title(), QString("账户"));
    ad.resize(280, 400);
    Screenshot::save(&ad, "KOVRiddle");

    ad.setAccountInfo({});
    // After sign-out the panel loads riddle_url, not the public ad page.
    KOV_TRY_VERIFY(m_http->requests().contains("/riddle"));
}

void tst_FormAd::successTitleEmitsUserStateChanged_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("emitted");
    QTest::newRow("success") << "申请成功" << 1;
    // The title is compared exactly; trailing blanks are not trimmed.
    QTest::newRow("trailing blank") << "申请成功 " << 0;
    QTest::newRow("other") << "申请失败" << 0;
}

void tst_FormAd::successTitleEmitsUserStateChanged()
{
    QFETCH(QString, title);
    QFETCH(int, emitted);
    FormAd ad;
    QSignalSpy changed(&ad, &FormAd::userStateChanged);
    // Emitting the view's signal directly tests the title check without loading a page.
    emit view(ad)->titleChanged(title);
    QCOMPARE(changed.size(), emitted);
}

void tst_FormAd::onlyThePageOwnTitleSignals_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("emitted");
    QTest::newRow("title of the page") << QByteArray("<title>申请成功</title>") << 1;
    // The panel runs no script.
    QTest::newRow("title set by script")
        << QByteArray("<title>申请</title><script>document.title = '申请成功';</script>") << 0;
}

void tst_FormAd::onlyThePageOwnTitleSignals()
{
    QFETCH(QByteArray, head);
    QFETCH(int, emitted);
    m_http->serve("/public", "<html><head>" + head + "</head><body>实号快检</body></html>");
    FormAd ad;
    QSignalSpy changed(&ad, &FormAd::userStateChanged);
    QSignalSpy finished(view(ad), &QWebView::loadFinished);
    // Waiting for the load to finish means any title change the page could make has happened.
    KOV_TRY_COMPARE(finished.size(), 1);
    QCOMPARE(changed.size(), emitted);
}

void tst_FormAd::addressesOtherThanWebPagesAreNotLoaded()
{
    QVERIFY(SqlTest::exec("update sys.page_ad set ad_url='file:///etc/passwd'"));
    setConfig("sso_account_url", "file:///etc/hosts");
    setConfig("riddle_url", "javascript:alert(1)");
    FormAd ad;
    // Spies start after construction, so they only see loads started from here on.
    QSignalSpy started(view(ad), &QWebView::loadStarted);
    QSignalSpy finished(view(ad), &QWebView::loadFinished);
    ad.setAccountInfo(Account);
    ad.setAccountInfo({});
    // None of the three non-web addresses was given to the view.
    QCOMPARE(view(ad)->url(), QUrl());
    // Loads start in order: a web page set afterwards is the first load the view starts.
    view(ad)->load(QUrl(m_http->url("/public")));
    KOV_TRY_COMPARE(finished.size(), 1);
    QCOMPARE(started.size(), 1);
    // The HTTP server saw only this request.
    QCOMPARE(m_http->requests(), QStringList{"/public"});
}

// Offline there is no public page: the panel shows the program's own empty page instead of an
// empty grey band, until a page comes. After sign-out the signed page of the user who went
// gives way to the empty page.
void tst_FormAd::offlinePanelShowsTheProgramsEmptyPage()
{
    QVERIFY(SqlTest::exec("delete from sys.page_ad"));
    setConfig("riddle_url", QString());
    FormAd ad;
    // The empty page is a Qt resource, so it shows without any network.
    KOV_TRY_COMPARE(view(ad)->url(), QUrl("qrc:/nopage.htm"));
    ad.setAccountInfo({});
    // Signing out with no riddle_url keeps the empty page rather than loading an empty address.
    QCOMPARE(view(ad)->url(), QUrl("qrc:/nopage.htm"));
    QCOMPARE(view(ad)->width(), 280);
    ad.resize(280, 400);
    Screenshot::save(&ad, "KOVRiddle", "offline");

    ad.setAccountInfo(Account);
    KOV_TRY_COMPARE(view(ad)->title(), QString("账户"));
    ad.setAccountInfo({});
    KOV_TRY_COMPARE(view(ad)->url(), QUrl("qrc:/nopage.htm"));
    // The account page's body text is gone from the frame, not just replaced by a new URL.
    QVERIFY(!view(ad)->page()->mainFrame()->toHtml().contains(QStringLiteral("账户页面")));
}

void tst_FormAd::eachModuleKeepsItsValues()
{
    QVERIFY(SqlTest::exec("insert into sys.page_ad(ad_id, ad_url) values('ad_app2_zxsh', ?)",
                          {m_http->url("/account")}));
    {
        // selfSelectValues loads the ad_app2_zxsh row's address and signs with p=ad_zxsh.
        FormAd zxsh(FormAd::selfSelectValues());
        KOV_TRY_VERIFY(m_http->requests().contains("/account"));
        zxsh.setAccountInfo(Account);
        KOV_TRY_VERIFY(m_http->requests().contains("/account?s=hv&r=" + Signature + "&u=a%2Bb%2Fc%3D%26d&p=ad_zxsh"));
    }
    DebugCapture capture;
    delete new FormAd(FormAd::recommendationValues());
    delete new FormAd;
    // The destroy line names the module: recommendationValues logs FormRec, the default logs
    // FormRiddle.
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "FormRec.FormAd Destroyed."), 1);
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "FormRiddle.FormAd Destroyed."), 1);
}

KOV_WIDGET_TEST_MAIN(tst_FormAd)
#include "tst_FormAd.moc"
