#include "PictureRebuild_p.h"

#include "GifWriter_p.h"
#include "PanelPicture_p.h"
#include <core/services/PictureBound.h>
#include "PictureFrames_p.h"
#include "PixelBudget_p.h"
#include "PngWriter_p.h"


std::optional<PictureRebuild::Rebuilt> PictureRebuild::rebuild(const QByteArray &body, const QByteArray &format,
                                                               PixelBudget &budget, const std::atomic_bool &cancelled,
                                                               qint64 maxBytes)
{
    // libtiff allocates and inflates a whole tile or strip as its header declares it, whatever
    // the picture's size, and browsers show no TIFF.
    if (format == "tiff")
        return std::nullopt;
    const std::unique_ptr<PictureFrames> frames = PictureFrames::open(body, format);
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
    PictureFrame frame;
    if (!frames->next(&frame, admit)) {
        if (refused)
            return none();
        giveBackUndecoded();
        // The engine corrects a PNG by the gamma it declares, as it did the picture that came.
        rebuilt.body = PngWriter::write(first.image, format == "png" ? PanelPicture::pngGamma(body) : 0);
        rebuilt.contentType = "image/png";
        return rebuilt.body.isEmpty() || rebuilt.body.size() > maxBytes ? none() : rebuilt;
    }
    rebuilt.frames = 2;
    GifWriter writer(first.image.size(), frames->loops());
    bool written = writer.add(first.image, first.delay) && writer.add(frame.image, frame.delay);
    first = PictureFrame();
    while (written && writer.size() <= maxBytes && rebuilt.frames < MaxFrames && frames->next(&frame, admit)) {
        ++rebuilt.frames;
        written = writer.add(frame.image, frame.delay);
    }
    if (refused)
        return none();
    giveBackUndecoded();
    rebuilt.body = writer.finish();
    rebuilt.contentType = "image/gif";
    return written && !rebuilt.body.isEmpty() && rebuilt.body.size() <= maxBytes ? rebuilt : none();
}
