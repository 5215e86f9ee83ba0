#pragma once

#include "PictureFrames_p.h"
#include "StoppingDevice_p.h"

#include <QImageReader>

// The frames of a picture that Qt's image reader decodes, asked for its format by name: one
// frame for a still picture, every frame of an animated WebP with its delay. An icon shows its
// largest picture, as the engine shows it, and only where that picture is of the size its
// directory says (PanelPicture::largestIcon): Qt's reader would decode a PNG inside at
// whatever size the PNG declares. A WebP's canvas is within PictureBound before the reader is
// asked anything; a JPEG goes to it without the segments it would keep
// (PanelPicture::jpegWithoutKeptSegments). Each frame is admitted at the size the reader reads
// from its header, and a frame that decodes to another size ends the picture. A JPEG of more
// than MaxJpegScans scans is not decoded: libjpeg decodes every scan it holds over the whole
// picture, however often one repeats, within one uninterruptible read. EXIF orientation is not
// applied, nor a colour profile, as the engine did not. The reader reads the body through a
// device that fails once cancelled is set, and a frame read after that ends the picture.
class ReaderFrames : public PictureFrames
{
public:
    ReaderFrames(const QByteArray &body, const QByteArray &format, const std::atomic_bool &cancelled);

    bool next(PictureFrame *frame, const Admit &admit) override;
    int loops() const override;

    // Ten times the scans of cjpeg's and jpegtran's progressive scripts (10), past any
    // encoder's script.
    static constexpr int MaxJpegScans = 100;

private:
    int m_jpegScans = 0;
    QByteArray m_body;
    QByteArray m_format;
    const std::atomic_bool &m_cancelled;
    StoppingDevice m_device;
    QImageReader m_reader;
    bool m_animation = false;
    int m_read = 0;
};
