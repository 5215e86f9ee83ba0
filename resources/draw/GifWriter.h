#pragma once

#include <QByteArray>
#include <QList>

class QImage;

// Writes an animated GIF89a (Qt reads GIF but cannot write it): every frame is mapped to one
// fixed palette (a 6x6x6 colour cube, a grey ramp and one transparent entry for pixels less
// than half opaque) and stored with literal LZW codes, which every GIF reader decodes. The
// animation loops for ever.
class GifWriter
{
public:
    // All frames have the first frame's size; delay in hundredths of a second per frame.
    static QByteArray encode(const QList<QImage> &frames, int delayCentiseconds);
};
