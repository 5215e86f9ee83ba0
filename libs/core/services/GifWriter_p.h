#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>

class QImage;
struct GifFileType;

// Writes an animation as a GIF89a, frame by frame (Qt reads GIF but cannot write it), with
// giflib. Every frame covers the whole screen with a colour table of its own and a transparent
// index: its own colours where they are at most 255, else 255 found by median cut; a pixel less
// than half opaque is transparent. Each frame is drawn on a cleared screen (disposal: restore
// to the background), so that it shows what it holds and nothing of the frame before.
class GifWriter
{
public:
    // An animation of frames of size; loops: the count of a loop block ("NETSCAPE2.0"; 0 plays
    // it for ever), or -1 for none (played once).
    GifWriter(const QSize &size, int loops);
    ~GifWriter();
    GifWriter(const GifWriter &) = delete;
    GifWriter &operator=(const GifWriter &) = delete;

    // Adds frame, of the animation's size, shown for delay hundredths of a second; false once
    // writing failed.
    bool add(const QImage &frame, int delay);
    // The animation, ended by its trailer; empty when writing failed. Nothing can be added
    // afterwards.
    QByteArray finish();
    // The bytes written so far.
    qint64 size() const { return m_bytes.size(); }

    // frames, each of the first's size or scaled to it, shown delay hundredths of a second each
    // and looping for ever: the program's own animations.
    static QByteArray encode(const QList<QImage> &frames, int delay);

private:
    QSize m_size;
    QByteArray m_bytes;
    GifFileType *m_gif = nullptr;
};
