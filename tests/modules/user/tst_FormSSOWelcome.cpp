/*
 * Tests of FormSSOWelcome, a form with a 300-pixel-wide CacheWebView. They check that loadPage
 * shows a page served by a local HttpTestServer and leaves the view untouched for an empty address
 * or a local file address.
 */
#include <user/FormSSOWelcome.h>

#include <ChildCheck.h>
#include <DebugCapture.h>
#include <HttpTestServer.h>
#include <Screenshot.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <core/widgets/CacheWebView.h>

#include <QSignalSpy>
#include <QtTest>

class tst_FormSSOWelcome : public QObject
{
    Q_OBJECT

private slots:
    void viewIs300PixelsWide();
    void emptyOrNonWebAddressLeavesTheView_data();
    void emptyOrNonWebAddressLeavesTheView();
    void pageFromTheServerLoads();
};

void tst_FormSSOWelcome::viewIs300PixelsWide()
{
    FormSSOWelcome form;
    auto *view = form.findChild<CacheWebView *>();
    QVERIFY(view);
    // Equal minimum and maximum widths fix the view at 300 pixels.
    QCOMPARE(view->minimumWidth(), 300);
    QCOMPARE(view->maximumWidth(), 300);
    // The window title is the plain "Form".
    QCOMPARE(form.windowTitle(), QString("Form"));
}

void tst_FormSSOWelcome::emptyOrNonWebAddressLeavesTheView_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("empty") << "";
    QTest::newRow("local file") << "file:///etc/passwd";
}

void tst_FormSSOWelcome::emptyOrNonWebAddressLeavesTheView()
{
    QFETCH(QString, url);
    FormSSOWelcome form;
    KOV_FIND_CHILD(view, CacheWebView, &form, QString());
    // The spies are attached before the first loadPage, so a load started by the rejected address
    // would also be counted.
    QSignalSpy started(view, &QWebView::loadStarted);
    QSignalSpy finished(view, &QWebView::loadFinished);
    form.loadPage(url);
    // The view still has no address after the rejected call.
    QVERIFY(view->url().isEmpty());
    // Loads start in order: a web page given afterwards is the first load the view starts.
    HttpTestServer server;
    server.serve(QStringLiteral("/welcome"), QByteArray("<html><body>welcome</body></html>"));
    form.loadPage(server.url(QStringLiteral("/welcome")));
    KOV_WAIT_SIGNAL(finished);
    // A single start in total means the rejected address started nothing before the served page
    // did.
    QCOMPARE(started.size(), 1);
    QCOMPARE(view->url(), QUrl(server.url(QStringLiteral("/welcome"))));
}

void tst_FormSSOWelcome::pageFromTheServerLoads()
{
    HttpTestServer server;
    server.serve(QStringLiteral("/welcome"),
                 QByteArray("<html><head><title>欢迎</title></head><body><h2>欢迎使用</h2></body></html>"));
    FormSSOWelcome form;
    form.show();
    auto *view = form.findChild<CacheWebView *>();
    QSignalSpy finished(view, &QWebView::loadFinished);
    form.loadPage(server.url(QStringLiteral("/welcome")));
    KOV_WAIT_SIGNAL(finished);
    // The first argument of loadFinished is the success flag.
    QCOMPARE(finished.first().first().toBool(), true);
    // The title comes from the title element of the served HTML, which shows that the page really
    // loaded.
    QCOMPARE(view->title(), QString("欢迎"));
    Screenshot::save(&form, QStringLiteral("KOVUser"));
}

KOV_WIDGET_TEST_MAIN(tst_FormSSOWelcome)
#include "tst_FormSSOWelcome.moc"
