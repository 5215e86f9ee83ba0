/*
 * Checks that pages the program rewrites for its panels look and behave in QtWebKit as the pages
 * did when they came. PanelBody::check takes a reply's body and content type, a PixelBudget, a
 * cancel flag and the web file cap, and returns a Checked whose body and content type the panel
 * loads instead; the tests load the page as it came and the checked one through QWebPage and
 * compare the painted images, the targets of the first link and form, and the characters read back
 * through JavaScript. For frames, HttpTestServer serves a page and its frame, and a plain QWebPage
 * is compared with a PanelPage loading the same address. On a paint mismatch both images are saved
 * to the temporary directory under the row's tag before the test fails.
 */
#include <core/services/DownloadLimits.h>
#include <core/panels/PanelBody_p.h>
#include <core/panels/PixelBudget_p.h>
#include <core/widgets/PanelPage_p.h>

#include <HttpTestServer.h>
#include <TestBound.h>

#include <QPainter>
#include <QTextCodec>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QtTest>

namespace {

// Every paint uses this size, so both images have the same dimensions and can be compared pixel
// for pixel.
const QSize kViewport(480, 360);

// What the engine paints of body given as a reply of the content type, scripts off as in the
// panels.
QImage painted(const QByteArray &body, const QByteArray &contentType)
{
    QWebPage page;
    // Scripts and plugins are off for both bodies, so script text in a row is only parsed, never
    // run. The fixed base address makes relative references resolve alike for both bodies.
    page.settings()->setAttribute(QWebSettings::JavascriptEnabled, false);
    page.settings()->setAttribute(QWebSettings::PluginsEnabled, false);
    page.setViewportSize(kViewport);
    QSignalSpy finished(page.mainFrame(), &QWebFrame::loadFinished);
    page.mainFrame()->setContent(body, QString::fromLatin1(contentType), QUrl(QStringLiteral("http://127.0.0.1/page")));
    // The load can be over by the time setContent returns, so the spy is waited on only while it
    // is still empty; a load that never finishes gives a null image, which the caller rejects.
    if (finished.isEmpty() && !TestBound::waitForSignal(finished))
        return QImage();
    // The image is filled white before the frame renders into it, so areas the page leaves
    // unpainted match in both images.
    QImage image(kViewport, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    page.mainFrame()->render(&painter);
    return image;
}

// text in the codec's set, without a byte-order mark: a row that wants one says so.
QByteArray encoded(const char *codec, const QString &text)
{
    // IgnoreHeader keeps fromUnicode from writing the byte-order mark that codecs such as UTF-16
    // would otherwise put first, so only rows that prepend a mark have one.
    QTextCodec::ConverterState withoutMark(QTextCodec::IgnoreHeader);
    return QTextCodec::codecForName(codec)->fromUnicode(text.constData(), text.size(), &withoutMark);
}

// A page that, once recording, records where the engine goes from it instead of going there.
class RecordingPage : public QWebPage
{
public:
    // False during the first load so the content is shown; once true, each request is listed in
    // asked and refused.
    bool recording = false;
    QList<QUrl> asked;

protected:
    // Refusing the request keeps the frame on the loaded content, so the later evaluateJavaScript
    // calls still see it.
    bool acceptNavigationRequest(QWebFrame *, const QNetworkRequest &request, NavigationType) override
    {
        if (!recording)
            return true;
        asked << request.url();
        return false;
    }
};

// Where the engine takes the page's first link, and the request of its first form sent.
QPair<QString, QUrl> targets(const QByteArray &body, const QByteArray &contentType)
{
    RecordingPage page;
    // Unlike painted, the page runs scripts; the link and form are then read and sent through
    // evaluateJavaScript.
    page.settings()->setAttribute(QWebSettings::JavascriptEnabled, true);
    QSignalSpy finished(page.mainFrame(), &QWebFrame::loadFinished);
    page.mainFrame()->setContent(body, QString::fromLatin1(contentType), QUrl(QStringLiteral("http://127.0.0.1/ads/page.html")));
    if (finished.isEmpty() && !TestBound::waitForSignal(finished))
        return {};
    // Recording starts only after the load, or the content's own navigation would be refused.
    page.recording = true;
    // href is the absolute address the engine built, with the query written in the page's
    // character set: in the GBK row the query text becomes %CA%D6%BB%FA.
    const QString link = page.mainFrame()->evaluateJavaScript(QStringLiteral("document.links[0].href")).toString();
    page.mainFrame()->evaluateJavaScript(QStringLiteral("document.forms[0].submit()"));
    // The submit shows up as a refused request; if none arrives in time, or the load failed, an
    // empty pair comes back, which the test's isEmpty checks reject.
    if (!TestBound::waitUntil([&] { return !page.asked.isEmpty(); }))
        return {};
    return {link, page.asked.first()};
}

// The ad and notice pages of the vendors the panels show: tables for layout, fonts, a
// conditional comment, a table in an open paragraph, a link and a form with a query.
QString vendorPage(bool traditional, bool ad, const QString &documentType, const QString &meta)
{
    // The head carries the document type, the optional meta, a style sheet and a conditional
    // comment, and the body opens with a bgcolor attribute.
    const QString head = documentType + QStringLiteral("<html><head>") + meta
                         + QStringLiteral("<style>body{margin:8px;font-size:14px} td{padding:2px}</style>"
                                          "<!--[if IE]><style>body{background:red}</style><![endif]--></head>"
                                          "<body bgcolor=#ffffff>");
    const QString text = traditional ? QStringLiteral("\u4eca\u65e5\u63a8\u85a6|\u865f\u78bc|\u50f9\u683c|\u6700\u65b0\u516c\u544a|\u624b\u6a5f|\u641c\u7d22")
                                     : QStringLiteral("\u4eca\u65e5\u63a8\u8350|\u53f7\u7801|\u4ef7\u683c|\u6700\u65b0\u516c\u544a|\u624b\u673a|\u641c\u7d22");
    // w holds the six pieces of the chosen text split at '|': the layout uses pieces 0, 1, 4 and
    // 5, the notice 3, 1 and 2, and the form 4 and 5, with piece 4 also the link's query.
    const QStringList w = text.split(QLatin1Char('|'));
    const QString layout = QStringLiteral("<table width=440 border=0 cellspacing=0 cellpadding=0><tr>"
                                          "<td width=120 bgcolor=#ffeecc><font color=#cc0000 size=4><b>%1</b></font></td>"
                                          "<td><font size=2>%2 <a href='/s?q=%3&amp;p=1'>%4</a></font></td></tr></table>")
                               .arg(w[0], w[1], w[4], w[5]);
    // The paragraph opened here is still open when its table starts; the document type decides
    // where the engine puts the table.
    const QString notice = QStringLiteral("<p><font color=blue>%1</font><table border=1 cellpadding=4><tr><td>%2</td>"
                                          "<td>%3</td></tr><tr><td>13800138000</td><td>100</td></tr></table>")
                               .arg(w[3], w[1], w[2]);
    const QString form = QStringLiteral("<form action='/search' method=get><input name=q value='%1'>"
                                        "<input type=submit value='%2'></form>").arg(w[4], w[5]);
    // ad swaps the order of the layout table and the notice, so the rows alternate which block
    // comes first; the form always ends the body.
    return head + (ad ? layout + notice : notice + layout) + form + QStringLiteral("</body></html>");
}

// What the engine shows of the page at address loaded by page, its frames with it: its paint,
// and where the first link of each of its frames goes.
QPair<QImage, QStringList> shown(QWebPage &page, const QUrl &address)
{
    // The page is loaded by address so its frames are fetched from the servers; the spy is waited
    // on only while empty, and a failed load returns an empty pair whose null image the caller
    // rejects.
    page.setViewportSize(kViewport);
    QSignalSpy finished(&page, &QWebPage::loadFinished);
    page.mainFrame()->load(address);
    if (finished.isEmpty() && !TestBound::waitForSignal(finished))
        return {};
    QImage image(kViewport, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    page.mainFrame()->render(&painter);
    QStringList links;
    // The main frame comes first, then each child frame, and a frame without links adds an empty
    // string, so the frame tests' page with one iframe gives exactly two entries.
    for (QWebFrame *frame : QList<QWebFrame *>{page.mainFrame()} + page.mainFrame()->childFrames())
        links << frame->evaluateJavaScript(QStringLiteral("document.links.length ? document.links[0].href : ''")).toString();
    return {image, links};
}

// What the engine reads of a page's title, text, attribute and text area, each character's value.
QString readBack(const QByteArray &body, const QByteArray &contentType)
{
    QWebPage page;
    QSignalSpy finished(page.mainFrame(), &QWebFrame::loadFinished);
    page.mainFrame()->setContent(body, QString::fromLatin1(contentType), QUrl(QStringLiteral("http://127.0.0.1/page")));
    if (finished.isEmpty() && !TestBound::waitForSignal(finished))
        return QString();
    // The four values are joined with '|', so each separator shows up as 7c in the result.
    const QString text = page.mainFrame()
                             ->evaluateJavaScript(QStringLiteral(
                                 "[document.title, document.body.firstChild.textContent, document.body.firstChild.title,"
                                 " document.getElementsByTagName('textarea')[0].value].join('|')"))
                             .toString();
    QStringList values;
    // toUcs4 gives one value per character even outside the Basic Multilingual Plane, so U+10FC02
    // reads as 10fc02 rather than two surrogate values.
    for (const uint c : text.toUcs4())
        values << QString::number(c, 16);
    return values.join(QLatin1Char(' '));
}

} // namespace

// A page looks in a panel as it would have looked had the engine parsed it itself: the engine's
// paint of what the program wrote of it is the paint of the page as it came, pixel for pixel.
class tst_PageRebuildPaints : public QObject
{
    Q_OBJECT

private slots:
    void rebuiltPagesPaintAsTheyCame_data();
    void rebuiltPagesPaintAsTheyCame();
    void vendorPagesPaintAsTheyCame_data();
    // QFETCH reads the current row of whichever slot runs, so the vendor rows go through the same
    // check as the rebuilt pages.
    void vendorPagesPaintAsTheyCame() { rebuiltPagesPaintAsTheyCame(); }
    void linksAndFormsGoWhereThePageSent_data();
    void linksAndFormsGoWhereThePageSent();
    void framesShowInTheSetTheEngineGivesThem_data();
    void framesShowInTheSetTheEngineGivesThem();
    void framesShowTheirAnswersAsTheEngineDoes_data();
    void framesShowTheirAnswersAsTheEngineDoes();
    void referencesToPrivateUseReadAsTheyCame();
};

// Each row is a reply body and content type that PanelBody::check must rewrite without changing
// what the engine paints; the rows cover parser corners and the ways a character set is named or
// left unnamed.
void tst_PageRebuildPaints::rebuiltPagesPaintAsTheyCame_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");

    const QString chinese = QStringLiteral("<p style='font-size:20px'>\u53f7\u7801\u4f18\u60e0 \u4e2d\u6587\u7f51\u9875"
                                           " \u8bf7\u9009\u62e9</p>");
    const QString traditional = QStringLiteral("<p style='font-size:20px'>\u865f\u78bc\u512a\u60e0 \u4e2d\u6587\u7db2\u9801</p>");
    // Covers a caption, cells whose end tags are implied and a stray x inside the second table's
    // markup, which the parser moves out of the table.
    QTest::newRow("table")
        << QByteArray("<!DOCTYPE html><style>td{border:1px solid #000;padding:4px}</style>"
                      "<table><caption>Prices</caption><tr><th>a<th>b<tr><td>1<td>2<tr><td colspan=2>3</table>"
                      "<table border=1>x<tr><td>fostered</table>")
        << QByteArray("text/html");
    // Covers an entity in a value, options closed implicitly and a text area whose content starts
    // with a newline right after its start tag.
    QTest::newRow("form")
        << QByteArray("<form><input name=a value='v&amp;1'> <input type=checkbox checked><select><option>1"
                      "<option selected>2</select><textarea rows=2>\nline &lt;b&gt;</textarea><button>go</button></form>")
        << QByteArray("text/html");
    QTest::newRow("inline svg")
        << QByteArray("<p>before<svg width=120 height=80 viewBox='0 0 60 40'><defs><linearGradient id=g>"
                      "<stop offset=0 stop-color=red /><stop offset=1 stop-color=blue /></linearGradient></defs>"
                      "<rect width=60 height=40 fill=url(#g) /><circle cx=30 cy=20 r=10 fill=yellow /></svg>after")
        << QByteArray("text/html");
    QTest::newRow("noscript")
        << QByteArray("<head><noscript><style>p{color:red}</style></noscript></head>"
                      "<body><noscript><p>shown without scripts</p></noscript><p>x</p>")
        << QByteArray("text/html");
    // Covers a second body tag and a late html tag carrying attributes after the first body has
    // opened.
    QTest::newRow("repeated body attributes")
        << QByteArray("<body style='background:#cfc'><p>x</p><body style='background:red' text=blue link=green>"
                      "<a href=#>link</a><html style='border:4px solid red'>")
        << QByteArray("text/html");
    // The script text holds a comment, a document.write of markup and comparisons with < and >;
    // with scripts off only where the parser ends each script element decides what paints.
    QTest::newRow("script holding a comment and document.write")
        << QByteArray("<p>one<script><!--\ndocument.write(\"<script>x</script><p>written</p>\");\n"
                      "if (a<b && c>d) { e(); }\n//--></script><p>two</p><script>if(i<n){k0=1}</script><b>three</b>")
        << QByteArray("text/html");
    QByteArray words;
    for (int i = 0; i < 300; ++i)
        words += " w" + QByteArray::number(i);
    // The 300 words " w0" to " w299" sit between the comparison's "c" and its ")", making the
    // script text long after a "<".
    QTest::newRow("script of many words after a comparison")
        << "<p>one</p><script><!--\ndocument.write(\"<script src=a.js></script>\");\nif (a<b && c" + words
               + ") {}\n--></script><p>two</p>"
        << QByteArray("text/html");
    // The legacy document type puts the engine in quirks mode for the image in a table and the
    // unclosed paragraph that follow.
    QTest::newRow("quirks mode")
        << QByteArray("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">"
                      "<table><tr><td><img width=40 height=40 style='background:red'></table><p>x")
        << QByteArray("text/html");
    // The meta names gb2312 while the bytes come from the GBK codec.
    QTest::newRow("GB2312")
        << "<meta http-equiv=Content-Type content='text/html; charset=gb2312'>" + encoded("GBK", chinese)
        << QByteArray("text/html");
    // A keywords value of 1,100 bytes pushes the meta past the first 1,024 bytes, so the set is
    // named only after that point, still in the head; the next row puts it in the body.
    QTest::newRow("GBK named past the first 1,024 bytes of the head")
        << "<html><head><meta name=keywords content='" + QByteArray(1100, 'k') + "'><meta charset=gbk></head><body>"
               + encoded("GBK", chinese) << QByteArray("text/html");
    QTest::newRow("GBK named past the first 1,024 bytes, in the body")
        << "<html><body><p>" + QByteArray(1100, 'k') + "</p><meta charset=gbk>" + encoded("GBK", chinese)
        << QByteArray("text/html");
    // Only the reply's type names the set; the body has no meta.
    QTest::newRow("GBK by the reply") << encoded("GBK", chinese) << QByteArray("text/html; charset=GBK");
    QTest::newRow("Big5") << "<meta charset=big5>" + encoded("Big5", traditional) << QByteArray("text/html");
    // Rows that prepend a byte-order mark test detection by the mark, alone or together with a set
    // named by the reply.
    QTest::newRow("UTF-16 with its mark") << "\xFF\xFE" + encoded("UTF-16LE", chinese) << QByteArray("text/html");
    QTest::newRow("UTF-8 with its mark") << "\xEF\xBB\xBF" + chinese.toUtf8() << QByteArray("text/html");
    QTest::newRow("UTF-16 with its mark, named by the reply") << "\xFF\xFE" + encoded("UTF-16LE", chinese) << QByteArray("text/html; charset=utf-16le");
    QTest::newRow("UTF-16 big-endian with its mark") << "\xFE\xFF" + encoded("UTF-16BE", chinese) << QByteArray("text/html");
    // The four bytes are built with an explicit length because they contain zeros, where a plain
    // string literal would stop.
    QTest::newRow("UTF-32 with its mark") << QByteArray("\xFF\xFE\0\0", 4) + encoded("UTF-32LE", chinese) << QByteArray("text/html");
    // No mark here; the reply alone names the set.
    QTest::newRow("UTF-16 named by the reply") << encoded("UTF-16LE", chinese) << QByteArray("text/html; charset=utf-16le");
    // No set is named anywhere, so the bytes above 0x7f are read in the engine's default, which
    // the row's name gives as windows-1252.
    QTest::newRow("windows-1252 by default") << QByteArray("<p>caf\xe9 \x80 \x93quoted\x94</p>") << QByteArray("text/html");
    // The bodies start with the bytes an image file of that kind begins with, while the reply
    // still says text/html.
    QTest::newRow("page beginning as a bmp") << QByteArray("BM<p style='font-size:20px'>x</p>") << QByteArray("text/html");
    QTest::newRow("page beginning as a gif") << QByteArray("GIF89a<table border=1><tr><td>x</table>") << QByteArray("text/html");
    // The string is split into adjacent literals so each hex escape ends before the letter that
    // follows it.
    QTest::newRow("windows-1252's bytes that name no character")
        << QByteArray("<p title='\x81\x8d'>a\x81" "b\x8d" "c\x8f" "d\x90" "e\x9d" "f \x01\x7f</p>") << QByteArray("text/html");
    // The engine reads a meta's x-user-defined as windows-1252.
    QTest::newRow("x-user-defined in a meta")
        << QByteArray("<meta charset=x-user-defined><p style='font-size:20px'>ni\xf1o \x80\xe9</p>") << QByteArray("text/html");
    QTest::newRow("x-user-defined in the reply's type")
        << QByteArray("<p style='font-size:20px'>ni\xf1o \x80\xe9</p>") << QByteArray("text/html; charset=x-user-defined");
}

void tst_PageRebuildPaints::rebuiltPagesPaintAsTheyCame()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    // A fresh budget per row and a cancel flag that stays false let check run to its end.
    PixelBudget budget;
    const std::atomic_bool cancelled{false};
    const PanelBody::Checked checked = PanelBody::check(body, contentType, budget, cancelled, DownloadLimits::webFileCap());
    // checked.body must be set; it is dereferenced below.
    QVERIFY(checked.body);
    // The rewritten type always names its character set, so the rebuilt body is read in a set
    // named by its reply.
    QVERIFY(checked.contentType.startsWith("text/html; charset="));
    const QImage original = painted(body, contentType);
    const QImage rebuilt = painted(*checked.body, checked.contentType);
    QVERIFY(!original.isNull() && !rebuilt.isNull());
    // Something was painted besides the white.
    QVERIFY(original != QImage(kViewport, QImage::Format_RGB32));
    // On any pixel difference both images are saved as PNG files in the temporary directory, named
    // by the row, and the failure message shows the first 600 bytes of the rewritten body.
    if (original != rebuilt) {
        original.save(QDir::temp().filePath(QStringLiteral("original-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()))));
        rebuilt.save(QDir::temp().filePath(QStringLiteral("rebuilt-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()))));
        QFAIL(checked.body->left(600).constData());
    }
}

// Legacy document types put the engine in quirks mode, where a table stays inside an open
// paragraph; in every set the vendors write in, named in a meta, in the reply's type or nowhere.
void tst_PageRebuildPaints::vendorPagesPaintAsTheyCame_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");

    // Three legacy document types, each combined with every set below.
    const struct { const char *name; const char *type; } types[] = {
        {"HTML 4.01 Transitional", "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">"},
        {"HTML 4.01 Frameset", "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\">"},
        {"HTML 3.2", "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">"},
    };
    // label is the set's name as the page or reply writes it and codec the QTextCodec name used to
    // encode; traditional picks the other version of the text, used for Big5.
    const struct { const char *label; const char *codec; bool traditional; } sets[] = {
        {"gb2312", "GB2312", false}, {"GBK", "GBK", false}, {"gb18030", "GB18030", false},
        {"big5", "Big5", true}, {"utf-16", "UTF-16LE", false},
    };
    int row = 0;
    for (const auto &type : types) {
        for (const auto &set : sets) {
            // Only the UTF-16 pages get the mark, and only in the meta and nowhere rows; in the
            // reply's-type row the reply names utf-16.
            const bool wide = qstrcmp(set.codec, "UTF-16LE") == 0;
            const QByteArray mark = wide ? QByteArray("\xFF\xFE") : QByteArray();
            const QString meta = QStringLiteral("<meta http-equiv=Content-Type content='text/html; charset=%1'>")
                                     .arg(QString::fromLatin1(set.label));
            const QString documentType = QString::fromLatin1(type.type);
            // row counts type and set pairs from 1 to 15, so even pairs get the ad page and odd
            // ones the notice page; 15 pairs with three rows each make 45 rows.
            const bool ad = ++row % 2 == 0;
            const QString tag = QStringLiteral("%1, %2, ").arg(QString::fromLatin1(type.name), QString::fromLatin1(set.label));
            QTest::newRow(qPrintable(tag + QStringLiteral("in a meta")))
                << mark + encoded(set.codec, vendorPage(set.traditional, ad, documentType, meta)) << QByteArray("text/html");
            // The reply names the label, e.g. "text/html; charset=big5", and the page has no meta.
            QTest::newRow(qPrintable(tag + QStringLiteral("in the reply's type")))
                << encoded(set.codec, vendorPage(set.traditional, ad, documentType, QString()))
                << "text/html; charset=" + QByteArray(set.label);
            // Nothing names the set; the UTF-16 page still carries its mark.
            QTest::newRow(qPrintable(tag + QStringLiteral("nowhere")))
                << mark + encoded(set.codec, vendorPage(set.traditional, ad, documentType, QString())) << QByteArray("text/html");
        }
    }
}

// link holds the address the first link must reach, given only where it is fixed by the row; where
// it is empty only the page as it came and the rebuilt one are compared.
void tst_PageRebuildPaints::linksAndFormsGoWhereThePageSent_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("link");

    // The link's query and the form's input mix literal characters with numeric character
    // references, so both the address and the request need characters the page's set may lack.
    const QString page = QStringLiteral("<p><a href='/s?q=\u624b\u673a&amp;e=&#x1F600;&#x20AC;&#xE9;'>link</a>"
                                        "<form action='/search'><input name=q value='\u624b\u673a &#x1F600;'></form>");
    // The replacement changes one character of the text before the page is encoded as Big5.
    const QString big5 = QString(page).replace(QStringLiteral("\u673a"), QStringLiteral("\u6a5f"));
    const QString link = QStringLiteral("http://127.0.0.1/s?q=%1&e=%2");
    // Traced for GBK: the query text is written as its GBK bytes, and &#x1F600;, that is 128512,
    // which GBK cannot hold, is written as &#128512; and then percent-encoded as %26%23128512%3B.
    QTest::newRow("GBK in the reply's type") << encoded("GBK", page) << QByteArray("text/html; charset=GBK")
                                             << link.arg(QStringLiteral("%CA%D6%BB%FA"), QStringLiteral("%26%23128512%3B%80%A8%A6"));
    QTest::newRow("GB2312 in a meta") << "<meta charset=gb2312>" + encoded("GBK", page) << QByteArray("text/html") << QString();
    QTest::newRow("GB18030") << encoded("GB18030", page) << QByteArray("text/html; charset=gb18030") << QString();
    QTest::newRow("Big5") << "<meta charset=big5>" + encoded("Big5", big5) << QByteArray("text/html") << QString();
    QTest::newRow("UTF-16 by its mark") << "\xFF\xFE" + encoded("UTF-16LE", page) << QByteArray("text/html") << QString();
    QTest::newRow("UTF-8") << page.toUtf8() << QByteArray("text/html; charset=utf-8") << QString();
    QTest::newRow("windows-1252 by default") << QByteArray("<a href='/s?q=caf\xe9\x81&amp;e=&#x624b;'>x</a><form action=/f>"
                                                          "<input name=q value='\xe9\x81'></form>")
                                              << QByteArray("text/html") << QString();
    // The meta's x-user-defined is read as windows-1252, so both &#241; (241 is 0xF1) and the raw
    // byte 0xf1 end up as %F1 in the link.
    QTest::newRow("x-user-defined in a meta")
        << QByteArray("<meta charset=x-user-defined><a href='/s?q=ni&#241;o&amp;e=\xf1'>x</a><form action=/f>"
                      "<input name=q value='ni&#241;o'></form>")
        << QByteArray("text/html") << QStringLiteral("http://127.0.0.1/s?q=ni%F1o&e=%F1");
}

// The engine completes a link's address and a form's request in the set the page was written
// in: the page written anew takes each to the address the page as it came took it to.
void tst_PageRebuildPaints::linksAndFormsGoWhereThePageSent()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, link);
    PixelBudget budget;
    const std::atomic_bool cancelled{false};
    const PanelBody::Checked checked = PanelBody::check(body, contentType, budget, cancelled, DownloadLimits::webFileCap());
    QVERIFY(checked.body);
    const QPair<QString, QUrl> original = targets(body, contentType);
    const QPair<QString, QUrl> rebuilt = targets(*checked.body, checked.contentType);
    // The page as it came must yield both a link and a request, or targets failed and the
    // comparisons below would show nothing.
    QVERIFY(!original.first.isEmpty() && !original.second.isEmpty());
    // An empty link skips the exact check; the rebuilt page is still compared with the page as it
    // came.
    if (!link.isEmpty())
        QCOMPARE(original.first, link);
    QCOMPARE(rebuilt.first, original.first);
    // Comparing fully encoded strings keeps differences in percent-encoding visible.
    QCOMPARE(rebuilt.second.toString(QUrl::FullyEncoded), original.second.toString(QUrl::FullyEncoded));
}

void tst_PageRebuildPaints::framesShowInTheSetTheEngineGivesThem_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("pageType");
    // The frame's page on another host.
    QTest::addColumn<bool>("elsewhere");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("frameType");

    // The text appears in the page, its link and the frame.
    const QString text = QStringLiteral("\u5e7f\u544a\uff1a\u53f7\u7801");
    // The first arg fills every %1 with the text and leaves %2 and %3 for each row: %2 for the
    // iframe's attributes and %3 for its source.
    const QString page = QStringLiteral("<p style='font-size:20px'>%1 <a href='/s?q=%1'>link</a></p>"
                                        "<iframe %2 src='%3' width=440 height=200></iframe>")
                             .arg(text);
    // The frame is GBK bytes with no set named in it.
    const QByteArray frame = encoded("GBK", QStringLiteral("<p style='font-size:20px'>%1</p><a href='/f?q=%1'>link</a>").arg(text));
    const QString here = QStringLiteral("/frame.html");
    QTest::newRow("GBK page, its set in a meta")
        << "<meta charset=gbk>" + encoded("GBK", page.arg(QString(), here)) << QByteArray("text/html") << false
        << frame << QByteArray("text/html");
    QTest::newRow("GBK page, its set in the reply alone")
        << encoded("GBK", page.arg(QString(), here)) << QByteArray("text/html; charset=GBK") << false
        << frame << QByteArray("text/html");
    QTest::newRow("GBK page, the frame naming its own set")
        << encoded("GBK", page.arg(QString(), here)) << QByteArray("text/html; charset=GBK") << false
        << "<meta charset=big5>" + encoded("Big5", QStringLiteral("<p style='font-size:20px'>\u865f\u78bc</p>"))
        << QByteArray("text/html");
    // A bare sandbox attribute here; the next row's sandbox lists allow-same-origin in capitals.
    QTest::newRow("GBK page, the frame in a sandbox")
        << encoded("GBK", page.arg(QStringLiteral("sandbox"), here)) << QByteArray("text/html; charset=GBK")
        << false << frame << QByteArray("text/html");
    QTest::newRow("GBK page, the frame in a sandbox of the same origin")
        << encoded("GBK", page.arg(QStringLiteral("sandbox='allow-forms ALLOW-SAME-ORIGIN'"), here))
        << QByteArray("text/html; charset=GBK") << false << frame << QByteArray("text/html");
    QTest::newRow("GBK page, an XML frame declaring no encoding")
        << encoded("GBK", page.arg(QString(), here)) << QByteArray("text/html; charset=GBK") << false
        << "<?xml version='1.0'?>" + encoded("GBK", QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='300' height='60'>"
                                                                   "<text x='10' y='40' font-size='24'>%1</text></svg>").arg(text))
        << QByteArray("image/svg+xml");
    // The source becomes the literal %1, which the test replaces with the frame's address on the
    // second server.
    QTest::newRow("GBK page, the frame on another host")
        << encoded("GBK", page.arg(QString(), QStringLiteral("%1"))) << QByteArray("text/html; charset=GBK")
        << true << frame << QByteArray("text/html");
    QTest::newRow("UTF-16 page with its mark")
        << "\xFF\xFE" + encoded("UTF-16LE", page.arg(QString(), here)) << QByteArray("text/html") << false
        << frame << QByteArray("text/html");
    // The frame is served as plain text made of GBK bytes, inside a UTF-16 page whose reply names
    // its set.
    QTest::newRow("UTF-16 page named by its reply, a text frame")
        << encoded("UTF-16LE", page.arg(QString(), here)) << QByteArray("text/html; charset=utf-16le")
        << false << encoded("GBK", text) << QByteArray("text/plain");
    // Page and frame bytes are written raw, with no codec; the frame carries the bytes 0x80 and
    // 0xf1 without naming a set.
    QTest::newRow("page whose meta names x-user-defined")
        << QByteArray("<meta charset=x-user-defined><p style='font-size:20px'>ni\xf1o <a href='/s?q=ni&#241;o&amp;e=\xf1'>"
                      "link</a></p><iframe src='/frame.html' width=440 height=200></iframe>")
        << QByteArray("text/html") << false << QByteArray("<p style='font-size:20px'>ni\xf1o \x80</p><a href='/f?q=\xf1'>x</a>")
        << QByteArray("text/html");
}

// A frame's page that names no set shows in the one the engine gives it, its parent's where it
// inherits it: the panel shows the page and its frame as the engine shows them as they came,
// and their links go where theirs went.
void tst_PageRebuildPaints::framesShowInTheSetTheEngineGivesThem()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, pageType);
    QFETCH(bool, elsewhere);
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, frameType);
    // Two servers so that one row can put the frame on a different host.
    HttpTestServer server;
    HttpTestServer other;
    // The %1 left in the template becomes the other server's frame address; the other rows have no
    // %1 left.
    if (elsewhere)
        page.replace("%1", other.url(QStringLiteral("/frame.html")).toLatin1());
    // Both servers serve the same frame, so the source resolves whichever server it names.
    server.serve(QStringLiteral("/page.html"), page, pageType);
    server.serve(QStringLiteral("/frame.html"), frame, frameType);
    other.serve(QStringLiteral("/frame.html"), frame, frameType);
    const QUrl address(server.url(QStringLiteral("/page.html")));

    // A plain QWebPage gives the engine's own view of the page; the PanelPage below gives the
    // panel's.
    QWebPage asSent;
    const QPair<QImage, QStringList> original = shown(asSent, address);
    // Clearing the memory caches keeps the panel's load from reusing what the first load kept.
    QWebSettings::clearMemoryCaches();
    PanelPage panel;
    const QPair<QImage, QStringList> rebuilt = shown(panel, address);
    QVERIFY(!original.first.isNull() && !rebuilt.first.isNull());
    // One entry for the main frame and one for the iframe.
    QCOMPARE(original.second.size(), 2);
    QCOMPARE(rebuilt.second, original.second);
    if (original.first != rebuilt.first) {
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        original.first.save(QDir::temp().filePath(QStringLiteral("original-%1.png").arg(tag)));
        rebuilt.first.save(QDir::temp().filePath(QStringLiteral("rebuilt-%1.png").arg(tag)));
        QFAIL("the panel paints the page otherwise");
    }
}

void tst_PageRebuildPaints::framesShowTheirAnswersAsTheEngineDoes_data()
{
    // The status, Content-Type and body of the frame's reply.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("type"); // empty: none named
    QTest::addColumn<QByteArray>("body");

    const QByteArray page = "<p style='font-size:20px'>\xe5\x8f\xb7\xe7\xa0\x81 <a href='/f?q=1'>link</a></p>";
    // Five bytes, zeros kept by the explicit length, repeated 100 times: 500 bytes.
    const QByteArray binary = QByteArray("\x01\0\x02\0\xff", 5).repeated(100);
    // The engine shows its own page for a type it shows no page of, whatever the body.
    QTest::newRow("page of a download's type") << 200 << QByteArray("application/octet-stream") << page;
    QTest::newRow("text of a download's type") << 200 << QByteArray("application/octet-stream") << QByteArray("words");
    QTest::newRow("binary of a download's type") << 200 << QByteArray("application/octet-stream") << binary;
    QTest::newRow("page of a type of no kind") << 200 << QByteArray("application/x-kov") << page;
    // The bodies begin with the signatures of PDF and zip files.
    QTest::newRow("pdf") << 200 << QByteArray("application/pdf") << "%PDF-1.4\n" + binary;
    QTest::newRow("zip") << 200 << QByteArray("application/zip") << "PK\x03\x04" + binary;
    // Its error page for an error without a body, the body of one with it.
    QTest::newRow("not found without a body") << 404 << QByteArray("text/html") << QByteArray();
    QTest::newRow("not found without a body or a type") << 404 << QByteArray() << QByteArray();
    QTest::newRow("a server error without a body") << 500 << QByteArray("text/html") << QByteArray();
    QTest::newRow("not found with a page") << 404 << QByteArray("text/html") << page;
    QTest::newRow("an empty page") << 200 << QByteArray("text/html") << QByteArray();
}

// A frame whose page the engine would not show as a page, or that fails without a body, shows
// in a panel what the engine alone shows, its own page for it, and links as it does.
void tst_PageRebuildPaints::framesShowTheirAnswersAsTheEngineDoes()
{
    QFETCH(int, status);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, body);
    HttpTestServer server;
    // The page holds one iframe pointing at /frame, whose status, body and type come from the row.
    server.serve(QStringLiteral("/page.html"),
                 "<p style='font-size:20px'>page <a href='/s?q=1'>link</a></p>"
                 "<iframe src='/frame' width=460 height=300></iframe>",
                 "text/html");
    // An empty type sends no Content-Type header at all.
    server.serveStatus(QStringLiteral("/frame"), status, body,
                       type.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{"Content-Type: " + type});
    const QUrl address(server.url(QStringLiteral("/page.html")));

    QWebPage asSent;
    const QPair<QImage, QStringList> original = shown(asSent, address);
    QWebSettings::clearMemoryCaches();
    PanelPage panel;
    const QPair<QImage, QStringList> rebuilt = shown(panel, address);
    QVERIFY(!original.first.isNull() && !rebuilt.first.isNull());
    QCOMPARE(original.second.size(), 2);
    QCOMPARE(rebuilt.second, original.second);
    if (original.first != rebuilt.first) {
        // Spaces in the row's name become '-' in the file names.
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        original.first.save(QDir::temp().filePath(QStringLiteral("original-%1.png").arg(tag)));
        rebuilt.first.save(QDir::temp().filePath(QStringLiteral("rebuilt-%1.png").arg(tag)));
        QFAIL("the panel paints the frame otherwise");
    }
}

// On a page holding a character the parser is handed a stand-in for (windows-1252's 0x81), the
// page's own references to the stand-ins' places read as the characters of private use they
// name, as the engine reads them, in the title, text, attributes and text areas.
void tst_PageRebuildPaints::referencesToPrivateUseReadAsTheyCame()
{
    // The title and the text area each hold &#x10FC02;&#x10FC03;, the paragraph's title
    // &#x10FC1F;, and its text the raw byte 0x81, &#x10FC01; and the decimal &#1113215;, which is
    // 0x10FC7F.
    const QByteArray body("<title>&#x10FC02;&#x10FC03;</title><p title='&#x10FC1F;'>\x81&#x10FC01;&#1113215;</p>"
                          "<textarea>&#x10FC02;&#x10FC03;</textarea>");
    PixelBudget budget;
    const std::atomic_bool cancelled{false};
    // The type names no character set, so the byte 0x81 is read in the default set.
    const PanelBody::Checked checked = PanelBody::check(body, "text/html", budget, cancelled, DownloadLimits::webFileCap());
    QVERIFY(checked.body);
    const QString original = readBack(body, "text/html");
    // Traced: the title gives 10fc02 10fc03, then 7c for '|', the paragraph's text 81 10fc01
    // 10fc7f, 7c, its title 10fc1f, 7c, and the text area 10fc02 10fc03.
    QCOMPARE(original, QStringLiteral("10fc02 10fc03 7c 81 10fc01 10fc7f 7c 10fc1f 7c 10fc02 10fc03"));
    QCOMPARE(readBack(*checked.body, checked.contentType), original);
}

QTEST_MAIN(tst_PageRebuildPaints)
#include "tst_PageRebuildPaints.moc"
