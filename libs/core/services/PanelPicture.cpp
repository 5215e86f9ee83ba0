#include "PanelPicture_p.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

namespace {

int byteAt(const QByteArray &data, int at)
{
    return at >= 0 && at < data.size() ? uchar(data.at(at)) : -1;
}

// Little- and big-endian unsigned fields; -1 where data ends first.
qint64 little(const QByteArray &data, int at, int bytes)
{
    if (at < 0 || bytes > data.size() - at)
        return -1;
    qint64 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | uchar(data.at(at + i));
    return value;
}

qint64 big(const QByteArray &data, int at, int bytes)
{
    if (at < 0 || bytes > data.size() - at)
        return -1;
    qint64 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | uchar(data.at(at + i));
    return value;
}

QSize sizeOf(qint64 width, qint64 height)
{
    if (width < 0 || height < 0 || width > INT_MAX || height > INT_MAX)
        return QSize();
    return QSize(int(width), int(height));
}

// The chunks whose length the format fixes.
qint64 fixedPngLength(const QByteArray &type)
{
    if (type == "IHDR")
        return 13;
    if (type == "acTL")
        return 8;
    if (type == "fcTL")
        return 26;
    if (type == "IEND")
        return 0;
    return -1;
}

// A PNG as its chunks declare it: the size of the header, which the frames of an animation
// lie within, and with an animation control chunk the frame control chunks it holds or the
// frames the control declares, whichever is more. Any other chunk is skipped by its length, as
// the format lets a reader do; a chunk of a fixed length that says otherwise, or a type that is
// no four letters, is no PNG.
struct PngLayout
{
    QSize size;
    qint64 frames = 1;
};

PngLayout pngLayout(const QByteArray &data)
{
    if (data.mid(12, 4) != "IHDR")
        return {};
    bool animated = false;
    qint64 declared = 0;
    qint64 controls = 0;
    for (qint64 at = 8; at + 8 <= data.size();) {
        const qint64 length = big(data, int(at), 4);
        const QByteArray type = data.mid(int(at) + 4, 4);
        const bool letters = std::all_of(type.begin(), type.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        });
        const qint64 fixed = fixedPngLength(type);
        if (!letters || (fixed >= 0 && length != fixed))
            return {};
        if (type == "acTL") {
            animated = true;
            declared = std::max<qint64>(declared, big(data, int(at) + 8, 4));
        } else if (type == "fcTL") {
            ++controls;
        } else if (type == "IEND") {
            break;
        }
        at += 12 + length;
    }
    PngLayout layout;
    layout.size = sizeOf(big(data, 16, 4), big(data, 20, 4));
    layout.frames = animated ? std::max<qint64>({1, declared, controls}) : 1;
    return layout;
}

QSize pngSize(const QByteArray &data)
{
    return pngLayout(data).size;
}

// The first start-of-frame marker before the scan names the size. Before it come only the
// segments the decoder reads or skips by their length (tables, restart interval, application
// segments, comments) and markers that stand alone; any other marker the decoder refuses, and a
// frame or restart interval whose length is not the one its fields fix is no JPEG.
QSize jpegSize(const QByteArray &data)
{
    int at = 2;
    while (at < data.size()) {
        if (byteAt(data, at) != 0xFF)
            return QSize();
        while (byteAt(data, at) == 0xFF)
            ++at;
        const int marker = byteAt(data, at++);
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue;
        const qint64 length = big(data, at, 2);
        if (length < 2)
            return QSize();
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8
                           && marker != 0xCC;
        if (frame) {
            const int components = byteAt(data, at + 7);
            if (components < 0 || length != 8 + 3 * components)
                return QSize();
            return sizeOf(big(data, at + 5, 2), big(data, at + 3, 2));
        }
        const bool skipped = marker == 0xC4 || marker == 0xCC || marker == 0xDB || marker == 0xDC
                             || (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
        if (!(skipped || (marker == 0xDD && length == 4)))
            return QSize();
        at += int(length);
    }
    return QSize();
}

// Skips the data sub-blocks at at; -1 where data ends first.
int afterSubBlocks(const QByteArray &data, int at)
{
    for (;;) {
        const int length = byteAt(data, at);
        if (length < 0)
            return -1;
        at += 1 + length;
        if (length == 0)
            return at;
    }
}

// The extensions whose first block the format fixes: graphic control, plain text and
// application; -1 for any other, whose blocks are skipped by their lengths.
int fixedGifExtension(int label)
{
    switch (label) {
    case 0xF9:
        return 4;
    case 0x01:
        return 12;
    case 0xFF:
        return 11;
    default:
        return -1;
    }
}

// A GIF as its blocks declare it: the logical screen, which a decoder widens to a first frame
// that reaches past it by its size or by where it is placed (Qt's reader makes a screen of no
// height as tall as the frame's top and height; later frames are clipped to it, every frame
// counts here), and the frames, each of which the engine decodes at the screen's size.
// The engine reads a fixed block by the format's length where its own says less, and may read
// on where this walk could not: a fixed block of another length, a byte that starts no block,
// or blocks that end before the trailer make no GIF, whose frames could hide from this count.
struct GifLayout
{
    QSize size;
    qint64 frames = 0;
};

GifLayout gifLayout(const QByteArray &data)
{
    qint64 width = little(data, 6, 2);
    qint64 height = little(data, 8, 2);
    const int flags = byteAt(data, 10);
    if (width < 0 || height < 0 || flags < 0)
        return {};
    GifLayout layout;
    int at = 13 + ((flags & 0x80) ? 3 << ((flags & 7) + 1) : 0);
    for (int block = byteAt(data, at); block != 0x3B; block = byteAt(data, at)) {
        if (block == 0x21) {
            const int fixed = fixedGifExtension(byteAt(data, at + 1));
            if (fixed >= 0 && byteAt(data, at + 2) != fixed)
                return {};
            at = afterSubBlocks(data, at + 2);
        } else if (block == 0x2C) {
            const qint64 left = little(data, at + 1, 2);
            const qint64 top = little(data, at + 3, 2);
            const qint64 frameWidth = little(data, at + 5, 2);
            const qint64 frameHeight = little(data, at + 7, 2);
            const int frameFlags = byteAt(data, at + 9);
            if (left < 0 || top < 0 || frameWidth < 0 || frameHeight < 0 || frameFlags < 0)
                return {};
            width = std::max(width, left + frameWidth);
            height = std::max(height, top + frameHeight);
            ++layout.frames;
            at += 10 + ((frameFlags & 0x80) ? 3 << ((frameFlags & 7) + 1) : 0);
            at = afterSubBlocks(data, at + 1); // after the code size
        } else {
            // A byte that starts no block, or none: the blocks end before the trailer.
            return {};
        }
    }
    layout.size = sizeOf(width, height);
    return layout;
}

QSize gifSize(const QByteArray &data)
{
    return gifLayout(data).size;
}

// The bitmap header: 16-bit sides in the oldest form, else 32-bit ones, the height negative
// for rows stored top down.
QSize bmpSize(const QByteArray &data)
{
    const qint64 header = little(data, 14, 4);
    if (header == 12)
        return sizeOf(little(data, 18, 2), little(data, 20, 2));
    // The forms of the header: OS/2's of 16 to 64 bytes (Windows' 40, 52 and 56 among them),
    // Windows' 108 and 124.
    if (!((header >= 16 && header <= 64) || header == 108 || header == 124))
        return QSize();
    const qint64 width = little(data, 18, 4);
    const qint64 height = little(data, 22, 4);
    if (width < 0 || height < 0)
        return QSize();
    const auto side = [](qint64 value) { return std::abs(qint64(qint32(quint32(value)))); };
    return sizeOf(side(width), side(height));
}

// The largest entry of the directory, each side at most 256 (an embedded PNG of another size
// fails in the engine).
QSize icoSize(const QByteArray &data)
{
    const qint64 count = little(data, 4, 2);
    if (count <= 0 || 6 + count * 16 > data.size())
        return QSize();
    int width = 0;
    int height = 0;
    for (int entry = 0; entry < count; ++entry) {
        const int at = 6 + entry * 16;
        width = std::max(width, byteAt(data, at) ? byteAt(data, at) : 256);
        height = std::max(height, byteAt(data, at + 1) ? byteAt(data, at + 1) : 256);
    }
    return QSize(width, height);
}

// The canvas of the extended form, else the frame of the lossy or the lossless form. The first
// chunk is one of these three, the extended one of its fixed length, each lossless frame starts
// with its signature and each lossy one with its start code; later chunks are the decoder's to
// skip.
QSize webpSize(const QByteArray &data)
{
    const QByteArray chunk = data.mid(12, 4);
    if (chunk == "VP8X") {
        if (little(data, 16, 4) != 10)
            return QSize();
        const qint64 width = little(data, 24, 3);
        const qint64 height = little(data, 27, 3);
        return width < 0 || height < 0 ? QSize() : sizeOf(width + 1, height + 1);
    }
    if (chunk == "VP8 ") {
        if (data.mid(23, 3) != "\x9d\x01\x2a")
            return QSize();
        const qint64 width = little(data, 26, 2);
        const qint64 height = little(data, 28, 2);
        return width < 0 || height < 0 ? QSize() : sizeOf(width & 0x3FFF, height & 0x3FFF);
    }
    if (chunk == "VP8L") {
        if (byteAt(data, 20) != 0x2F)
            return QSize();
        const qint64 bits = little(data, 21, 4);
        return bits < 0 ? QSize() : sizeOf((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    return QSize();
}

// Qt's XBM reader decodes the whole picture to tell whether it can read it (up to 128 MiB):
// it is recognised here instead, as Qt does: the first line that starts with "#" within the
// first 4 KiB, every line before it shorter than 298 bytes, defines the width and the next
// line the height. The start of that line; -1 for none.
int xbmDefinitions(const QByteArray &body)
{
    int at = 0;
    while (at < body.size() && at < 4096) {
        int end = body.indexOf('\n', at);
        if (end < 0)
            end = body.size();
        if (end - at >= 298)
            return -1;
        if (body.at(at) == '#')
            return body.mid(at, 8) == "#define " || body.mid(at, 8) == "#define\t" ? at : -1;
        at = end + 1;
    }
    return -1;
}

// The number ending the "#define" line at at; moves at to the next line. -1 for none.
qint64 definedNumber(const QByteArray &body, int *at)
{
    int end = body.indexOf('\n', *at);
    if (end < 0)
        end = body.size();
    const QByteArray line = body.mid(*at, end - *at).simplified();
    *at = end + 1;
    bool ok = false;
    const qint64 value = line.mid(line.lastIndexOf(' ') + 1).toLongLong(&ok);
    return ok && line.startsWith("#define ") ? value : -1;
}

QSize xbmSize(const QByteArray &body)
{
    int at = xbmDefinitions(body);
    if (at < 0)
        return QSize();
    const qint64 width = definedNumber(body, &at);
    const qint64 height = definedNumber(body, &at);
    return sizeOf(width, height);
}

struct EngineFormat
{
    const char *name;
    // The leading bytes by which the engine takes a body for this format.
    bool (*leads)(const QByteArray &body);
    QSize (*size)(const QByteArray &body);
};

const EngineFormat kEngineFormats[] = {
    {"png", [](const QByteArray &body) { return body.startsWith("\x89PNG"); }, pngSize},
    {"jpeg", [](const QByteArray &body) { return body.startsWith("\xFF\xD8\xFF"); }, jpegSize},
    {"gif", [](const QByteArray &body) { return body.startsWith("GIF8"); }, gifSize},
    {"bmp", [](const QByteArray &body) { return body.startsWith("BM"); }, bmpSize},
    {"ico",
     [](const QByteArray &body) {
         return body.startsWith(QByteArray("\0\0\1\0", 4)) || body.startsWith(QByteArray("\0\0\2\0", 4));
     },
     icoSize},
    {"webp", [](const QByteArray &body) { return body.startsWith("RIFF") && body.mid(8, 4) == "WEBP"; },
     webpSize},
};

} // namespace

QByteArray PanelPicture::engineFormat(const QByteArray &body)
{
    for (const EngineFormat &format : kEngineFormats) {
        if (format.leads(body))
            return format.name;
    }
    return QByteArray();
}

QByteArray PanelPicture::format(const QByteArray &body)
{
    const QByteArray own = engineFormat(body);
    if (!own.isEmpty())
        return own;
    if (xbmDefinitions(body) >= 0)
        return "xbm";
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    // Each reader asked by name, so that none guesses from the content. Qt's XBM reader would
    // decode, and so would its GIF reader, whatever the leading bytes: 38 bytes that read as a
    // screen of 11,308 x 11,308 pixels took it 6.5 s. A GIF the engine takes is its own above.
    for (const QByteArray &candidate : QImageReader::supportedImageFormats()) {
        if (candidate == "xbm" || candidate == "gif" || candidate == "svg" || candidate == "svgz")
            continue;
        QImageReader reader(&buffer, candidate);
        reader.setAutoDetectImageFormat(false);
        if (reader.canRead())
            return candidate;
        buffer.seek(0);
    }
    return QByteArray();
}

QSize PanelPicture::declaredSize(const QByteArray &body, const QByteArray &format)
{
    for (const EngineFormat &own : kEngineFormats) {
        if (format == own.name)
            return own.size(body);
    }
    if (format == "xbm")
        return xbmSize(body);
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    return reader.size();
}

qint64 PanelPicture::declaredFrames(const QByteArray &body, const QByteArray &format)
{
    if (format == "gif")
        return std::max<qint64>(1, gifLayout(body).frames);
    if (format == "png")
        return pngLayout(body).frames;
    return 1;
}
