/*
 * Encodes a QImage into an in-memory byte array through a QImageWriter on a QBuffer. Both public
 * functions share one helper that sets quality and progressive scan.
 */
#include "PictureBytes.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace {

QByteArray writtenBy(const QImage &image, const char *format, int quality, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    // An empty array stands for a failed write, dropping whatever bytes reached the buffer.
    return writer.write(image) ? bytes : QByteArray();
}

} // namespace

namespace PictureBytes {

QByteArray written(const QImage &image, const char *format, int quality)
{
    return writtenBy(image, format, quality, false);
}

QByteArray progressiveJpeg(const QImage &image)
{
    return writtenBy(image, "jpeg", -1, true);
}

} // namespace PictureBytes
