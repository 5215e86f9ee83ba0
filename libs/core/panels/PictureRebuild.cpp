#include "PictureRebuild_p.h"

#include "GifWriter_p.h"
#include "PanelPicture_p.h"
#include <core/services/PictureBound.h>
#include "PictureFrames_p.h"
#include "PixelBudget_p.h"
#include "PngWriter_p.h"

namespace {

// The size a picture of size is handed to the engine at: within PictureBound::ShownSide either
// way, its proportions kept.
QSize shownSize(const QSize &size)
{
    if (size.width() <= PictureBound::ShownSide && size.height() <= PictureBound::ShownSide)
        return size;
    return size.scaled(PictureBound::ShownSide, PictureBound::ShownSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// frame, of the picture's size, scaled to shown; a frame of another size stays as it is.
QImage shownFrame(const QImage &frame, const QSize &pictureSize, const QSize &shown)
{
    return frame.size() == pictureSize && shown != pictureSize
               ? frame.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
               : frame;
}

} // namespace

std::optional<PictureRebuild::Rebuilt> PictureRebuild::rebuild(const QByteArray &body, const QByteArray &format,
                                                               PixelBudget &budget, const std::atomic_bool &cancelled,
                                                               qint64 maxBytes)
{
    // libtiff allocates and inflates a whole tile or strip as its header declares it, whatever
    // the picture's size, and browsers show no TIFF.
    if (format == "tiff")
        return std::nullopt;
    const std::unique_ptr<PictureFrames> frames = PictureFrames::open(body, format, cancelled);
    Rebuilt rebuilt;
    qint64 admitted = 0;
    qint64 lastArea = 0;
    // A frame was refused: past the bound or the page's pixels, or the page went.
    bool refused = false;
    const PictureFrames::Admit admit = [&](const QSize &size) {
        const qint64 area = qint64(size.width()) * size.height();
        refused = cancelled || !PictureBound::admits(size) || !budget.take(area);
        if (refused)
            return false;
        rebuilt.pixels += area;
        lastArea = area;
        ++admitted;
        return true;
    };
    // A frame admitted but not decoded is not shown.
    const auto giveBackUndecoded = [&] {
        if (admitted > rebuilt.frames) {
            budget.giveBack(lastArea);
            rebuilt.pixels -= lastArea;
            admitted = rebuilt.frames;
        }
    };
    const auto none = [&]() -> std::optional<Rebuilt> {
        budget.giveBack(rebuilt.pixels);
        return std::nullopt;
    };

    PictureFrame first;
    if (!frames->next(&first, admit)) {
        giveBackUndecoded();
        return none();
    }
    rebuilt.frames = 1;
    const QSize pictureSize = first.image.size();
    const QSize shown = shownSize(pictureSize);
    PictureFrame frame;
    if (!frames->next(&frame, admit)) {
        if (refused || cancelled)
            return none();
        giveBackUndecoded();
        // The engine corrects a PNG by the gamma it declares, as it did the picture that came.
        rebuilt.body = PngWriter::write(shownFrame(first.image, pictureSize, shown),
                                        format == "png" ? PanelPicture::pngGamma(body) : 0, &cancelled);
        rebuilt.contentType = "image/png";
        return rebuilt.body.isEmpty() || rebuilt.body.size() > maxBytes ? none() : rebuilt;
    }
    rebuilt.frames = 2;
    GifWriter writer(shown, frames->loops(), &cancelled);
    bool written = writer.add(shownFrame(first.image, pictureSize, shown), first.delay)
                   && writer.add(shownFrame(frame.image, pictureSize, shown), frame.delay);
    first = PictureFrame();
    while (written && writer.size() <= maxBytes && rebuilt.frames < MaxFrames && frames->next(&frame, admit)) {
        ++rebuilt.frames;
        written = writer.add(shownFrame(frame.image, pictureSize, shown), frame.delay);
    }
    if (refused || cancelled)
        return none();
    giveBackUndecoded();
    rebuilt.body = writer.finish();
    rebuilt.contentType = "image/gif";
    return written && !rebuilt.body.isEmpty() && rebuilt.body.size() <= maxBytes ? rebuilt : none();
}
