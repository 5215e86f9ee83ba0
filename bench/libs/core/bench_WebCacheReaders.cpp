// Times the readers of what a web panel and the web cache take from a host, each on its normal
// shape and on its hostile ones, at its cap and at a quarter of it, each row in a process of
// its own (BenchRows.h):
//   ./bench/bench_core_WebCacheReaders [part of a row's name]
// - the web cache's reference scan (CacheWebPage) of a page, cap 2 MiB;
// - the panel's body check (PanelBody: the pictures decoded and written anew, the width of its
//   markup's elements, the data-address filter) of a reply, cap 4 MiB;
// - the rebuild of a picture (PictureRebuild) at its caps and a quarter of them: an animation of
//   1,000 frames, as many as the page's pixels hold at 183 x 183, each written anew over the
//   whole screen; a rebuilt body that reaches the body cap, where writing stops; a progressive
//   JPEG of 4,096 x 4,096 pixels of 100 scans, each decoded over the whole picture.
// Each row of the first two must take well under a second.

#include "BenchRows.h"

#include <core/services/CacheWebPage_p.h>
#include <core/services/ContentType_p.h>
#include <core/services/DownloadLimits.h>
#include <core/panels/GifWriter_p.h>
#include <core/panels/MarkupBounds_p.h>
#include <core/panels/PanelBody_p.h>
#include <core/panels/PanelPicture_p.h>
#include <core/services/PictureBound.h>
#include <core/panels/PictureRebuild_p.h>
#include <core/panels/PixelBudget_p.h>
#include <core/panels/ReaderFrames_p.h>

#include <GifBytes.h>
#include <PictureBytes.h>

#include <QImage>
#include <QTextCodec>
#include <QRandomGenerator>

using namespace BenchRows;

namespace {

// text repeated, then cut, to size bytes.
QByteArray filled(const QByteArray &text, qint64 size)
{
    return text.repeated(int(size / text.size()) + 1).left(int(size));
}

// The same page in GBK under HTML 4.01 Transitional's document type, some size bytes long.
QByteArray legacyPage(qint64 size);

// A page of pictures, links, a style sheet and Chinese text, size bytes long.
QByteArray page(qint64 size)
{
    return filled("<div><img src=\"img/ad-01.png\"><a href=\"more.html\">更多优惠</a>"
                  "<link href=\"css/site.css\" rel=\"stylesheet\"><p>号码 138 0013 8000</p></div>\n",
                  size);
}

// A picture of noise, which PNG cannot shrink, whose Base64 nearly fills size.
QByteArray noisePicture(qint64 size)
{
    const int side = 16;
    const int height = int(size * 3 / 4 * 97 / 100 / (side * 4));
    QImage image(side, height, QImage::Format_ARGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, random.generate());
    }
    return PictureBytes::written(image, "png");
}

// The header of a PNG that declares 16,000 x 16,000 pixels.
QByteArray pictureBombHeader()
{
    QImage image(1, 1, QImage::Format_ARGB32);
    QByteArray header = PictureBytes::written(image, "png");
    const char side[] = {0, 0, 0x3e, (char)0x80};
    header.replace(16, 4, QByteArray(side, 4));
    header.replace(20, 4, QByteArray(side, 4));
    return header;
}

// A GIF of 4 x 4 pixels of two colours and as many frames as fill size bytes.
QByteArray animatedGif(qint64 size)
{
    // 16 pixels of colour 0, a clear code before every two so that codes stay 3 bits wide.
    const QByteArray frame("\x21\xf9\x04\0\x0a\0\0\0\x2c\0\0\0\0\x04\0\x04\0\0\x02\x0a"
                           "\x04\x08\x10\x20\x40\x80\x00\x01\x02\x05\0", 31);
    const QByteArray head("GIF89a\x04\0\x04\0\x80\0\0\0\0\0\xff\xff\xff", 19);
    return head + frame.repeated(int((size - head.size() - 1) / frame.size())) + ";";
}

// A PNG of 4 x 4 pixels whose animation fills size bytes with frame controls.
QByteArray animatedPng(qint64 size)
{
    const auto chunk = [](const QByteArray &type, const QByteArray &data) {
        const char length[] = {0, 0, 0, char(data.size())};
        return QByteArray(length, 4) + type + data + QByteArray(4, '\0');
    };
    const QByteArray head = QByteArray("\x89PNG\r\n\x1a\n", 8)
                            + chunk("IHDR", QByteArray("\0\0\0\x04\0\0\0\x04\x08\x06\0\0\0", 13))
                            + chunk("acTL", QByteArray("\0\0\0\x01\0\0\0\0", 8));
    const QByteArray control = chunk("fcTL", QByteArray(26, '\0'));
    return head + control.repeated(int((size - head.size()) / control.size()));
}

// A JPEG of 4 x 4 pixels whose application segments, each skipped by its length, fill size
// bytes before its frame.
QByteArray jpegOfManySegments(qint64 size)
{
    const QByteArray segment("\xff\xe1\0\x04" "ab", 6);
    const QByteArray frame("\xff\xc0\0\x11\x08\0\x04\0\x04\x03\x01\x22\0\x02\x11\x01\x03\x11\x01", 19);
    return "\xff\xd8" + segment.repeated(int((size - 2 - frame.size()) / segment.size())) + frame;
}

// A PNG of 4 x 4 pixels whose chunks of its own, each skipped by its length, fill size bytes.
QByteArray pngOfManyChunks(qint64 size)
{
    const QByteArray head("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x04\0\0\0\x04\x08\x06\0\0\0\0\0\0\0", 33);
    const QByteArray chunk("\0\0\0\x01zzZzx\0\0\0\0", 13);
    return head + chunk.repeated(int((size - head.size()) / chunk.size()));
}

// The side of a square animation of which the page's pixels hold PictureRebuild::MaxFrames frames.
int sideOfMostFrames()
{
    int side = 1;
    while (qint64(side + 1) * (side + 1) * PictureRebuild::MaxFrames <= PictureBound::PagePixels)
        ++side;
    return side;
}

// An animation of frames frames over a screen of side x side: a first frame of bands of 16
// colours, or of noise that LZW cannot shrink (each index once in a run of 256), then a patch
// of 16 x 16 moved across it each frame.
QByteArray movingPatch(int side, qint64 frames, bool noise)
{
    QVector<QRgb> colours;
    for (int i = 0; i < 256; ++i)
        colours << qRgb(i, 255 - i, i * 7 % 256);
    QVector<uchar> first(side * side);
    for (int i = 0; i < first.size(); ++i)
        first[i] = uchar(noise ? i * 37 % 256 : i / side / 12 % 16);
    QByteArray gif = GifBytes::header(side, side, colours) + GifBytes::loop(0) + GifBytes::control(1, 10)
                     + GifBytes::image(QRect(0, 0, side, side), first);
    for (qint64 frame = 1; frame < frames; ++frame) {
        const int at = int(frame * 16 % (side - 16));
        gif += GifBytes::control(1, 10) + GifBytes::filled(QRect(at, at, 16, 16), uchar(frame % 256));
    }
    return gif + GifBytes::trailer();
}

// A progressive JPEG of side x side pixels of smooth colours and scans scans: libjpeg's
// script of 10, then its smallest repeated. Each scan is decoded over every block.
QByteArray jpegOfScans(int side, qint64 scans)
{
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = qRgb(x * 255 / side, y * 255 / side, (x + y) * 127 / side);
    }
    const QByteArray jpeg = PictureBytes::progressiveJpeg(image);
    QList<int> starts;
    for (int at = jpeg.indexOf("\xff\xda"); at >= 0; at = jpeg.indexOf("\xff\xda", at + 2))
        starts << at;
    const int end = jpeg.lastIndexOf("\xff\xd9");
    starts << end;
    QByteArray smallest;
    for (int scan = 1; scan + 1 < starts.size(); ++scan) {
        const QByteArray bytes = jpeg.mid(starts.at(scan), starts.at(scan + 1) - starts.at(scan));
        if (smallest.isEmpty() || bytes.size() < smallest.size())
            smallest = bytes;
    }
    return jpeg.left(end) + smallest.repeated(int(scans) - (starts.size() - 1)) + jpeg.mid(end);
}

// A GIF of one frame of side x side pixels of one colour, which LZW shrinks to some 12 KB, cut
// inside its last data sub-block: the rows near the cut are decoded pixel by pixel. Interlaced,
// the cut comes in the last pass: each row of the first three has been copied down.
QByteArray cutGif(int side, bool interlaced)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray gif = GifWriter::encode({image}, 0);
    if (interlaced) {
        // One colour reads alike in any order of rows: the flag of the image descriptor after
        // the graphic control makes it an interlaced picture.
        const int descriptor = gif.indexOf("\x21\xf9\x04") + 8;
        if (gif.at(descriptor) != '\x2c')
            qFatal("no image descriptor after the graphic control");
        gif[descriptor + 9] = char(gif.at(descriptor + 9) | 0x40);
    }
    return gif.left(gif.size() - 1 - 1 - 8);
}

// The rebuild of the picture make builds of a size, within the cap maxBytes gives for that size.
Row rebuildRow(const QString &shape, const QVector<qint64> &sizes, const std::function<QByteArray(qint64)> &make,
               const std::function<qint64(qint64)> &maxBytes)
{
    return {QStringLiteral("rebuild: ") + shape, sizes, [make, maxBytes](qint64 size) {
                const QByteArray body = make(size);
                PixelBudget page;
                const std::atomic_bool cancelled{false};
                std::optional<PictureRebuild::Rebuilt> rebuilt;
                const qint64 ms = timeReader([&] {
                    rebuilt = PictureRebuild::rebuild(body, PanelPicture::format(body), page, cancelled, maxBytes(size));
                });
                return Outcome{body.size(), ms,
                               rebuilt ? QStringLiteral("%1 frames, %2 bytes, %3 pixels")
                                             .arg(rebuilt->frames).arg(rebuilt->body.size()).arg(rebuilt->pixels)
                                       : QStringLiteral("refused")};
            }};
}

// An element of count attributes without values, the shortest HTML has.
QByteArray element(int count)
{
    QByteArray tag = "<p";
    for (int i = 0; i < count; ++i)
        tag += " a" + QByteArray::number(i);
    return tag + ">";
}

// Elements "<a/>" filling size bytes after a document type that declares count attribute
// defaults for them.
QByteArray elementsWithDefaults(int count, qint64 size)
{
    QByteArray declaration = "<!DOCTYPE r [<!ATTLIST a";
    for (int i = 0; i < count; ++i)
        declaration += " a" + QByteArray::number(i) + " CDATA \"1\"";
    declaration += ">]><r>";
    return declaration + filled("<a/>", size - declaration.size());
}

QByteArray dataPicture(const QByteArray &picture)
{
    return "<img src=\"data:image/png;base64," + picture.toBase64() + "\">";
}

// The reference scan of the page make builds of a size, at the page cap and a quarter of it.
Row scanRow(const QString &shape, const std::function<QByteArray(qint64)> &make)
{
    const qint64 cap = DownloadLimits::DefaultWebPageCap;
    return {QStringLiteral("reference scan: ") + shape, {cap / 4, cap}, [make](qint64 size) {
                const QByteArray page = make(size);
                const QString text = QString::fromLocal8Bit(page);
                int found = 0;
                const qint64 ms = timeReader([&] { found = CacheWebPage::getMatchElementFromPage(text).size(); });
                return Outcome{page.size(), ms, QStringLiteral("%1 references").arg(found)};
            }};
}

// What the body check of a reply of the content type makes of body.
QString checkBody(const QByteArray &body, const QByteArray &contentType)
{
    PixelBudget page;
    const std::atomic_bool cancelled{false};
    const PanelBody::Checked checked = PanelBody::check(body, contentType, page, cancelled, DownloadLimits::webFileCap());
    if (!checked.body)
        return QStringLiteral("refused");
    return checked.picture ? QStringLiteral("rebuilt, %1 bytes, %2 pixels").arg(checked.body->size()).arg(checked.pixels)
                           : QStringLiteral("passed, %1 bytes").arg(checked.body->size());
}

// The body check of the body make builds of a size, of a reply of the content type, at the file
// cap and a quarter of it, and at the sizes more names.
Row checkRow(const QString &shape, const std::function<QByteArray(qint64)> &make, const QVector<qint64> &more = {},
             const QByteArray &contentType = "text/html; charset=utf-8")
{
    const qint64 cap = DownloadLimits::DefaultWebFileCap;
    return bytesRow(QStringLiteral("body check: ") + shape, more + QVector<qint64>{cap / 4, cap}, make,
                    [contentType](const QByteArray &body) { return checkBody(body, contentType); });
}

QByteArray legacyPage(qint64 size)
{
    return "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">"
           + QTextCodec::codecForName("GBK")->fromUnicode(QString::fromUtf8(page(size)));
}

QVector<Row> rows()
{
    return {
        scanRow(QStringLiteral("page"), page),
        scanRow(QStringLiteral("one word ending in .x"),
                [](qint64 size) { return QByteArray(int(size) - 2, 'a') + ".x"; }),
        scanRow(QStringLiteral("words of 160,000 letters ending in .x"),
                [](qint64 size) { return filled(QByteArray(160000, 'b') + ".x ", size); }),
        checkRow(QStringLiteral("page"), page),
        // Parsed twice (the parser reads the document type in no quirks mode, the engine in
        // quirks mode) and written in GBK.
        checkRow(QStringLiteral("page in GBK under a legacy document type"), legacyPage, {},
                 "text/html; charset=GBK"),
        checkRow(QStringLiteral("page full of small data pictures"),
                 [](qint64 size) { return filled(dataPicture(PictureBytes::written(QImage(8, 8, QImage::Format_ARGB32), "png")) + "\n", size); }),
        checkRow(QStringLiteral("one huge data picture"),
                 [](qint64 size) { return dataPicture(noisePicture(size - 64)); }),
        checkRow(QStringLiteral("page full of data picture bombs"),
                 [](qint64 size) { return filled(dataPicture(pictureBombHeader()) + "\n", size); }),
        checkRow(QStringLiteral("one data picture bomb, padded"),
                 [](qint64 size) { return dataPicture(pictureBombHeader() + QByteArray(int(size) * 3 / 4 - 200, '\0')); }),
        checkRow(QStringLiteral("network picture"), [](qint64 size) { return noisePicture(size * 3 / 4); }),
        // Each frame is decoded, counted in the page's pixels and written anew.
        checkRow(QStringLiteral("gif of many frames"), animatedGif),
        checkRow(QStringLiteral("animated png of many frames"), animatedPng),
        // Blocks skipped by their length.
        checkRow(QStringLiteral("png of many chunks of its own"), pngOfManyChunks),
        checkRow(QStringLiteral("jpeg of many application segments"), jpegOfManySegments),
        // Qt's GIF reader, asked whether it can read any body, reads a screen and a frame of
        // 11,308 x 11,308 pixels here.
        checkRow(QStringLiteral("text that Qt's gif reader would take for a picture"),
                 [](qint64 size) { return "G" + QByteArray(int(size) - 1, ','); }, {38}),
        // Every element read to its end, the last one over the cap.
        checkRow(QStringLiteral("elements at the attribute cap"),
                 [](qint64 size) { return filled(element(MarkupBounds::MaxAttributes), size); }),
        checkRow(QStringLiteral("elements at the attribute cap, the last one over"),
                 [](qint64 size) {
                     const QByteArray last = element(MarkupBounds::MaxAttributes + 1);
                     return filled(element(MarkupBounds::MaxAttributes), size - last.size()) + last;
                 }),
        // What a host answered every request with, and a quarter of it: the sizes are counts.
        bytesRow(QStringLiteral("body check: one element of as many attributes"), {85000 / 4, 85000},
                 [](qint64 count) { return element(int(count)); },
                 [](const QByteArray &body) { return checkBody(body, "text/xml"); }),
        checkRow(QStringLiteral("script text of what would begin its end"),
                 [](qint64 size) { return "<script>" + filled("</scrip<p a ", size - 8); }),
        // Each declaration's value read for markup and then read on inside, the references
        // looked for once.
        checkRow(QStringLiteral("xml: entity declarations of text"),
                 [](qint64 size) { return "<!DOCTYPE r [" + filled("<!ENTITY e \"&#38;#60;\">", size - 13); }, {}, "text/xml"),
        // Each instruction's pseudo-attributes read for the sheet's type.
        checkRow(QStringLiteral("xml: style sheet instructions"),
                 [](qint64 size) {
                     // Whole instructions: one cut off is taken for a transform.
                     const QByteArray sheet = "<?xml-stylesheet type=\"text/css\" href=\"a.css\"?>";
                     return sheet.repeated(int(size / sheet.size()));
                 },
                 {}, "text/xml"),
        // No type: read as HTML and as XML.
        checkRow(QStringLiteral("page without a type"), [](qint64 size) { return filled("<p class=\"a\">x</p>", size); },
                 {}, ""),
        checkRow(QStringLiteral("xml: attribute defaults"),
                 [](qint64 size) { return "<!DOCTYPE r [" + filled("<!ATTLIST r a ", size - 13); }, {}, "text/xml"),
        // Each element's defaults looked up by its name: 2 (the attributes of its 4 bytes) pass
        // through the body, 256 take the comparisons of a body's bytes within a few elements.
        checkRow(QStringLiteral("xml: 2 attribute defaults on elements of 4 bytes"),
                 [](qint64 size) { return elementsWithDefaults(2, size); }, {}, "text/xml"),
        checkRow(QStringLiteral("xml: 256 attribute defaults on elements of 4 bytes"),
                 [](qint64 size) { return elementsWithDefaults(MarkupBounds::MaxAttributes, size); }, {}, "text/xml"),
        checkRow(QStringLiteral("data addresses left out"), [](qint64 size) { return filled("data:x", size); }),
        checkRow(QStringLiteral("one long character reference"),
                 [](qint64 size) { return "&#" + QByteArray(int(size) - 8, '0') + "58;"; }),
        checkRow(QStringLiteral("references and escapes"),
                 [](qint64 size) { return filled("&#100;&#x61;\\74 &colon;", size); }),
        // Kept characters beside references into every block their stand-ins could take: the
        // search for a free block and the hiding, each once over the page.
        checkRow(QStringLiteral("kept characters beside references to private use"),
                 [](qint64 size) {
                     QByteArray body;
                     for (int i = 0; body.size() < size; ++i)
                         body += "\x81&#x" + QByteArray::number(0xF0000 + (i % 512) * 256 + 1, 16) + ";";
                     return body.left(int(size));
                 },
                 {}, "text/html; charset=windows-1252"),
        // The type a cached copy keeps, read of a reply's type of one long word and of many
        // parameters.
        bytesRow(QStringLiteral("kept type: one long word"), {1048576, 4194304},
                 [](qint64 size) { return "text/html; charset=" + QByteArray(int(size) - 19, 'g'); },
                 [](const QByteArray &type) { return QString::number(ContentType::essence(type).size()); }),
        bytesRow(QStringLiteral("kept type: many parameters"), {1048576, 4194304},
                 [](qint64 size) { return "text/html" + filled("; a=\"b;c\"", size - 27) + "; charset=gbk"; },
                 [](const QByteArray &type) { return QString::number(ContentType::essence(type).size()); }),
        checkRow(QStringLiteral("letters that begin the words read"),
                 [](qint64 size) { return filled("dcedata", size); }),
        // Pages the parser would work on in the square of their length: elements nested in one
        // another, formatting elements of distinct attributes (each looked for among the open
        // ones), and repeated body tags of distinct attributes (merged into one element).
        checkRow(QStringLiteral("nested elements"), [](qint64 size) { return filled("<div>", size); }),
        checkRow(QStringLiteral("formatting elements of distinct attributes"),
                 [](qint64 size) {
                     QByteArray body;
                     for (int i = 0; body.size() < size; ++i)
                         body += "<b id=" + QByteArray::number(i) + ">";
                     return body.left(int(size));
                 }),
        checkRow(QStringLiteral("body tags of distinct attributes"),
                 [](qint64 size) {
                     QByteArray body;
                     for (int i = 0; body.size() < size; ++i)
                         body += "<body a" + QByteArray::number(i) + ">";
                     return body.left(int(size));
                 }),
        checkRow(QStringLiteral("paragraphs"), [](qint64 size) { return filled("<p>", size); }),
        checkRow(QStringLiteral("xml: empty elements"), [](qint64 size) { return "<r>" + filled("<a/>", size - 7) + "</r>"; },
                 {}, "text/xml"),
        // Tabs and line breaks that an address parser drops, spelled so that every one of them
        // begins a spelling the filter reads (also at 512 KiB, where a reader that walked each
        // run again from each of its characters took minutes).
        checkRow(QStringLiteral("named references to tabs"), [](qint64 size) { return filled("&Tab;", size); },
                 {512 * KiB}),
        checkRow(QStringLiteral("numeric references to tabs"), [](qint64 size) { return filled("&#9;", size); },
                 {512 * KiB}),
        checkRow(QStringLiteral("style sheet of escaped line breaks"),
                 [](qint64 size) { return "a{background:url(" + filled("\\\n", size - 20) + ")}"; }, {512 * KiB}),
        // Sizes: frames, of the 1,000 an animation keeps.
        rebuildRow(QStringLiteral("animation of frames"), {PictureRebuild::MaxFrames / 4, PictureRebuild::MaxFrames},
                   [](qint64 frames) { return movingPatch(sideOfMostFrames(), frames, false); },
                   [](qint64) { return DownloadLimits::DefaultWebFileCap; }),
        // Sizes: the cap of the rebuilt body, which the 1,000 frames of the animation pass.
        rebuildRow(QStringLiteral("body that reaches its cap"),
                   {DownloadLimits::DefaultWebFileCap / 4, DownloadLimits::DefaultWebFileCap},
                   [](qint64) { return movingPatch(sideOfMostFrames(), PictureRebuild::MaxFrames, true); },
                   [](qint64 cap) { return cap; }),
        // Sizes: scans, of the 100 a JPEG may have.
        rebuildRow(QStringLiteral("progressive jpeg of scans"), {ReaderFrames::MaxJpegScans / 4, ReaderFrames::MaxJpegScans},
                   [](qint64 scans) { return jpegOfScans(PictureBound::MaxSide, scans); },
                   [](qint64) { return DownloadLimits::DefaultWebFileCap; }),
        // Sizes: the frame's side, of the 4,096 of the bound.
        rebuildRow(QStringLiteral("gif cut inside its data"), {PictureBound::MaxSide / 2, PictureBound::MaxSide},
                   [](qint64 side) { return cutGif(int(side), false); }, [](qint64) { return DownloadLimits::DefaultWebFileCap; }),
        rebuildRow(QStringLiteral("interlaced gif cut inside its data"), {PictureBound::MaxSide / 2, PictureBound::MaxSide},
                   [](qint64 side) { return cutGif(int(side), true); }, [](qint64) { return DownloadLimits::DefaultWebFileCap; }),
    };
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return BenchRows::run(rows());
}
