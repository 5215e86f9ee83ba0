#pragma once

#include "FrameDisposal_p.h"
#include "PictureFrames_p.h"

#include <QVector>

// The frames of a PNG, decoded with libpng: an animated PNG's (an animation control before the
// picture's data) as the engine animates it, else the still picture. Each frame is a PNG of its
// own made of the picture's header with the frame's size, its palette and transparency and the
// frame's data, decoded without gamma or colour profile, as Qt's reader decodes it; an
// animation's frames are drawn over or in place of their area of the canvas and left, cleared
// or taken back as their controls say. Every frame counts at the canvas's size. A frame whose
// area leaves the canvas, or that does not decode, ends the picture.
class PngFrames : public PictureFrames
{
public:
    PngFrames(const QByteArray &body, const std::atomic_bool &cancelled);

    bool next(PictureFrame *frame, const Admit &admit) override;
    int loops() const override { return m_loops; }

private:
    struct Frame
    {
        // Where the frame's control begins in the body; -1 for the still picture.
        int control = -1;
        // Where the frame's data lie: the data of IDAT chunks, or of fdAT chunks after their
        // sequence numbers.
        QVector<QPair<int, int>> data;
    };

    void read();
    // The frame's pixels, of size; null where they do not decode to it.
    QImage decoded(const Frame &frame, const QSize &size) const;

    QByteArray m_body;
    const std::atomic_bool &m_cancelled;
    QSize m_canvasSize;
    // The header's fields after the size, and the palette and transparency chunks.
    QByteArray m_header;
    QByteArray m_palette;
    bool m_alpha = false;
    QVector<Frame> m_frames;
    int m_next = 0;
    int m_loops = -1;
    QImage m_canvas;
    // What becomes of the last frame shown before the next is drawn.
    FrameDisposal m_shown;
};
