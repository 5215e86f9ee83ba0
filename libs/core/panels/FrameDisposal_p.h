#pragma once

#include <QImage>
#include <QRect>

// What becomes of an animation's frame before the next is drawn on the canvas: it stays, its
// place is cleared, or what it covered is put back.
class FrameDisposal
{
public:
    enum Kind { Keep, Background, Previous };

    // The frame about to be drawn at place on canvas goes as kind; what it covers is kept for
    // Previous.
    void frameAt(const QImage &canvas, const QRect &place, Kind kind);
    // Takes the frame drawn last off canvas as its kind says.
    void takeBack(QImage *canvas);

private:
    QImage m_covered;
    QRect m_place;
    Kind m_kind = Keep;
};
