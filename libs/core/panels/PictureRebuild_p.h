#pragma once

#include <QByteArray>

#include <atomic>
#include <optional>

class PixelBudget;

// A picture a web panel received, decoded by the program and written anew, so that the
// engine decodes only what the program wrote: one frame as a PNG (PngWriter), an animation as a
// GIF of the frames decoded, with their delays and the loop count (GifWriter). Decoded frame by
// frame (PictureFrames), each frame's size admitted before it is decoded: at most
// PictureBound::MaxSide either way, its area taken from the page's pixels (PixelBudget).
// Decoding stops at the first frame that does not fit, or once cancelled (looked at each row a
// GIF or PNG decodes and each row written): the picture is none, as it was when the engine
// counted its frames before it decoded any. A picture larger than PictureBound::ShownSide
// either way is written scaled to fit, its proportions kept; its frames count at the size they
// came. It ends at a frame that
// does not decode: the frames before it are the picture (a GIF cut after a whole frame shows
// it). An animation ends after MaxFrames frames. A TIFF is none (libtiff inflates whatever a
// tile declares), and so is a picture whose rebuilt body would pass maxBytes, the cap the body
// that came had to keep: writing stops there. A picture that is none gives its pixels back.
// Blocking; for the panels' decoding threads.
class PictureRebuild
{
public:
    struct Rebuilt
    {
        QByteArray body;
        // "image/png" or "image/gif".
        QByteArray contentType;
        qint64 frames = 0;
        // The pixels the frames took from the budget, their areas summed.
        qint64 pixels = 0;
    };

    // Three times the 350 frames that large sharing services accept in an animated GIF: every
    // frame is written over the whole screen, and the count bounds the time of a rebuild.
    static constexpr qint64 MaxFrames = 1000;

    // body: a picture of format (PanelPicture::format).
    static std::optional<Rebuilt> rebuild(const QByteArray &body, const QByteArray &format, PixelBudget &budget,
                                          const std::atomic_bool &cancelled, qint64 maxBytes);
};
