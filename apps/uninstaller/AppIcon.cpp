/*
 * Draws the uninstaller's icon with QPainter at 16, 32 and 48 pixels. Each size is drawn on a
 * transparent square, scaled so that the same 32-unit drawing fills it.
 */
#include "AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap drawn(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The coordinates below are on a 32 by 32 grid: at size 16 the scale is 0.5, so the box's
    // corner at (3, 9) lands at (1.5, 4.5).
    painter.scale(size / 32.0, size / 32.0);

    // The product's box.
    painter.setPen(QPen(QColor(0x1f, 0x4e, 0x8c), 1.5));
    painter.setBrush(QColor(0x4a, 0x90, 0xd9));
    painter.drawRoundedRect(QRectF(3, 9, 20, 20), 3, 3);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(QPointF(8, 19), QPointF(18, 19));

    // The red arrow leading out of it.
    QPainterPath arrow;
    arrow.moveTo(17, 3);
    arrow.lineTo(29, 3);
    arrow.lineTo(29, 15);
    arrow.lineTo(25, 11);
    arrow.lineTo(18, 18);
    arrow.lineTo(14, 14);
    arrow.lineTo(21, 7);
    arrow.closeSubpath();
    painter.setPen(QPen(QColor(0x8c, 0x1c, 0x1c), 1));
    painter.setBrush(QColor(0xd9, 0x3a, 0x3a));
    painter.drawPath(arrow);
    return pixmap;
}

} // namespace

QIcon AppIcon::icon()
{
    QIcon icon;
    // Each size is drawn on its own, so the icon gives a pixmap drawn for that size instead of
    // scaling down a larger one.
    for (const int size : {16, 32, 48})
        icon.addPixmap(drawn(size));
    return icon;
}
