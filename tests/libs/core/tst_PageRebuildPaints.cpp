#include <core/services/DownloadLimits.h>
#include <core/services/PanelBody_p.h>
#include <core/services/PixelBudget_p.h>

#include <TestBound.h>

#include <QPainter>
#include <QTextCodec>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QtTest>

namespace {

const QSize kViewport(480, 360);

// What the engine paints of body given as a reply of the content type, scripts off as in the
// panels.
QImage painted(const QByteArray &body, const QByteArray &contentType)
{
    QWebPage page;
    page.settings()->setAttribute(QWebSettings::JavascriptEnabled, false);
    page.settings()->setAttribute(QWebSettings::PluginsEnabled, false);
    page.setViewportSize(kViewport);
    QSignalSpy finished(page.mainFrame(), &QWebFrame::loadFinished);
    page.mainFrame()->setContent(body, QString::fromLatin1(contentType), QUrl(QStringLiteral("http://127.0.0.1/page")));
    if (!TestBound::waitUntil([&] { return !finished.isEmpty(); }))
        return QImage();
    QImage image(kViewport, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    page.mainFrame()->render(&painter);
    return image;
}

QByteArray encoded(const char *codec, const QString &text)
{
    return QTextCodec::codecForName(codec)->fromUnicode(text);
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
};

void tst_PageRebuildPaints::rebuiltPagesPaintAsTheyCame_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");

    const QString chinese = QStringLiteral("<p style='font-size:20px'>\u53f7\u7801\u4f18\u60e0 \u4e2d\u6587\u7f51\u9875"
                                           " \u8bf7\u9009\u62e9</p>");
    const QString traditional = QStringLiteral("<p style='font-size:20px'>\u865f\u78bc\u512a\u60e0 \u4e2d\u6587\u7db2\u9801</p>");
    QTest::newRow("table")
        << QByteArray("<!DOCTYPE html><style>td{border:1px solid #000;padding:4px}</style>"
                      "<table><caption>Prices</caption><tr><th>a<th>b<tr><td>1<td>2<tr><td colspan=2>3</table>"
                      "<table border=1>x<tr><td>fostered</table>")
        << QByteArray("text/html");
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
    QTest::newRow("repeated body attributes")
        << QByteArray("<body style='background:#cfc'><p>x</p><body style='background:red' text=blue link=green>"
                      "<a href=#>link</a><html style='border:4px solid red'>")
        << QByteArray("text/html");
    QTest::newRow("script holding a comment and document.write")
        << QByteArray("<p>one<script><!--\ndocument.write(\"<script>x</script><p>written</p>\");\n"
                      "if (a<b && c>d) { e(); }\n//--></script><p>two</p><script>if(i<n){k0=1}</script><b>three</b>")
        << QByteArray("text/html");
    QByteArray words;
    for (int i = 0; i < 300; ++i)
        words += " w" + QByteArray::number(i);
    QTest::newRow("script of many words after a comparison")
        << "<p>one</p><script><!--\ndocument.write(\"<script src=a.js></script>\");\nif (a<b && c" + words
               + ") {}\n--></script><p>two</p>"
        << QByteArray("text/html");
    QTest::newRow("quirks mode")
        << QByteArray("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">"
                      "<table><tr><td><img width=40 height=40 style='background:red'></table><p>x")
        << QByteArray("text/html");
    QTest::newRow("GB2312")
        << "<meta http-equiv=Content-Type content='text/html; charset=gb2312'>" + encoded("GBK", chinese)
        << QByteArray("text/html");
    QTest::newRow("GBK named past the first 1,024 bytes of the head")
        << "<html><head><meta name=keywords content='" + QByteArray(1100, 'k') + "'><meta charset=gbk></head><body>"
               + encoded("GBK", chinese) << QByteArray("text/html");
    QTest::newRow("GBK named past the first 1,024 bytes, in the body")
        << "<html><body><p>" + QByteArray(1100, 'k') + "</p><meta charset=gbk>" + encoded("GBK", chinese)
        << QByteArray("text/html");
    QTest::newRow("GBK by the reply") << encoded("GBK", chinese) << QByteArray("text/html; charset=GBK");
    QTest::newRow("Big5") << "<meta charset=big5>" + encoded("Big5", traditional) << QByteArray("text/html");
    QTest::newRow("UTF-16 with its mark") << "\xFF\xFE" + encoded("UTF-16LE", chinese) << QByteArray("text/html");
    QTest::newRow("UTF-8 with its mark") << "\xEF\xBB\xBF" + chinese.toUtf8() << QByteArray("text/html");
    QTest::newRow("UTF-16 with its mark, named by the reply") << "\xFF\xFE" + encoded("UTF-16LE", chinese) << QByteArray("text/html; charset=utf-16le");
    QTest::newRow("UTF-16 big-endian with its mark") << "\xFE\xFF" + encoded("UTF-16BE", chinese) << QByteArray("text/html");
    QTest::newRow("UTF-32 with its mark") << QByteArray("\xFF\xFE\0\0", 4) + encoded("UTF-32LE", chinese) << QByteArray("text/html");
    QTest::newRow("UTF-16 named by the reply") << encoded("UTF-16LE", chinese) << QByteArray("text/html; charset=utf-16le");
    QTest::newRow("windows-1252 by default") << QByteArray("<p>caf\xe9 \x80 \x93quoted\x94</p>") << QByteArray("text/html");
}

void tst_PageRebuildPaints::rebuiltPagesPaintAsTheyCame()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    PixelBudget budget;
    const std::atomic_bool cancelled{false};
    const PanelBody::Checked checked = PanelBody::check(body, contentType, budget, cancelled, DownloadLimits::webFileCap());
    QVERIFY(checked.body);
    QCOMPARE(checked.contentType, QByteArray("text/html; charset=utf-8"));
    const QImage original = painted(body, contentType);
    const QImage rebuilt = painted(*checked.body, checked.contentType);
    QVERIFY(!original.isNull() && !rebuilt.isNull());
    // Something was painted besides the white.
    QVERIFY(original != QImage(kViewport, QImage::Format_RGB32));
    if (original != rebuilt) {
        original.save(QDir::temp().filePath(QStringLiteral("original-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()))));
        rebuilt.save(QDir::temp().filePath(QStringLiteral("rebuilt-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()))));
        QFAIL(checked.body->left(600).constData());
    }
}

QTEST_MAIN(tst_PageRebuildPaints)
#include "tst_PageRebuildPaints.moc"
