// A picture a web panel's page brings, decoded and written anew as the panel does it
// (PictureRebuild): the picture the engine would get decodes in Qt's reader, every frame, to
// no more frames and no more pixels than were counted, and the counting never passes the
// page's pixels. A picture that yields none gives back every pixel it took.

#include "FuzzSupport.h"

#include <core/panels/PanelPicture_p.h>
#include <core/services/PictureBound.h>
#include <core/panels/PictureRebuild_p.h>
#include <core/panels/PixelBudget_p.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::ensureApplication();
    const QByteArray body = FuzzSupport::bytes(data, size);
    const QByteArray format = PanelPicture::format(body);
    if (format.isEmpty())
        return 0;
    PixelBudget page;
    const std::atomic_bool cancelled{false};
    const std::optional<PictureRebuild::Rebuilt> rebuilt = PictureRebuild::rebuild(body, format, page, cancelled, std::numeric_limits<int>::max());
    FUZZ_CHECK(page.left() >= 0 && page.left() <= PictureBound::PagePixels);
    if (!rebuilt) {
        FUZZ_CHECK(page.left() == PictureBound::PagePixels);
        return 0;
    }
    FUZZ_CHECK(rebuilt->frames >= 1);
    FUZZ_CHECK(rebuilt->pixels == PictureBound::PagePixels - page.left());

    QBuffer buffer;
    buffer.setData(rebuilt->body);
    buffer.open(QIODevice::ReadOnly);
    const bool animation = rebuilt->contentType == "image/gif";
    FUZZ_CHECK(animation ? rebuilt->frames >= 2 : rebuilt->frames == 1);
    QImageReader reader(&buffer, animation ? "gif" : "png");
    reader.setAutoDetectImageFormat(false);
    qint64 frames = 0;
    qint64 pixels = 0;
    QImage frame;
    while (reader.read(&frame)) {
        ++frames;
        pixels += qint64(frame.width()) * frame.height();
        FUZZ_CHECK(frames <= rebuilt->frames);
        FUZZ_CHECK(pixels <= rebuilt->pixels);
        if (!animation)
            break;
    }
    FUZZ_CHECK(frames == rebuilt->frames);
    return 0;
}
