#include <core/services/PanelBody_p.h>
#include <core/services/PictureBound.h>
#include <core/services/PixelBudget_p.h>

#include <HostileBodies.h>

#include <QBuffer>
#include <QImage>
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

// A GIF of frames frames of width x height, each with its delay.
QByteArray animatedGif(int width, int height, int frames)
{
    const QByteArray frame = QByteArray("\x21\xf9\x04\0\x0a\0\0\0", 8) + QByteArray("\x2c\0\0\0\0", 5)
                             + littleEndian(width, 2) + littleEndian(height, 2) + QByteArray("\0\x02\x02\x44\x01\0", 6);
    return "GIF89a" + littleEndian(width, 2) + littleEndian(height, 2) + QByteArray("\0\0\0", 3)
           + frame.repeated(frames) + ";";
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    return bigEndian(data.size(), 4) + type + data + QByteArray(4, '\0');
}

// An animated PNG of width x height whose control declares declared frames and which holds
// controls frame controls.
QByteArray animatedPng(int width, int height, int declared, int controls)
{
    return pngHeader(width, height) + QByteArray(4, '\0')
           + pngChunk("acTL", bigEndian(declared, 4) + bigEndian(0, 4))
           + pngChunk("fcTL", QByteArray(26, '\0')).repeated(controls) + pngChunk("IEND", QByteArray());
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

// body with bytes put in at at.
QByteArray inserted(const QByteArray &body, int at, const QByteArray &bytes)
{
    return body.left(at) + bytes + body.mid(at);
}

// The end of a PNG's header chunk, where the next chunk begins.
constexpr int PngAfterHeader = 33;

QByteArray saved(const char *format)
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, format) ? bytes : QByteArray();
}

QByteArray dataAddress(const QByteArray &picture)
{
    return "data:image/png;base64," + picture.toBase64();
}

const QByteArray kLeftOut = PanelBody::LeftOutScheme;
const QByteArray kRefused = "<refused>";

// What the engine gets of body, the first of its page, or kRefused.
QByteArray passed(const QByteArray &body, const QByteArray &contentType)
{
    PixelBudget page;
    return PanelBody::check(body, contentType, page).value_or(kRefused);
}

} // namespace

// What a web panel's engine gets of a body: no picture that declares more than the bound, no
// "data:" address but a picture within the bound, however it is spelled, and no text that
// cannot be read for such addresses.
class tst_PanelBody : public QObject
{
    Q_OBJECT

private slots:
    void picturesWithinTheBoundPass_data();
    void picturesWithinTheBoundPass();
    void picturesPastTheBoundAreRefused_data();
    void picturesPastTheBoundAreRefused();
    void picturesThatBreakTheirFormatAreRefused_data();
    void picturesThatBreakTheirFormatAreRefused();
    void dataAddressesAreLeftOut_data();
    void dataAddressesAreLeftOut();
    void textThatCannotBeReadIsRefused_data();
    void textThatCannotBeReadIsRefused();
    void picturesOfAPageShareItsPixels_data();
    void picturesOfAPageShareItsPixels();
};

void tst_PanelBody::picturesWithinTheBoundPass_data()
{
    QTest::addColumn<QByteArray>("body");

    const int side = PictureBound::MaxSide;
    for (const char *format : {"png", "jpeg", "bmp", "ico", "pbm", "xpm", "xbm"}) {
        const QByteArray picture = saved(format);
        QVERIFY2(!picture.isEmpty(), format);
        QTest::newRow(qPrintable(QStringLiteral("small %1").arg(QLatin1String(format)))) << picture;
    }
    QTest::newRow("png at the bound") << pngHeader(side, side);
    QTest::newRow("gif at the bound") << gif(side, side, side, side);
    QTest::newRow("gif frame within its screen") << gif(side, side, 10, 10);
    QTest::newRow("bmp at the bound, rows top down") << bmp(side, -side);
    QTest::newRow("jpeg at the bound") << jpeg(side, side);
    QTest::newRow("webp at the bound") << webpExtended(side, side);
    QTest::newRow("lossless webp at the bound") << webpLossless(side, side);
    QTest::newRow("lossy webp at the bound") << webpLossy(side, side);
    QTest::newRow("xbm at the bound")
        << QByteArray("#define x_width 4096\n#define x_height 4096\nstatic char x_bits[] = {0x00};\n");
    // Blocks the format lets a reader skip by their length.
    QTest::newRow("gif with comments and an unknown extension")
        << inserted(animatedGif(side, side, 1), 13, QByteArray("\x21\xfe\x03" "abc\0\x21\x77\x01" "z\x02" "zz\0", 15));
    QTest::newRow("png with chunks of its own")
        << inserted(animatedPng(side, side, 1, 1), PngAfterHeader,
                    pngChunk("tEXt", "Comment\0x") + pngChunk("zzZz", QByteArray(300, 'z')));
    QTest::newRow("jpeg with application segments and a comment")
        << inserted(jpeg(side, side), 20, QByteArray("\xff\xe1\0\x04" "ab\xff\xfe\0\x03" "c\xff\xdd\0\x04\0\x10", 17));
    QTest::newRow("webp with chunks of its own")
        << webpExtended(side, side) + "ICCP" + littleEndian(2, 4) + "ab" + "zzzz" + littleEndian(0, 4);
}

void tst_PanelBody::picturesWithinTheBoundPass()
{
    QFETCH(QByteArray, body);
    QCOMPARE(passed(body, "image/png"), body);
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
    // Whatever the host calls it.
    QCOMPARE(passed(body, "text/html"), kRefused);
}

void tst_PanelBody::picturesThatBreakTheirFormatAreRefused_data()
{
    QTest::addColumn<QByteArray>("body");

    // Each within the bound as a reader that skips the faulty block by its length, or stops at
    // it, would count it.
    const int side = PictureBound::MaxSide;
    const QByteArray one = animatedGif(side, side, 1);
    const QByteArray frames = animatedGif(side, side, 3);
    // The engine reads a graphic control as its 4 bytes, the trailer inside too, and decodes
    // the frames after it.
    QTest::newRow("gif graphic control of size 0 before its frames")
        << inserted(frames, 13, QByteArray("\x21\xf9\0\x3b\0\0\0\0", 8));
    QTest::newRow("gif graphic control of size 5")
        << inserted(one, 13, QByteArray("\x21\xf9\x05\0\0\0\0\0\0", 9));
    QTest::newRow("gif plain text of size 2") << inserted(one, 13, QByteArray("\x21\x01\x02\x3b\0\0", 6));
    QTest::newRow("gif application extension of size 3")
        << inserted(one, 13, QByteArray("\x21\xff\x03\x3b\0\0\0", 7));
    QTest::newRow("gif byte that starts no block") << inserted(frames, 13, "x");
    QTest::newRow("gif byte that starts no block between frames") << inserted(frames, 13 + 23, "\x3a");
    QTest::newRow("gif without its trailer") << one.chopped(1);
    QTest::newRow("gif cut inside a frame") << one.chopped(3);

    const QByteArray png = pngHeader(64, 64) + QByteArray(4, '\0');
    QTest::newRow("png header of another length")
        << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0eIHDR", 16) + pngHeader(64, 64).mid(16) + QByteArray(5, '\0');
    QTest::newRow("png animation control of another length") << png + pngChunk("acTL", bigEndian(1, 4));
    QTest::newRow("png frame control of another length")
        << png + pngChunk("acTL", bigEndian(1, 4) + bigEndian(0, 4)) + pngChunk("fcTL", QByteArray(27, '\0'));
    QTest::newRow("png end of another length") << png + pngChunk("IEND", "abcd");
    QTest::newRow("png chunk type that is no letters") << png + pngChunk("fc\0L", QByteArray(26, '\0'));

    const QByteArray jpegFrame = jpeg(64, 64);
    QTest::newRow("jpeg frame of another length") << jpegFrame.left(23) + "\x12" + jpegFrame.mid(24) + "\0";
    QTest::newRow("jpeg marker that starts no segment") << inserted(jpegFrame, 20, QByteArray("\xff\x02\0\x02", 4));
    QTest::newRow("jpeg second start of image") << inserted(jpegFrame, 20, QByteArray("\xff\xd8\0\x02", 4));
    QTest::newRow("jpeg restart interval of another length")
        << inserted(jpegFrame, 20, QByteArray("\xff\xdd\0\x05\0\x10\0", 7));

    QTest::newRow("webp extended header of another length")
        << webp("VP8X", QByteArray(4, '\0') + littleEndian(63, 3) + littleEndian(63, 3) + "ab");
    QTest::newRow("lossless webp without its signature") << "RIFF" + webpLossless(64, 64).mid(4, 16) + "\x2e"
                                                                + webpLossless(64, 64).mid(21);
    QTest::newRow("lossy webp without its start code") << webpLossy(64, 64).left(23) + "\x9d\x01\x2b"
                                                              + webpLossy(64, 64).mid(26);

    QTest::newRow("bmp header of no known form") << bmp(64, 64).left(14) + littleEndian(100, 4) + bmp(64, 64).mid(18);
}

// A picture is read by its format's grammar: what breaks it is no picture the engine may get,
// whatever its size.
void tst_PanelBody::picturesThatBreakTheirFormatAreRefused()
{
    QFETCH(QByteArray, body);
    QCOMPARE(passed(body, "image/png"), kRefused);
}

void tst_PanelBody::dataAddressesAreLeftOut_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("filtered");

    const QByteArray small = dataAddress(saved("png"));
    const QByteArray bomb = dataAddress(pngHeader(16000, 16000));
    const QByteArray bombPayload = bomb.mid(5);
    QTest::newRow("picture within the bound") << "<img src=\"" + small + "\">" << "<img src=\"" + small + "\">";
    QTest::newRow("picture within the bound, single quotes, line breaks")
        << "<img src='" + small.left(40) + "\n " + small.mid(40) + "'>"
        << "<img src='" + small.left(40) + "\n " + small.mid(40) + "'>";
    QTest::newRow("picture within the bound in a style sheet")
        << "a{background:url(" + small + ")}" << "a{background:url(" + small + ")}";
    // Read whole, the address goes with its Base64.
    QTest::newRow("picture past the bound") << "<img src=\"" + bomb + "\">" << "<img src=\"" + kLeftOut + "\">";
    QTest::newRow("picture past the bound in a style sheet")
        << "a{background:url(" + bomb + ")}" << "a{background:url(" + kLeftOut + ")}";
    QTest::newRow("upper case") << "<img src=\"DaTa:" + bombPayload + "\">" << "<img src=\"" + kLeftOut + "\">";
    // The HTML parser reads references in attributes; the address parser drops tabs and line
    // breaks; style sheets read escapes, also spelled by references in a style attribute.
    for (const char *spelling : {"data&#58;", "data&#x3A", "data&#X3A;", "data&#0000058;", "data&colon;",
                                 "&#100;ata:", "d&#x61;ta:", "da\nta:", "d\ta\rta:", "da&Tab;t&NewLine;a:",
                                 "d\\61 ta:", "d\\000061ta:", "data\\:", "dat\\\na:", "d&#92;61 ta:",
                                 "d&bsol;61 ta:"}) {
        const QByteArray spelled(spelling);
        QTest::newRow(spelling) << "<div style=\"background:url(" + spelled + bombPayload + ")\">"
                                << "<div style=\"background:url(" + kLeftOut + ")\">";
    }
    // Only a picture of the engine's own formats, written plainly, is read whole.
    const QByteArray svg = "data:image/svg+xml;base64," + QByteArray("<svg/>").toBase64();
    QTest::newRow("svg picture") << "<img src=\"" + svg + "\">" << "<img src=\"" + kLeftOut + "\">";
    const QByteArray pbm = "data:image/x-portable-bitmap;base64," + saved("pbm").toBase64();
    QTest::newRow("picture Qt reads, not the engine") << "<img src=\"" + pbm + "\">"
                                                      << "<img src=\"" + kLeftOut + "\">";
    const QByteArray page = "data:text/html,<b>x</b>";
    // Not read whole: the scheme goes, the rest stays behind it.
    QTest::newRow("page") << "<iframe src=\"" + page + "\">" << "<iframe src=\"" + kLeftOut + page.mid(5) + "\">";
    // "%69" for the first letter, "i", which the engine decodes before the Base64.
    const QByteArray percent = "data:image/png;base64,%69" + small.mid(23);
    QTest::newRow("percent-encoded Base64") << "<img src=\"" + percent + "\">"
                                            << "<img src=\"" + kLeftOut + percent.mid(5) + "\">";
    const QByteArray raw = "data:image/png," + saved("png").toPercentEncoding();
    QTest::newRow("percent-encoded bytes") << "<img src=\"" + raw + "\">"
                                           << "<img src=\"" + kLeftOut + raw.mid(5) + "\">";
    QTest::newRow("not ended by a quote") << "<img src=" + small + " alt=x>"
                                          << "<img src=" + kLeftOut + small.mid(5) + " alt=x>";
    QTest::newRow("padding inside") << "<img src=\"" + small.left(30) + "=" + small.mid(30) + "\">"
                                    << "<img src=\"" + kLeftOut + "\">";
    // Each of a run of what an address parser drops (a MB or so) begins a spelling the filter
    // reads, up to the next character kept, which the run goes with.
    for (const char *dropped : {"&Tab;", "&#9;", "\\\n"}) {
        const QByteArray run = QByteArray(dropped).repeated(256 * 1024);
        QTest::newRow(qPrintable(QStringLiteral("after a run of %1").arg(QString::fromLatin1(QByteArray(dropped).toPercentEncoding()))))
            << "a{background:url(" + run + "x)} a{background:url(" + run + "data:" + bombPayload + ")}"
            << "a{background:url(" + run + "x)} a{background:url(" + kLeftOut + ")}";
    }
    // On the safe side: the word in a text, too.
    QTest::newRow("text") << QByteArray("<p>data: 12</p>") << "<p>" + kLeftOut + " 12</p>";
    QTest::newRow("no address") << QByteArray("<p>dat a: metadat</p>") << QByteArray("<p>dat a: metadat</p>");
    QTest::newRow("references that spell nothing")
        << QByteArray("&#;&#x;&amp;colon; \\ &") << QByteArray("&#;&#x;&amp;colon; \\ &");
}

void tst_PanelBody::dataAddressesAreLeftOut()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, filtered);
    QCOMPARE(passed(body, "text/html; charset=utf-8"), filtered);
}

void tst_PanelBody::textThatCannotBeReadIsRefused_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<bool>("refused");

    QTextCodec *utf16 = QTextCodec::codecForName("UTF-16LE");
    const QByteArray page = "<img src=\"" + dataAddress(pngHeader(16000, 16000)) + "\">";
    QTest::newRow("UTF-16") << utf16->fromUnicode(QString::fromLatin1(page)) << QByteArray("text/html") << true;
    QTest::newRow("charset of the reply") << QByteArray("<p>x</p>") << QByteArray("text/html; charset=UTF-16") << true;
    QTest::newRow("charset of a meta element")
        << QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-16\">")
        << QByteArray("text/html") << true;
    QTest::newRow("charset of a style sheet") << QByteArray("@charset \"UTF-32\"; a{}") << QByteArray("text/css") << true;
    QTest::newRow("encoding of a document") << QByteArray("<?xml version=\"1.0\" encoding='utf-16'?><a/>")
                                            << QByteArray("text/xml") << true;
    QTest::newRow("charset spelled by a reference")
        << QByteArray("<meta content=\"text/html; &#99;harset=utf-16\">") << QByteArray("text/html") << true;
    if (QTextCodec::codecForName("IBM037"))
        QTest::newRow("EBCDIC") << QByteArray("<p>x</p>") << QByteArray("text/html; charset=IBM037") << true;
    QTest::newRow("binary") << QByteArray("wOFF\0\1\0\0", 8) << QByteArray("font/woff") << true;
    for (const char *charset : {"utf-8", "GBK", "gb2312", "GB18030", "Big5", "ISO-8859-1", "unknown-x"}) {
        QTest::newRow(charset) << "<meta charset=\"" + QByteArray(charset) + "\"><p>x</p>"
                               << "text/html; charset=" + QByteArray(charset) << false;
    }
}

void tst_PanelBody::textThatCannotBeReadIsRefused()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(bool, refused);
    QCOMPARE(passed(body, contentType), refused ? kRefused : body);
}

void tst_PanelBody::picturesOfAPageShareItsPixels_data()
{
    QTest::addColumn<QList<QByteArray>>("bodies");
    QTest::addColumn<QList<QByteArray>>("passed"); // what the engine gets of each, or kRefused

    const int side = PictureBound::MaxSide;
    const QByteArray atTheBound = pngHeader(side, side);
    const QByteArray pixel = pngHeader(1, 1);
    QTest::newRow("two pictures at the bound, then one pixel")
        << QList<QByteArray>{atTheBound, atTheBound, pixel} << QList<QByteArray>{atTheBound, atTheBound, kRefused};
    // Refused as one past the bound is: it takes nothing, and a smaller one fits after it.
    const QByteArray half = pngHeader(side, side / 2);
    QTest::newRow("picture past what is left") << QList<QByteArray>{atTheBound, half, atTheBound, half, pixel}
                                               << QList<QByteArray>{atTheBound, half, kRefused, half, kRefused};
    QList<QByteArray> small;
    for (int picture = 0; picture < 33; ++picture)
        small << pngHeader(1024, 1024);
    QList<QByteArray> smallPassed = small;
    smallPassed.last() = kRefused;
    QTest::newRow("many small pictures") << small << smallPassed;
    // Each frame is decoded at the size of the whole picture.
    QTest::newRow("gif of two frames at the bound") << QList<QByteArray>{animatedGif(side, side, 2), pixel}
                                                    << QList<QByteArray>{animatedGif(side, side, 2), kRefused};
    QTest::newRow("gif of three frames at the bound") << QList<QByteArray>{animatedGif(side, side, 3), atTheBound}
                                                      << QList<QByteArray>{kRefused, atTheBound};
    QTest::newRow("gif of many small frames") << QList<QByteArray>{animatedGif(1000, 1000, 34), animatedGif(1000, 1000, 33)}
                                              << QList<QByteArray>{kRefused, animatedGif(1000, 1000, 33)};
    QTest::newRow("png declaring three frames at the bound") << QList<QByteArray>{animatedPng(side, side, 3, 1)}
                                                             << QList<QByteArray>{kRefused};
    QTest::newRow("png holding three frames at the bound") << QList<QByteArray>{animatedPng(side, side, 1, 3)}
                                                           << QList<QByteArray>{kRefused};
    QTest::newRow("png of two frames at the bound") << QList<QByteArray>{animatedPng(side, side, 2, 2), pixel}
                                                    << QList<QByteArray>{animatedPng(side, side, 2, 2), kRefused};

    // Data pictures take from the same pixels, in the order they come, in pages and style
    // sheets alike; the one past them is left out as one past the bound is.
    const QByteArray image = "<img src=\"" + dataAddress(atTheBound) + "\">";
    const QByteArray leftOut = "<img src=\"" + kLeftOut + "\">";
    QTest::newRow("data pictures of a page") << QList<QByteArray>{image + image + image}
                                             << QList<QByteArray>{image + image + leftOut};
    const QByteArray sheet = "a{background:url(" + dataAddress(atTheBound) + ")}";
    QTest::newRow("data picture of a style sheet, then a page's")
        << QList<QByteArray>{sheet, image + image, atTheBound} << QList<QByteArray>{sheet, image + leftOut, kRefused};
    const QByteArray icon = "<img src=\"" + dataAddress(pngHeader(64, 64)) + "\">\n";
    const int fit = int(PictureBound::PagePixels / (64 * 64));
    QTest::newRow("page of many small data pictures")
        << QList<QByteArray>{icon.repeated(fit + 8)} << QList<QByteArray>{icon.repeated(fit) + (leftOut + "\n").repeated(8)};
    // A body refused on its text gives the engine none of its pictures, and takes nothing.
    QTest::newRow("refused page") << QList<QByteArray>{image + image + "<p charset=\"utf-16\">", atTheBound, atTheBound}
                                  << QList<QByteArray>{kRefused, atTheBound, atTheBound};
}

// Every picture the engine would decode for a page, network picture, frame of an animation or
// data picture, takes its pixels from one budget: what does not fit any more is refused.
void tst_PanelBody::picturesOfAPageShareItsPixels()
{
    QFETCH(QList<QByteArray>, bodies);
    QFETCH(QList<QByteArray>, passed);

    PixelBudget page;
    for (int body = 0; body < bodies.size(); ++body) {
        const QByteArray engine = PanelBody::check(bodies.at(body), "image/png", page).value_or(kRefused);
        QVERIFY2(engine == passed.at(body), qPrintable(QStringLiteral("body %1").arg(body)));
    }
}

QTEST_GUILESS_MAIN(tst_PanelBody)
#include "tst_PanelBody.moc"
