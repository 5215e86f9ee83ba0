/*
 * Judges a focus mark from two pictures of the same area, one taken without the focus and one with
 * it. A pixel counts as marked when its colour differs between the two by the mark contrast.
 * coverage walks each required side and counts the positions with a marked pixel in a band across
 * the edge, and markFault demands that every such position be covered. It then takes the most
 * frequent marked colour near the edge as the mark, and compares it through the WCAG luminance
 * ratio with the most frequent colours of a ring outside and of the interior.
 */
#include "Contrast.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPair>
#include <QRect>
#include <QtGlobal>

#include <cmath>
#include <functional>

namespace Contrast {

namespace {

// Forces the alpha byte to 255. A colour's alpha then plays no part in contrast, and two pixels
// that differ only in alpha count as the same colour.
QRgb opaque(const QImage &image, const QPoint &point)
{
    return image.pixel(point) | 0xff000000;
}

bool marked(const QImage &before, const QImage &after, const QPoint &point)
{
    // Points outside the picture count as unmarked, so a side lying on the window's border can
    // only be covered from inside.
    return before.rect().contains(point)
           && Contrast::ratio(opaque(before, point), opaque(after, point)) >= MarkContrast;
}

// The share of the positions along one side of rect where the pictures differ by the mark's
// contrast somewhere from 2 px outside the edge to 3 px inside; the rounded corners left out.
double coverage(const QImage &before, const QImage &after, const QRect &rect, Side side)
{
    const bool across = side == Top || side == Bottom;
    const int length = across ? rect.width() : rect.height();
    int covered = 0;
    // Leaves out 4 px at each end for rounded corners. For example, a 100 px side checks 92
    // positions, each across 6 depths. The break counts each position once.
    for (int along = 4; along < length - 4; ++along) {
        for (int depth = -2; depth <= 3; ++depth) {
            const QPoint point = side == Top      ? QPoint(rect.left() + along, rect.top() + depth)
                                 : side == Bottom ? QPoint(rect.left() + along, rect.bottom() - depth)
                                 : side == Left   ? QPoint(rect.left() + depth, rect.top() + along)
                                                  : QPoint(rect.right() - depth, rect.top() + along);
            if (marked(before, after, point)) {
                ++covered;
                break;
            }
        }
    }
    // A side of 8 px or less yields 0, so it always fails when it is required.
    return length > 8 ? double(covered) / (length - 8) : 0.0;
}

// The most frequent colour of image within area among the points take() accepts.
QRgb commonColour(const QImage &image, const QRect &area, const std::function<bool(const QPoint &)> &take)
{
    QHash<QRgb, int> counts;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (take(QPoint(x, y)))
                ++counts[opaque(image, QPoint(x, y))];
        }
    }
    // With no accepted point, the result is 0. When two colours tie, the winner depends on QHash's
    // iteration order.
    QRgb common = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            common = it.key();
            most = it.value();
        }
    }
    return common;
}

} // namespace

double luminance(QRgb rgb)
{
    // sRGB channel linearisation, weighted by the eye's sensitivity: white gives 1, black gives 0.
    auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double ratio(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 keeps the denominator above zero. For example, white on black gives 1.05 / 0.05 =
    // 21.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QString markFault(const QImage &before, const QImage &after, const QRect &rect, int sides)
{
    const QList<QPair<Side, QString>> names{{Top, QStringLiteral("top")},
                                            {Bottom, QStringLiteral("bottom")},
                                            {Left, QStringLiteral("left")},
                                            {Right, QStringLiteral("right")}};
    for (const auto &side : names) {
        // Sides that are not required count as fully covered. The first required side short of 100
        // % is returned with its rounded share.
        const double share = sides & side.first ? coverage(before, after, rect, side.first) : 1.0;
        if (share < 1.0)
            return QStringLiteral("%1 side marked along %2 %").arg(side.second).arg(share * 100, 0, 'f', 0);
    }
    // Excluding edge keeps the mark's candidates to a band from 2 px outside rect to 2 px inside
    // it.
    const QRect edge = rect.adjusted(3, 3, -3, -3);
    const QRgb mark = commonColour(after, rect.adjusted(-2, -2, 2, 2), [&](const QPoint &point) {
        return !edge.contains(point) && marked(before, after, point);
    });
    const QRect near = rect.adjusted(-3, -3, 3, 3);
    // The surroundings are the pixels 4 to 6 px outside rect, beyond the band where the mark may
    // reach.
    const QRgb surroundings = commonColour(after, rect.adjusted(-6, -6, 6, 6), [&](const QPoint &point) {
        return !near.contains(point);
    });
    // The fill is the interior from 4 px inside, taken from the focused picture.
    const QRgb fill = commonColour(after, rect.adjusted(4, 4, -4, -4), [](const QPoint &) { return true; });
    const double outside = Contrast::ratio(mark, surroundings);
    // When the fill itself is the mark colour (the whole inside changes), there is no inner edge
    // to judge, so the inner contrast counts as passing.
    const double inside = fill == mark ? MarkContrast : Contrast::ratio(mark, fill);
    if (outside < MarkContrast || inside < MarkContrast) {
        return QStringLiteral("mark %1: %2 : 1 against the surroundings %3, %4 : 1 against the fill %5")
            .arg(QColor(mark).name())
            .arg(outside, 0, 'f', 2)
            .arg(QColor(surroundings).name())
            .arg(inside, 0, 'f', 2)
            .arg(QColor(fill).name());
    }
    return QString();
}

} // namespace Contrast
