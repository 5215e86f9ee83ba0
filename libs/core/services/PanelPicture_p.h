#pragma once

#include <QByteArray>
#include <QSize>

// What a web panel's engine would decode a body to. The engine decodes PNG, JPEG, GIF, BMP,
// ICO/CUR and WebP itself, recognised by their leading bytes whatever the reply's content type
// says; any other body it hands to Qt's image readers, which recognise their formats by content.
// The sizes and frames are read from the headers and blocks as the engine reads them, each
// format by its grammar: a block of a length the format fixes that says another, a byte that
// starts no block, or a GIF whose blocks end before its trailer, is no picture the engine may
// get. Blocks the format lets a reader skip by their length stay legal. Nothing is decoded,
// and the time is linear in the body.
class PanelPicture
{
public:
    // The engine's own format of body by its leading bytes ("png", "jpeg", "gif", "bmp", "ico",
    // "webp"); empty for none.
    static QByteArray engineFormat(const QByteArray &body);
    // The engine's own format, else the format one of Qt's image readers recognises in body;
    // empty when body is no picture. SVG is no picture here: the engine draws it as a document.
    static QByteArray format(const QByteArray &body);
    // The size the engine would decode body of that format to; invalid when it cannot be read
    // or breaks its format's grammar.
    static QSize declaredSize(const QByteArray &body, const QByteArray &format);
    // How many frames of that size the engine would decode of body: those of an animation (GIF,
    // animated PNG: the frames it holds, or declares where that is more), 1 for a still
    // picture. (The engine's WebP decoder takes no animation.)
    static qint64 declaredFrames(const QByteArray &body, const QByteArray &format);
};
