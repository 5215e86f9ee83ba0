#include <core/services/DownloadLimits.h>
#include <core/services/ContentType_p.h>
#include <core/services/PictureBound.h>
#include <core/services/WebCachePaths_p.h>
#include <core/widgets/BrowserLink.h>
#include <core/widgets/CacheWebView.h>

#include <BrowserStandIn.h>
#include <ChildRow.h>
#include <Contrast.h>
#include <DialogAnswerer.h>
#include <GifBytes.h>
#include <HostileBodies.h>
#include <HttpTestServer.h>
#include <OpenerRow.h>
#include <PictureBytes.h>
#include <ScopedEnvironment.h>
#include <Screenshot.h>
#include <SpritePage.h>
#include <TestBound.h>
#include <TestResources.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTcpServer>
#include <QTextCodec>
#include <QVBoxLayout>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QtTest>

#include <memory>

namespace {

const char kSchemes[][11] = {"http", "https", "file", "ftp", "javascript", "mailto"};

// The page whose cached copy is shown: its colour comes only from the cached style sheet.
const QByteArray kRedPage =
    "<html><head><link href=\"css/red.css\" rel=\"stylesheet\"></head><body>"
    "<a id=\"out\" href=\"http://other.example/more.html\">more</a> "
    "<a id=\"local\" href=\"other.html\">local</a></body></html>";

// A panel's page with three links in two lines of text, on white.
const QByteArray kLinksPage =
    "<html><body style=\"background: #ffffff; margin: 12px\">"
    "<p>今日推荐 <a id=\"first\" href=\"http://ads.example/1.html\">号码套餐</a></p>"
    "<p><a id=\"second\" href=\"http://ads.example/2.html\">充值优惠</a> "
    "<a id=\"third\" href=\"http://ads.example/3.html\">使用帮助</a></p></body></html>";

// A window holding a field, a panel and a button, in this Tab order, as a page holds its panel.
class PanelStage : public QWidget
{
public:
    PanelStage()
    {
        auto *layout = new QVBoxLayout(this);
        before->setObjectName(QStringLiteral("before"));
        after->setObjectName(QStringLiteral("after"));
        view->setFixedSize(280, 160);
        layout->addWidget(before);
        layout->addWidget(view);
        layout->addWidget(after);
    }

    // Where the focus is: a widget by its name, in the panel the link that has it ("#id"), or
    // "panel" for the view itself.
    QString stop() const
    {
        const QWidget *widget = QApplication::focusWidget();
        if (widget != view)
            return widget ? widget->objectName() : QString();
        const QWebElement link = view->page()->mainFrame()->findFirstElement(QStringLiteral(":focus"));
        return link.isNull() ? QStringLiteral("panel") : QLatin1Char('#') + link.attribute(QStringLiteral("id"));
    }

    // The stops that Tab (Shift+Tab backwards) reaches, pressed presses times from the focus.
    QStringList walk(int presses, bool backwards) const
    {
        QStringList stops;
        for (int press = 0; press < presses; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
            stops << stop();
        }
        return stops;
    }

    QLineEdit *before = new QLineEdit;
    CacheWebView *view = new CacheWebView;
    QPushButton *after = new QPushButton(QStringLiteral("确定"));
    // A server of its own for each panel's page: the engine's memory cache outlives a view.
    HttpTestServer server;
};
// Where a panel's page takes a picture from.
enum PictureSource { NetworkPicture, CachedPicture, DataPictureInPage, DataPictureInStyleSheet };

// How the pictures of a panel's page are laid out, and how often it loads.
enum PicturePage {
    PicturesInPage,
    PicturesInPageAndFrame,
    PageLoadedTwice,
    PageWithKeptPicturesLoadedTwice,
    CachedCopyGoingToAnother
};

// The pictures of frame and the frames inside it that the engine took: those whose width is
// the one they were handed over at (their header's, within what a panel shows).
int picturesTaken(QWebFrame *frame, int width)
{
    int taken = 0;
    for (const QWebElement &picture : frame->findAllElements(QStringLiteral("img")))
        taken += picture.geometry().width() == width ? 1 : 0;
    for (QWebFrame *child : frame->childFrames())
        taken += picturesTaken(child, width);
    return taken;
}

// A red picture of 40 x 30 pixels.
QByteArray redPicture()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    return PictureBytes::written(image, "png");
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly)
           && file.write(content) == content.size();
}

// Counts the windows a page asks its view for.
class WindowCountingView : public CacheWebView
{
public:
    int windows = 0;

protected:
    QWebView *createWindow(QWebPage::WebWindowType) override
    {
        ++windows;
        return nullptr;
    }
};

} // namespace

class tst_CacheWebView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void onlyWebAddressesOpenInTheBrowser_data();
    void onlyWebAddressesOpenInTheBrowser();
    void linkWithoutABrowserIsToldWithItsAddressUnlessThePageIsSigned_data();
    void linkWithoutABrowserIsToldWithItsAddressUnlessThePageIsSigned();
    void emptyAddressChangesNothing();
    void showsTheCachedCopyWhenTheServerIsGone();
    void cachedCopyShowsAsThePageCame_data();
    void cachedCopyShowsAsThePageCame();
    void showsItsOwnPageWithNothingToShow_data();
    void showsItsOwnPageWithNothingToShow();
    void pageSetWhileAnotherLoadsIsShownAndCached_data();
    void pageSetWhileAnotherLoadsIsShownAndCached();
    void pageScriptNeitherRetitlesNorOpensWindows_data();
    void pageScriptNeitherRetitlesNorOpensWindows();
    void loadEndsAtTheBoundsOfADownload_data();
    void loadEndsAtTheBoundsOfADownload();
    void pageThePanelDoesNotTakeShowsItsOwnPage_data();
    void pageThePanelDoesNotTakeShowsItsOwnPage();
    void tabGoesFromLinkToLink_data();
    void tabGoesFromLinkToLink();
    void focusedLinkIsRinged_data();
    void focusedLinkIsRinged();
    void laterFailedLoadShowsTheEmptyPage_data();
    void laterFailedLoadShowsTheEmptyPage();
    void pictureWithinTheBoundIsShown_data();
    void pictureWithinTheBoundIsShown();
    void pictureOverTheBoundIsLeftOut_data();
    void pictureOverTheBoundIsLeftOut();
    void picturesPastThePagesPixelsAreLeftOut_data();
    void picturesPastThePagesPixelsAreLeftOut();
    void bannersLookAsSentAtTheSizeTheyAreDrawn();
    void spritePageShowsEveryIcon_data();
    void spritePageShowsEveryIcon();
    void pictureNamedManyTimesIsFetchedOnce();
    void gifsShowAsTheProgramDecodesThem_data();
    void gifsShowAsTheProgramDecodesThem();
    void closingAbortsTheCacheRefresh_data();
    void closingAbortsTheCacheRefresh();

private:
    // Serves, or puts into the web cache, a page at the top of which picture is shown from
    // source; the address the panel loads.
    static QString pageWithPicture(HttpTestServer &server, PictureSource source, const QByteArray &picture);
    // Shows view at a panel's size and loads url; the spy records the finished loads.
    static std::unique_ptr<QSignalSpy> showAndLoad(CacheWebView &view, const QString &url);
    // A mouse click in the middle of the page's element that selector finds.
    static void click(CacheWebView &view, const QString &selector);
    // Shows stage with the page body loaded into its panel, the focus on the field before it.
    void showStage(PanelStage &stage, const QByteArray &body);

    QString m_root;
    QStringList m_pageUrls;
    BrowserStandIn m_browser;
};

void tst_CacheWebView::initTestCase()
{
    QVERIFY(TestResources::registerProgramResources());
    m_root = WebCachePaths::root();
    QVERIFY(QDir().mkpath(m_root));
    for (const char *scheme : kSchemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_browser, "open");
    BrowserLink::setStandIn(&m_browser);
}

void tst_CacheWebView::cleanupTestCase()
{
    for (const char *scheme : kSchemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    BrowserLink::setStandIn(nullptr);
    for (const QString &url : qAsConst(m_pageUrls))
        QDir(m_root + WebCachePaths::pageFolderName(url)).removeRecursively();
}

void tst_CacheWebView::onlyWebAddressesOpenInTheBrowser_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("opened");

    QTest::newRow("http") << QUrl("http://ads.example/a.html") << true;
    QTest::newRow("https") << QUrl("HTTPS://ads.example/a.html") << true;
    QTest::newRow("local file") << QUrl("file:///etc/passwd") << false;
    QTest::newRow("ftp") << QUrl("ftp://ads.example/a.bin") << false;
    QTest::newRow("script") << QUrl("javascript:alert(1)") << false;
    QTest::newRow("mail") << QUrl("mailto:someone@example.com") << false;
}

void tst_CacheWebView::onlyWebAddressesOpenInTheBrowser()
{
    QFETCH(QUrl, url);
    QFETCH(bool, opened);

    CacheWebView view;
    m_browser.opened.clear();
    emit view.linkClicked(url);
    QCOMPARE(m_browser.opened, opened ? QList<QUrl>{url} : QList<QUrl>{});
}

void tst_CacheWebView::linkWithoutABrowserIsToldWithItsAddressUnlessThePageIsSigned_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    OpenerRow::addColumn();

    const QString notOpened = QStringLiteral("无法打开浏览器，请设置系统的默认浏览器后重试");
    const QString shown = notOpened + QStringLiteral("，或将下面的地址复制到浏览器中打开：");
    const QString hidden = notOpened + QStringLiteral("。\n该地址可能带有您的登录信息，不予显示。");
    const QString link = QStringLiteral("http://ads.example/more.html?from=panel");
    QTest::newRow("advertisement page") << "/ad.html" << shown << link << 0;
    // A signed page's links may carry its key on.
    QTest::newRow("signed account page") << "/account?s=hv&r=0123&u=a%2Bb&p=index" << hidden << "" << 0;
    // A page that routes in its fragment: its signed address's query lands behind the "#".
    QTest::newRow("signed page routed in its fragment") << "/#/account?s=hv&r=0123&u=a%2Bb&p=index" << hidden << ""
                                                        << 0;
    // An opener that cannot open the address is told the same; one that runs on is not.
    for (int opener = 1; opener < OpenerRow::count(); ++opener) {
        QTest::addRow("advertisement page, %s", OpenerRow::name(opener)) << "/ad.html" << shown << link << opener;
        QTest::addRow("signed account page, %s", OpenerRow::name(opener))
            << "/account?s=hv&r=0123&u=a%2Bb&p=index" << hidden << "" << opener;
    }
}

void tst_CacheWebView::linkWithoutABrowserIsToldWithItsAddressUnlessThePageIsSigned()
{
    QFETCH(QString, page);
    QFETCH(QString, text);
    QFETCH(QString, field);
    QFETCH(int, opener);
    if (!OpenerRow::skipped(opener).isEmpty())
        QSKIP(qPrintable(OpenerRow::skipped(opener)));

    CacheWebView view;
    view.setPageUrl(HttpTestServer::refusedUrl(page), QString());
    view.show();
    OpenerRow row(opener, &m_browser);
    QVERIFY(row.isValid());
    DebugCapture capture;
    DialogAnswerer answerer;
    QString details;
    answerer.setInspector([&details](QWidget *box) { details = qobject_cast<QMessageBox *>(box)->detailedText(); });
    if (row.told())
        answerer.pressButton(QDialogButtonBox::Ok);
    m_browser.opened.clear();
    emit view.linkClicked(QUrl(QStringLiteral("http://ads.example/more.html?from=panel")));
    if (row.told()) {
        KOV_TRY_COMPARE(answerer.answered(), 1);
        QCOMPARE(answerer.seenTitles(), QStringList{"提示"});
        QCOMPARE(answerer.seenTexts(), QStringList{text});
        QCOMPARE(details, field);
    } else {
        row.runOn(&view, capture);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(answerer.answered(), 0);
    }
    // Whatever the opener printed, no output names the link.
    QVERIFY2(!capture.text().contains(QStringLiteral("ads.example")), qPrintable(capture.text()));
    QVERIFY(m_browser.opened.isEmpty());
}

void tst_CacheWebView::emptyAddressChangesNothing()
{
    CacheWebView view;
    QSignalSpy started(&view, &QWebView::loadStarted);
    QSignalSpy finished(&view, &QWebView::loadFinished);
    view.setPageUrl(QString(), QStringLiteral("/tmp"));
    QVERIFY(view.url().isEmpty());
    // Loads start in order: a page set afterwards is the first load the view starts.
    HttpTestServer server;
    server.serve(QStringLiteral("/page.html"), "<html><body>page</body></html>");
    const QString page = server.url(QStringLiteral("/page.html"));
    m_pageUrls << page;
    view.setPageUrl(page, QString());
    KOV_TRY_COMPARE(finished.count(), 1);
    QCOMPARE(started.count(), 1);
    QCOMPARE(view.url(), QUrl(page));
}

void tst_CacheWebView::showsTheCachedCopyWhenTheServerIsGone()
{
    auto server = std::make_unique<HttpTestServer>();
    server->serve(QStringLiteral("/ads/first.html"), "<html><body>first</body></html>");
    server->serve(QStringLiteral("/ads/red.html"), kRedPage);
    server->serve(QStringLiteral("/ads/css/red.css"), "body { background-color: #ff0000; }",
                  "text/css");
    const QString firstUrl = server->url(QStringLiteral("/ads/first.html"));
    const QString redUrl = server->url(QStringLiteral("/ads/red.html"));
    m_pageUrls << firstUrl << redUrl;
    const QString redCss = m_root + WebCachePaths::pageFolderName(redUrl) + "/ads/css/red.css";

    CacheWebView view;
    view.resize(320, 200);
    view.show();
    QSignalSpy finished(&view, &QWebView::loadFinished);

    // Each good load refreshes the cache of the page set at that time.
    view.setPageUrl(firstUrl, QString());
    KOV_TRY_COMPARE(finished.count(), 1);
    QVERIFY(finished.at(0).at(0).toBool());
    KOV_TRY_VERIFY(QFileInfo(WebCachePaths::pageFile(m_root, firstUrl)).isFile());
    view.setPageUrl(redUrl, QString());
    KOV_TRY_COMPARE(finished.count(), 2);
    QVERIFY(finished.at(1).at(0).toBool());
    KOV_TRY_VERIFY(QFileInfo(redCss).isFile());

    // Offline: the load fails and the cached copy, with its cached style sheet, is shown.
    server.reset();
    view.setPageUrl(redUrl, QString());
    KOV_TRY_COMPARE(finished.count(), 4);
    QVERIFY(!finished.at(2).at(0).toBool());
    QVERIFY(finished.at(3).at(0).toBool());
    QVERIFY(view.url().isLocalFile());
    QCOMPARE(QFileInfo(view.url().toLocalFile()).canonicalFilePath(),
             QFileInfo(WebCachePaths::pageFile(m_root, redUrl)).canonicalFilePath());

    const QImage shot = view.grab().toImage();
    QVERIFY(!shot.isNull());
    QCOMPARE(shot.pixelColor(shot.width() / 2, shot.height() - 20), QColor(Qt::red));

    // Its links go to the browser, web addresses only; none is followed in the view.
    m_browser.opened.clear();
    const QUrl shown = view.url();
    QWebFrame *frame = view.page()->mainFrame();
    click(view, QStringLiteral("#local"));
    click(view, QStringLiteral("#out"));
    // The clicks are handled in order: once the second reached the browser, the first had its turn.
    KOV_TRY_COMPARE(m_browser.opened, QList<QUrl>{QUrl("http://other.example/more.html")});
    QCOMPARE(view.url(), shown);

    // Even where script ran (this test alone turns it on), the copy could read no other local
    // file and reach no remote address.
    view.settings()->setAttribute(QWebSettings::JavascriptEnabled, true);
    QCOMPARE(frame->evaluateJavaScript(QStringLiteral("6 * 7")).toInt(), 42);
    HttpTestServer other;
    other.serve(QStringLiteral("/secret.txt"), "remote");
    const QString read = QStringLiteral(
        "(function(u){var x=new XMLHttpRequest();"
        "try{x.open('GET',u,false);x.send();return x.responseText;}catch(e){return 'refused';}})");
    const QString localFile = QFINDTESTDATA("tst_CacheWebView.cpp");
    const QVariant local =
        frame->evaluateJavaScript(read + "('" + QUrl::fromLocalFile(localFile).toString() + "')");
    QVERIFY(!local.toString().contains(QLatin1String("QFINDTESTDATA")));
    const QVariant remote =
        frame->evaluateJavaScript(read + "('" + other.url(QStringLiteral("/secret.txt")) + "')");
    QVERIFY(remote.toString() != QLatin1String("remote"));
}

void tst_CacheWebView::cachedCopyShowsAsThePageCame_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    // How the copy's type is kept beside it: "kept" as this build keeps it (the media type and
    // the set), "whole" as an earlier build kept it, or "none".
    QTest::addColumn<QString>("typeKept");

    const QString notice = QStringLiteral("<table border=1 cellpadding=6><tr><td><font color=#cc0000 size=5>"
                                          "\u53f7\u7801\u516c\u544a</font></td><td>\u6700\u65b0\u4f18\u60e0</td></tr></table>");
    const QString traditional = QStringLiteral("<table border=1 cellpadding=6><tr><td><font color=#cc0000 size=5>"
                                               "\u865f\u78bc\u516c\u544a</font></td></tr></table>");
    // Without a byte-order mark: the reply's type alone names the set.
    const auto in = [](const char *codec, const QString &text) {
        QTextCodec::ConverterState withoutMark(QTextCodec::IgnoreHeader);
        return QTextCodec::codecForName(codec)->fromUnicode(text.constData(), text.size(), &withoutMark);
    };
    const QString kept = QStringLiteral("kept");
    QTest::newRow("GBK") << in("GBK", notice) << QByteArray("text/html; charset=GBK") << kept;
    QTest::newRow("Big5") << in("Big5", traditional) << QByteArray("text/html; charset=big5") << kept;
    QTest::newRow("UTF-16") << in("UTF-16LE", notice) << QByteArray("text/html; charset=UTF-16LE") << kept;
    // However long the reply's type, what is kept of it is read.
    const auto ofLength = [](int size) {
        const QByteArray head = "text/html; x=";
        const QByteArray set = "; charset=GBK";
        return head + QByteArray(size - head.size() - set.size(), 'x') + set;
    };
    QTest::newRow("GBK, a type of 1,025 bytes") << in("GBK", notice) << ofLength(1025) << kept;
    QTest::newRow("GBK, a type of 4,000 bytes") << in("GBK", notice) << ofLength(4000) << kept;
    QTest::newRow("GBK, its whole type kept by an earlier build")
        << in("GBK", notice) << QByteArray("text/html; Charset=\"GBK\"; q=1") << QStringLiteral("whole");
    QTest::newRow("GBK, a copy kept without its type") << in("GBK", notice) << QByteArray("text/html; charset=GBK")
                                                        << QStringLiteral("none");
}

// Offline, a page whose set only its reply named shows from its copy as it showed online; a
// copy kept by a build that kept no type shows as it did then, read as windows-1252.
void tst_CacheWebView::cachedCopyShowsAsThePageCame()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, typeKept);

    auto server = std::make_unique<HttpTestServer>();
    server->serve(QStringLiteral("/ads/notice.html"), body, contentType);
    const QString url = server->url(QStringLiteral("/ads/notice.html"));
    m_pageUrls << url;
    const QString copy = WebCachePaths::pageFile(m_root, url);
    CacheWebView view;
    view.resize(320, 200);
    view.show();
    QSignalSpy finished(&view, &QWebView::loadFinished);
    view.setPageUrl(url, QString());
    KOV_TRY_COMPARE(finished.count(), 1);
    QVERIFY(finished.at(0).at(0).toBool());
    const QImage online = view.grab().toImage();
    KOV_TRY_VERIFY(QFileInfo(WebCachePaths::typeFile(copy)).isFile());
    QCOMPARE(WebCachePaths::keptType(copy), ContentType::essence(contentType));
    QVERIFY(WebCachePaths::keptType(copy).size() < 40);
    QFile type(WebCachePaths::typeFile(copy));
    if (typeKept == QLatin1String("none"))
        QVERIFY(type.remove());
    if (typeKept == QLatin1String("whole"))
        QVERIFY(type.open(QIODevice::WriteOnly) && type.write(contentType) == contentType.size() && type.flush());
    type.close();

    server.reset();
    view.setPageUrl(url, QString());
    KOV_TRY_COMPARE(finished.count(), 3);
    QVERIFY(finished.at(2).at(0).toBool());
    QVERIFY(view.url().isLocalFile());
    const QImage cached = view.grab().toImage();
    if (typeKept != QLatin1String("none")) {
        QCOMPARE(cached, online);
    } else {
        QVERIFY(cached != online);
        const QByteArray word = QTextCodec::codecForName("GBK")->fromUnicode(QStringLiteral("\u53f7\u7801"));
        QVERIFY(view.page()->mainFrame()->toPlainText().contains(QTextCodec::codecForName("windows-1252")->toUnicode(word)));
    }
}

void tst_CacheWebView::pageScriptNeitherRetitlesNorOpensWindows_data()
{
    QTest::addColumn<bool>("script");
    QTest::newRow("panel") << false;
    // What the page would do where script ran: the test sees both.
    QTest::newRow("script turned on in this test alone") << true;
}

void tst_CacheWebView::pageScriptNeitherRetitlesNorOpensWindows()
{
    QFETCH(bool, script);
    HttpTestServer server;
    server.serve(QStringLiteral("/ad.html"),
                 "<html><head><title>原题</title></head><body>"
                 "<script>document.title = '申请成功';</script>"
                 "<button id=\"open\" style=\"width:200px;height:60px\" "
                 "onclick=\"window.open('http://127.0.0.1:1/popup.html')\">打开</button></body></html>");
    const QString url = server.url(QStringLiteral("/ad.html"));
    m_pageUrls << url;

    WindowCountingView view;
    const std::unique_ptr<QSignalSpy> finished = showAndLoad(view, url);
    // Before the page arrives: the load goes on in this thread's event loop.
    if (script)
        view.settings()->setAttribute(QWebSettings::JavascriptEnabled, true);
    KOV_TRY_COMPARE(finished->count(), 1);
    QVERIFY(finished->first().first().toBool());
    // A click is handled while it is sent: afterwards the page has done all it would.
    click(view, QStringLiteral("#open"));

    // A script element reaches the engine without its text, whatever the settings; a handler
    // runs only where script was turned on.
    QCOMPARE(view.title(), QStringLiteral("原题"));
    QCOMPARE(view.windows, script ? 1 : 0);
}

void tst_CacheWebView::loadEndsAtTheBoundsOfADownload_data()
{
    using namespace HostileBodies;
    QTest::addColumn<bool>("page");
    addColumn();
    addRows(QStringLiteral("page"), {Endless, Trickled, OverCap, GzipBomb, DeflateBomb}, true);
    addRows(QStringLiteral("picture of the page"), {Endless, Trickled, GzipBomb, DeflateBomb}, false);
}

// A page or picture that never ends, trickles on, is longer than the cap of a web cache
// file or comes compressed ends as a lost connection does, each row in a child process whose
// memory stays bounded: a page fails and the panel shows its own empty page, a picture is left
// out of the page it belongs to.
void tst_CacheWebView::loadEndsAtTheBoundsOfADownload()
{
    using namespace HostileBodies;
    KOV_RUN_ROW_IN_CHILD(400);
    QFETCH(bool, page);
    QFETCH(int, body);
    // Trickled rows end at the deadline, lowered for the test.
    ScopedEnvironment deadline(DownloadLimits::FileDeadlineVariable, "2000");

    HttpTestServer server;
    const QString path = page ? QStringLiteral("/endless.html") : QStringLiteral("/endless.png");
    const QByteArray type = page ? "text/html; charset=utf-8" : "image/png";
    if (body == OverCap)
        server.serve(path, QByteArray(int(DownloadLimits::webFileCap()) + 1, 'x'), type);
    else if (body == GzipBomb || body == DeflateBomb)
        server.serveEncoded(path, contentEncoding(Body(body)), compressionBomb(Body(body)), type);
    else
        server.serveEndless(path, body == Trickled ? 50 : 0, type);
    const QString url = page ? server.url(path) : server.url(QStringLiteral("/page.html"));
    if (!page)
        server.serve(QStringLiteral("/page.html"), "<html><body><img src=\"endless.png\"></body></html>");
    m_pageUrls << url;

    CacheWebView view;
    const std::unique_ptr<QSignalSpy> finished = showAndLoad(view, url);
    KOV_TRY_VERIFY(!finished->isEmpty());
    QCOMPARE(finished->first().first().toBool(), !page);
    if (page)
        KOV_TRY_COMPARE(view.url(), QUrl(QStringLiteral("qrc:/nopage.htm")));
    else
        QCOMPARE(view.url(), QUrl(url));
}

void tst_CacheWebView::pageThePanelDoesNotTakeShowsItsOwnPage_data()
{
    QTest::addColumn<QString>("answer");

    // The engine follows a redirect itself: to an ftp address through the panel's network
    // access, to a data address without it.
    QTest::newRow("redirect to ftp") << "ftp";
    QTest::newRow("redirect to data") << "data";
    // Sent so although the panel asked for the page as it is.
    QTest::newRow("page in gzip") << "gzip";
    QTest::newRow("page in deflate") << "deflate";
}

// The load fails, as on a lost connection, and the panel, with no cached copy of the address,
// shows its own empty page; nothing is fetched from the redirect's target.
void tst_CacheWebView::pageThePanelDoesNotTakeShowsItsOwnPage()
{
    QFETCH(QString, answer);

    // Where the ftp address leads: a connection there would be the redirect followed.
    QTcpServer ftp;
    QVERIFY(ftp.listen(QHostAddress::LocalHost));
    int ftpConnections = 0;
    connect(&ftp, &QTcpServer::newConnection, &ftp, [&] {
        ++ftpConnections;
        delete ftp.nextPendingConnection();
    });
    const QByteArray page = "<html><body>taken</body></html>";
    HttpTestServer server;
    // An address of its own for each row: the engine's memory cache outlives a view.
    const QString path = QStringLiteral("/ads/%1.html").arg(answer);
    if (answer == QLatin1String("ftp"))
        server.serveStatus(path, 302, "moved",
                           {"Location: ftp://127.0.0.1:" + QByteArray::number(ftp.serverPort()) + "/page.html"});
    else if (answer == QLatin1String("data"))
        server.serveStatus(path, 302, "moved", {"Location: data:text/html," + page.toPercentEncoding()});
    else
        server.serveEncoded(path, answer.toLatin1(), HostileBodies::encoded(page, answer.toLatin1()));
    const QString url = server.url(path);
    m_pageUrls << url;

    CacheWebView view;
    const std::unique_ptr<QSignalSpy> finished = showAndLoad(view, url);
    KOV_TRY_VERIFY(finished->size() >= 2);
    QVERIFY(!finished->at(0).at(0).toBool());
    QVERIFY(finished->at(1).at(0).toBool());
    QCOMPARE(view.url(), QUrl(QStringLiteral("qrc:/nopage.htm")));
    QCOMPARE(view.page()->mainFrame()->toPlainText().trimmed(), QStringLiteral("Halvane"));
    // Qt's network layer may send a request again whose reply was aborted just as its host
    // closed the connection: the page is asked for, nothing else.
    const QStringList requests = server.requests();
    QVERIFY2(!requests.isEmpty() && requests.count(path) == requests.size(), qPrintable(requests.join(' ')));
    if (answer == QLatin1String("ftp") || answer == QLatin1String("data"))
        QCOMPARE(requests.size(), 1);
    QCOMPARE(ftpConnections, 0);
}

void tst_CacheWebView::pictureWithinTheBoundIsShown_data()
{
    QTest::addColumn<int>("source");
    QTest::newRow("network picture") << int(NetworkPicture);
    QTest::newRow("cached copy's picture") << int(CachedPicture);
    QTest::newRow("data picture in the page") << int(DataPictureInPage);
    QTest::newRow("data picture in a style sheet") << int(DataPictureInStyleSheet);
}

void tst_CacheWebView::pictureWithinTheBoundIsShown()
{
    QFETCH(int, source);

    HttpTestServer server;
    const QString url = pageWithPicture(server, PictureSource(source), redPicture());
    m_pageUrls << url;
    CacheWebView view;
    const std::unique_ptr<QSignalSpy> finished = showAndLoad(view, url);
    KOV_TRY_VERIFY(!finished->isEmpty() && finished->last().at(0).toBool());
    QCOMPARE(view.page()->mainFrame()->toPlainText().trimmed(), QStringLiteral("text"));
    const QImage shot = view.grab().toImage();
    QCOMPARE(shot.pixelColor(20, 15), QColor(Qt::red));
}

void tst_CacheWebView::pictureOverTheBoundIsLeftOut_data()
{
    using namespace HostileBodies;
    QTest::addColumn<int>("source");
    addColumn();
    addRows(QStringLiteral("network picture"), {PictureBomb}, int(NetworkPicture));
    addRows(QStringLiteral("cached copy's picture"), {PictureBomb}, int(CachedPicture));
    addRows(QStringLiteral("data picture in the page"), {PictureBomb}, int(DataPictureInPage));
    addRows(QStringLiteral("data picture in a style sheet"), {PictureBomb}, int(DataPictureInStyleSheet));
}

// A picture that declares 16,000 x 16,000 pixels (1 GB decoded) in a few hundred KB: the panel
// shows the rest of its page, without the picture, in a child process whose memory stays
// bounded. The engine never learns the picture's size: its place keeps the size of a missing
// picture.
void tst_CacheWebView::pictureOverTheBoundIsLeftOut()
{
    KOV_RUN_ROW_IN_CHILD(400);
    QFETCH(int, source);

    HttpTestServer server;
    const QString url = pageWithPicture(server, PictureSource(source), HostileBodies::pictureBomb());
    m_pageUrls << url;
    CacheWebView view;
    const std::unique_ptr<QSignalSpy> finished = showAndLoad(view, url);
    KOV_TRY_VERIFY(!finished->isEmpty() && finished->last().at(0).toBool());
    QCOMPARE(view.page()->mainFrame()->toPlainText().trimmed(), QStringLiteral("text"));
    // Painted, as on the screen: a picture the engine took would be decoded now.
    QVERIFY(!view.grab().isNull());
    const QWebElement picture = view.page()->mainFrame()->findFirstElement(QStringLiteral("#picture"));
    QVERIFY(picture.geometry().width() < 100 && picture.geometry().height() < 100);
}

void tst_CacheWebView::picturesPastThePagesPixelsAreLeftOut_data()
{
    QTest::addColumn<int>("layout");
    QTest::newRow("pictures of the page") << int(PicturesInPage);
    // The frame goes to a page of its own once the page has its pictures: still the panel's page.
    QTest::newRow("pictures of the page and of a frame inside it") << int(PicturesInPageAndFrame);
    // The next load is a page of its own.
    QTest::newRow("page loaded twice") << int(PageLoadedTwice);
    // The engine may take the pictures of the first load from its memory the second time.
    QTest::newRow("page loaded twice, its pictures to be kept an hour") << int(PageWithKeptPicturesLoadedTwice);
    // Offline, the cached copy goes by a refresh to another copy beside it that shows the same
    // pictures in the reverse order: the engine would keep local pictures, which carry no
    // freshness, and show them again without asking.
    QTest::newRow("cached copy going to another") << int(CachedCopyGoingToAnother);
}

// Three pictures, of which a page's pixels take two: the engine shows two and leaves the third
// out, each time the page loads. The page's pixels are lowered to two pictures of
// 1,024 x 1,024 (two at the bound fill a whole page: core_BoundedNetworkManager). The pictures
// lie below what the panel shows, so that nothing is decoded here.
void tst_CacheWebView::picturesPastThePagesPixelsAreLeftOut()
{
    KOV_RUN_ROW_IN_CHILD(400);
    QFETCH(int, layout);

    const int side = 1024;
    const ScopedEnvironment lowered(PictureBound::PagePixelsVariable, QByteArray::number(2 * qint64(side) * side));
    const QByteArray picture = HostileBodies::pictureBomb(side);
    const int shown = side;
    HttpTestServer server;
    const QList<QByteArray> kept{"Content-Type: image/png", "Cache-Control: max-age=3600"};
    for (const char *name : {"a", "b", "c"}) {
        const QString path = QStringLiteral("/ads/img/%1.png").arg(QLatin1String(name));
        if (layout == PageWithKeptPicturesLoadedTwice)
            server.serveStatus(path, 200, picture, kept);
        else
            server.serve(path, picture, "image/png");
    }
    const QByteArray below = "<div style=\"position: absolute; top: 20000px\">";
    const QByteArray three = "<img src=\"img/a.png\"><img src=\"img/b.png\"><img src=\"img/c.png\">";
    if (layout == CachedCopyGoingToAnother) {
        const QString url = HttpTestServer::refusedUrl(QStringLiteral("/ads/pictures.html"));
        m_pageUrls << url;
        const QString file = WebCachePaths::pageFile(WebCachePaths::root(), url);
        const QString folder = QFileInfo(file).path();
        const QByteArray reversed = "<img src=\"img/c.png\"><img src=\"img/b.png\"><img src=\"img/a.png\">";
        QVERIFY(writeFile(file, "<html><head><meta http-equiv=\"refresh\" content=\"0; url=second.html\"></head>"
                                "<body><p>text</p>" + below + three + "</div></body></html>"));
        QVERIFY(writeFile(folder + QStringLiteral("/second.html"),
                          "<html><body><p>second</p>" + below + reversed + "</div></body></html>"));
        for (const char *name : {"a", "b", "c"})
            QVERIFY(writeFile(folder + QStringLiteral("/img/%1.png").arg(QLatin1String(name)), picture));

        CacheWebView view;
        const std::unique_ptr<QSignalSpy> finished = showAndLoad(view, url);
        // The failed load, the copy, the copy it goes to.
        KOV_TRY_COMPARE(finished->size(), 3);
        QVERIFY(finished->last().at(0).toBool());
        QCOMPARE(view.url().fileName(), QStringLiteral("second.html"));
        QCOMPARE(view.page()->mainFrame()->toPlainText().trimmed(), QStringLiteral("second"));
        QCOMPARE(picturesTaken(view.page()->mainFrame(), shown), 2);
        return;
    }
    if (layout == PicturesInPageAndFrame) {
        server.serve(QStringLiteral("/ads/frame.html"),
                     "<html><head><meta http-equiv=\"refresh\" content=\"1; url=later.html\"></head></html>");
        server.serve(QStringLiteral("/ads/later.html"), "<html><body>" + below + "<img src=\"img/c.png\"></div></body></html>");
        server.serve(QStringLiteral("/ads/pictures.html"),
                     "<html><body><p>text</p>" + below + "<img src=\"img/a.png\"><img src=\"img/b.png\"></div>"
                     "<iframe src=\"frame.html\" width=\"100\" height=\"100\"></iframe></body></html>");
    } else {
        server.serve(QStringLiteral("/ads/pictures.html"), "<html><body><p>text</p>" + below + three + "</div></body></html>");
    }
    const QString url = server.url(QStringLiteral("/ads/pictures.html"));
    m_pageUrls << url;

    CacheWebView view;
    const std::unique_ptr<QSignalSpy> finished = showAndLoad(view, url);
    KOV_TRY_VERIFY(!finished->isEmpty() && finished->last().at(0).toBool());
    if (layout == PicturesInPageAndFrame) {
        QWebFrame *frame = view.page()->mainFrame()->childFrames().value(0);
        QVERIFY(frame);
        QSignalSpy frameFinished(frame, &QWebFrame::loadFinished);
        KOV_TRY_VERIFY(!frameFinished.isEmpty());
        QVERIFY(server.requests().contains(QStringLiteral("/ads/later.html")));
        QVERIFY(server.requests().contains(QStringLiteral("/ads/img/c.png")));
    }
    QCOMPARE(picturesTaken(view.page()->mainFrame(), shown), 2);
    if (layout != PageLoadedTwice && layout != PageWithKeptPicturesLoadedTwice)
        return;
    finished->clear();
    view.setPageUrl(url, QString());
    KOV_TRY_VERIFY(!finished->isEmpty() && finished->last().at(0).toBool());
    QCOMPARE(picturesTaken(view.page()->mainFrame(), shown), 2);
}

// Two photographs of 4,096 x 1,078 pixels (the bound's width, a banner's shape) drawn as
// banners of 760 x 200, the second interlaced (a progressive JPEG): handed to the engine scaled
// to what a panel shows, they look as the engine draws the pictures that came, within the grain
// of a photograph. In a child: the engine holds the pictures' pixels.
void tst_CacheWebView::bannersLookAsSentAtTheSizeTheyAreDrawn()
{
    KOV_RUN_ROW_IN_CHILD(1200);
    const auto photograph = [](int hue) {
        QImage image(PictureBound::MaxSide, PictureBound::MaxSide * 200 / 760, QImage::Format_RGB32);
        quint32 noise = 2463534242u + uint(hue);
        // The colours of a row of squares of 32 x 32 pixels, the grain added to each pixel.
        QVector<QRgb> colours(image.width() / 32);
        for (int y = 0; y < image.height(); ++y) {
            if (y % 32 == 0) {
                for (int square = 0; square < colours.size(); ++square)
                    colours[square] = QColor::fromHsv(hue, 80 + square, 90 + y / 32).rgb();
            }
            QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                noise ^= noise << 13;
                noise ^= noise >> 17;
                noise ^= noise << 5;
                const QRgb colour = colours.at(x / 32);
                const int grain = int(noise % 13) - 6;
                line[x] = qRgb(qBound(0, qRed(colour) + grain, 255), qBound(0, qGreen(colour) + grain, 255),
                               qBound(0, qBlue(colour) + grain, 255));
            }
        }
        return image;
    };
    const QByteArray first = PictureBytes::written(photograph(30), "jpeg", 90);
    const QByteArray second = PictureBytes::progressiveJpeg(photograph(200));
    const QByteArray page = "<html><head><style>body { margin: 0 } img { display: block }</style></head><body>"
                            "<img src=\"%1\" width=\"760\" height=\"200\"><img src=\"%2\" width=\"760\" height=\"200\">"
                            "</body></html>";
    HttpTestServer server;
    server.serve(QStringLiteral("/ads/first.jpg"), first, "image/jpeg");
    server.serve(QStringLiteral("/ads/second.jpg"), second, "image/jpeg");
    server.serve(QStringLiteral("/ads/banners.html"), QByteArray(page).replace("%1", "first.jpg").replace("%2", "second.jpg"));
    const QString url = server.url(QStringLiteral("/ads/banners.html"));
    m_pageUrls << url;
    CacheWebView view;
    const std::unique_ptr<QSignalSpy> finished = showAndLoad(view, url);
    view.resize(760, 400);
    KOV_TRY_VERIFY(!finished->isEmpty() && finished->last().at(0).toBool());
    QImage shown(760, 400, QImage::Format_RGB32);
    shown.fill(Qt::white);
    {
        QPainter painter(&shown);
        view.page()->mainFrame()->render(&painter);
    }

    // The engine given the pictures that came, as addresses it decodes itself.
    QWebPage sent;
    sent.setViewportSize(QSize(760, 400));
    QSignalSpy sentFinished(sent.mainFrame(), &QWebFrame::loadFinished);
    sent.mainFrame()->setContent(QByteArray(page)
                                     .replace("%1", "data:image/jpeg;base64," + first.toBase64())
                                     .replace("%2", "data:image/jpeg;base64," + second.toBase64()),
                                 QStringLiteral("text/html"));
    KOV_TRY_VERIFY(!sentFinished.isEmpty());
    QImage expected(760, 400, QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        sent.mainFrame()->render(&painter);
    }
    int most = 0;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 760; ++x) {
            const QRgb a = shown.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            most = std::max({most, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        }
    }
    QVERIFY2(most <= 16, qPrintable(QStringLiteral("a channel differs by %1").arg(most)));
    // Not white: both banners were painted.
    QVERIFY(qRed(shown.pixel(380, 100)) != 255 && qBlue(shown.pixel(380, 300)) != 255);
}

void tst_CacheWebView::spritePageShowsEveryIcon_data()
{
    QTest::addColumn<int>("side");
    QTest::newRow("sprite of 1024 x 1024") << 1024;
    QTest::newRow("sprite of 2048 x 2048") << 2048;
}

// The 40 icons of a page drawn from one sprite, each naming it in its own style: the panel asks
// for the sprite once, decodes and counts it once, and paints every icon.
void tst_CacheWebView::spritePageShowsEveryIcon()
{
    QFETCH(int, side);

    // An address the web cache's refresh does not fetch (it takes a few known endings): the
    // engine's requests alone are counted.
    HttpTestServer server;
    server.serve(QStringLiteral("/ads/sprite.pic"), SpritePage::sprite(side), "image/png");
    server.serve(QStringLiteral("/ads/icons.html"), SpritePage::page("sprite.pic"));
    const QString url = server.url(QStringLiteral("/ads/icons.html"));
    m_pageUrls << url;
    CacheWebView view;
    const std::unique_ptr<QSignalSpy> finished = showAndLoad(view, url);
    KOV_TRY_VERIFY(!finished->isEmpty() && finished->last().at(0).toBool());
    QCOMPARE(SpritePage::iconsShown(view.grab().toImage()), SpritePage::Icons);
    QCOMPARE(server.requests().count(QStringLiteral("/ads/sprite.pic")), 1);
}

// A page naming one picture 10,000 times makes one request for it, and shows it in every place.
// (An address the web cache's refresh does not fetch: the engine's requests alone are counted.)
void tst_CacheWebView::pictureNamedManyTimesIsFetchedOnce()
{
    HttpTestServer server;
    server.serve(QStringLiteral("/ads/one.pic"), redPicture(), "image/png");
    server.serve(QStringLiteral("/ads/many.html"),
                 "<html><body style=\"margin: 0\">" + QByteArray("<img src=\"one.pic\">").repeated(10000) + "</body></html>");
    const QString url = server.url(QStringLiteral("/ads/many.html"));
    m_pageUrls << url;
    CacheWebView view;
    const std::unique_ptr<QSignalSpy> finished = showAndLoad(view, url);
    KOV_TRY_VERIFY(!finished->isEmpty() && finished->last().at(0).toBool());
    QCOMPARE(picturesTaken(view.page()->mainFrame(), 40), 10000);
    QCOMPARE(server.requests().count(QStringLiteral("/ads/one.pic")), 1);
}

void tst_CacheWebView::gifsShowAsTheProgramDecodesThem_data()
{
    QTest::addColumn<QByteArray>("gif");
    QTest::addColumn<bool>("shown");

    const QByteArray animation = GifBytes::animation(64, 3);
    QTest::newRow("animation") << animation << true;
    QTest::newRow("animation without its trailer") << animation.chopped(1) << true;
    for (const auto &blocks : GifBytes::hidingBlocks()) {
        QTest::newRow(qPrintable(blocks.first)) << GifBytes::withBlocks(animation, blocks.second)
                                                << blocks.first.endsWith(QLatin1String("size 5"));
    }
}

// The engine shows a GIF as the program decoded it: one whose frames the program reads shows,
// without its trailer too; one in which the program meets a trailer before any frame does not,
// whatever the engine would read after it.
void tst_CacheWebView::gifsShowAsTheProgramDecodesThem()
{
    QFETCH(QByteArray, gif);
    QFETCH(bool, shown);

    HttpTestServer server;
    server.serve(QStringLiteral("/ads/animation.gif"), gif, "image/gif");
    server.serve(QStringLiteral("/ads/gif.html"), "<html><body><p>text</p><img src=\"animation.gif\"></body></html>");
    const QString url = server.url(QStringLiteral("/ads/gif.html"));
    m_pageUrls << url;
    CacheWebView view;
    const std::unique_ptr<QSignalSpy> finished = showAndLoad(view, url);
    KOV_TRY_VERIFY(!finished->isEmpty() && finished->last().at(0).toBool());
    QCOMPARE(picturesTaken(view.page()->mainFrame(), 64), shown ? 1 : 0);
}

QString tst_CacheWebView::pageWithPicture(HttpTestServer &server, PictureSource source, const QByteArray &picture)
{
    const QByteArray data = "data:image/png;base64," + picture.toBase64();
    QByteArray page = "<html><head><style>body { margin: 0 }</style>";
    if (source == DataPictureInStyleSheet)
        page += "<link href=\"css/picture.css\" rel=\"stylesheet\">";
    page += "</head><body>";
    if (source == DataPictureInStyleSheet)
        page += "<div id=\"picture\"></div>";
    else
        page += "<img id=\"picture\" src=\"" + (source == DataPictureInPage ? data : "img/picture.png") + "\">";
    page += "<p>text</p></body></html>";
    server.serve(QStringLiteral("/ads/css/picture.css"),
                 "#picture { width: 40px; height: 30px; background-image: url(\"" + data + "\") }",
                 "text/css");
    server.serve(QStringLiteral("/ads/img/picture.png"), picture, "image/png");
    if (source != CachedPicture) {
        server.serve(QStringLiteral("/ads/picture.html"), page);
        return server.url(QStringLiteral("/ads/picture.html"));
    }
    // Offline: the panel shows the copy the cache holds.
    const QString url = HttpTestServer::refusedUrl(QStringLiteral("/ads/picture.html"));
    const QString file = WebCachePaths::pageFile(WebCachePaths::root(), url);
    if (!writeFile(file, page) || !writeFile(QFileInfo(file).path() + QStringLiteral("/img/picture.png"), picture))
        qWarning("the cached copy could not be written");
    return url;
}

void tst_CacheWebView::closingAbortsTheCacheRefresh_data()
{
    QTest::addColumn<QString>("reference");
    // Named in the page's text, not shown: only the cache fetches it.
    QTest::newRow("reference that trickles on") << "slow/x.png";
}

// The reference trickles on: it never stalls, and its cap and deadline lie beyond the test's
// limit, so only the abort ends the view's destruction before the test's bound (in a child
// process, whose end the test waits for within it).
void tst_CacheWebView::closingAbortsTheCacheRefresh()
{
    KOV_RUN_ROW_IN_CHILD(400);
    QFETCH(QString, reference);
    ScopedEnvironment deadline(DownloadLimits::FileDeadlineVariable, "3600000");

    HttpTestServer server;
    server.serve(QStringLiteral("/ads/slow.html"), "<html><body>" + reference.toLatin1() + "</body></html>");
    server.serveEndless(QStringLiteral("/ads/") + reference, 50);
    const QString url = server.url(QStringLiteral("/ads/slow.html"));
    m_pageUrls << url;

    auto view = std::make_unique<CacheWebView>();
    const std::unique_ptr<QSignalSpy> finished = showAndLoad(*view, url);
    KOV_TRY_VERIFY(server.requests().contains(QStringLiteral("/ads/") + reference));
    view.reset();
    const QString file = QFileInfo(WebCachePaths::pageFile(m_root, url)).path() + QLatin1Char('/') + reference;
    QVERIFY(!QFileInfo::exists(file));
}

std::unique_ptr<QSignalSpy> tst_CacheWebView::showAndLoad(CacheWebView &view, const QString &url)
{
    view.resize(320, 200);
    view.show();
    auto finished = std::make_unique<QSignalSpy>(&view, &QWebView::loadFinished);
    view.setPageUrl(url, QString());
    return finished;
}

void tst_CacheWebView::click(CacheWebView &view, const QString &selector)
{
    const QWebElement element = view.page()->mainFrame()->findFirstElement(selector);
    QVERIFY2(!element.isNull(), qPrintable(selector));
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, element.geometry().center());
}

void tst_CacheWebView::showsItsOwnPageWithNothingToShow_data()
{
    QTest::addColumn<bool>("webAddress");

    // A panel whose page address is not stored is asked for the query part alone.
    QTest::newRow("no page address") << false;
    QTest::newRow("offline, nothing cached") << true;
}

void tst_CacheWebView::showsItsOwnPageWithNothingToShow()
{
    QFETCH(bool, webAddress);

    QString url = QStringLiteral("?s=s&ver=3.1.0");
    if (webAddress) {
        HttpTestServer gone;
        url = gone.url(QStringLiteral("/ads/never-cached.html"));
        m_pageUrls << url;
    }
    CacheWebView view;
    const std::unique_ptr<QSignalSpy> finished = showAndLoad(view, url);
    KOV_TRY_VERIFY(!finished->isEmpty() && finished->last().at(0).toBool());
    QCOMPARE(view.url(), QUrl(QStringLiteral("qrc:/nopage.htm")));
    QCOMPARE(view.page()->mainFrame()->toPlainText().trimmed(), QStringLiteral("Halvane"));
}

void tst_CacheWebView::pageSetWhileAnotherLoadsIsShownAndCached_data()
{
    QTest::addColumn<bool>("emptyPageFirst");

    // A panel shows the program's empty page until its address comes, which may be at once.
    QTest::newRow("the empty page still loads") << true;
    QTest::newRow("an earlier page still loads") << false;
}

// The load a new address replaces ends as failed; the view shows and caches the new page all
// the same, instead of taking that end for its own failure and showing the cache for good.
void tst_CacheWebView::pageSetWhileAnotherLoadsIsShownAndCached()
{
    QFETCH(bool, emptyPageFirst);

    HttpTestServer server;
    server.serve(QStringLiteral("/ads/earlier.html"), "<html><body>earlier</body></html>");
    server.serve(QStringLiteral("/ads/notice.html"), "<html><body>notice</body></html>");
    const QString earlier = server.url(QStringLiteral("/ads/earlier.html"));
    const QString notice = server.url(QStringLiteral("/ads/notice.html"));
    m_pageUrls << earlier << notice;

    CacheWebView view;
    view.show();
    QSignalSpy finished(&view, &QWebView::loadFinished);
    if (emptyPageFirst)
        view.displayCacheFile();
    else
        view.setPageUrl(earlier, QString());
    view.setPageUrl(notice, QString());
    KOV_TRY_VERIFY(!finished.isEmpty() && finished.last().at(0).toBool());
    KOV_TRY_VERIFY(QFileInfo(WebCachePaths::pageFile(m_root, notice)).isFile());
    QCOMPARE(view.url(), QUrl(notice));
    QCOMPARE(view.page()->mainFrame()->toPlainText(), QStringLiteral("notice"));
}

void tst_CacheWebView::showStage(PanelStage &stage, const QByteArray &body)
{
    stage.server.serve(QStringLiteral("/ads/panel.html"), body);
    const QString url = stage.server.url(QStringLiteral("/ads/panel.html"));
    m_pageUrls << url;
    QSignalSpy finished(stage.view, &QWebView::loadFinished);
    stage.show();
    stage.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&stage, TestBound::remainingMs()));
    stage.view->setPageUrl(url, QString());
    KOV_TRY_VERIFY(!finished.isEmpty());
    QVERIFY(finished.last().at(0).toBool());
    stage.before->setFocus(Qt::MouseFocusReason);
    QCOMPARE(stage.stop(), QStringLiteral("before"));
}

void tst_CacheWebView::tabGoesFromLinkToLink_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("earlierPresses");
    QTest::addColumn<QStringList>("forwards");

    const QStringList links{"#first", "#second", "#third", "after"};
    QTest::newRow("links") << kLinksPage << 0 << links;
    // The page keeps its focused link when a click puts the focus elsewhere; the next walk
    // starts at the page's start all the same.
    QTest::newRow("a link left by a click") << kLinksPage << 2 << links;
    QTest::newRow("no link") << QByteArray("<html><body><p>今日推荐</p></body></html>") << 0
                             << QStringList{"after"};
}

// Tab goes from the widget before the panel straight to its first link, from link to link and
// from the last on to the widget after it; Shift+Tab the same way back. The view itself is no
// stop of its own.
void tst_CacheWebView::tabGoesFromLinkToLink()
{
    QFETCH(QByteArray, body);
    QFETCH(int, earlierPresses);
    QFETCH(QStringList, forwards);

    PanelStage stage;
    showStage(stage, body);
    if (earlierPresses > 0) {
        QCOMPARE(stage.walk(earlierPresses, false), forwards.mid(0, earlierPresses));
        QTest::mouseClick(stage.before, Qt::LeftButton);
        QCOMPARE(stage.stop(), QStringLiteral("before"));
    }
    QCOMPARE(stage.walk(forwards.size(), false), forwards);

    QStringList backwards = forwards.mid(0, forwards.size() - 1);
    std::reverse(backwards.begin(), backwards.end());
    backwards << QStringLiteral("before");
    QCOMPARE(stage.walk(backwards.size(), true), backwards);
}

void tst_CacheWebView::focusedLinkIsRinged_data()
{
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("page") << kLinksPage;
    // Pages often take the engine's ring away; the panel's ring stays.
    QTest::newRow("page without focus rings")
        << QByteArray(kLinksPage).replace("<html>", "<html><head><style>a:focus { outline: none !important; }</style></head>");
}

// A focused link is ringed all around, 3 : 1 or more against the page around it, and the page
// keeps its layout.
void tst_CacheWebView::focusedLinkIsRinged()
{
    QFETCH(QByteArray, body);

    PanelStage stage;
    showStage(stage, body);
    QWebFrame *frame = stage.view->page()->mainFrame();
    const QRect link = frame->findFirstElement(QStringLiteral("#second")).geometry();
    const QImage unfocused = stage.view->grab().toImage();
    QCOMPARE(stage.walk(2, false), QStringList({"#first", "#second"}));
    const QImage focused = stage.view->grab().toImage();
    if (body == kLinksPage)
        Screenshot::save(stage.view, QStringLiteral("KOVCore"), QStringLiteral("link-focus"));

    QCOMPARE(frame->findFirstElement(QStringLiteral("#second")).geometry(), link);
    const QString fault = Contrast::markFault(unfocused, focused, link);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void tst_CacheWebView::laterFailedLoadShowsTheEmptyPage_data()
{
    QTest::addColumn<bool>("firstCached");
    QTest::addColumn<bool>("secondCached");

    // The first failure showed the program's empty page, or the cached copy of its page.
    QTest::newRow("nothing cached") << false << false;
    QTest::newRow("first copy shown") << true << false;
    // A copy of the later address is not shown either: the view falls back once.
    QTest::newRow("both cached") << true << true;
}

// A failed load after the first failure shows the program's empty page, never the engine's
// error page, which would show the failed address: a signed page's address carries the user's
// sign-on key.
void tst_CacheWebView::laterFailedLoadShowsTheEmptyPage()
{
    QFETCH(bool, firstCached);
    QFETCH(bool, secondCached);

    const QString key = QStringLiteral("K7%1Q").arg(QTest::currentDataTag()).remove(QLatin1Char(' '));
    const QString firstPath = QStringLiteral("/ads/first-%1.html").arg(key);
    const QString secondPath = QStringLiteral("/sso/account-%1.html?s=hv&u=%1&p=ad_shkj").arg(key);
    auto server = std::make_unique<HttpTestServer>();
    server->serve(firstPath.section(QLatin1Char('?'), 0, 0), "<html><body>first</body></html>");
    server->serve(secondPath.section(QLatin1Char('?'), 0, 0), "<html><body>account</body></html>");
    const QString first = server->url(firstPath);
    const QString second = server->url(secondPath);
    m_pageUrls << first << second;

    CacheWebView view;
    QSignalSpy finished(&view, &QWebView::loadFinished);
    view.resize(280, 200);
    view.show();
    for (const QString &url : {first, second}) {
        if (url == first ? !firstCached : !secondCached)
            continue;
        const int loads = finished.size();
        view.setPageUrl(url, QString());
        KOV_TRY_VERIFY(finished.size() > loads);
        QVERIFY(finished.last().at(0).toBool());
        KOV_TRY_VERIFY(QFileInfo(WebCachePaths::pageFile(m_root, url)).isFile());
    }

    // Offline: the first failure shows the copy or the empty page ...
    server.reset();
    view.setPageUrl(first, QString());
    KOV_TRY_VERIFY(!finished.isEmpty() && finished.last().at(0).toBool()
                   && (firstCached ? view.url().isLocalFile() : view.url() == QUrl(QStringLiteral("qrc:/nopage.htm"))));

    // ... and a later one the empty page.
    const int loads = finished.size();
    view.setPageUrl(second, QString());
    KOV_TRY_VERIFY(finished.size() >= loads + 2 && finished.last().at(0).toBool());
    QCOMPARE(view.url(), QUrl(QStringLiteral("qrc:/nopage.htm")));
    QCOMPARE(view.page()->mainFrame()->toPlainText().trimmed(), QStringLiteral("Halvane"));
    QVERIFY(!view.page()->mainFrame()->toHtml().contains(key));
    QVERIFY(!view.title().contains(key));
}

QTEST_MAIN(tst_CacheWebView)
#include "tst_CacheWebView.moc"
