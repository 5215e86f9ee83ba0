#include <core/services/DownloadLimits.h>
#include <core/panels/GifWriter_p.h>
#include <core/panels/PanelPicture_p.h>
#include <core/panels/PictureFrames_p.h>
#include <core/panels/PngWriter_p.h>
#include <core/services/PictureBound.h>
#include <core/panels/PictureRebuild_p.h>
#include <core/panels/PixelBudget_p.h>
#include <core/panels/ReaderFrames_p.h>
#include <core/panels/StoppingDevice_p.h>

#include <GifBytes.h>
#include <PictureBytes.h>
#include <WrittenPicture.h>

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QtEndian>
#include <QtTest>

#include <zlib.h>

namespace {

using Frames = QList<QImage>;

// A picture of colours and a half transparent diagonal.
QImage pattern(int width, int height, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x * 255 / width, y * 255 / height, (x + y) * 7 % 256, x == y ? 128 : 255));
    }
    return image.convertToFormat(format);
}

// Every frame of body as Qt's reader decodes it, each as non-premultiplied ARGB32.
Frames decoded(const QByteArray &body, const QByteArray &format = QByteArray())
{
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    Frames frames;
    QImage frame;
    while (frames.size() < 1000 && reader.read(&frame)) {
        frames << frame.convertToFormat(QImage::Format_ARGB32);
        if (!reader.supportsAnimation())
            break;
    }
    return frames;
}

// Where two frames differ by more than tolerance a channel (transparent pixels alike whatever
// their colour); empty when they do not.
QString difference(const QImage &actual, const QImage &expected, int tolerance)
{
    if (actual.size() != expected.size())
        return QStringLiteral("size %1 x %2, expected %3 x %4")
            .arg(actual.width()).arg(actual.height()).arg(expected.width()).arg(expected.height());
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            const QRgb e = expected.pixel(x, y);
            const bool bothClear = qAlpha(a) < 128 && qAlpha(e) < 128;
            const bool alike = std::abs(qAlpha(a) - qAlpha(e)) <= tolerance
                               && std::abs(qRed(a) - qRed(e)) <= tolerance
                               && std::abs(qGreen(a) - qGreen(e)) <= tolerance
                               && std::abs(qBlue(a) - qBlue(e)) <= tolerance;
            if (!bothClear && !alike)
                return QStringLiteral("pixel %1, %2 is %3, expected %4")
                    .arg(x).arg(y).arg(a, 8, 16, QLatin1Char('0')).arg(e, 8, 16, QLatin1Char('0'));
        }
    }
    return QString();
}

// One bit of transparency, as a GIF holds it.
QImage oneBit(const QImage &frame)
{
    QImage out = frame.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = qAlpha(line[x]) < 128 ? 0 : (line[x] | 0xff000000u);
    }
    return out;
}

QByteArray big32(quint32 value)
{
    QByteArray out(4, '\0');
    qToBigEndian(value, out.data());
    return out;
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    const QByteArray typed = type + data;
    return big32(quint32(data.size())) + typed
           + big32(quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))));
}

// The data of a PNG's IDAT chunks.
QByteArray pngData(const QByteArray &png)
{
    QByteArray data;
    for (int at = 8; at + 12 <= png.size();) {
        const int length = int(qFromBigEndian<quint32>(png.constData() + at));
        if (png.mid(at + 4, 4) == "IDAT")
            data += png.mid(at + 8, length);
        at += 12 + length;
    }
    return data;
}

// An animated PNG of the frames (each a picture of its own place), with blend and dispose
// operations, plays times.
struct ApngFrame
{
    QImage image;
    QPoint at;
    int delayNumerator;
    int dispose;
    int blend;
};

QByteArray apng(const QSize &canvas, const QList<ApngFrame> &frames, int plays)
{
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    out += pngChunk("IHDR", big32(quint32(canvas.width())) + big32(quint32(canvas.height())) + QByteArray("\x08\x06\0\0\0", 5));
    out += pngChunk("acTL", big32(quint32(frames.size())) + big32(quint32(plays)));
    quint32 sequence = 0;
    for (int i = 0; i < frames.size(); ++i) {
        const ApngFrame &frame = frames.at(i);
        QByteArray control = big32(sequence++) + big32(quint32(frame.image.width())) + big32(quint32(frame.image.height()))
                             + big32(quint32(frame.at.x())) + big32(quint32(frame.at.y()));
        control += char(frame.delayNumerator >> 8);
        control += char(frame.delayNumerator & 0xff);
        control += QByteArray("\0\x64", 2);
        control += char(frame.dispose);
        control += char(frame.blend);
        out += pngChunk("fcTL", control);
        const QByteArray data = pngData(PictureBytes::written(frame.image.convertToFormat(QImage::Format_ARGB32), "png"));
        if (i == 0)
            out += pngChunk("IDAT", data);
        else
            out += pngChunk("fdAT", big32(sequence++) + data);
    }
    return out + pngChunk("IEND", QByteArray());
}

QByteArray little(quint32 value, int bytes)
{
    QByteArray out(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        out[i] = char(value >> (8 * i));
    return out;
}

// A BMP of rows (each padded to 4 bytes here), bottom row first unless topDown, after an info
// header of headerSize bytes: the plain header's fields as far as they fit (compression and
// the colour count from 20 and 32 on), then masks inside the header (Windows' second and
// third headers, from 40 on), zero-filled; masksAfter follow it, then the colour table.
QByteArray bmpFile(int headerSize, int width, int height, int bits, int compression, const QByteArray &masksInside,
                   const QByteArray &masksAfter, const QByteArray &table, QList<QByteArray> rows, bool topDown)
{
    QByteArray fields = little(quint32(width), 4) + little(quint32(topDown ? -height : height), 4) + little(1, 2)
                        + little(quint32(bits), 2) + little(quint32(compression), 4) + QByteArray(20, '\0');
    QByteArray header = little(quint32(headerSize), 4) + fields.left(headerSize - 4);
    if (headerSize > 40)
        header = header.left(40) + masksInside;
    header.append(QByteArray(headerSize - header.size(), '\0'));
    QByteArray pixels;
    if (!topDown)
        std::reverse(rows.begin(), rows.end());
    for (QByteArray row : qAsConst(rows)) {
        row.resize((row.size() + 3) / 4 * 4);
        pixels += row;
    }
    const int dataAt = 14 + headerSize + masksAfter.size() + table.size();
    return "BM" + little(quint32(dataAt + pixels.size()), 4) + QByteArray(4, '\0') + little(quint32(dataAt), 4) + header
           + masksAfter + table + pixels;
}

// A square of noise, which a JPEG keeps in many bytes.
QImage noise(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return image;
}

QImage solid(const QSize &size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// The GIF of three frames over a screen of 12 x 10: a local table, a transparent index over the
// first frame, a frame cleared to the background (disposal clearing) and one taken back
// (disposal takingBack).
const QVector<QRgb> kColours{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};

QByteArray threeFrameGif(int loops, int clearing = 2, int takingBack = 3)
{
    const QRect screen(0, 0, 12, 10);
    return GifBytes::header(12, 10, kColours) + GifBytes::loop(loops) + GifBytes::comment("made here")
           + GifBytes::control(1, 20) + GifBytes::filled(screen, 0)
           + GifBytes::control(clearing, 30, 3) + GifBytes::image(QRect(2, 2, 4, 4), QVector<uchar>{1, 1, 3, 3, 1, 1, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1})
           + GifBytes::control(takingBack, 40) + GifBytes::image(QRect(6, 0, 6, 10), QVector<uchar>(60, 0), {qRgb(9, 9, 9), qRgb(1, 2, 3)})
           + GifBytes::control(0, 50) + GifBytes::filled(QRect(0, 0, 2, 2), 1) + GifBytes::trailer();
}

// The frames the engine shows of threeFrameGif.
Frames threeFrameGifShown()
{
    QImage first = solid({12, 10}, Qt::red);
    QImage second = first;
    {
        QPainter painter(&second);
        painter.fillRect(2, 2, 2, 2, Qt::green);
        painter.fillRect(2, 4, 4, 1, Qt::blue);
        painter.fillRect(2, 5, 4, 1, Qt::green);
    }
    QImage third = second;
    {
        QPainter painter(&third);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(2, 2, 4, 4, Qt::transparent);
        painter.fillRect(6, 0, 6, 10, QColor(9, 9, 9));
    }
    QImage fourth = third;
    {
        QPainter painter(&fourth);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(6, 0, second.copy(6, 0, 6, 10));
        painter.fillRect(0, 0, 2, 2, Qt::green);
    }
    return {first, second, third, fourth};
}

// An interlaced PNG (Adam7) of side x side pixels of colour, 8 bits a channel, no transparency.
QByteArray interlacedPng(int side, QColor colour)
{
    struct Pass { int x, y, dx, dy; };
    const Pass passes[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    const QByteArray pixel = QByteArray(1, char(colour.red())) + char(colour.green()) + char(colour.blue());
    QByteArray raw;
    for (const Pass &pass : passes) {
        const int columns = (side - pass.x + pass.dx - 1) / pass.dx;
        const int rows = (side - pass.y + pass.dy - 1) / pass.dy;
        if (columns <= 0)
            continue;
        for (int row = 0; row < rows; ++row)
            raw += '\0' + pixel.repeated(columns);
    }
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray deflated(int(size), '\0');
    compress2(reinterpret_cast<Bytef *>(deflated.data()), &size, reinterpret_cast<const Bytef *>(raw.constData()),
              uLong(raw.size()), Z_BEST_SPEED);
    deflated.resize(int(size));
    QByteArray header = big32(quint32(side)) + big32(quint32(side));
    header += QByteArray("\x08\x02\x00\x00\x01", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", deflated)
           + pngChunk("IEND", QByteArray());
}

struct Rebuilt
{
    std::optional<PictureRebuild::Rebuilt> picture;
    qint64 pixelsLeft = 0;
};

// body rebuilt for a page that had taken taken pixels before, within maxBytes.
Rebuilt rebuilt(const QByteArray &body, qint64 taken = 0, qint64 maxBytes = DownloadLimits::webFileCap())
{
    const std::atomic_bool cancelled{false};
    PixelBudget budget;
    if (!budget.take(taken))
        return {};
    Rebuilt out;
    out.picture = PictureRebuild::rebuild(body, PanelPicture::format(body), budget, cancelled, maxBytes);
    out.pixelsLeft = budget.left();
    return out;
}

// A page's budget whose page goes as the budget gives pixels the nth time: the flag is set
// between the frames before and the frame admitted.
class GoingWithATake : public PixelBudget
{
public:
    GoingWithATake(std::atomic_bool &cancelled, int take)
        : m_cancelled(cancelled), m_take(take)
    {
    }

    bool take(qint64 pixels) override
    {
        if (++m_taken == m_take)
            m_cancelled = true;
        return PixelBudget::take(pixels);
    }

private:
    std::atomic_bool &m_cancelled;
    const int m_take;
    int m_taken = 0;
};

} // namespace

Q_DECLARE_METATYPE(Frames)

// Every picture a panel receives is decoded by the program and written anew: one frame as a PNG
// of the same pixels, an animation as a GIF of the frames as the engine would show them, with
// their delays and loops; a picture past the bound or the page's pixels is not decoded further
// and not shown.
class tst_PictureRebuild : public QObject
{
    Q_OBJECT

private slots:
    void stillPicturesKeepTheirPixels_data();
    void stillPicturesKeepTheirPixels();
    void bmpsShowAsTheirPlainForm_data();
    void bmpsShowAsTheirPlainForm();
    void animationsKeepTheirFrames_data();
    void animationsKeepTheirFrames();
    void animationsPastThePagesPixelsAreRefused_data();
    void animationsPastThePagesPixelsAreRefused();
    void picturesPastTheBoundAreNotDecoded_data();
    void picturesPastTheBoundAreNotDecoded();
    void gifWriterKeepsColoursAndTransparency_data();
    void gifWriterKeepsColoursAndTransparency();
    void gifFramesDeclareTransparencyWhereItShows_data();
    void gifFramesDeclareTransparencyWhereItShows();
    void jpegGoesToTheReaderWithoutTheSegmentsItKeeps();
    void cutGifsShowWhatTheyHold_data();
    void cutGifsShowWhatTheyHold();
    void rebuiltPicturesKeepToTheBodyCap_data();
    void rebuiltPicturesKeepToTheBodyCap();
    void decodingStopsAtItsFlagWithinAFrame_data();
    void decodingStopsAtItsFlagWithinAFrame();
    void jpegDecodingReadsNoFurtherOnceItsFlagIsSet();
    void writingStopsAtItsFlag();
    void animationWhosePageWentBetweenFramesIsNotShown_data();
    void animationWhosePageWentBetweenFramesIsNotShown();
    void picturesLargerThanAPanelShowsAreScaledToFit_data();
    void picturesLargerThanAPanelShowsAreScaledToFit();
};

void tst_PictureRebuild::stillPicturesKeepTheirPixels_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("tolerance");

    const QImage picture = pattern(24, 16);
    for (const char *format : {"png", "bmp", "ppm", "xpm", "ico", "tga", "webp"}) {
        if (!QImageWriter::supportedImageFormats().contains(format))
            continue;
        QTest::newRow(format) << PictureBytes::written(picture, format, 100) << 0;
    }
    QTest::newRow("png, 16 bits a channel") << PictureBytes::written(pattern(24, 16, QImage::Format_RGBA64), "png") << 1;
    QTest::newRow("png, grey") << PictureBytes::written(pattern(24, 16, QImage::Format_Grayscale8), "png") << 0;
    QTest::newRow("png, palette") << PictureBytes::written(pattern(24, 16, QImage::Format_Indexed8), "png") << 0;
    const QByteArray jpeg = PictureBytes::written(picture.convertToFormat(QImage::Format_RGB32), "jpeg", 90);
    QTest::newRow("jpeg") << jpeg << 0;
    // Segments Qt's reader keeps, a comment and application segments 1 and 2, repeated.
    const QByteArray kept = QByteArray("\xff\xfe\0\x05" "abc", 7) + QByteArray("\xff\xe1\0\x06" "XMP\0", 8)
                            + QByteArray("\xff\xe2\0\x07" "FPXR\0", 9);
    QTest::newRow("progressive jpeg") << PictureBytes::progressiveJpeg(pattern(24, 16, QImage::Format_RGB32)) << 0;
    QTest::newRow("jpeg with kept segments") << jpeg.left(2) + kept.repeated(50) + jpeg.mid(2) << 0;
    QTest::newRow("xbm") << PictureBytes::written(pattern(24, 16, QImage::Format_Mono), "xbm") << 0;
    QTest::newRow("gif of one frame") << GifBytes::header(4, 2, kColours) + GifBytes::image(QRect(0, 0, 4, 2), {0, 1, 2, 3, 3, 2, 1, 0})
                                             + GifBytes::trailer()
                                      << 0;
    QTest::newRow("gif without its trailer") << GifBytes::header(4, 2, kColours) + GifBytes::filled(QRect(0, 0, 4, 2), 2) << 0;
    QTest::newRow("interlaced gif")
        << GifBytes::header(3, 10, kColours)
               + GifBytes::image(QRect(0, 0, 3, 10), {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 1, 2, 2, 1, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3},
                                 {}, true)
               + GifBytes::trailer()
        << 0;
    // A picture with a colour profile, its pixels as they are: the engine applied no profile.
    QImage profiled = picture;
    profiled.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    QTest::newRow("png with a colour profile") << PictureBytes::written(profiled, "png") << 0;
}

// Qt's reader reads the rebuilt picture, a PNG the program wrote, to the pixels it reads of the
// picture that came.
void tst_PictureRebuild::stillPicturesKeepTheirPixels()
{
    QFETCH(QByteArray, body);
    QFETCH(int, tolerance);

    const Frames original = decoded(body, PanelPicture::format(body));
    QCOMPARE(original.size(), 1);
    const Rebuilt result = rebuilt(body);
    QVERIFY(result.picture);
    QCOMPARE(result.picture->contentType, QByteArray("image/png"));
    QCOMPARE(result.picture->frames, 1);
    QCOMPARE(result.picture->pixels, qint64(original.first().width()) * original.first().height());
    QCOMPARE(result.pixelsLeft, PictureBound::PagePixels - result.picture->pixels);
    QCOMPARE(WrittenPicture::read(result.picture->body).frames, 1);
    const Frames frames = decoded(result.picture->body);
    QCOMPARE(frames.size(), 1);
    const QString fault = difference(frames.first(), original.first(), tolerance);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void tst_PictureRebuild::bmpsShowAsTheirPlainForm_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("plain");

    // 5 x 3 pixels of 24 bits, blue, green and red.
    QList<QByteArray> rgb;
    for (int y = 0; y < 3; ++y) {
        QByteArray row;
        for (int x = 0; x < 5; ++x)
            row += QByteArray(1, char(x * 50)) + char(y * 100) + char(200 - x * 40);
        rgb << row;
    }
    const QByteArray plainRgb = bmpFile(40, 5, 3, 24, 0, {}, {}, {}, rgb, false);
    QTest::newRow("rows top down") << bmpFile(40, 5, 3, 24, 0, {}, {}, {}, rgb, true) << plainRgb;
    QTest::newRow("52-byte header") << bmpFile(52, 5, 3, 24, 0, {}, {}, {}, rgb, false) << plainRgb;
    QTest::newRow("56-byte header, rows top down") << bmpFile(56, 5, 3, 24, 0, {}, {}, {}, rgb, true) << plainRgb;

    // 5 x 3 pixels of 16 bits in bit fields of 5, 6 and 5 bits.
    QList<QByteArray> fields;
    for (int y = 0; y < 3; ++y) {
        QByteArray row;
        for (int x = 0; x < 5; ++x)
            row += little(quint32((x * 6) << 11 | (y * 20) << 5 | (31 - x * 7)), 2);
        fields << row;
    }
    const QByteArray masks = little(0xF800, 4) + little(0x07E0, 4) + little(0x001F, 4);
    const QByteArray plainFields = bmpFile(40, 5, 3, 16, 3, {}, masks, {}, fields, false);
    QTest::newRow("52-byte header, bit fields") << bmpFile(52, 5, 3, 16, 3, masks, {}, {}, fields, false) << plainFields;
    QTest::newRow("56-byte header, bit fields") << bmpFile(56, 5, 3, 16, 3, masks + little(0, 4), {}, {}, fields, false)
                                                << plainFields;

    // 5 x 3 pixels of 4 bits through a table of 16 colours.
    QByteArray table;
    for (int i = 0; i < 16; ++i)
        table += QByteArray(1, char(i * 16)) + char(255 - i * 16) + char(i * 8) + '\0';
    QList<QByteArray> indices;
    for (int y = 0; y < 3; ++y)
        indices << QByteArray(1, char((y * 5) << 4 | (y * 5 + 1))) + char((y * 5 + 2) << 4 | (y * 5 + 3)) + char((y * 5 + 4) << 4);
    const QByteArray plainIndices = bmpFile(40, 5, 3, 4, 0, {}, {}, table, indices, false);
    QTest::newRow("OS/2 header of 16 bytes") << bmpFile(16, 5, 3, 4, 0, {}, {}, table, indices, false) << plainIndices;
    QTest::newRow("OS/2 header of 64 bytes") << bmpFile(64, 5, 3, 4, 0, {}, {}, table, indices, false) << plainIndices;
}

// A BMP shows as Qt's reader reads the same pixels behind the plain header of 40 bytes, bottom
// row first: whatever the row order, and behind the headers Qt's reader does not read itself.
void tst_PictureRebuild::bmpsShowAsTheirPlainForm()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, plain);

    const Frames expected = decoded(plain, "bmp");
    QCOMPARE(expected.size(), 1);
    const Rebuilt result = rebuilt(body);
    QVERIFY(result.picture);
    QCOMPARE(result.picture->pixels, 15);
    const Frames frames = decoded(result.picture->body);
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames.first(), expected.first());
}

void tst_PictureRebuild::animationsKeepTheirFrames_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Frames>("shown");
    QTest::addColumn<QList<int>>("delays");
    QTest::addColumn<int>("loops");

    QTest::newRow("gif of local tables, transparency and every disposal")
        << threeFrameGif(0) << threeFrameGifShown() << QList<int>{200, 300, 400, 500} << -1;
    QTest::newRow("gif played three times") << threeFrameGif(2) << threeFrameGifShown() << QList<int>{200, 300, 400, 500} << 2;
    // The engine takes a frame back for disposal 4 and clears it for 5 to 7; Qt's reader keeps it.
    QTest::newRow("gif taking a frame back by disposal 4")
        << threeFrameGif(0, 2, 4) << threeFrameGifShown() << QList<int>{200, 300, 400, 500} << -1;
    for (const int disposal : {5, 6, 7}) {
        QTest::addRow("gif clearing a frame by disposal %d", disposal)
            << threeFrameGif(0, disposal) << threeFrameGifShown() << QList<int>{200, 300, 400, 500} << -1;
    }
    QTest::newRow("gif whose loop block is ANIMEXTS1.0")
        << threeFrameGif(0).replace("NETSCAPE2.0", "ANIMEXTS1.0") << threeFrameGifShown() << QList<int>{200, 300, 400, 500} << -1;
    // The engine draws a frame that covers less than the screen on transparency.
    QImage small = solid({6, 4}, Qt::transparent);
    QPainter(&small).fillRect(1, 1, 2, 2, Qt::green);
    QImage smallThen = small;
    QPainter(&smallThen).fillRect(4, 0, 2, 4, Qt::blue);
    QTest::newRow("gif of a small first frame")
        << GifBytes::header(6, 4, kColours) + GifBytes::control(0, 10) + GifBytes::filled(QRect(1, 1, 2, 2), 1)
               + GifBytes::control(0, 10) + GifBytes::filled(QRect(4, 0, 2, 4), 2) + GifBytes::trailer()
        << Frames{small, smallThen} << QList<int>{100, 100} << 0;

    const QImage red = solid({8, 6}, Qt::red);
    const QImage blue = solid({4, 3}, Qt::blue);
    QImage blueOver = red;
    QPainter(&blueOver).drawImage(2, 2, blue);
    QImage halfBlue = solid({4, 3}, QColor(0, 0, 255, 128));
    QImage halfOver = red;
    QPainter(&halfOver).drawImage(2, 2, halfBlue);
    QImage cleared = red;
    {
        QPainter painter(&cleared);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(2, 2, 4, 3, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(0, 0, blue);
    }
    QTest::newRow("apng of every blend and disposal")
        << apng({8, 6}, {{red, {0, 0}, 10, 0, 0}, {blue, {2, 2}, 20, 2, 0}, {halfBlue, {2, 2}, 30, 1, 1}, {blue, {0, 0}, 40, 0, 1}}, 0)
        << Frames{red, blueOver, halfOver, cleared} << QList<int>{100, 200, 300, 400} << -1;
}

// The rebuilt animation is a GIF the program wrote whose frames Qt's reader reads as the
// engine would show the animation that came, each with its delay, and loops as it did.
void tst_PictureRebuild::animationsKeepTheirFrames()
{
    QFETCH(QByteArray, body);
    QFETCH(Frames, shown);
    QFETCH(QList<int>, delays);
    QFETCH(int, loops);

    const Rebuilt result = rebuilt(body);
    QVERIFY(result.picture);
    QCOMPARE(result.picture->contentType, QByteArray("image/gif"));
    QCOMPARE(result.picture->frames, qint64(delays.size()));
    const WrittenPicture::Shape shape = WrittenPicture::read(result.picture->body);
    QCOMPARE(shape.frames, delays.size());
    QCOMPARE(result.picture->pixels, qint64(shape.size.width()) * shape.size.height() * delays.size());
    QBuffer buffer;
    buffer.setData(result.picture->body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    QCOMPARE(reader.loopCount(), loops);
    for (int frame = 0; frame < delays.size(); ++frame) {
        QImage image;
        QVERIFY(reader.read(&image));
        QCOMPARE(reader.nextImageDelay(), delays.at(frame));
        // Drawn over by the engine and by the test, a pixel may differ by its rounding.
        const QString fault = difference(image.convertToFormat(QImage::Format_ARGB32), oneBit(shown.at(frame)), 2);
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("frame %1: %2").arg(frame).arg(fault)));
    }
}

void tst_PictureRebuild::animationsPastThePagesPixelsAreRefused_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("frames"); // 0: refused

    const int side = PictureBound::MaxSide / 4;
    const qint64 fit = PictureBound::PagePixels / (qint64(side) * side);
    const auto animation = [](qint64 frames, int side = PictureBound::MaxSide / 4) {
        QByteArray gif = GifBytes::header(side, side, kColours) + GifBytes::loop(0);
        for (int frame = 0; frame < frames; ++frame)
            gif += GifBytes::control(0, 10) + GifBytes::filled(QRect(0, 0, 1, 1), uchar(frame % 4));
        return gif + GifBytes::trailer();
    };
    // Each frame counts at the screen's size, however little of it changes.
    QTest::newRow("gif whose frames fit") << animation(fit) << fit;
    QTest::newRow("gif of more frames than fit") << animation(fit + 1) << qint64(0);
    // Past the frames an animation keeps it ends, and what came before shows.
    QTest::newRow("gif of as many frames as are kept") << animation(PictureRebuild::MaxFrames, 2) << PictureRebuild::MaxFrames;
    QTest::newRow("gif of more frames than are kept") << animation(PictureRebuild::MaxFrames + 1, 2) << PictureRebuild::MaxFrames;
}

// An animation whose frames do not all fit in the page's pixels is not shown, as when the
// engine counted its frames before it decoded any, and gives back what it took; one that fits
// is shown whole.
void tst_PictureRebuild::animationsPastThePagesPixelsAreRefused()
{
    QFETCH(QByteArray, body);
    QFETCH(qint64, frames);

    const Rebuilt result = rebuilt(body);
    if (frames == 0) {
        QVERIFY(!result.picture);
        QCOMPARE(result.pixelsLeft, PictureBound::PagePixels);
        return;
    }
    QVERIFY(result.picture);
    QCOMPARE(result.picture->frames, frames);
    QCOMPARE(WrittenPicture::read(result.picture->body).frames, int(frames));
    QCOMPARE(result.pixelsLeft, PictureBound::PagePixels - result.picture->pixels);
}

void tst_PictureRebuild::picturesPastTheBoundAreNotDecoded_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("budgetTaken"); // taken from the page before the picture

    const int over = PictureBound::MaxSide + 1;
    QTest::newRow("gif screen past the bound") << GifBytes::header(over, 1, kColours) + GifBytes::filled(QRect(0, 0, 1, 1), 0)
                                                           + GifBytes::trailer()
                                               << qint64(0);
    QTest::newRow("gif frame past the bound") << GifBytes::header(1, 1, kColours) + GifBytes::filled(QRect(0, 0, over, 1), 0)
                                                          + GifBytes::trailer()
                                              << qint64(0);
    QTest::newRow("gif placed past the bound") << GifBytes::header(1, 1, kColours) + GifBytes::filled(QRect(over - 1, 0, 1, 1), 0)
                                                           + GifBytes::trailer()
                                               << qint64(0);
    // A later frame counts at its own size where it passes the screen, and keeps to the bound.
    QTest::newRow("gif later frame past the bound") << GifBytes::header(1, 1, kColours) + GifBytes::filled(QRect(0, 0, 1, 1), 0)
                                                                + GifBytes::filled(QRect(0, 0, 1, over), 0) + GifBytes::trailer()
                                                    << qint64(0);
    QTest::newRow("tiff") << PictureBytes::written(pattern(8, 8), "tiff") << qint64(0);
    QTest::newRow("png past what is left") << PictureBytes::written(pattern(64, 64), "png") << PictureBound::PagePixels - 64 * 64 + 1;
    QByteArray jpeg = PictureBytes::written(pattern(8, 8).convertToFormat(QImage::Format_RGB32), "jpeg");
    // The frame header's height.
    jpeg.replace(jpeg.indexOf("\xff\xc0") + 5, 2, QByteArray("\x40\x01", 2));
    QTest::newRow("jpeg past the bound") << jpeg << qint64(0);
    // libjpeg decodes each scan over the whole picture, repeated ones too.
    const QByteArray progressive = PictureBytes::progressiveJpeg(pattern(8, 8, QImage::Format_RGB32));
    const int lastScan = progressive.lastIndexOf("\xff\xda");
    const int end = progressive.lastIndexOf("\xff\xd9");
    QTest::newRow("jpeg of more scans than any encoder writes")
        << progressive.left(end) + progressive.mid(lastScan, end - lastScan).repeated(ReaderFrames::MaxJpegScans)
               + progressive.mid(end)
        << qint64(0);
    // Qt's reader would decode a PNG inside an icon at whatever size the PNG declares.
    QByteArray icon = PictureBytes::written(pattern(16, 16), "png");
    icon = QByteArray("\0\0\1\0\1\0\x10\x10\0\0\1\0\x20\0", 14) + QByteArray(1, char(icon.size() & 0xff))
           + QByteArray(1, char(icon.size() >> 8)) + QByteArray("\0\0\x16\0\0\0", 6) + icon;
    const int ihdr = 22 + 16;
    QTest::newRow("png in an icon declaring more than its directory")
        << icon.left(ihdr) + big32(over) + icon.mid(ihdr + 4) << qint64(0);
    QTest::newRow("animation control before no frame") << QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", big32(over) + big32(1) + QByteArray("\x08\x06\0\0\0", 5))
                                                               + pngChunk("acTL", big32(1) + big32(0)) + pngChunk("IEND", QByteArray())
                                                       << qint64(0);
}

// A frame past PictureBound, or past what is left of the page's pixels, is neither decoded nor
// counted; a picture without a frame takes nothing.
void tst_PictureRebuild::picturesPastTheBoundAreNotDecoded()
{
    QFETCH(QByteArray, body);
    QFETCH(qint64, budgetTaken);

    const Rebuilt result = rebuilt(body, budgetTaken);
    QVERIFY(!result.picture);
    QCOMPARE(result.pixelsLeft, PictureBound::PagePixels - budgetTaken);
}

void tst_PictureRebuild::gifWriterKeepsColoursAndTransparency_data()
{
    QTest::addColumn<QImage>("frame");
    QTest::addColumn<int>("tolerance");

    QImage few(40, 30, QImage::Format_ARGB32);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x)
            few.setPixel(x, y, (x + y) % 7 == 0 ? 0 : qRgb(x % 15 * 17, y % 17 * 15, 128));
    }
    QTest::newRow("255 colours and transparency, kept") << few << 0;
    QImage opaque(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x)
            opaque.setPixel(x, y, qRgb(x % 15 * 17, y % 17 * 15, 128));
    }
    QTest::newRow("255 colours, kept") << opaque << 0;
    QImage full(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            full.setPixel(x, y, qRgb(x * 17, y * 17, (x * 16 + y) % 256));
    }
    QTest::newRow("256 opaque colours, kept") << full << 0;
    // Median cut keeps every pixel near its colour.
    QTest::newRow("many colours, near") << pattern(200, 120).convertToFormat(QImage::Format_RGB32) << 48;
}

void tst_PictureRebuild::gifWriterKeepsColoursAndTransparency()
{
    QFETCH(QImage, frame);
    QFETCH(int, tolerance);

    GifWriter writer(frame.size(), -1);
    QVERIFY(writer.add(frame, 7));
    QVERIFY(writer.add(frame.mirrored(true, false), 9));
    const QByteArray gif = writer.finish();
    QCOMPARE(WrittenPicture::read(gif).frames, 2);
    const Frames frames = decoded(gif, "gif");
    QCOMPARE(frames.size(), 2);
    QString fault = difference(frames.at(0), oneBit(frame), tolerance);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    fault = difference(frames.at(1), oneBit(frame.mirrored(true, false)), tolerance);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void tst_PictureRebuild::gifFramesDeclareTransparencyWhereItShows_data()
{
    QTest::addColumn<Frames>("frames");
    QTest::addColumn<QList<bool>>("transparent");

    QImage full(16, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            full.setPixel(x, y, qRgb(x * 17, y * 17, (x * 16 + y) % 256));
    }
    QImage holed = full;
    holed.setPixel(3, 4, 0);
    QImage few = full;
    for (int y = 0; y < 16; ++y)
        few.setPixel(y, y, qRgb(1, 2, 3));
    QTest::newRow("opaque frames") << Frames{full, few, full.mirrored(false, true)} << QList<bool>{false, false, false};
    // The frame before holed is cleared under it; the first declares it for Qt's reader.
    QTest::newRow("a frame with a hole") << Frames{few, few.mirrored(true, false), holed, full.mirrored(false, true)}
                                         << QList<bool>{true, true, true, false};
}

// A frame declares a transparent index where it has transparent pixels, or where it is cleared
// under a frame that has them, and the first frame where any does; an opaque frame otherwise
// keeps all of its 256 colours. Every frame shows as it came.
void tst_PictureRebuild::gifFramesDeclareTransparencyWhereItShows()
{
    QFETCH(Frames, frames);
    QFETCH(QList<bool>, transparent);

    GifWriter writer(frames.first().size(), 0);
    for (const QImage &frame : qAsConst(frames))
        QVERIFY(writer.add(frame, 5));
    const QByteArray gif = writer.finish();
    // Whether each frame's graphic control declares a transparent index, its blocks walked.
    QList<bool> declared;
    const auto skipSubBlocks = [&gif](int at) {
        while (at < gif.size() && gif.at(at) != 0)
            at += 1 + uchar(gif.at(at));
        return at + 1;
    };
    for (int at = 13; at < gif.size() && gif.at(at) != 0x3b;) {
        if (gif.at(at) == 0x21) {
            if (uchar(gif.at(at + 1)) == 0xf9)
                declared << ((gif.at(at + 3) & 1) != 0);
            at = skipSubBlocks(at + 2);
        } else {
            const int packed = uchar(gif.at(at + 9));
            at = skipSubBlocks(at + 10 + ((packed & 0x80) ? 3 << ((packed & 7) + 1) : 0) + 1);
        }
    }
    QCOMPARE(declared, transparent);
    const Frames shown = decoded(gif, "gif");
    QCOMPARE(shown.size(), frames.size());
    for (int i = 0; i < frames.size(); ++i) {
        const QString fault = difference(shown.at(i), oneBit(frames.at(i)), 0);
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("frame %1: %2").arg(i).arg(fault)));
    }
}

// Qt's JPEG reader keeps every comment and application segment 1 and 2 in a list it walks to its
// end for each new one (4 MiB of them took hours): they reach it no more, between scans neither;
// JFIF's and Adobe's segments, which it reads for the colours, and the coded data do.
void tst_PictureRebuild::jpegGoesToTheReaderWithoutTheSegmentsItKeeps()
{
    const QByteArray jpeg = PictureBytes::written(pattern(24, 16).convertToFormat(QImage::Format_RGB32), "jpeg", 90);
    const QByteArray comment("\xff\xfe\0\x05" "abc", 7);
    const QByteArray application1("\xff\xe1\0\x06" "XMP\0", 8);
    const QByteArray adobe("\xff\xee\0\x0e" "Adobe\0\x64\0\0\0\0\x01", 16);
    const int scan = jpeg.indexOf("\xff\xda");
    const int end = jpeg.lastIndexOf("\xff\xd9");
    // A second scan's place: after the first's coded data, before the end.
    const QByteArray body = jpeg.left(2) + (comment + application1 + adobe).repeated(3) + jpeg.mid(2, scan - 2)
                            + jpeg.mid(scan, end - scan) + comment + application1 + jpeg.mid(end);
    int scans = 0;
    const QByteArray stripped = PanelPicture::jpegWithoutKeptSegments(body, &scans);
    QCOMPARE(stripped.count(comment), 0);
    QCOMPARE(stripped.count(application1), 0);
    QCOMPARE(stripped.count(adobe), 3);
    QCOMPARE(stripped, jpeg.left(2) + adobe.repeated(3) + jpeg.mid(2));
    QCOMPARE(scans, 1);
}

void tst_PictureRebuild::cutGifsShowWhatTheyHold_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("frames");
    // Rows of the last frame (of colour frames) that show; -1: some, not all.
    QTest::addColumn<int>("rowsShown");

    const QByteArray screen = GifBytes::header(16, 16, kColours);
    const QByteArray frame = GifBytes::filled(QRect(0, 0, 16, 16), 1);
    // The frame's data come in two sub-blocks: the descriptor, the code size, the first.
    const QByteArray firstBlock = frame.left(10 + 1 + 1 + 255);
    QTest::newRow("data cut after a sub-block") << screen + firstBlock << 1 << -1;
    QTest::newRow("no block terminator nor trailer") << screen + frame.left(frame.size() - 1) << 1 << 16;
    QTest::newRow("second frame cut") << screen + frame + GifBytes::filled(QRect(0, 0, 16, 16), 2).left(firstBlock.size()) << 2 << -1;
    // A frame of 8 x 8 has its data in one sub-block: 40 of its bytes hold 4 rows and 2 pixels.
    const QByteArray small = GifBytes::header(8, 8, kColours);
    const int descriptorAndCodeSize = 10 + 1;
    const QByteArray cutData = GifBytes::filled(QRect(0, 0, 8, 8), 1).left(descriptorAndCodeSize + 1 + 40);
    QTest::newRow("data cut inside its only sub-block") << small + cutData << 1 << 5;
    QTest::newRow("second frame cut inside its only sub-block")
        << small + GifBytes::filled(QRect(0, 0, 8, 8), 0) + GifBytes::filled(QRect(0, 0, 8, 8), 2).left(cutData.size()) << 2 << 5;
    // A row may take any number of bytes: its data in sub-blocks of one byte each take more than
    // two bytes a pixel; cut inside the row, it keeps the pixels it holds.
    const QByteArray wide = GifBytes::filled(QRect(0, 0, PictureBound::ShownSide, 1), 1);
    QByteArray byteBlocks = wide.left(descriptorAndCodeSize);
    for (int at = descriptorAndCodeSize; at < wide.size() && wide.at(at) != '\0'; at += 1 + uchar(wide.at(at))) {
        for (const char byte : wide.mid(at + 1, uchar(wide.at(at))))
            byteBlocks += QByteArray(1, '\1') + byte;
    }
    QTest::newRow("row of one-byte sub-blocks cut inside")
        << GifBytes::header(PictureBound::ShownSide, 1, kColours) + byteBlocks.left(descriptorAndCodeSize + 2 * 2100) << 1 << 1;
    // An interlaced frame cut off shows a row of an early pass in the rows below it that a later
    // pass would have drawn, unless the frame has a transparent colour.
    QVector<uchar> rows;
    for (int y = 0; y < 16; ++y)
        rows += QVector<uchar>(8, y % 8 == 0 ? 1 : y % 4 == 0 ? 2 : 3);
    const QByteArray interlaced = GifBytes::image(QRect(0, 0, 8, 16), rows, {}, true);
    const QByteArray tall = GifBytes::header(8, 16, kColours);
    for (const int cut : {14, 24}) {
        QTest::newRow(qPrintable(QStringLiteral("interlaced, cut after %1 bytes of data").arg(cut)))
            << tall + interlaced.left(descriptorAndCodeSize + 1 + cut) << 1 << -1;
        QTest::newRow(qPrintable(QStringLiteral("interlaced with a transparent colour, cut after %1 bytes").arg(cut)))
            << tall + GifBytes::control(0, 0, 0) + interlaced.left(descriptorAndCodeSize + 1 + cut) << 1 << -1;
    }
    // Qt shows every pixel of a GIF without a colour table as nothing.
    QTest::newRow("no colour table at all") << GifBytes::header(16, 16, {}) + frame + GifBytes::trailer() << 1 << 0;
}

// A GIF cut off shows the pixels it holds, as Qt's reader shows them (what Qt's reader leaves
// black on a first frame shows nothing, as in the engine); the picture ends there.
void tst_PictureRebuild::cutGifsShowWhatTheyHold()
{
    QFETCH(QByteArray, body);
    QFETCH(int, frames);
    QFETCH(int, rowsShown);

    const Rebuilt result = rebuilt(body);
    QVERIFY(result.picture);
    QCOMPARE(result.picture->frames, qint64(frames));
    QByteArray out = result.picture->body;
    QBuffer buffer(&out);
    QImageReader reader(&buffer);
    QImage last;
    for (int frame = 0; frame < frames; ++frame)
        QVERIFY(reader.read(&last));
    int shown = 0;
    for (int y = 0; y < last.height(); ++y)
        shown += last.pixel(0, y) == kColours.at(frames) ? 1 : 0;
    if (rowsShown < 0)
        QVERIFY2(shown > 0 && shown < last.height(), qPrintable(QString::number(shown)));
    else
        QCOMPARE(shown, rowsShown);

    const Frames qt = decoded(body, "gif");
    QCOMPARE(qt.size(), frames);
    QImage expected = qt.last();
    for (int y = 0; y < expected.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(expected.scanLine(y));
        std::replace(line, line + expected.width(), qRgb(0, 0, 0), QRgb(0));
    }
    const QString fault = difference(last.convertToFormat(QImage::Format_ARGB32), expected, 0);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void tst_PictureRebuild::rebuiltPicturesKeepToTheBodyCap_data()
{
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("png") << PictureBytes::written(pattern(64, 64), "png");
    QTest::newRow("gif animation") << GifBytes::animation(64, 4);
}

// A rebuilt picture is no larger than the cap the body that came kept to: one that would be is
// not shown.
void tst_PictureRebuild::rebuiltPicturesKeepToTheBodyCap()
{
    QFETCH(QByteArray, body);

    const Rebuilt whole = rebuilt(body);
    QVERIFY(whole.picture);
    QVERIFY(rebuilt(body, 0, whole.picture->body.size()).picture);
    const Rebuilt over = rebuilt(body, 0, whole.picture->body.size() - 1);
    QVERIFY(!over.picture);
    QCOMPARE(over.pixelsLeft, PictureBound::PagePixels);
}

void tst_PictureRebuild::decodingStopsAtItsFlagWithinAFrame_data()
{
    QTest::addColumn<QByteArray>("body");

    QImage picture(256, 256, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QTest::newRow("png") << PictureBytes::written(picture, "png");
    QTest::newRow("interlaced png") << interlacedPng(256, Qt::darkCyan);
    QTest::newRow("gif") << GifBytes::header(256, 256, kColours) + GifBytes::filled(QRect(0, 0, 256, 256), 1)
                                + GifBytes::trailer();
    QTest::newRow("interlaced gif") << GifBytes::header(256, 256, kColours)
                                           + GifBytes::image(QRect(0, 0, 256, 256), QVector<uchar>(256 * 256, 2), {}, true)
                                           + GifBytes::trailer();
    QTest::newRow("animated png") << apng({256, 256}, {{solid({256, 256}, Qt::red), {0, 0}, 10, 0, 0}}, 0);
    QTest::newRow("progressive jpeg") << PictureBytes::progressiveJpeg(noise(256));
}

// A frame admitted just before its page went is not decoded on: GIF and PNG look at the flag
// each row, every pass of an interlaced one, so that the decoding thread is soon free for the
// panels that remain.
void tst_PictureRebuild::decodingStopsAtItsFlagWithinAFrame()
{
    QFETCH(QByteArray, body);
    std::atomic_bool cancelled{false};
    const QByteArray format = PanelPicture::format(body);
    PictureFrame frame;
    QVERIFY(PictureFrames::open(body, format, cancelled)->next(&frame, [](const QSize &) { return true; }));
    const std::unique_ptr<PictureFrames> frames = PictureFrames::open(body, format, cancelled);
    QVERIFY(!frames->next(&frame, [&cancelled](const QSize &) {
        cancelled = true;
        return true;
    }));
}

// libjpeg decodes a progressive JPEG's scans as it reads them, in one call of Qt's reader: the
// body it reads through fails once the flag is set, so the decoding runs out of input within a
// read of the body instead of decoding every scan that is left.
void tst_PictureRebuild::jpegDecodingReadsNoFurtherOnceItsFlagIsSet()
{
    const QByteArray body = PictureBytes::progressiveJpeg(noise(1024));
    QVERIFY(body.size() > 256 * 1024);
    std::atomic_bool stop{false};
    StoppingDevice device(body, stop);
    QImageReader reader(&device, "jpeg");
    QCOMPARE(reader.size(), QSize(1024, 1024));
    stop = true;
    QImage image;
    reader.read(&image);
    QVERIFY2(device.pos() < 64 * 1024, qPrintable(QString::number(device.pos())));
}

// The writers of a picture whose page went write nothing, looking at the flag each row.
void tst_PictureRebuild::writingStopsAtItsFlag()
{
    const QImage picture = pattern(64, 64);
    const std::atomic_bool going{false};
    const std::atomic_bool gone{true};
    QVERIFY(!PngWriter::write(picture, 0, &going).isEmpty());
    QVERIFY(PngWriter::write(picture, 0, &gone).isEmpty());
    for (const std::atomic_bool *flag : {&going, &gone}) {
        GifWriter writer(picture.size(), 0, flag);
        const bool added = writer.add(picture, 10) && writer.add(picture.mirrored(), 10);
        QCOMPARE(added && !writer.finish().isEmpty(), flag == &going);
    }
}

void tst_PictureRebuild::animationWhosePageWentBetweenFramesIsNotShown_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("take"); // the frame admitted as the page goes

    const QByteArray gif = GifBytes::animation(64, 4);
    QTest::newRow("gif, before its second frame") << gif << 2;
    QTest::newRow("gif, before its third frame") << gif << 3;
    QTest::newRow("gif, before its last frame") << gif << 4;
    const QByteArray png = apng({64, 64},
                                {{solid({64, 64}, Qt::red), {0, 0}, 10, 0, 0},
                                 {solid({64, 64}, Qt::blue), {0, 0}, 10, 0, 0},
                                 {solid({64, 64}, Qt::green), {0, 0}, 10, 0, 0}},
                                0);
    QTest::newRow("animated png, before its third frame") << png << 3;
}

// The page of an animation goes once some of its frames are decoded: the frame admitted then is
// left at its first row, the animation is not shown, whatever frames came before, and every
// pixel it took goes back.
void tst_PictureRebuild::animationWhosePageWentBetweenFramesIsNotShown()
{
    QFETCH(QByteArray, body);
    QFETCH(int, take);
    std::atomic_bool cancelled{false};
    GoingWithATake budget(cancelled, take);
    QVERIFY(!PictureRebuild::rebuild(body, PanelPicture::format(body), budget, cancelled, DownloadLimits::webFileCap()));
    QVERIFY(cancelled);
    QCOMPARE(budget.left(), PictureBound::PagePixels);
}

void tst_PictureRebuild::picturesLargerThanAPanelShowsAreScaledToFit_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<qint64>("pixels");

    const int most = PictureBound::ShownSide;
    const auto png = [](int width, int height) {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        return PictureBytes::written(picture, "png");
    };
    QTest::newRow("4096 x 4096") << png(4096, 4096) << QSize(most, most) << qint64(4096) * 4096;
    QTest::newRow("4096 x 1024") << png(4096, 1024) << QSize(most, most / 4) << qint64(4096) * 1024;
    QTest::newRow("interlaced 4096 x 4096") << interlacedPng(4096, Qt::darkCyan) << QSize(most, most) << qint64(4096) * 4096;
    QTest::newRow("one pixel over what is shown") << png(most + 1, most + 1) << QSize(most, most) << qint64(most + 1) * (most + 1);
    QTest::newRow("twice as wide as shown") << png(most * 2, 10) << QSize(most, 5) << qint64(most * 2) * 10;
    QTest::newRow("as large as shown") << png(most, most) << QSize(most, most) << qint64(most) * most;
    QTest::newRow("animation of 4000 x 2000")
        << GifBytes::header(4000, 2000, kColours) + GifBytes::loop(0) + GifBytes::filled(QRect(0, 0, 4000, 2000), 1)
               + GifBytes::filled(QRect(0, 0, 4000, 2000), 1) + GifBytes::trailer()
        << QSize(most, most / 2) << qint64(2) * 4000 * 2000;
}

// The engine decodes and paints what a panel shows in the window's thread: a picture larger
// than a panel shows either way is handed over scaled to fit, its proportions and colours kept,
// and counted at the size it came.
void tst_PictureRebuild::picturesLargerThanAPanelShowsAreScaledToFit()
{
    QFETCH(QByteArray, body);
    QFETCH(QSize, shown);
    QFETCH(qint64, pixels);

    const Rebuilt result = rebuilt(body);
    QVERIFY(result.picture);
    QCOMPARE(result.picture->pixels, pixels);
    QByteArray out = result.picture->body;
    QBuffer buffer(&out);
    QImageReader reader(&buffer);
    QImage frame;
    QVERIFY(reader.read(&frame));
    QCOMPARE(frame.size(), shown);
    const QColor expected = result.picture->frames > 1 ? QColor(kColours.at(1)) : QColor(Qt::darkCyan);
    QCOMPARE(frame.pixelColor(shown.width() / 2, shown.height() / 2), expected);
}

QTEST_GUILESS_MAIN(tst_PictureRebuild)
#include "tst_PictureRebuild.moc"
