#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>

#include <atomic>

struct GifFileType;

// Writes an animation as a GIF89a, frame by frame (Qt reads GIF but cannot write it), with
// giflib. Every frame covers the whole screen with a colour table of its own: its own colours
// where they are at most 256, else 256 found by median cut; a pixel less than half opaque is
// transparent. Each frame is drawn on a cleared screen (disposal: restore to the background),
// so that it shows what it holds and nothing of the frame before. A frame takes a transparent
// index, and one colour less, only where it has transparent pixels or the next frame has: it
// is cleared to transparency then (readers that take a colour for the background, Qt's, take
// transparency where the cleared frame declares it). Each frame is written once the next is
// known; the first is written again declaring transparency once a later frame does (Qt's reader
// makes the screen opaque for good otherwise), and kept until then.
class GifWriter
{
public:
    // An animation of frames of size; loops: the count of a loop block ("NETSCAPE2.0"; 0 plays
    // it for ever), or -1 for none (played once). Writing fails once cancelled, where given, is
    // set (looked at each row).
    GifWriter(const QSize &size, int loops, const std::atomic_bool *cancelled = nullptr);
    ~GifWriter();
    GifWriter(const GifWriter &) = delete;
    GifWriter &operator=(const GifWriter &) = delete;

    // Adds frame, of the animation's size, shown for delay hundredths of a second; false once
    // writing failed.
    bool add(const QImage &frame, int delay);
    // The animation, ended by its trailer; empty when writing failed. Nothing can be added
    // afterwards.
    QByteArray finish();
    // The bytes written so far: all but the last frame's.
    qint64 size() const { return m_bytes.size(); }

    // frames, each of the first's size or scaled to it, shown delay hundredths of a second each
    // and looping for ever: the program's own animations.
    static QByteArray encode(const QList<QImage> &frames, int delay);

private:
    // Writes the frame held back; exposed: the next frame has transparent pixels.
    bool writePending(bool exposed);
    bool writeFrame(const QImage &frame, int delay, bool transparent);
    // Ends writing as failed: false.
    bool fail();

    QSize m_size;
    const std::atomic_bool *m_cancelled;
    QByteArray m_bytes;
    GifFileType *m_gif = nullptr;
    // The last frame added, in ARGB32, not yet written.
    QImage m_pending;
    int m_pendingDelay = 0;
    bool m_pendingTransparent = false;
    int m_written = 0;
    // The first frame, while it declares no transparency, and where its bytes are.
    QImage m_first;
    int m_firstDelay = 0;
    int m_firstAt = 0;
    int m_firstEnd = 0;
    bool m_firstTransparent = false;
};
