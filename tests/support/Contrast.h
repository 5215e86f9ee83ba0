#pragma once

#include <QRgb>

// WCAG 2.x contrast of colours read from a picture: text needs 4.5 : 1, focus marks, icons
// and other graphics 3 : 1 against the colours next to them.
namespace Contrast {

// The relative luminance of an opaque colour, 0 (black) to 1 (white).
double luminance(QRgb rgb);

// The contrast ratio of two colours, 1 (the same) to 21 (black on white).
double ratio(QRgb a, QRgb b);

} // namespace Contrast
