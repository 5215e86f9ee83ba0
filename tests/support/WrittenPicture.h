#pragma once

#include <QByteArray>
#include <QSize>

// Reads a body a web panel's engine got as a picture the program wrote (PictureRebuild) would
// be written, and nothing else: a PNG of one frame (its header first, then only the chunks Qt's
// writer writes, no animation chunk, its end last) or a GIF as GifWriter writes it (the
// screen, a loop block or none, then for each frame a graphic control of 4 bytes and an image
// covering the screen with its own colour table and data, the trailer the last byte). Any
// other body, a picture as a host sent it among them, reads as no frame.
namespace WrittenPicture {

struct Shape
{
    int frames = 0;
    QSize size;
};

Shape read(const QByteArray &body);

} // namespace WrittenPicture
