#pragma once

#include <QByteArray>

#include <atomic>

class QImage;

// Writes a picture as a PNG of 8 bits a channel, with transparency where the picture's format
// has it, its rows filtered by their left neighbours and deflated at zlib's fastest level: the
// engine inflates what any level wrote as fast, and a picture of 4096 x 4096 pixels is written
// in a fraction of the time Qt's writer takes. Nothing but the pixels, and the gamma where one
// is given (the engine corrects by it).
class PngWriter
{
public:
    // The PNG of image; gamma 0 for none. Empty where it cannot be written, or once cancelled,
    // where given, is set (looked at each row).
    static QByteArray write(const QImage &image, double gamma = 0, const std::atomic_bool *cancelled = nullptr);
    // A chunk of type holding data, its length before it and its checksum after it.
    static QByteArray chunk(const QByteArray &type, const QByteArray &data);
    // value as PNG writes numbers: four bytes, the most significant first.
    static QByteArray bigBytes(quint32 value);
};
