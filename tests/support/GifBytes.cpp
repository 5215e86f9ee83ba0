/*
 * Assembles GIF files piece by piece for tests. The pieces are the screen header with an optional
 * colour table, extension blocks and image blocks, and callers join them in file order and end
 * with trailer(), as animation() does. Image data is stored without compression: each colour index
 * is its own 9-bit LZW code. withBlocks() splices arbitrary bytes right after the header and its
 * global table.
 */
#include "GifBytes.h"

namespace {

// Little-endian 16-bit word, as GIF stores sizes and positions; bits above 16 are dropped.
void appendWord(QByteArray &out, int value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

// The colour table's size field, and the table padded to 2^(field + 1) entries.
int tableField(const QVector<QRgb> &colours)
{
    // Example: 2 colours give field 0 (2 entries), 3 give 1 (4 entries), 5 give 2 (8 entries); no
    // colours or one colour give 0.
    int field = 0;
    while ((2 << field) < colours.size())
        ++field;
    return field;
}

QByteArray table(const QVector<QRgb> &colours)
{
    QByteArray out;
    const int entries = 2 << tableField(colours);
    for (int i = 0; i < entries; ++i) {
        // value() gives 0 past the list's end, so padding entries are black.
        const QRgb colour = colours.value(i);
        out.append(char(qRed(colour)));
        out.append(char(qGreen(colour)));
        out.append(char(qBlue(colour)));
    }
    return out;
}

// Codes of 9 bits, least significant bit first, a clear code before the decoder's table would
// reach 512 entries.
QByteArray literalLzw(const QVector<uchar> &indices)
{
    // After a clear, the decoder adds one entry per literal from 258 on; 250 literals end at entry
    // 507, so the table never reaches 512 and codes stay 9 bits wide.
    constexpr int Clear = 256, End = 257, LiteralsPerClear = 250;
    QByteArray bytes;
    quint32 buffer = 0;
    int bits = 0;
    const auto put = [&](int code) {
        // Code 256 into an empty buffer gives the byte 0x00 and leaves one bit pending.
        buffer |= quint32(code) << bits;
        bits += 9;
        while (bits >= 8) {
            bytes.append(char(buffer & 0xff));
            buffer >>= 8;
            bits -= 8;
        }
    };
    for (int i = 0; i < indices.size(); ++i) {
        if (i % LiteralsPerClear == 0)
            put(Clear);
        put(indices.at(i));
    }
    put(End);
    // Flushes the last partial byte, padded with zero bits.
    if (bits > 0)
        bytes.append(char(buffer & 0xff));
    // Minimum code size 8, then sub-blocks of at most 255 bytes each led by its length, then a
    // zero-length terminator.
    QByteArray blocks(1, char(8));
    for (int at = 0; at < bytes.size(); at += 255) {
        const QByteArray block = bytes.mid(at, 255);
        blocks.append(char(block.size()));
        blocks.append(block);
    }
    return blocks + QByteArray(1, '\0');
}

} // namespace

namespace GifBytes {

QByteArray header(int width, int height, const QVector<QRgb> &colours)
{
    QByteArray out("GIF89a");
    appendWord(out, width);
    appendWord(out, height);
    // 0x70 sets a colour resolution of 8 bits with no global table; 0xf0 adds the table flag and
    // the size field. The two zero bytes are background index and aspect ratio.
    out.append(char(colours.isEmpty() ? 0x70 : 0xf0 | tableField(colours)));
    out.append('\0');
    out.append('\0');
    return colours.isEmpty() ? out : out + table(colours);
}

QByteArray loop(int count, const QByteArray &application)
{
    QByteArray out("\x21\xff\x0b", 3);
    // The application name is padded with spaces or cut to exactly 11 bytes.
    out += application.leftJustified(11, ' ', true);
    out.append("\x03\x01", 2);
    appendWord(out, count);
    return out + QByteArray(1, '\0');
}

QByteArray control(int disposal, int delay, int transparent)
{
    QByteArray out("\x21\xf9\x04", 3);
    // Disposal goes in bits 2 to 4 and the transparency flag in bit 0: disposal 1 with transparent
    // 3 gives 0x05 and index 3.
    out.append(char((disposal << 2) | (transparent >= 0 ? 1 : 0)));
    appendWord(out, delay);
    out.append(char(transparent >= 0 ? transparent : 0));
    return out + QByteArray(1, '\0');
}

QByteArray image(const QRect &place, const QVector<uchar> &indices, const QVector<QRgb> &colours, bool interlaced)
{
    QByteArray out(1, '\x2c');
    appendWord(out, place.x());
    appendWord(out, place.y());
    appendWord(out, place.width());
    appendWord(out, place.height());
    // 0x80 is the local table flag with its size field, and 0x40 is the interlace flag.
    out.append(char((colours.isEmpty() ? 0 : 0x80 | tableField(colours)) | (interlaced ? 0x40 : 0)));
    if (!colours.isEmpty())
        out += table(colours);
    QVector<uchar> stored = indices;
    if (interlaced) {
        // Rows in the order of the four passes.
        stored.clear();
        // For height 5 the stored order is rows 0, 4, 2, 1, 3.
        for (const auto &pass : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}}) {
            for (int row = pass.first; row < place.height(); row += pass.second)
                stored += indices.mid(row * place.width(), place.width());
        }
    }
    return out + literalLzw(stored);
}

QByteArray filled(const QRect &place, uchar index)
{
    return image(place, QVector<uchar>(place.width() * place.height(), index));
}

QByteArray comment(const QByteArray &text)
{
    // The text is one sub-block with a single length byte, so it must be at most 255 bytes.
    return "\x21\xfe" + QByteArray(1, char(text.size())) + text + QByteArray(1, '\0');
}

QByteArray animation(int side, int frames)
{
    // Frames alternate index 0 (red) and 1 (blue), each with disposal 1 and a delay of 100.
    QByteArray gif = header(side, side, {qRgb(255, 0, 0), qRgb(0, 0, 255)}) + loop(0);
    for (int frame = 0; frame < frames; ++frame)
        gif += control(1, 100) + filled(QRect(0, 0, side, side), uchar(frame % 2));
    return gif + trailer();
}

QList<QPair<QString, QByteArray>> hidingBlocks()
{
    QList<QPair<QString, QByteArray>> blocks{
        {QStringLiteral("graphic control of size 0"), QByteArray("\x21\xf9\0\x3b\0\0\0\0", 8)},
        {QStringLiteral("graphic control of size 5"), QByteArray("\x21\xf9\x05\0\0\0\0\0\0", 9)},
        {QStringLiteral("byte after a trailer"), QByteArray("\x3b\0", 2)},
    };
    for (const char *application : {"NETSCAPE2.0", "ANIMEXTS1.0"}) {
        // For each application name, sub-blocks of 0, 1 and 2 bytes of 0x01 follow its 11-byte
        // name.
        for (int length = 0; length <= 2; ++length) {
            blocks.append({QStringLiteral("%1 sub-block of %2 bytes").arg(QLatin1String(application)).arg(length),
                           "\x21\xff\x0b" + QByteArray(application) + char(length) + QByteArray(length, '\x01')
                               + QByteArray("\0\x3b\0", 3)});
        }
    }
    return blocks;
}

QByteArray withBlocks(const QByteArray &gif, const QByteArray &blocks)
{
    const int flags = uchar(gif.at(10));
    // Byte 10 is the header's packed field; a global table of 3 << (size + 1) bytes follows the
    // 13-byte header. Example: 0xf1 gives 13 + 12 = 25.
    const int at = 13 + ((flags & 0x80) ? 3 << ((flags & 7) + 1) : 0);
    return gif.left(at) + blocks + gif.mid(at);
}

} // namespace GifBytes
