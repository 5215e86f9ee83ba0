#pragma once

#include <QByteArray>
#include <QSize>

// What a web panel looks at in a body before it decodes it as a picture (PictureRebuild). The
// reply's type decides first: only a body of no type or of a picture's type is a picture. The
// engine would decode PNG, JPEG, GIF, BMP, ICO/CUR and WebP itself, recognised by their
// leading bytes, and hand any other body to Qt's image readers, which recognise their formats
// by content: every such body is a picture here, and none reaches the engine as it came.
class PanelPicture
{
public:
    // The engine's own format of body by its leading bytes ("png", "jpeg", "gif", "bmp", "ico",
    // "webp"); empty for none.
    static QByteArray engineFormat(const QByteArray &body);
    // Where contentType (the reply's) names no type, or a picture's, the engine's own format,
    // else the format one of Qt's image readers recognise in body (PBM, PGM, PPM, XBM, XPM,
    // TGA, TIFF, WBMP: those that decode the size their header declares); empty when body is
    // no picture. HTML, XML, text (a C header's "#define" first is no XBM) and SVG, which the
    // engine draws as a document, are none. No reader is asked that would decode to answer
    // (Qt's GIF and XBM readers).
    static QByteArray format(const QByteArray &body, const QByteArray &contentType = QByteArray());
    // The size the two "#define" lines of an XBM header declare, read as Qt's XBM reader reads
    // them (each "#define", a name and a number); invalid where body has no such header. Qt's
    // reader decodes a picture of that size to tell whether it can read it, up to 32767 pixels a
    // side, wherever the engine asks it about a body, whatever the body's type.
    static QSize xbmSize(const QByteArray &body);
    // The canvas of body, a WebP, as its first chunk declares it: the extended form's, else the
    // lossy or lossless frame's. Qt's reader makes the canvas of an animation as soon as it is
    // asked anything about it.
    static QSize webpCanvas(const QByteArray &body);
    // The entry of body, an icon or cursor, that the engine shows: the largest its directory
    // names (a side of 0 is 256), the one of more bits among equals. -1 where the directory
    // cannot be read, or where that entry's picture, a bitmap or a PNG, declares another size
    // than its directory does (the engine does not show it); else size is its size.
    static int largestIcon(const QByteArray &body, QSize *size);
    // The gamma that body, a PNG, declares for its pixels before its data (gAMA, or sRGB's);
    // 0 for none.
    static double pngGamma(const QByteArray &body);
    // body, a JPEG, without the segments before its scan that Qt's reader keeps (comments,
    // EXIF, colour profiles: every application segment but JFIF's and Adobe's, which the
    // decoder reads for the colours): it adds each to a list it walks to its end first, so that
    // a picture of many of them costs the square of their count (4 MiB of them, hours). The
    // engine applied neither orientation nor profile. scans: the count of its scans (start of
    // scan markers) read on the way. Linear in the body.
    static QByteArray jpegWithoutKeptSegments(const QByteArray &body, int *scans);
    // body, a BMP, with an info header of a size Qt's reader refuses and the engine read (OS/2's
    // of 16 to 64 bytes, Windows' of 52 and 56 holding the colour masks) written as the plain
    // one of 40 bytes, followed by the masks where the pixels are bit fields; any other body as
    // it is. Linear in the body.
    static QByteArray bmpWithHeaderQtReads(const QByteArray &body);
};
