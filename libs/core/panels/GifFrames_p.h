#pragma once

#include "FrameDisposal_p.h"
#include "PictureFrames_p.h"


struct GifFileType;

// The frames of a GIF, read block by block with giflib, each drawn as browsers draw it: on a
// canvas of the logical screen (widened to hold the first frame), transparent at first; a
// frame's transparent pixels leave what lies below, and once shown it is left, cleared to
// transparency or taken back, as its graphic control says as the engine reads it. Every frame
// is decoded at the canvas's size, or at its own where that is larger. The picture ends at its
// trailer, at the end of its bytes after a complete block, at the first block giflib cannot
// read, or after a frame cut off, whose pixels read so far show, also where its bytes end
// inside a sub-block.
class GifFrames : public PictureFrames
{
public:
    GifFrames(const QByteArray &body, const std::atomic_bool &cancelled);
    ~GifFrames() override;

    bool next(PictureFrame *frame, const Admit &admit) override;
    int loops() const override { return m_loops; }

private:
    static int readBytes(GifFileType *gif, unsigned char *data, int length);
    void readExtension();
    bool drawFrame();
    // Reads the next row of the frame into line: the count of its pixels read, all of them but
    // where the body ends in it.
    int readLine(unsigned char *line, int width);

    QByteArray m_body;
    const std::atomic_bool &m_cancelled;
    // The body ends inside the sub-blocks of a block, before the bytes that close it.
    bool m_cut = false;
    int m_read = 0;
    GifFileType *m_gif = nullptr;
    // A frame was cut off: nothing follows it.
    bool m_ended = false;
    QImage m_canvas;
    // The graphic control of the next frame.
    int m_disposal = 0;
    int m_delay = 0;
    int m_transparent = -1;
    // What becomes of the last frame shown before the next is drawn.
    FrameDisposal m_shown;
    int m_loops = -1;
};
