#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QRect>
#include <QRgb>
#include <QString>
#include <QVector>

// GIF files built block by block, as tests need them: legal ones of every feature and ones
// that bend the format. Pixel data are literal LZW codes of 9 bits with a clear code before the
// table would grow, which every GIF reader decodes.
namespace GifBytes {

// "GIF89a", a logical screen of width x height and a global colour table of colours (padded to
// a power of two; none when empty).
QByteArray header(int width, int height, const QVector<QRgb> &colours);
// A loop block ("NETSCAPE2.0" or another application's name) of count.
QByteArray loop(int count, const QByteArray &application = "NETSCAPE2.0");
// A graphic control: disposal method, delay in hundredths of a second, transparent index (-1
// for none).
QByteArray control(int disposal, int delay, int transparent = -1);
// An image at place of indices, one per pixel row by row, with a local colour table of
// colours when given, interlaced when asked.
QByteArray image(const QRect &place, const QVector<uchar> &indices, const QVector<QRgb> &colours = {},
                 bool interlaced = false);
// An image of place filled with index.
QByteArray filled(const QRect &place, uchar index);
QByteArray comment(const QByteArray &text);
inline QByteArray trailer()
{
    return QByteArray(1, '\x3b');
}

// A looping animation of frames frames of side x side pixels, red and blue in turn.
QByteArray animation(int side, int frames);
// The blocks that two reviews put between an animation's colour table and its frames, each
// read differently by different readers so that frames hide from one of them: a graphic
// control whose size says 0 (holding the trailer's byte) or 5, an application extension
// "NETSCAPE2.0" or "ANIMEXTS1.0" whose first sub-block is 0, 1 or 2 bytes long and is followed
// by 00 3B 00, and a trailer followed by a byte. Each name with its blocks.
QList<QPair<QString, QByteArray>> hidingBlocks();
// gif with blocks put in after its header and global colour table.
QByteArray withBlocks(const QByteArray &gif, const QByteArray &blocks);

} // namespace GifBytes
