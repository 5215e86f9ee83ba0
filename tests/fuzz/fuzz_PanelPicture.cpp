// A picture a web panel's page brings: what the panel's reader admits (within PictureBound, its
// frames times its area within a page's pixels) Qt's image reader decodes, every frame, to no
// more frames and no larger frame than the reader counted.
//
// The engine decodes PNG, JPEG and WebP with libpng, libjpeg and libwebp and GIF, BMP and ICO
// with readers of its own, none of which can be called outside a page: Qt's readers stand in
// for them, and for the formats the engine hands to Qt.

#include "FuzzSupport.h"

#include <core/services/PanelPicture_p.h>
#include <core/services/PictureBound.h>
#include <core/services/PixelBudget_p.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::ensureApplication();
    const QByteArray body = FuzzSupport::bytes(data, size);
    const QByteArray format = PanelPicture::format(body);
    if (format.isEmpty())
        return 0;
    const QSize declared = PanelPicture::declaredSize(body, format);
    const qint64 frames = PanelPicture::declaredFrames(body, format);
    FUZZ_CHECK(frames >= 1);
    if (!PictureBound::admits(declared))
        return 0;
    PixelBudget page;
    if (!page.take(qint64(declared.width()) * declared.height() * frames))
        return 0;

    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    // Every frame of an animation is decoded; of a file of several pictures (an icon's entries)
    // one is, any of them.
    const bool animation = reader.supportsAnimation();
    qint64 decoded = 0;
    QImage frame;
    while (decoded < body.size() && reader.read(&frame)) {
        ++decoded;
        FUZZ_CHECK(frame.width() <= declared.width() && frame.height() <= declared.height());
        if (animation)
            FUZZ_CHECK(decoded <= frames);
        else if (!reader.jumpToNextImage())
            break;
    }
    return 0;
}
