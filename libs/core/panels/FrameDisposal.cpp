/*
 * frameAt records where the next frame goes and how it is disposed, copying the pixels it covers
 * only for Previous. takeBack runs before the following frame and clears or restores that
 * rectangle with Source composition, so transparency replaces what is there rather than blending
 * with it.
 */
#include "FrameDisposal_p.h"

#include <QPainter>

void FrameDisposal::frameAt(const QImage &canvas, const QRect &place, Kind kind)
{
    m_covered = kind == Previous ? canvas.copy(place) : QImage();
    m_place = place;
    m_kind = kind;
}

void FrameDisposal::takeBack(QImage *canvas)
{
    if (m_kind == Background) {
        QPainter painter(canvas);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(m_place, Qt::transparent);
    } else if (m_kind == Previous && !m_covered.isNull()) {
        QPainter painter(canvas);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(m_place.topLeft(), m_covered);
    }
    m_covered = QImage();
    m_kind = Keep;
}
