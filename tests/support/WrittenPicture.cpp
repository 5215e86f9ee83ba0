/*
 * Checks that a body has exactly the layout the program's own writers produce and returns its
 * frames and size, or an empty Shape of zero frames for anything else. read() picks the parser by
 * the first three bytes. Both parsers read through helpers that give -1 past the end, so a cut-off
 * body fails a comparison instead of reading out of range.
 */
#include "WrittenPicture.h"

#include <QList>
#include <QtEndian>

namespace {

int byteAt(const QByteArray &data, int at)
{
    // -1 for an index outside the body, a value no length or marker test accepts.
    return at >= 0 && at < data.size() ? uchar(data.at(at)) : -1;
}

int little16(const QByteArray &data, int at)
{
    return at >= 0 && at + 2 <= data.size() ? qFromLittleEndian<quint16>(data.constData() + at) : -1;
}

// The chunks Qt's PNG writer writes.
const QList<QByteArray> kWrittenChunks{"IHDR", "PLTE", "tRNS", "gAMA", "pHYs", "IDAT", "IEND"};

WrittenPicture::Shape png(const QByteArray &body)
{
    if (!body.startsWith("\x89PNG\r\n\x1a\n") || body.mid(12, 4) != "IHDR")
        return {};
    const QSize size(int(qFromBigEndian<quint32>(body.constData() + 16)), int(qFromBigEndian<quint32>(body.constData() + 20)));
    for (int at = 8; at + 12 <= body.size();) {
        // Read unsigned and widened to 64 bits, so a length above INT_MAX stays positive and fails
        // the overrun test below.
        const qint64 length = qFromBigEndian<quint32>(body.constData() + at);
        const QByteArray type = body.mid(at + 4, 4);
        if (!kWrittenChunks.contains(type)
            || length > body.size() - at - 12)
            return {};
        // Each chunk is 12 bytes of length, type and checksum plus its data: a 13-byte IHDR at 8
        // moves at to 33.
        at += 12 + int(length);
        if (type == "IEND")
            return at == body.size() ? WrittenPicture::Shape{1, size} : WrittenPicture::Shape{};
    }
    return {};
}

// Past the data sub-blocks at at; -1 where the body ends first.
int afterSubBlocks(const QByteArray &body, int at)
{
    // Each sub-block is a length byte and that many bytes; a zero length ends the run, and -1 past
    // the end also stops the loop.
    for (int length = byteAt(body, at); length > 0; length = byteAt(body, at))
        at += 1 + length;
    return byteAt(body, at) == 0 ? at + 1 : -1;
}

WrittenPicture::Shape gif(const QByteArray &body)
{
    if (!body.startsWith("GIF89a") || (byteAt(body, 10) & 0x80) != 0)
        return {};
    const QSize size(little16(body, 6), little16(body, 8));
    int at = 13;
    if (body.mid(at, 16) == QByteArray("\x21\xff\x0bNETSCAPE2.0\x03\x01", 16) && byteAt(body, at + 18) == 0)
        at += 19;
    int frames = 0;
    while (byteAt(body, at) == 0x21) {
        // A graphic control of 4 bytes, then an image covering the screen with a table of its own.
        if (byteAt(body, at + 1) != 0xf9 || byteAt(body, at + 2) != 4 || byteAt(body, at + 7) != 0
            || byteAt(body, at + 8) != 0x2c || little16(body, at + 9) != 0 || little16(body, at + 11) != 0
            || little16(body, at + 13) != size.width() || little16(body, at + 15) != size.height()
            || (byteAt(body, at + 17) & 0xc0) != 0x80)
            return {};
        // Skip the 18 bytes checked above and the frame's colour table of 3 bytes for each of
        // 2^(n+1) entries: with n = 7 that is 768 bytes.
        at += 18 + (3 << ((byteAt(body, at + 17) & 7) + 1));
        if (byteAt(body, at) < 2 || byteAt(body, at) > 8)
            return {};
        at = afterSubBlocks(body, at + 1);
        if (at < 0)
            return {};
        ++frames;
    }
    // The loop stops at the first byte that is not an extension, which must be the trailer and the
    // body's last byte.
    return at == body.size() - 1 && byteAt(body, at) == 0x3b ? WrittenPicture::Shape{frames, size} : WrittenPicture::Shape{};
}

} // namespace

namespace WrittenPicture {

Shape read(const QByteArray &body)
{
    return body.startsWith("GIF") ? gif(body) : png(body);
}

} // namespace WrittenPicture
