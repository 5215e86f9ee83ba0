/*
 * Turns a list of images into the bytes of a looping animated GIF. encode writes the header and a
 * 256-entry palette built by paletteColour. For each frame it maps every pixel to an index with
 * nearestIndex and packs the indices through literalLzw into length-prefixed sub-blocks.
 * appendWord writes every 16-bit field.
 */
#include "GifWriter.h"

#include <QColor>
#include <QImage>

namespace {

// The last palette slot is named as the transparent index in every frame's graphic control block;
// the 216 cube entries and 39 greys fill the slots before it.
constexpr int kTransparent = 255;
constexpr int kCubeLevels = 6;
constexpr int kCubeSize = kCubeLevels * kCubeLevels * kCubeLevels; // 216
constexpr int kGreys = kTransparent - kCubeSize;                     // 39

// Indices below 216 give cube colours in steps of 51, so index 86 (levels 2,2,2) is (102,102,102).
// Indices 216 to 254 spread greys evenly from 0 to 255, and 255 gives white.
QRgb paletteColour(int index)
{
    if (index < kCubeSize) {
        const int r = index / 36, g = index / 6 % 6, b = index % 6;
        return qRgb(r * 51, g * 51, b * 51);
    }
    if (index < kTransparent) {
        const int grey = (index - kCubeSize) * 255 / (kGreys - 1);
        return qRgb(grey, grey, grey);
    }
    return qRgb(255, 255, 255);
}

int nearestIndex(QRgb pixel)
{
    if (qAlpha(pixel) < 128)
        return kTransparent;
    const QColor colour = QColor::fromRgba(pixel).toRgb();
    const int r = colour.red(), g = colour.green(), b = colour.blue();
    // Adding 25 before dividing by 51 rounds each channel to the nearest cube level, so 100
    // becomes level 2 (102) and 255 stays level 5.
    const int cube = (r + 25) / 51 * 36 + (g + 25) / 51 * 6 + (b + 25) / 51;
    // The mean of the channels is rounded onto the 39-step grey ramp; for (100,100,100) that is
    // step 15, a grey of exactly 100.
    const int grey = kCubeSize + ((r + g + b) / 3 * (kGreys - 1) + 127) / 255;
    auto distance = [&](int index) {
        const QRgb p = paletteColour(index);
        return (qRed(p) - r) * (qRed(p) - r) + (qGreen(p) - g) * (qGreen(p) - g)
               + (qBlue(p) - b) * (qBlue(p) - b);
    };
    // A pixel of (100,100,100) is 12 away from cube colour 102 but 0 away from the grey, so the
    // grey wins; ties go to the cube.
    return distance(grey) < distance(cube) ? grey : cube;
}

void appendWord(QByteArray &out, int value)
{
    // The low byte goes first, as GIF stores its 16-bit fields.
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

// LZW codes of 9 bits, least significant bit first. A clear code before the table would grow
// to 512 entries keeps the code width at 9, so plain literals are a valid stream.
QByteArray literalLzw(const QVector<uchar> &indices)
{
    constexpr int kClear = 256, kEnd = 257, kLiteralsPerClear = 250;
    QByteArray bytes;
    quint32 buffer = 0;
    int bits = 0;
    // Fewer than 8 bits remain after each code, so adding 9 never needs more than 16 bits of the
    // buffer.
    auto put = [&](int code) {
        buffer |= quint32(code) << bits;
        bits += 9;
        while (bits >= 8) {
            bytes.append(char(buffer & 0xff));
            buffer >>= 8;
            bits -= 8;
        }
    };
    for (int i = 0; i < indices.size(); ++i) {
        if (i % kLiteralsPerClear == 0)
            put(kClear);
        put(indices.at(i));
    }
    put(kEnd);
    if (bits > 0)
        bytes.append(char(buffer & 0xff));

    QByteArray blocks;
    // Image data goes out in sub-blocks of at most 255 bytes, each led by its length, and a
    // zero-length block ends the frame.
    for (int at = 0; at < bytes.size(); at += 255) {
        const QByteArray block = bytes.mid(at, 255);
        blocks.append(char(block.size()));
        blocks.append(block);
    }
    blocks.append('\0');
    return blocks;
}

} // namespace

QByteArray GifWriter::encode(const QList<QImage> &frames, int delayCentiseconds)
{
    if (frames.isEmpty())
        return QByteArray();
    const int width = frames.first().width();
    const int height = frames.first().height();

    QByteArray out("GIF89a");
    appendWord(out, width);
    appendWord(out, height);
    out.append(char(0xf7)); // global colour table of 256 entries, 8 bits per primary
    out.append('\0');       // background colour index
    out.append('\0');       // no aspect ratio
    for (int i = 0; i < 256; ++i) {
        const QRgb colour = paletteColour(i);
        out.append(char(qRed(colour)));
        out.append(char(qGreen(colour)));
        out.append(char(qBlue(colour)));
    }
    // Loop for ever.
    out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01", 16);
    appendWord(out, 0);
    out.append('\0');

    for (const QImage &source : frames) {
        // Each frame is stretched to the first frame's size, ignoring its aspect ratio, and is
        // made 32-bit ARGB so that scan lines read as QRgb values.
        const QImage frame = source.convertToFormat(QImage::Format_ARGB32)
                                 .scaled(width, height);
        // Graphic control: restore to background, transparent index, delay.
        out.append("\x21\xf9\x04", 3);
        out.append(char(0x09));
        appendWord(out, delayCentiseconds);
        out.append(char(kTransparent));
        out.append('\0');
        // Image descriptor covering the whole screen, no local table.
        out.append(',');
        appendWord(out, 0);
        appendWord(out, 0);
        appendWord(out, width);
        appendWord(out, height);
        out.append('\0');

        QVector<uchar> indices;
        indices.reserve(width * height);
        for (int y = 0; y < height; ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
            for (int x = 0; x < width; ++x)
                indices.append(uchar(nearestIndex(line[x])));
        }
        // Code size 8 makes the clear code 256 and the end code 257, matching the 9-bit codes that
        // literalLzw writes.
        out.append(char(8)); // minimum code size
        out.append(literalLzw(indices));
    }
    out.append(';');
    return out;
}
