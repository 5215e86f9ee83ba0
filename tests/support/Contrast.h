#pragma once

#include <QRgb>
#include <QString>

class QImage;
class QRect;

// WCAG 2.x contrast of colours read from a picture: text needs 4.5 : 1, focus marks, icons
// and other graphics 3 : 1 against the colours next to them.
namespace Contrast {

// WCAG 2.x non-text contrast: a focus mark against what surrounds it.
constexpr double MarkContrast = 3.0;

// The sides of a rectangle a focus mark must cover.
enum Side { Top = 1, Bottom = 2, Left = 4, Right = 8, AllSides = Top | Bottom | Left | Right };

// The relative luminance of an opaque colour, 0 (black) to 1 (white).
double luminance(QRgb rgb);

// The contrast ratio of two colours, 1 (the same) to 21 (black on white).
double ratio(QRgb a, QRgb b);

// What is wrong with the focus mark around rect, read from pictures of one place without and
// with the focus; empty when nothing is: one of the sides (Side flags) where the focused
// picture does not differ from the unfocused one by 3 : 1, or a mark whose colour (the most
// frequent one of the changed pixels at the edge) stands out less than 3 : 1 against the fill
// inside (unless the mark is the fill) or the surroundings outside.
QString markFault(const QImage &before, const QImage &after, const QRect &rect, int sides = AllSides);

} // namespace Contrast
