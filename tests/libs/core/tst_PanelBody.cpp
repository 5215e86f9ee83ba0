#include <core/services/DownloadLimits.h>
#include <core/panels/HtmlRebuild_p.h>
#include <core/panels/MarkupBounds_p.h>
#include <core/panels/PanelBody_p.h>
#include <core/panels/PanelPicture_p.h>
#include <core/services/PictureBound.h>
#include <core/panels/PixelBudget_p.h>

#include <GifBytes.h>
#include <HostileBodies.h>
#include <PictureBytes.h>
#include <WrittenPicture.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTextCodec>
#include <QtTest>

namespace {

QByteArray littleEndian(quint32 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char(value >> (8 * i)));
    return out;
}

QByteArray bigEndian(quint32 value, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char(value >> (8 * i)));
    return out;
}

// The leading bytes of a picture of each format, as far as they declare its size.
QByteArray pngHeader(int width, int height)
{
    return QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + bigEndian(width, 4) + bigEndian(height, 4)
           + QByteArray("\x08\x06\0\0\0", 5);
}

// A screen of screenWidth x screenHeight and one frame of frameWidth x frameHeight.
QByteArray gif(int screenWidth, int screenHeight, int frameWidth, int frameHeight)
{
    return "GIF89a" + littleEndian(screenWidth, 2) + littleEndian(screenHeight, 2)
           + QByteArray("\0\0\0", 3)
           // A comment extension, then the frame without a colour table, then its data.
           + QByteArray("\x21\xfe\x02hi\0", 6) + QByteArray("\x2c\0\0\0\0", 5)
           + littleEndian(frameWidth, 2) + littleEndian(frameHeight, 2)
           + QByteArray("\0\x02\x02\x44\x01\0\x3b", 7);
}

QByteArray bmp(qint32 width, qint32 height)
{
    return "BM" + QByteArray(12, '\0') + littleEndian(40, 4) + littleEndian(quint32(width), 4)
           + littleEndian(quint32(height), 4) + QByteArray(28, '\0');
}

// A JFIF segment before the frame, as in every camera's file.
QByteArray jpeg(int width, int height)
{
    return QByteArray("\xff\xd8\xff\xe0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 20)
           + QByteArray("\xff\xc0\0\x11\x08", 5) + bigEndian(height, 2) + bigEndian(width, 2)
           + QByteArray("\x03\x01\x22\0\x02\x11\x01\x03\x11\x01", 10);
}

QByteArray webp(const QByteArray &chunk, const QByteArray &data)
{
    return "RIFF" + littleEndian(4 + 8 + data.size(), 4) + "WEBP" + chunk
           + littleEndian(data.size(), 4) + data;
}

QByteArray webpExtended(int width, int height)
{
    return webp("VP8X", QByteArray(4, '\0') + littleEndian(width - 1, 3) + littleEndian(height - 1, 3));
}

QByteArray webpLossless(int width, int height)
{
    return webp("VP8L", "\x2f" + littleEndian(quint32(width - 1) | (quint32(height - 1) << 14), 4));
}

QByteArray webpLossy(int width, int height)
{
    return webp("VP8 ", QByteArray("\0\0\0\x9d\x01\x2a", 6) + littleEndian(width, 2) + littleEndian(height, 2));
}

QByteArray saved(const char *format)
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return PictureBytes::written(image, format);
}

// A picture of one colour, width x height pixels, as format writes it.
QByteArray plain(int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return PictureBytes::written(image, format, 10);
}

// A BMP of one bit a pixel, width x height, its rows top down.
QByteArray topDownBmp(int width, int height)
{
    const int row = (width + 31) / 32 * 4;
    const int dataAt = 14 + 40 + 8;
    return "BM" + littleEndian(quint32(dataAt + row * height), 4) + QByteArray(4, '\0') + littleEndian(dataAt, 4)
           + littleEndian(40, 4) + littleEndian(quint32(width), 4) + littleEndian(quint32(-height), 4)
           + littleEndian(1, 2) + littleEndian(1, 2) + QByteArray(24, '\0') + QByteArray("\x80\x80\0\0\xff\xff\xff\0", 8)
           + QByteArray(row * height, '\x55');
}

// An icon of one entry, png, whose directory names 256 pixels a side.
QByteArray icon(const QByteArray &png)
{
    return QByteArray("\0\0\1\0\1\0\0\0\0\0\1\0\x20\0", 14) + littleEndian(quint32(png.size()), 4) + littleEndian(22, 4)
           + png;
}

QByteArray dataAddress(const QByteArray &picture)
{
    return "data:image/png;base64," + picture.toBase64();
}

const QByteArray kLeftOut = PanelBody::LeftOutScheme;
// The side of the pictures of which the pages of picturesOfAPageShareItsPixels have room for two.
constexpr int kHalfPageSide = 1024;
const QByteArray kRefused = "<refused>";

// What the engine gets of body, one of a page whose budget is page, or kRefused.
QByteArray passed(const QByteArray &body, const QByteArray &contentType, PixelBudget &page,
                  qint64 sizeCap = DownloadLimits::webFileCap())
{
    const std::atomic_bool cancelled{false};
    return PanelBody::check(body, contentType, page, cancelled, sizeCap).body.value_or(kRefused);
}

// What the program writes of an HTML page in UTF-8.
QByteArray written(const QByteArray &page)
{
    const std::atomic_bool cancelled{false};
    return HtmlRebuild::rebuildUtf8(page, cancelled).value_or(kRefused);
}

// A C header that Qt's reader takes for an XBM picture, with a paragraph of markup.
QByteArray cHeader()
{
    return "#define WIDTH 16\n#define HEIGHT 8\nstatic char bits[] = {0x01, 0x02};\n<p>x</p>\n";
}

// What the engine gets of body, the first of its page, or kRefused.
QByteArray passed(const QByteArray &body, const QByteArray &contentType)
{
    PixelBudget page;
    return passed(body, contentType, page);
}

// The first frame of picture as Qt's reader decodes it.
QImage firstFrame(const QByteArray &picture)
{
    QBuffer buffer;
    buffer.setData(picture);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.read().convertToFormat(QImage::Format_ARGB32);
}

// frame as a panel's engine is handed it: scaled to fit within PictureBound::ShownSide.
QImage shownFrame(const QImage &frame)
{
    const int most = PictureBound::ShownSide;
    if (frame.width() <= most && frame.height() <= most)
        return frame;
    return frame.scaled(frame.size().scaled(most, most, Qt::KeepAspectRatio), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(frame.format());
}

// The frames of the picture the program wrote that the engine got as body; 0 for kRefused,
// -1 for anything else.
int framesGot(const QByteArray &body)
{
    if (body == kRefused)
        return 0;
    const WrittenPicture::Shape shape = WrittenPicture::read(body);
    return shape.frames > 0 ? shape.frames : -1;
}

} // namespace

// What a web panel's engine gets of a body: no picture but one the program decoded and wrote
// anew, within the bound and the page's pixels; no "data:" address but such a picture, however
// it is spelled, in whatever character set; no page but one the program parsed and wrote.
class tst_PanelBody : public QObject
{
    Q_OBJECT

private slots:
    void picturesPassAsTheProgramWroteThem_data();
    void picturesPassAsTheProgramWroteThem();
    void picturesPastTheBoundAreRefused_data();
    void picturesPastTheBoundAreRefused();
    void pagesBeginningAsPicturesAreShownAsPages_data();
    void pagesBeginningAsPicturesAreShownAsPages();
    void bodiesOfMarkupTypesAreNoPictures_data();
    void bodiesOfMarkupTypesAreNoPictures();
    void picturesThatCannotBeDecodedAreRefused_data();
    void picturesThatCannotBeDecodedAreRefused();
    void dataAddressesAreLeftOut_data();
    void dataAddressesAreLeftOut();
    void dataPicturesAreRebuilt_data();
    void dataPicturesAreRebuilt();
    void dataAddressesAreFoundInEveryCharacterSet_data();
    void dataAddressesAreFoundInEveryCharacterSet();
    void utf16PagePastTheCapInItsSetGoesAsUtf8();
    void textThatCannotBeReadIsRefused_data();
    void textThatCannotBeReadIsRefused();
    void bodiesGoAsTheEngineTakesTheirTypes_data();
    void bodiesGoAsTheEngineTakesTheirTypes();
    void pagesPastTheMarkupBoundsAreRefused_data();
    void pagesPastTheMarkupBoundsAreRefused();
    void picturesOfAPageShareItsPixels_data();
    void picturesOfAPageShareItsPixels();
    void dataPictureNamedTwiceIsCountedOnce();
    void rebuiltPagesKeepToTheBodyCap();
};

void tst_PanelBody::picturesPassAsTheProgramWroteThem_data()
{
    QTest::addColumn<QByteArray>("body");
    // The engine decodes its own formats by their bytes, whatever the reply's type.
    QTest::addColumn<bool>("engineOwn");

    for (const char *format : {"png", "jpeg", "bmp", "ico", "pbm", "xpm", "xbm"}) {
        const QByteArray picture = saved(format);
        QVERIFY2(!picture.isEmpty(), format);
        QTest::newRow(qPrintable(QStringLiteral("small %1").arg(QLatin1String(format))))
            << picture << !PanelPicture::engineFormat(picture).isEmpty();
    }
    // The bound holds either way: a picture at it one way, narrow the other, is handed over
    // scaled to fit.
    const int side = PictureBound::MaxSide;
    const int narrow = 64;
    QTest::newRow("png at the bound, wide") << HostileBodies::pictureBomb(side, narrow) << true;
    QTest::newRow("png at the bound, tall") << HostileBodies::pictureBomb(narrow, side) << true;
    QTest::newRow("jpeg at the bound, wide") << plain(side, narrow, "jpeg") << true;
    QTest::newRow("jpeg at the bound, tall") << plain(narrow, side, "jpeg") << true;
    QTest::newRow("webp at the bound, wide") << plain(side, narrow, "webp") << true;
    QTest::newRow("webp at the bound, tall") << plain(narrow, side, "webp") << true;
    QTest::newRow("bmp at the bound, rows top down, wide") << topDownBmp(side, narrow) << true;
    QTest::newRow("bmp at the bound, rows top down, tall") << topDownBmp(narrow, side) << true;
    // An icon's directory names at most 256 pixels a side, and only a picture of the size it
    // names shows.
    QTest::newRow("ico at its largest") << icon(plain(256, 256, "png")) << true;
    QTest::newRow("gif") << GifBytes::header(3, 2, {qRgb(0, 128, 128), qRgb(255, 255, 0)})
                                + GifBytes::image(QRect(0, 0, 3, 2), {0, 1, 0, 1, 0, 1}) + GifBytes::trailer()
                         << true;
    QTest::newRow("webp") << saved("webp") << true;
}

// A picture reaches the engine as a PNG the program wrote, of the pixels Qt's reader reads of
// the picture that came (scaled to what a panel shows where it is larger), whatever picture the
// host calls it if it is of the engine's own formats.
void tst_PanelBody::picturesPassAsTheProgramWroteThem()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, engineOwn);
    for (const QByteArray contentType : {"image/png", engineOwn ? "image/gif" : ""}) {
        const QByteArray engine = passed(body, contentType);
        QCOMPARE(framesGot(engine), 1);
        QCOMPARE(firstFrame(engine), shownFrame(firstFrame(body)));
    }
}

void tst_PanelBody::picturesPastTheBoundAreRefused_data()
{
    QTest::addColumn<QByteArray>("body");

    const int over = PictureBound::MaxSide + 1;
    QTest::newRow("png bomb") << HostileBodies::pictureBomb(over);
    QTest::newRow("png, wide") << pngHeader(over, 1);
    QTest::newRow("png, tall") << pngHeader(1, over);
    QTest::newRow("png without its size") << pngHeader(1, 1).left(20);
    // Qt's reader gives the screen's size; the engine widens it to a first frame larger.
    QTest::newRow("gif frame larger than its screen") << gif(10, 10, 16000, 16000);
    QTest::newRow("gif screen") << gif(16000, 10, 10, 10);
    // Qt's reader makes a screen of no height as tall as the frame's top and height.
    QTest::newRow("gif frame placed past its screen")
        << gif(10, 0, 10, 10).replace(QByteArray("\x2c\0\0\0\0", 5), QByteArray("\x2c\0\0\xf0\xff", 5));
    QTest::newRow("gif cut short") << QByteArray("GIF89a\x10");
    QTest::newRow("bmp, rows top down") << bmp(16000, -16000);
    QTest::newRow("bmp, wide") << bmp(over, 1);
    QTest::newRow("bmp, tall") << bmp(1, over);
    QTest::newRow("bmp, rows top down, tall") << bmp(1, -over);
    QTest::newRow("jpeg, wide") << jpeg(over, 1);
    QTest::newRow("jpeg, tall") << jpeg(1, over);
    QTest::newRow("webp, wide") << webpExtended(over, 1);
    QTest::newRow("lossless webp, tall") << webpLossless(1, over);
    QTest::newRow("lossy webp, wide") << webpLossy(over, 1);
    // The icon's directory names 256 pixels, the PNG in it more.
    const QByteArray png = plain(256, 256, "png");
    QTest::newRow("ico holding a png past the bound") << icon(pngHeader(over, over) + png.mid(pngHeader(1, 1).size()));
    QTest::newRow("jpeg") << jpeg(16000, 16000);
    QTest::newRow("jpeg without a frame") << jpeg(16000, 16000).left(24);
    QTest::newRow("webp") << webpExtended(16000, 16000);
    QTest::newRow("lossless webp") << webpLossless(16000, 16000);
    QTest::newRow("lossy webp") << webpLossy(16000, 16000);
    QTest::newRow("xbm") << QByteArray("/* x */\n#define x_width 16000\n#define x_height 16000\n");
    QTest::newRow("pbm") << QByteArray("P4\n16000 16000\n");
}

void tst_PanelBody::picturesPastTheBoundAreRefused()
{
    QFETCH(QByteArray, body);
    QCOMPARE(passed(body, "image/png"), kRefused);
    QCOMPARE(passed(body, ""), kRefused);
    // Whatever picture the host calls one of the engine's own formats, and where it names any
    // bytes, or text that is no page; under a type the engine shows no page of, none of its
    // bytes either.
    if (!PanelPicture::engineFormat(body).isEmpty()) {
        QCOMPARE(passed(body, "image/gif"), kRefused);
        QCOMPARE(passed(body, "application/octet-stream"), QByteArray());
        QCOMPARE(passed(body, "text/plain"), kRefused);
    }
}

void tst_PanelBody::pagesBeginningAsPicturesAreShownAsPages_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    // What the engine gets: the page written anew, the text as it came, or nothing.
    QTest::addColumn<QByteArray>("shown");

    for (const QByteArray lead : {"BM", "GIF89a", "\x89PNG\r\n\x1a\n"}) {
        const QByteArray page = lead + "<p>\xe6\x89\x8b\xe6\x9c\xba</p>";
        QTest::newRow(qPrintable("html beginning " + lead.left(4))) << page << QByteArray("text/html; charset=utf-8") << written(page);
    }
    // The engine would decode them as pictures wherever a page shows them as one.
    const QByteArray gif = "GIF89a\x01\x01\x01\x01\xf7\x01\x01" + QByteArray(768, '\x11') + ",\x01\x01";
    QTest::newRow("text beginning as a gif") << gif << QByteArray("text/plain") << kRefused;
    QTest::newRow("style sheet beginning as a bmp") << QByteArray("BM{}") << QByteArray("text/css") << kRefused;
    // Qt's XBM reader, which the engine asks about a picture of any type, decodes the size
    // the header declares to answer.
    const QByteArray wide = "#define a_width 32767\n#define a_height 32767\nstatic char a_bits[] = {0x00};\n";
    QTest::newRow("text declaring an xbm past the bound") << wide << QByteArray("text/plain") << kRefused;
    QTest::newRow("text declaring an xbm after a comment")
        << "/* x */\n" + wide << QByteArray("text/plain") << kRefused;
    const QByteArray small = "#define a_width 4096\n#define a_height 4096\nint b;\n";
    QTest::newRow("text declaring an xbm within the bound") << small << QByteArray("text/plain") << small;
}

// The reply's type decides first: a page the host calls HTML is a page whatever its first bytes.
void tst_PanelBody::pagesBeginningAsPicturesAreShownAsPages()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, shown);

    PixelBudget page;
    const std::atomic_bool cancelled{false};
    const PanelBody::Checked checked = PanelBody::check(body, contentType, page, cancelled, DownloadLimits::webFileCap());
    QVERIFY(!checked.picture);
    QCOMPARE(checked.body.value_or(kRefused), shown);
    QCOMPARE(page.left(), PixelBudget().left());
}

void tst_PanelBody::bodiesOfMarkupTypesAreNoPictures_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<bool>("picture");
    // What the engine gets where the body is markup: the page as written anew, or nothing where
    // it is no XML.
    QTest::addColumn<QByteArray>("shown");

    const QByteArray html = written(cHeader());
    QTest::newRow("html") << QByteArray("text/html") << false << html;
    QTest::newRow("html with its character set") << QByteArray("Text/HTML ; charset=utf-8") << false << html;
    QTest::newRow("xhtml") << QByteArray("application/xhtml+xml") << false << kRefused;
    QTest::newRow("xml") << QByteArray("text/xml") << false << kRefused;
    QTest::newRow("xbm") << QByteArray("image/x-xbitmap") << true << QByteArray();
    QTest::newRow("no type") << QByteArray() << true << QByteArray();
    QTest::newRow("a type the engine sniffs") << QByteArray("application/octet-stream") << true << QByteArray();
    QTest::newRow("another type of any bytes") << QByteArray("binary/octet-stream") << true << QByteArray();
    QTest::newRow("a download's type") << QByteArray("application/force-download") << true << QByteArray();
    QTest::newRow("an old picture type") << QByteArray("application/x-png") << true << QByteArray();
    QTest::newRow("svg") << QByteArray("image/svg+xml") << false << kRefused;
    QTest::newRow("json") << QByteArray("application/json") << false << cHeader();
    QTest::newRow("plain text") << QByteArray("text/plain") << false << cHeader();
    QTest::newRow("plain text with its character set") << QByteArray("text/plain; charset=GBK") << false << cHeader();
}

// A page of a C header, its first line "#define …", is a page where the reply says HTML or XML,
// and text where it says text; where it names no type or a picture's, Qt's reader would take it
// for an XBM picture, and so it is one.
void tst_PanelBody::bodiesOfMarkupTypesAreNoPictures()
{
    QFETCH(QByteArray, contentType);
    QFETCH(bool, picture);
    QFETCH(QByteArray, shown);

    PixelBudget page;
    const std::atomic_bool cancelled{false};
    const PanelBody::Checked checked = PanelBody::check(cHeader(), contentType, page, cancelled, DownloadLimits::webFileCap());
    QCOMPARE(checked.picture, picture);
    if (!picture)
        QCOMPARE(checked.body.value_or(kRefused), shown);
}

void tst_PanelBody::picturesThatCannotBeDecodedAreRefused_data()
{
    QTest::addColumn<QByteArray>("body");

    const QByteArray png = saved("png");
    QTest::newRow("png cut short") << png.left(png.size() / 2);
    QTest::newRow("png without its data") << pngHeader(64, 64) + QByteArray(4, '\0');
    QTest::newRow("jpeg without its scan") << jpeg(64, 64);
    QTest::newRow("bmp without its pixels") << bmp(64, 64);
    QTest::newRow("webp without its frame") << webpLossless(64, 64);
    QTest::newRow("gif without a frame") << GifBytes::header(4, 4, {qRgb(0, 0, 0)}) + GifBytes::trailer();
    // The descriptor, the code size, the sub-block's length and a byte, less than a code: a GIF
    // cut where its bytes hold some pixels shows them (tst_PictureRebuild).
    const QByteArray gif = GifBytes::header(4, 4, {qRgb(0, 0, 0)});
    QTest::newRow("gif cut inside its first frame before a pixel")
        << (gif + GifBytes::filled(QRect(0, 0, 4, 4), 0)).left(gif.size() + 10 + 1 + 1 + 1);
}

// What the program cannot decode is not shown: the engine gets nothing of it.
void tst_PanelBody::picturesThatCannotBeDecodedAreRefused()
{
    QFETCH(QByteArray, body);
    QCOMPARE(passed(body, "image/png"), kRefused);
}

void tst_PanelBody::dataAddressesAreLeftOut_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("filtered");
    // Whether the page the program writes of the body is the one it writes of what was
    // filtered: not where the parser reads the references or the quotes the filter reads.
    QTest::addColumn<bool>("asPage");

    const QByteArray small = dataAddress(saved("png"));
    const QByteArray bomb = dataAddress(pngHeader(16000, 16000));
    const QByteArray bombPayload = bomb.mid(5);
    // Read whole, the address goes with its Base64.
    QTest::newRow("picture past the bound") << "<img src=\"" + bomb + "\">" << "<img src=\"" + kLeftOut + "\">"
            << true;
    QTest::newRow("picture past the bound in a style sheet")
        << "a{background:url(" + bomb + ")}" << "a{background:url(" + kLeftOut + ")}"
            << true;
    QTest::newRow("upper case") << "<img src=\"DaTa:" + bombPayload + "\">" << "<img src=\"" + kLeftOut + "\">"
            << true;
    // The HTML parser reads references in attributes; the address parser drops tabs and line
    // breaks; style sheets read escapes, also spelled by references in a style attribute.
    for (const char *spelling : {"data&#58;", "data&#x3A", "data&#X3A;", "data&#0000058;", "data&colon;",
                                 "&#100;ata:", "d&#x61;ta:", "da\nta:", "d\ta\rta:", "da&Tab;t&NewLine;a:",
                                 "d\\61 ta:", "d\\000061ta:", "data\\:", "dat\\\na:", "d&#92;61 ta:",
                                 "d&bsol;61 ta:"}) {
        const QByteArray spelled(spelling);
        QTest::newRow(spelling) << "<div style=\"background:url(" + spelled + bombPayload + ")\">"
                                << "<div style=\"background:url(" + kLeftOut + ")\">"
            << true;
    }
    // Only a picture of the engine's own formats, written plainly, is read whole.
    const QByteArray svg = "data:image/svg+xml;base64," + QByteArray("<svg/>").toBase64();
    QTest::newRow("svg picture") << "<img src=\"" + svg + "\">" << "<img src=\"" + kLeftOut + "\">"
            << true;
    const QByteArray pbm = "data:image/x-portable-bitmap;base64," + saved("pbm").toBase64();
    QTest::newRow("picture Qt reads, not the engine") << "<img src=\"" + pbm + "\">"
                                                      << "<img src=\"" + kLeftOut + "\">"
            << true;
    const QByteArray page = "data:text/html,<b>x</b>";
    // Not read whole: the scheme goes, the rest stays behind it.
    QTest::newRow("page") << "<iframe src=\"" + page + "\">" << "<iframe src=\"" + kLeftOut + page.mid(5) + "\">"
            << true;
    // "%69" for the first letter, "i", which the engine decodes before the Base64.
    const QByteArray percent = "data:image/png;base64,%69" + small.mid(23);
    QTest::newRow("percent-encoded Base64") << "<img src=\"" + percent + "\">"
                                            << "<img src=\"" + kLeftOut + percent.mid(5) + "\">"
            << true;
    const QByteArray raw = "data:image/png," + saved("png").toPercentEncoding();
    QTest::newRow("percent-encoded bytes") << "<img src=\"" + raw + "\">"
                                           << "<img src=\"" + kLeftOut + raw.mid(5) + "\">"
            << true;
    QTest::newRow("not ended by a quote") << "<img src=" + small + " alt=x>"
                                          << "<img src=" + kLeftOut + small.mid(5) + " alt=x>"
            << false;
    QTest::newRow("padding inside") << "<img src=\"" + small.left(30) + "=" + small.mid(30) + "\">"
                                    << "<img src=\"" + kLeftOut + "\">"
            << true;
    // Each of a run of what an address parser drops (a MB or so) begins a spelling the filter
    // reads, up to the next character kept, which the run goes with.
    for (const char *dropped : {"&Tab;", "&#9;", "\\\n"}) {
        const QByteArray run = QByteArray(dropped).repeated(256 * 1024);
        QTest::newRow(qPrintable(QStringLiteral("after a run of %1").arg(QString::fromLatin1(QByteArray(dropped).toPercentEncoding()))))
            << "a{background:url(" + run + "x)} a{background:url(" + run + "data:" + bombPayload + ")}"
            << "a{background:url(" + run + "x)} a{background:url(" + kLeftOut + ")}"
            << false;
    }
    // On the safe side: the word in a text, too.
    QTest::newRow("text") << QByteArray("<p>data: 12</p>") << "<p>" + kLeftOut + " 12</p>"
            << true;
    QTest::newRow("no address") << QByteArray("<p>dat a: metadat</p>") << QByteArray("<p>dat a: metadat</p>")
            << true;
    QTest::newRow("references that spell nothing")
        << QByteArray("&#;&#x;&amp;colon; \\ &") << QByteArray("&#;&#x;&amp;colon; \\ &")
            << true;
}

void tst_PanelBody::dataAddressesAreLeftOut()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, filtered);
    QFETCH(bool, asPage);
    // In a page, as the program wrote it; in a style sheet, as it came.
    if (asPage)
        QCOMPARE(passed(body, "text/html; charset=utf-8"), written(filtered));
    else // Left out, or rebuilt once the quotes the page is written with end it.
        QVERIFY(passed(body, "text/html; charset=utf-8").contains(body.contains("<img") ? "<img src=\"data:image/png;base64," : kLeftOut));
    QCOMPARE(passed(body, "text/css"), filtered);
}

void tst_PanelBody::dataPicturesAreRebuilt_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("after");

    const QByteArray small = dataAddress(saved("png"));
    QTest::newRow("page") << QByteArray("<img src=\"") << small << QByteArray("\">");
    QTest::newRow("single quotes, line breaks") << QByteArray("<img src='") << small.left(40) + "\n " + small.mid(40)
                                                << QByteArray("'>");
    QTest::newRow("style sheet") << QByteArray("a{background:url(") << small << QByteArray(")}");
    QTest::newRow("scheme spelled by an escape") << QByteArray("a{background:url(") << "d\\61 ta:" + small.mid(5)
                                                 << QByteArray(")}");
    QTest::newRow("jpeg") << QByteArray("<img src=\"") << "data:image/jpeg;base64," + saved("jpeg").toBase64()
                          << QByteArray("\">");
}

// A plainly written data picture of the engine's own formats, which the engine decodes without
// asking, holds the PNG the program wrote of it, of the same pixels.
void tst_PanelBody::dataPicturesAreRebuilt()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, after);

    const QByteArray filtered = passed(before + address + after, "text/css");
    QVERIFY2(filtered.startsWith(before + "data:image/png;base64,") && filtered.endsWith(after), filtered.constData());
    const QByteArray picture = QByteArray::fromBase64(filtered.mid(before.size() + 22).chopped(after.size()));
    QCOMPARE(framesGot(picture), 1);
    QByteArray encoded = address.mid(address.indexOf(";base64,") + 8);
    encoded.replace("\n ", "");
    QCOMPARE(firstFrame(picture), firstFrame(QByteArray::fromBase64(encoded)));
}

void tst_PanelBody::dataAddressesAreFoundInEveryCharacterSet_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    // The set the page is written in.
    QTest::addColumn<QByteArray>("charset");

    const QString page = QStringLiteral("<p>x</p><img src=\"") + QString::fromLatin1(dataAddress(pngHeader(16000, 16000)))
                         + QStringLiteral("\">");
    const auto in = [&page](const char *codec, const QByteArray &before = QByteArray()) {
        return before + QTextCodec::codecForName(codec)->fromUnicode(page);
    };
    QTest::newRow("UTF-16 with its mark") << in("UTF-16LE", "\xFF\xFE") << QByteArray("text/html") << QByteArray("UTF-16LE");
    QTest::newRow("UTF-16 big-endian with its mark") << in("UTF-16BE", "\xFE\xFF") << QByteArray("text/html") << QByteArray("UTF-16BE");
    QTest::newRow("UTF-32 with its mark") << in("UTF-32LE", QByteArray("\xFF\xFE\0\0", 4)) << QByteArray("text/html") << QByteArray("utf-8");
    QTest::newRow("UTF-16 named by the reply") << in("UTF-16LE") << QByteArray("text/html; charset=utf-16le") << QByteArray("UTF-16LE");
    QTest::newRow("GBK named by a meta") << "<meta charset=gb2312>" + in("GBK") << QByteArray("text/html") << QByteArray("GBK");
    QTest::newRow("Big5 named by the reply") << in("Big5") << QByteArray("text/html; charset=\"Big5\"") << QByteArray("Big5");
    // A page's own bytes cannot say they are not ASCII's: a meta naming UTF-16 reads as UTF-8.
    QTest::newRow("meta naming UTF-16") << "<meta charset=utf-16>" + in("UTF-8") << QByteArray("text/html") << QByteArray("utf-8");
    if (QTextCodec::codecForName("IBM037"))
        QTest::newRow("EBCDIC named by the reply") << in("IBM037") << QByteArray("text/html; charset=IBM037") << QByteArray("IBM037");
    if (QTextCodec::codecForName("ISO-2022-JP"))
        QTest::newRow("ISO-2022-JP named by the reply") << in("ISO-2022-JP") << QByteArray("text/html; charset=ISO-2022-JP") << QByteArray("ISO-2022-JP");
}

// A page reaches the engine in its own set (UTF-8 for one of UTF-32), named so by its
// type, its text as the engine would have decoded it, and a data address however the page's
// character set spells it is found.
void tst_PanelBody::dataAddressesAreFoundInEveryCharacterSet()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, charset);
    PixelBudget page;
    const std::atomic_bool cancelled{false};
    const PanelBody::Checked checked = PanelBody::check(body, contentType, page, cancelled, DownloadLimits::webFileCap());
    QVERIFY(checked.body);
    QCOMPARE(checked.contentType, "text/html; charset=" + charset);
    const QString text = QTextCodec::codecForName(charset)->toUnicode(*checked.body);
    QVERIFY2(text.contains(QLatin1String("<p>x</p>")), qPrintable(text.left(200)));
    QVERIFY(text.contains(QString::fromLatin1("<img src=\"" + kLeftOut + "\">")));
    QVERIFY(!text.contains(QLatin1String("data:")));
}

// A UTF-16 page that would pass its cap written in UTF-16 (markup the parser completes takes two
// bytes a character there) goes as UTF-8, which holds it.
void tst_PanelBody::utf16PagePastTheCapInItsSetGoesAsUtf8()
{
    // Without the mark Qt's codec writes first: the reply names the set.
    const QByteArray body = QTextCodec::codecForName("UTF-16LE")->fromUnicode(QStringLiteral("<p>").repeated(1000)).mid(2);
    PixelBudget page;
    const std::atomic_bool cancelled{false};
    const PanelBody::Checked checked = PanelBody::check(body, "text/html; charset=utf-16le", page, cancelled, body.size());
    QVERIFY(checked.body);
    QCOMPARE(checked.contentType, QByteArray("text/html; charset=utf-8"));
    QVERIFY(checked.body->startsWith("<html><head></head><body><p></p><p></p>"));
}

void tst_PanelBody::textThatCannotBeReadIsRefused_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    // What the engine gets: the body, kRefused, or no body (a type it shows no page of).
    QTest::addColumn<QByteArray>("given");

    QTest::newRow("binary") << QByteArray("wOFF\0\1\0\0", 8) << QByteArray("font/woff") << QByteArray();
    QTest::newRow("binary text") << QByteArray("a\0b", 3) << QByteArray("text/plain") << kRefused;
    QTest::newRow("style sheet of wide units") << QByteArray("a\0{\0}\0", 6) << QByteArray("text/css") << kRefused;
    // Qt's GIF reader, asked whether it can read a body, reads one that does not begin as a GIF
    // as one all the same (and decodes a screen of gigabytes for it): never asked, it leaves
    // this text as text, without a zero byte.
    QTest::newRow("text that Qt's GIF reader takes for a picture")
        << QByteArray("XIF89a\x01\x01\x01\x01\x01\x01\x01,\x01\x01\x01\x01\x01\x01\x01\x01\x01\x02\x03\x04\x04\x04")
        << QByteArray("text/plain") << QByteArray("XIF89a\x01\x01\x01\x01\x01\x01\x01,\x01\x01\x01\x01\x01\x01\x01\x01\x01\x02\x03\x04\x04\x04");
    QTest::newRow("page archive") << QByteArray("MIME-Version: 1.0\r\n\r\n<p>x</p>") << QByteArray("multipart/related")
                                  << kRefused;
}

void tst_PanelBody::textThatCannotBeReadIsRefused()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, given);
    QCOMPARE(passed(body, contentType), given);
}

void tst_PanelBody::bodiesGoAsTheEngineTakesTheirTypes_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    // What the engine gets: the page written anew, the body as it came, no body, or kRefused;
    // and the type it gets it under (empty: the reply's).
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QByteArray>("givenType");

    const QByteArray page = "<html><body><p>x <a href='/a'>a</a></p></body></html>";
    const QByteArray binary("\x01\0\x02\0\xff", 5);
    QTest::newRow("page of no type") << page << QByteArray() << written(page) << QByteArray("text/html; charset=windows-1252");
    QTest::newRow("page of a type the engine reads the first bytes of")
        << page << QByteArray("unknown/unknown") << written(page) << QByteArray("text/html; charset=windows-1252");
    // A frame shows the engine's own page for these: the program writes no page the engine
    // would show instead.
    QTest::newRow("page of a download's type") << page << QByteArray("application/octet-stream") << page << QByteArray();
    QTest::newRow("page of a type of no kind") << page << QByteArray("application/x-kov") << page << QByteArray();
    QTest::newRow("page of a picture type the engine does not decode") << page << QByteArray("image/x-kov") << page << QByteArray();
    QTest::newRow("page of a text type the engine leaves to other programs") << page << QByteArray("text/calendar") << page << QByteArray();
    QTest::newRow("page of plain text") << page << QByteArray("text/plain") << page << QByteArray();
    QTest::newRow("text of a download's type") << QByteArray("words") << QByteArray("application/octet-stream")
                                               << QByteArray("words") << QByteArray();
    QTest::newRow("binary of a download's type") << binary << QByteArray("application/octet-stream") << QByteArray() << QByteArray();
    QTest::newRow("pdf") << "%PDF-1.4\n" + binary << QByteArray("application/pdf") << QByteArray() << QByteArray();
    QTest::newRow("zip") << "PK\x03\x04" + binary << QByteArray("application/zip") << QByteArray() << QByteArray();
    QTest::newRow("binary of no type") << binary << QByteArray() << kRefused << QByteArray();
    QTest::newRow("binary of a picture's type") << binary << QByteArray("image/png") << kRefused << QByteArray();
    // The engine shows its error page for an error without a body, an empty page for a page
    // without one.
    QTest::newRow("empty page") << QByteArray() << QByteArray("text/html") << QByteArray() << QByteArray();
    QTest::newRow("empty body of no type") << QByteArray() << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("empty picture") << QByteArray() << QByteArray("image/png") << QByteArray() << QByteArray();
    QTest::newRow("empty page archive") << QByteArray() << QByteArray("multipart/related") << kRefused << QByteArray();
    QTest::newRow("empty page archive of its own type") << QByteArray() << QByteArray("Application/X-MIMEArchive")
                                                        << kRefused << QByteArray();
}

// A body goes to the engine as the engine would take it by its type: markup written anew where
// the engine reads it as markup, and under any other type never, however it begins; a body the
// program refuses fails, but one of a type the engine shows no page of, which goes with none of
// its bytes.
void tst_PanelBody::bodiesGoAsTheEngineTakesTheirTypes()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, given);
    QFETCH(QByteArray, givenType);

    PixelBudget page;
    const std::atomic_bool cancelled{false};
    const PanelBody::Checked checked = PanelBody::check(body, contentType, page, cancelled, DownloadLimits::webFileCap());
    QCOMPARE(checked.body.value_or(kRefused), given);
    QCOMPARE(checked.contentType, givenType);
    QCOMPARE(page.left(), PixelBudget().left());
}

void tst_PanelBody::pagesPastTheMarkupBoundsAreRefused_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<bool>("refused");

    const auto attributes = [](int count, int from = 0) {
        QByteArray list;
        for (int i = from; i < from + count; ++i)
            list += " a" + QByteArray::number(i) + "=\"1\"";
        return list;
    };
    const auto element = [&](const QByteArray &name, int count) { return "<" + name + attributes(count) + "/>"; };
    const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    const QByteArray xml = "text/xml; charset=utf-8";
    const QByteArray html = "text/html";
    // What a host answered every request with: a document of the configuration's frame and a
    // SOAP answer, each with one element of 85,000 attributes.
    QTest::newRow("document of 85,000 attributes") << declaration + element("Halvane", 85000) << xml << true;
    QTest::newRow("SOAP answer of 85,000 attributes")
        << declaration + "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
               + element("ns:Response xmlns:ns=\"http://127.0.0.1/wsdl\"", 85000) + "</soap:Body></soap:Envelope>"
        << xml << true;
    QTest::newRow("page, one over") << "<p>x</p>" + element("p", MarkupBounds::MaxAttributes + 1) << html << true;
    QTest::newRow("page at the cap") << "<p>x</p>" + element("p", MarkupBounds::MaxAttributes) << html << false;
    QTest::newRow("style sheet") << element("p", 85000) << QByteArray("text/css") << false;
    // The parser merges repeated "html" and "body" tags' attributes into one element.
    QByteArray htmlTags, bodyTags, fewBodyTags;
    for (int tag = 0; tag < 300; ++tag) {
        htmlTags += "<html" + attributes(200, tag * 200) + ">";
        bodyTags += "<body" + attributes(200, tag * 200) + ">";
    }
    for (int tag = 0; tag < 4; ++tag)
        fewBodyTags += "<body" + attributes(MarkupBounds::MaxAttributes / 4, tag * MarkupBounds::MaxAttributes / 4) + ">";
    QTest::newRow("300 html tags of 200 attributes") << htmlTags << html << true;
    QTest::newRow("300 body tags of 200 attributes") << bodyTags << html << true;
    QTest::newRow("body tags of as many attributes as one may hold") << fewBodyTags << html << false;
    // A script's text holds no tag, however many words follow a comparison in it.
    QTest::newRow("script holding a comment and many words after a comparison")
        << "<script><!--document.write(\"<script></script>\"); if (a<b" + attributes(300) + ") {}</script><p>x</p>"
        << html << false;
    const auto nested = [](int depth) { return QByteArray("<div>").repeated(depth); };
    // html and body hold the rest.
    QTest::newRow("page at the depth") << nested(MarkupBounds::MaxDepth - 2) << html << false;
    QTest::newRow("page past the depth") << nested(MarkupBounds::MaxDepth - 1) << html << true;
    // html, head and body, then the paragraphs.
    QTest::newRow("page at the elements") << QByteArray("<p>").repeated(MarkupBounds::MaxElements - 3) << html << false;
    QTest::newRow("page past the elements") << QByteArray("<p>").repeated(MarkupBounds::MaxElements - 2) << html << true;
}

void tst_PanelBody::pagesPastTheMarkupBoundsAreRefused()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(bool, refused);
    QCOMPARE(passed(body, contentType) == kRefused, refused);
}

void tst_PanelBody::picturesOfAPageShareItsPixels_data()
{
    QTest::addColumn<QList<QByteArray>>("bodies");
    QTest::addColumn<QList<int>>("frames"); // the frames the engine gets of each, 0 refused, -1 a page

    // Each page has the pixels of two pictures of kHalfPageSide left.
    const int side = kHalfPageSide;
    const QByteArray half = HostileBodies::pictureBomb(side);
    const QByteArray pixel = HostileBodies::pictureBomb(1);
    QTest::newRow("two pictures of half the pixels, then one pixel")
        << QList<QByteArray>{half, half, pixel} << QList<int>{1, 1, 0};
    // Refused before it is decoded: it takes nothing, and a smaller one fits after it.
    const QByteArray quarter = HostileBodies::pictureBomb(side, side / 2);
    QTest::newRow("picture past what is left") << QList<QByteArray>{half, quarter, half, quarter, pixel}
                                               << QList<int>{1, 1, 0, 1, 0};
    QList<QByteArray> small;
    QList<int> smallFrames;
    for (int picture = 0; picture < 33; ++picture) {
        small << HostileBodies::pictureBomb(side / 4);
        smallFrames << (picture < 32 ? 1 : 0);
    }
    QTest::newRow("many small pictures") << small << smallFrames;
    // Each frame is decoded at the size of the whole picture, however little of it changes;
    // an animation whose frames do not all fit is refused and takes nothing.
    const auto animation = [](int screen, int frames) {
        QByteArray gif = GifBytes::header(screen, screen, {qRgb(255, 0, 0), qRgb(0, 0, 255)});
        for (int frame = 0; frame < frames; ++frame)
            gif += GifBytes::control(0, 10) + GifBytes::filled(QRect(0, 0, 1, 1), uchar(frame % 2));
        return gif + GifBytes::trailer();
    };
    QTest::newRow("gif of two frames of half the pixels") << QList<QByteArray>{animation(side, 2), pixel} << QList<int>{2, 0};
    QTest::newRow("gif of three frames of half the pixels") << QList<QByteArray>{animation(side, 3), pixel} << QList<int>{0, 1};
    QTest::newRow("gif of many frames") << QList<QByteArray>{animation(side / 4, 33), animation(side / 4, 32), pixel}
                                        << QList<int>{0, 32, 0};

    // Data pictures take from the same pixels, in the order they come, in pages and style
    // sheets alike; the one past them is left out.
    const QByteArray image = "<img src=\"" + dataAddress(half) + "\">";
    QTest::newRow("data pictures of a page") << QList<QByteArray>{image, image + dataAddress(pixel)}
                                             << QList<int>{-1, -1};
    QTest::newRow("data picture of a page, then pictures") << QList<QByteArray>{image, half, half}
                                                           << QList<int>{-1, 1, 0};
    // A body refused on its text gives back its pictures' pixels.
    QByteArray wide = "<p";
    for (int i = 0; i <= MarkupBounds::MaxAttributes; ++i)
        wide += " a" + QByteArray::number(i);
    QTest::newRow("refused page") << QList<QByteArray>{image + image + wide + ">", half, half}
                                  << QList<int>{0, 1, 1};
}

// Every picture the engine would decode for a page, network picture, frame of an animation or
// data picture, takes its pixels from one budget as it is decoded: what does not fit any more
// is refused, and the page's budget never goes below nothing. The page's other pictures took
// all but the pixels of two pictures of kHalfPageSide (two at the bound fill a whole page:
// core_BoundedNetworkManager).
void tst_PanelBody::picturesOfAPageShareItsPixels()
{
    QFETCH(QList<QByteArray>, bodies);
    QFETCH(QList<int>, frames);

    PixelBudget page;
    QVERIFY(page.take(PictureBound::PagePixels - 2 * qint64(kHalfPageSide) * kHalfPageSide));
    for (int body = 0; body < bodies.size(); ++body) {
        const QByteArray engine = passed(bodies.at(body), bodies.at(body).startsWith('<') ? "text/html" : "image/png", page);
        QVERIFY2(framesGot(engine) == frames.at(body), qPrintable(QStringLiteral("body %1: %2 frames").arg(body).arg(framesGot(engine))));
        QVERIFY(page.left() >= 0);
    }
}

// Once its first data picture took its pixels, the second and third of three identical ones are
// the same picture: rebuilt once, counted once. The page has room for two such pictures, and
// keeps room for one.
void tst_PanelBody::dataPictureNamedTwiceIsCountedOnce()
{
    const int side = 256;
    const qint64 area = qint64(side) * side;
    const QByteArray image = "<img src=\"" + dataAddress(HostileBodies::pictureBomb(side)) + "\">";
    PixelBudget page;
    QVERIFY(page.take(PictureBound::PagePixels - 2 * area));
    const QByteArray engine = passed(image + image + image, "text/html", page);
    QCOMPARE(engine.count("data:image/png;base64,"), 3);
    QCOMPARE(page.left(), area);
}

// A page whose data pictures, rebuilt, would pass the cap the page came within is refused: a
// small animation of many frames can be written anew at many times its size.
void tst_PanelBody::rebuiltPagesKeepToTheBodyCap()
{
    const QByteArray page = "<img src=\"data:image/gif;base64," + GifBytes::animation(64, 4).toBase64() + "\">";
    PixelBudget whole;
    const QByteArray rebuilt = passed(page, "text/html", whole);
    QVERIFY(rebuilt.contains("<img src=\"data:image/gif;base64,"));
    // What the program writes may grow by half past the cap the page came within: a page of
    // two-byte characters takes three bytes a character in UTF-8.
    const qint64 least = 2 * ((rebuilt.size() + 2) / 3);
    PixelBudget within;
    QCOMPARE(passed(page, "text/html", within, least), rebuilt);
    PixelBudget past;
    QCOMPARE(passed(page, "text/html", past, least - 2), kRefused);
    QCOMPARE(past.left(), PictureBound::PagePixels);
}

QTEST_GUILESS_MAIN(tst_PanelBody)
#include "tst_PanelBody.moc"
