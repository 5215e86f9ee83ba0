#pragma once

#include <QByteArray>

class QImage;

// Pictures as Qt's image writers write them, for the tests, benchmarks and fuzz seeds that
// need a picture's bytes.
namespace PictureBytes {

// image written as format ("png", "jpeg", "webp" …) at quality (-1: the writer's default);
// empty where the writer cannot write it.
QByteArray written(const QImage &image, const char *format, int quality = -1);
// image as a progressive JPEG: Qt's writer follows libjpeg's script of 10 scans.
QByteArray progressiveJpeg(const QImage &image);

} // namespace PictureBytes
