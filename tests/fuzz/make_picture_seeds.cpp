// make_picture_seeds <folder>: writes the seeds of the PanelPicture target, small valid pictures
// of each format a panel decodes: PNG, JPEG, BMP, ICO, WebP and the formats only Qt reads (PPM,
// XBM, XPM, TIFF) as Qt writes them, and what Qt does not write, made here: animated GIFs (one
// with a graphic control whose size says 5, one without its trailer), an animated PNG, an
// animated WebP, an icon holding a PNG.

#include <PictureBytes.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

#include <cstdio>

namespace {

QImage pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x * 30, y * 30, (x + y) * 15, x == y ? 128 : 255));
    }
    return image;
}

QByteArray little16(int value)
{
    QByteArray out(2, '\0');
    qToLittleEndian<quint16>(quint16(value), out.data());
    return out;
}

QByteArray big32(quint32 value)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(value, out.data());
    return out;
}

QByteArray little32(quint32 value)
{
    QByteArray out(4, '\0');
    qToLittleEndian<quint32>(value, out.data());
    return out;
}

QByteArray little24(quint32 value)
{
    return little32(value).left(3);
}

QByteArray riffChunk(const QByteArray &type, const QByteArray &data)
{
    return type + little32(quint32(data.size())) + data + (data.size() % 2 ? QByteArray(1, '\0') : QByteArray());
}

// Two frames, each a lossless WebP of Qt's, in an animation over a canvas of their size.
QByteArray animatedWebp(const QImage &first, const QImage &second)
{
    QByteArray frames;
    for (const QImage &image : {first, second}) {
        const QByteArray still = PictureBytes::written(image, "webp", 100);
        frames += riffChunk("ANMF", little24(0) + little24(0) + little24(quint32(image.width() - 1))
                                        + little24(quint32(image.height() - 1)) + little24(100) + QByteArray(1, '\0')
                                        + still.mid(12));
    }
    const QByteArray canvas = QByteArray("\x12\0\0\0", 4) + little24(quint32(first.width() - 1)) + little24(quint32(first.height() - 1));
    const QByteArray content = "WEBP" + riffChunk("VP8X", canvas) + riffChunk("ANIM", little32(0) + QByteArray(2, '\0')) + frames;
    return "RIFF" + little32(quint32(content.size())) + content;
}

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= uchar(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    return big32(quint32(data.size())) + type + data + big32(crc32(type + data));
}

// The data of the chunks of type in png, one after another.
QByteArray pngChunks(const QByteArray &png, const QByteArray &type)
{
    QByteArray data;
    for (int at = 8; at + 8 <= png.size();) {
        const int length = int(qFromBigEndian<quint32>(png.constData() + at));
        if (png.mid(at + 4, 4) == type)
            data += png.mid(at + 8, length);
        at += 12 + length;
    }
    return data;
}

// Two frames of the picture in png, the first its default picture.
QByteArray animatedPng(const QByteArray &png)
{
    const QByteArray header = pngChunks(png, "IHDR");
    const QByteArray pixels = pngChunks(png, "IDAT");
    const auto control = [&](quint32 sequence) {
        return pngChunk("fcTL", big32(sequence) + header.left(8) + big32(0) + big32(0)
                                    + QByteArray("\0\x0a\0\x64\0\0", 6));
    };
    return png.left(8) + pngChunk("IHDR", header) + pngChunk("acTL", big32(2) + big32(0))
           + control(0) + pngChunk("IDAT", pixels) + control(1)
           + pngChunk("fdAT", big32(2) + pixels) + pngChunk("IEND", QByteArray());
}

// width x height pixels of colour index in GIF's LZW form with codes of 3 bits: a clear code
// before every two pixels keeps the table from growing.
QByteArray gifPixels(int width, int height, int index)
{
    QByteArray codes;
    quint32 bits = 0;
    int count = 0;
    const auto put = [&](int code) {
        bits |= quint32(code) << count;
        count += 3;
        while (count >= 8) {
            codes.append(char(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    for (int pixel = 0; pixel < width * height; ++pixel) {
        if (pixel % 2 == 0)
            put(4);
        put(index);
    }
    put(5);
    if (count > 0)
        codes.append(char(bits & 0xFF));
    QByteArray blocks("\x02", 1);
    for (int at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        blocks += char(block.size()) + block;
    }
    return blocks + QByteArray(1, '\0');
}

// An animation of three frames of width x height, looping, with a comment.
QByteArray animatedGif(int width, int height)
{
    const QByteArray size = little16(width) + little16(height);
    QByteArray gif = "GIF89a" + size + QByteArray("\xf1\0\0", 3)
                     + QByteArray("\0\0\0\xff\xff\xff\xff\0\0\0\0\xff", 12)
                     + QByteArray("\x21\xff\x0bNETSCAPE2.0\x03\x01\0\0\0", 19)
                     + QByteArray("\x21\xfe\x04seed\0", 8);
    for (int frame = 0; frame < 3; ++frame) {
        gif += QByteArray("\x21\xf9\x04\x04\x0a\0\0\0", 8) + QByteArray("\x2c\0\0\0\0", 5) + size
               + QByteArray(1, '\0') + gifPixels(width, height, frame % 4);
    }
    return gif + ";";
}

// An icon of one entry, the PNG png of width x height.
QByteArray iconOfPng(const QByteArray &png, int width, int height)
{
    QByteArray size(4, '\0');
    qToLittleEndian<quint32>(quint32(png.size()), size.data());
    QByteArray offset(4, '\0');
    qToLittleEndian<quint32>(22, offset.data());
    return QByteArray("\0\0\1\0\1\0", 6) + char(width) + char(height)
           + QByteArray("\0\0\1\0\x20\0", 6) + size + offset + png;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_picture_seeds <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path()))
        return 1;
    const QImage picture = pattern(12, 8);
    const QByteArray png = PictureBytes::written(picture, "png");
    QList<QPair<QString, QByteArray>> seeds{
        {"still.png", png},
        {"animated.png", animatedPng(png)},
        {"animated.gif", animatedGif(10, 6)},
        {"photo.jpeg", PictureBytes::written(picture.convertToFormat(QImage::Format_RGB32), "jpeg", 80)},
        {"still.bmp", PictureBytes::written(picture, "bmp")},
        {"icon.ico", PictureBytes::written(pattern(16, 16), "ico")},
        {"png-in-icon.ico", iconOfPng(PictureBytes::written(pattern(16, 16), "png"), 16, 16)},
        {"lossy.webp", PictureBytes::written(picture, "webp", 75)},
        {"lossless.webp", PictureBytes::written(picture, "webp", 100)},
        {"animated.webp", animatedWebp(picture, picture.mirrored(true, false))},
        {"control-of-5.gif", animatedGif(10, 6).replace(QByteArray("\x21\xf9\x04\x04\x0a\0\0\0", 8),
                                                        QByteArray("\x21\xf9\x05\x04\x0a\0\0\0\0", 9))},
        {"no-trailer.gif", animatedGif(10, 6).chopped(1)},
        {"still.ppm", PictureBytes::written(picture.convertToFormat(QImage::Format_RGB32), "ppm")},
        {"still.xbm", PictureBytes::written(picture.convertToFormat(QImage::Format_Mono), "xbm")},
        {"still.xpm", PictureBytes::written(picture, "xpm")},
    };
    if (QImageWriter::supportedImageFormats().contains("tiff"))
        seeds.append({"still.tiff", PictureBytes::written(picture, "tiff")});
    for (const auto &seed : seeds) {
        QFile file(folder.filePath(seed.first));
        if (seed.second.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(seed.second) != seed.second.size()) {
            std::fprintf(stderr, "%s could not be made\n", qPrintable(seed.first));
            return 1;
        }
    }
    return 0;
}
