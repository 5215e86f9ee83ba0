/*
 * Draws a sprite of 64 coloured squares into a PNG, writes a page of 40 divs that each show one
 * square scaled to 16 x 16, and counts in a screenshot the places whose middle pixel has that
 * square's colour; all three share colour() and the grid constants.
 */
#include "SpritePage.h"

#include "PictureBytes.h"

#include <QImage>
#include <QPainter>

namespace {

constexpr int Columns = 8;
constexpr int PageColumns = 10;
constexpr int Shown = 16;

// Colours far apart from each other and from white.
QColor colour(int icon)
{
    // The hue steps by 35 per icon in integer arithmetic: for icon 1, 360 / 64 = 5, times 7 = 35.
    // Odd icons get value 160, even ones 230.
    return QColor::fromHsv(icon * 360 / 64 * 7 % 360, 255, icon % 2 ? 160 : 230);
}

} // namespace

namespace SpritePage {

QByteArray sprite(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    QPainter painter(&image);
    const int cell = side / Columns;
    for (int icon = 0; icon < Columns * Columns; ++icon)
        painter.fillRect(icon % Columns * cell, icon / Columns * cell, cell, cell, colour(icon));
    painter.end();
    return PictureBytes::written(image, "png");
}

QByteArray page(const QByteArray &spriteAddress)
{
    QByteArray body = "<html><head><style>body { margin: 0 } div { position: absolute; width: 16px; "
                      "height: 16px; background-repeat: no-repeat }</style></head><body>";
    for (int icon = 0; icon < Icons; ++icon) {
        const int x = icon % PageColumns * Shown;
        const int y = icon / PageColumns * Shown;
        // Icon 13 sits at page (48, 16) but takes sprite cell (5, 1): the sprite is scaled to 128
        // px, so the offsets -80px -16px select that cell.
        body += QStringLiteral("<div style=\"left: %1px; top: %2px; background-image: url(%3); "
                               "background-size: %4px %4px; background-position: -%5px -%6px\"></div>")
                    .arg(x)
                    .arg(y)
                    .arg(QString::fromLatin1(spriteAddress))
                    .arg(Shown * Columns)
                    .arg(icon % Columns * Shown)
                    .arg(icon / Columns * Shown)
                    .toLatin1();
    }
    return body + "</body></html>";
}

int iconsShown(const QImage &shot)
{
    int shown = 0;
    for (int icon = 0; icon < Icons; ++icon) {
        const QColor seen = shot.pixelColor(icon % PageColumns * Shown + Shown / 2, icon / PageColumns * Shown + Shown / 2);
        const QColor expected = colour(icon);
        const int difference = std::abs(seen.red() - expected.red()) + std::abs(seen.green() - expected.green())
                               + std::abs(seen.blue() - expected.blue());
        shown += difference <= 12 ? 1 : 0;
    }
    return shown;
}

} // namespace SpritePage
