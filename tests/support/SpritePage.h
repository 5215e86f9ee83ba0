#pragma once

#include <QByteArray>
#include <QColor>

class QImage;

// A page of a web panel that draws its 40 icons from one CSS sprite, as pages draw their
// icons: the sprite holds 64 icons in 8 rows of 8, each a square of a colour of its own, and
// each of the page's 40 icons names the sprite in its own style, scaled so that an icon is
// 16 x 16 pixels, in 4 rows of 10 from the page's top left corner.
namespace SpritePage {

constexpr int Icons = 40;

// The sprite, a PNG of side x side pixels.
QByteArray sprite(int side);
// The page drawing its icons from the sprite at address spriteAddress.
QByteArray page(const QByteArray &spriteAddress);
// How many of the page's icons shot, a picture of the panel showing the page, shows: the
// middle of each icon's place in its colour.
int iconsShown(const QImage &shot);

} // namespace SpritePage
