#pragma once

#include <QByteArray>
#include <QImage>

#include <atomic>
#include <functional>
#include <memory>

// One frame of a picture as a panel shows it: the whole picture at that moment, and how long it
// stays, in hundredths of a second (0 for a still picture).
struct PictureFrame
{
    QImage image;
    int delay = 0;
};

// The frames of a picture a web panel receives, decoded one at a time in the order they show.
// Each frame's size is known before it is decoded and must be admitted first; the decoder holds
// at most the frame it decodes and what the frames after it are drawn over. Not thread-bound:
// one thread at a time. A frame whose decoding finds cancelled set ends the picture: GIF and
// PNG look at it each row, Qt's readers at each read of the body (a JPEG's every 4 KiB; a
// WebP's is read whole before it decodes).
class PictureFrames
{
public:
    // Whether a frame of size may be decoded; asked once before each frame.
    using Admit = std::function<bool(const QSize &size)>;

    virtual ~PictureFrames() = default;

    // Decodes the next frame into frame once admit agreed to its size; false at the end of the
    // picture, when admit refused, or where the picture breaks (the frames before stand).
    virtual bool next(PictureFrame *frame, const Admit &admit) = 0;
    // How often an animation plays after its first time, as a loop block counts it (0: for
    // ever), or -1 to play it once. Known once the first frame is decoded.
    virtual int loops() const = 0;

    // The decoder of body, a picture of format (PanelPicture::format): GIF with giflib, PNG with
    // libpng (an animated one frame by frame), every other format with Qt's image reader.
    static std::unique_ptr<PictureFrames> open(const QByteArray &body, const QByteArray &format,
                                               const std::atomic_bool &cancelled);
};
