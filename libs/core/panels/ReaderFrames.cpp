#include "ReaderFrames_p.h"

#include "PanelPicture_p.h"
#include <core/services/PictureBound.h>

ReaderFrames::ReaderFrames(const QByteArray &body, const QByteArray &format, const std::atomic_bool &cancelled)
    : m_body(format == "jpeg"  ? PanelPicture::jpegWithoutKeptSegments(body, &m_jpegScans)
             : format == "bmp" ? PanelPicture::bmpWithHeaderQtReads(body)
                               : body)
    , m_format(format)
    , m_cancelled(cancelled)
    , m_device(m_body, cancelled)
{
    m_reader.setDevice(&m_device);
    m_reader.setFormat(format);
    m_reader.setAutoDetectImageFormat(false);
    m_reader.setAutoTransform(false);
}

bool ReaderFrames::next(PictureFrame *frame, const Admit &admit)
{
    if (m_read == 0) {
        if (m_jpegScans > MaxJpegScans)
            return false;
        // Qt's WebP reader makes an animation's canvas as soon as it is asked anything.
        if (m_format == "webp" && !PictureBound::admits(PanelPicture::webpCanvas(m_body)))
            return false;
        m_animation = m_format != "ico" && m_reader.supportsAnimation();
    } else if (!m_animation || (m_reader.imageCount() > 0 && m_read >= m_reader.imageCount())) {
        return false;
    }
    QSize size = m_reader.size();
    // A BMP whose rows run top down declares a negative height, which Qt's reader reads so.
    if (m_format == "bmp" && size.height() < 0 && size.height() > INT_MIN)
        size.setHeight(-size.height());
    if (m_format == "ico") {
        const int icon = PanelPicture::largestIcon(m_body, &size);
        if (icon < 0 || !m_reader.jumpToImage(icon))
            return false;
    }
    if (!size.isValid() || size.isEmpty() || !admit(size))
        return false;
    QImage image;
    // A frame whose input ran out at the flag reads as far as it came: none of it shows.
    if (!m_reader.read(&image) || m_cancelled.load() || image.size() != size)
        return false;
    frame->image = image;
    frame->delay = m_animation ? (m_reader.nextImageDelay() + 5) / 10 : 0;
    ++m_read;
    return true;
}

int ReaderFrames::loops() const
{
    // Qt counts -1 for ever and 0 for none; a loop block 0 for ever.
    const int count = m_reader.loopCount();
    return count < 0 ? 0 : count == 0 ? -1 : count;
}
