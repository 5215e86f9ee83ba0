/*
 * Widget tests for the FormAd panel, a fixed-width CacheWebView that shows a notice page, or a
 * signed account page once the account info carries a usable sign-on. Each test gets a fresh SOAP
 * server and a fresh HTTP server. The SOAP server answers the account service's Encrypt and
 * GetServerTime calls, and the HTTP server serves the notice and account pages. The database
 * fixture opens once for the whole run. init writes the configuration that points at both servers,
 * so a panel must be built only after it has run. Tests drive the panel through setNoticeUrl,
 * setClientID and setAccountInfo, and judge it by the page requests and SOAP calls that follow.
 */
#include <shared/checktabs/FormAd.h>

#include "AccountServiceTest.h"
#include "NumCheckService.h"
#include "TabTestHelpers.h"

#include <ChildCheck.h>
#include <HttpTestServer.h>
#include <Screenshot.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <core/widgets/CacheWebView.h>

#include <QWebFrame>
#include <QSignalSpy>

#include <memory>

using checktabs::FormAd;

class tst_FormAd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void panelIsTheFixedWidthView();
    void noticePageWithoutLoginKey();
    void accountPageWithLoginKey();
    void addressBeforeTheClientIdEndsWithThePrefix();
    void nonWebNoticeAddressLoadsNothing();
    void offlinePanelShowsTheProgramsEmptyPage();
    void noticeRightAfterConstructionIsShown();

private:
    std::unique_ptr<FormAd> panel();
    // Waits until the page server has had count requests.
    bool waitForPages(int count);
    // Every SOAP request counts here; the notice-only test expects none at all.
    int ssoCalls() const { return m_soap->requests().size(); }

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_soap;
    std::unique_ptr<HttpTestServer> m_pages;
};

void tst_FormAd::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_FormAd::init()
{
    m_soap = std::make_unique<SoapTestServer>();
    m_pages = std::make_unique<HttpTestServer>();
    QVERIFY(AccountServiceTest::pointAt(*m_soap));
    // These two config rows set the account page address and the signing template "ad-%1" whose
    // signature accountPageWithLoginKey expects in the r parameter.
    QVERIFY(SqlTest::setConfig("sso_account_url", m_pages->url("/account")));
    QVERIFY(SqlTest::setConfig("authcode_url", "ad-%1"));
    // Fixes the encrypted value and the server time the SOAP server answers, so the account
    // address can be computed in advance: "en+c" shows up URL-encoded as en%2Bc in the u
    // parameter.
    AccountServiceTest::answerSigning(*m_soap, "en+c", "2024-03-01 10:00:00.5");
    m_pages->serve("/notice", QByteArray("<html><body><h3>公告：号码检测服务</h3></body></html>"));
    m_pages->serve("/account", QByteArray("<html><body><h3>我的账户</h3></body></html>"));
}

std::unique_ptr<FormAd> tst_FormAd::panel()
{
    // "ad_" is the prefix that the p parameter of the account address starts with: client id dukh
    // gives p=ad_dukh.
    auto form = std::make_unique<FormAd>("ad_", "FormNumchk.FormAd Destroyed.");
    form->show();
    return form;
}

bool tst_FormAd::waitForPages(int count)
{
    // Polls through TestBound rather than sleeping a fixed time; it returns false if count
    // requests have not arrived in time.
    return TestBound::waitUntil([this, count] { return m_pages->requests().size() >= count; });
}

void tst_FormAd::panelIsTheFixedWidthView()
{
    auto form = panel();
    auto *view = form->findChild<CacheWebView *>();
    QVERIFY(view);
    QCOMPARE(view->minimumWidth(), 280);
    QCOMPARE(view->maximumWidth(), 280);
    QCOMPARE(form->objectName(), QStringLiteral("FormAd"));
}

void tst_FormAd::noticePageWithoutLoginKey()
{
    auto form = panel();
    form->setNoticeUrl(m_pages->url("/notice"));
    form->setClientID("tekh");
    QVERIFY(waitForPages(1));
    // ssohash and usercode alone are not a usable sign-on, so the second request is expected to be
    // the notice again, not the account page, and no SOAP call is made.
    form->setAccountInfo({{"ssohash", "s"}, {"usercode", "u"}});
    QVERIFY(waitForPages(2));
    QStringList pages = m_pages->requests();
    // Repeats come from the view loading the same notice more than once.
    pages.removeDuplicates();
    QCOMPARE(pages, QStringList{"/notice"});
    QCOMPARE(ssoCalls(), 0);
    // Gives the page time to paint before the screenshot.
    QTest::qWait(300);
    TabTest::saveScreenshot(form.get(), QStringLiteral("FormAd"));
}

void tst_FormAd::accountPageWithLoginKey()
{
    auto form = panel();
    form->setNoticeUrl(m_pages->url("/notice"));
    form->setClientID("dukh");
    // The same sign-on is given twice: the test expects two Encrypt and GetServerTime rounds, but
    // only one distinct account address.
    form->setAccountInfo(TabTest::signedOn("u"));
    form->setAccountInfo(TabTest::signedOn("u"));
    KOV_TRY_VERIFY(m_pages->requests().join(' ').contains("/account"));
    // The address carries s=hv, the signature of the template and server time, the URL-encoded
    // encrypted value, and the prefix followed by the client id.
    const QString expected = "/account?s=hv&r=" + AccountServiceTest::signature("ad-%1", "2024-03-01 10:00:00.5")
                             + "&u=en%2Bc&p=ad_dukh";
    // The view also refreshes its cache of a loaded page: every page request is the address.
    QStringList pages = m_pages->requests();
    pages.removeAll("/notice");
    pages.removeDuplicates();
    QCOMPARE(pages, QStringList{expected});
    QCOMPARE(NumCheckService::methods(*m_soap),
             QStringList({"Encrypt", "GetServerTime", "Encrypt", "GetServerTime"}));
    // The first Encrypt call must send "sso-1" as its data argument.
    QCOMPARE(NumCheckService::arguments(m_soap->requests().at(0)).value("data"), QStringLiteral("sso-1"));
}

void tst_FormAd::addressBeforeTheClientIdEndsWithThePrefix()
{
    auto form = panel();
    form->setAccountInfo(TabTest::signedOn("u"));
    // With no client id set, the address still ends with the bare prefix.
    QVERIFY(form->buildAccountPageUrl().endsWith("&p=ad_"));
}

void tst_FormAd::nonWebNoticeAddressLoadsNothing()
{
    auto form = panel();
    KOV_FIND_CHILD(view, CacheWebView, form, QString());
    KOV_TRY_COMPARE(view->url(), QUrl("qrc:/nopage.htm"));
    QSignalSpy started(view, &QWebView::loadStarted);
    QSignalSpy finished(view, &QWebView::loadFinished);
    // A file: notice address is not a web page: the view must stay on its built-in empty page.
    form->setNoticeUrl("file:///etc/passwd");
    form->setAccountInfo({});
    QCOMPARE(view->url(), QUrl("qrc:/nopage.htm"));
    // Loads start in order: a web page set afterwards is the first load the view starts.
    view->load(QUrl(m_pages->url("/notice")));
    KOV_WAIT_SIGNAL(finished);
    // Exactly one loadStarted means the file address started no load of its own before the manual
    // one.
    QCOMPARE(started.size(), 1);
}

// Offline the client configuration gives no notice page: the panel shows the program's own
// empty page, not an empty grey band, and keeps a page it has shown, but for the account page
// of a user who went.
void tst_FormAd::offlinePanelShowsTheProgramsEmptyPage()
{
    auto form = panel();
    KOV_FIND_CHILD(view, CacheWebView, form, QString());
    KOV_TRY_COMPARE(view->url(), QUrl("qrc:/nopage.htm"));
    // With an empty notice address the view keeps the program's empty page at the full 280 width.
    form->setNoticeUrl(QString());
    form->setAccountInfo({});
    QCOMPARE(view->url(), QUrl("qrc:/nopage.htm"));
    QCOMPARE(view->width(), 280);
    Screenshot::save(form.get(), QStringLiteral("KOVNumCheck"), QStringLiteral("offline"));

    form->setNoticeUrl(m_pages->url("/notice"));
    KOV_TRY_COMPARE(view->url(), QUrl(m_pages->url("/notice")));
    form->setNoticeUrl(QString());
    form->setAccountInfo({});
    // Waits long enough for a late load to show; an empty address must not replace a notice
    // already shown.
    QTest::qWait(200);
    QCOMPARE(view->url(), QUrl(m_pages->url("/notice")));

    form->setAccountInfo(TabTest::signedOn("u"));
    KOV_TRY_VERIFY(view->page()->mainFrame()->toPlainText().contains(QStringLiteral("我的账户")));
    // Clearing the sign-on while the account page is shown brings back the empty page, not the
    // notice.
    form->setAccountInfo({});
    KOV_TRY_COMPARE(view->url(), QUrl("qrc:/nopage.htm"));
}

// The page gives the notice address as soon as it has built the panel, while the empty page
// may still be loading: the notice is what stays.
void tst_FormAd::noticeRightAfterConstructionIsShown()
{
    auto form = panel();
    KOV_FIND_CHILD(view, CacheWebView, form, QString());
    QSignalSpy finished(view, &QWebView::loadFinished);
    form->setNoticeUrl(m_pages->url("/notice"));
    // Waits for a successful loadFinished, then 300 ms more, so that an empty page finishing late
    // would have had time to replace the notice.
    KOV_TRY_VERIFY(!finished.isEmpty() && finished.last().first().toBool());
    QTest::qWait(300);
    QCOMPARE(view->url(), QUrl(m_pages->url("/notice")));
    QVERIFY(view->page()->mainFrame()->toPlainText().contains(QStringLiteral("公告")));
}

KOV_WIDGET_TEST_MAIN(tst_FormAd)
#include "tst_FormAd.moc"
