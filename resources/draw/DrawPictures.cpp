// Draws the client's pictures for its resource file: kovdrawpictures <picture> <file>, a PNG
// picture, or an animated GIF when the file name ends in ".gif". Every picture is our own,
// drawn here with QPainter; resources/CMakeLists.txt says which resource paths show which
// picture.

#include <core/panels/GifWriter_p.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace {

using Draw = std::function<QImage()>;
using Animate = std::function<QList<QImage>()>;

QImage transparentImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The product's name in bold white, at the left of area and centred in its height.
void productName(QPainter &painter, const QRectF &area, int pixelSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Halvane"));
}

// The start-up picture: a deep blue field with a grid of number cells fanning out from a
// bright disc, and the product name; the launcher writes its status text along the bottom.
QImage splash()
{
    QImage image(520, 320, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient field(0, 0, 0, image.height());
    field.setColorAt(0.0, QColor(0x16, 0x3a, 0x6b));
    field.setColorAt(1.0, QColor(0x0b, 0x1d, 0x38));
    painter.fillRect(image.rect(), field);

    const QPointF centre(380, 120);
    QRadialGradient glow(centre, 150);
    glow.setColorAt(0.0, QColor(0x6f, 0xb4, 0xff, 180));
    glow.setColorAt(1.0, QColor(0x6f, 0xb4, 0xff, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(centre, 150, 150);

    // Cells growing smaller and fainter away from the disc.
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 14; ++column) {
            const QPointF cell(24 + column * 36, 24 + row * 30);
            const qreal distance = QLineF(cell, centre).length();
            const qreal scale = qBound(0.2, 1.0 - distance / 420.0, 1.0);
            painter.setBrush(QColor(0xc8, 0xe0, 0xff, int(160 * scale)));
            const qreal side = 16 * scale;
            painter.drawRoundedRect(QRectF(cell.x() - side / 2, cell.y() - side / 2, side, side), 3, 3);
        }
    }

    painter.setBrush(QColor(0xff, 0xff, 0xff, 235));
    painter.drawEllipse(centre, 34, 34);
    painter.setBrush(QColor(0x16, 0x3a, 0x6b));
    painter.drawEllipse(centre, 16, 16);

    productName(painter, QRectF(32, 200, 460, 56), 44);
    painter.setPen(QColor(0xff, 0xff, 0xff, 120));
    painter.drawLine(QPointF(32, 262), QPointF(488, 262));
    return image;
}

// A horizontal bar of the sample-count column: longer than the widest cell, since the label
// showing it is as wide as the count and cuts the bar there.
QImage bar(const QColor &colour)
{
    QImage image = transparentImage(160, 12);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(0, 0, 0, image.height());
    shade.setColorAt(0.0, colour.lighter(135));
    shade.setColorAt(0.5, colour);
    shade.setColorAt(1.0, colour.darker(120));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    painter.drawRect(QRectF(0, 1, image.width(), image.height() - 2));
    return image;
}

QPainterPath starPath(const QPointF &centre, qreal outer, qreal inner)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        const qreal radius = i % 2 == 0 ? outer : inner;
        const QPointF point(centre.x() + radius * qCos(angle), centre.y() + radius * qSin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

// Five stars in a row, the first `filled` of them gold, the others grey outlines.
QImage stars(int filled)
{
    QImage image = transparentImage(86, 16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 5; ++i) {
        const QPainterPath star = starPath(QPointF(8 + i * 17.5, 8.5), 7.5, 3.2);
        if (i < filled) {
            painter.setPen(QPen(QColor(0xc8, 0x8a, 0x00), 1));
            painter.setBrush(QColor(0xff, 0xc2, 0x1a));
        } else {
            painter.setPen(QPen(QColor(0xa8, 0xb0, 0xb8), 1));
            painter.setBrush(QColor(0xee, 0xf0, 0xf2));
        }
        painter.drawPath(star);
    }
    return image;
}

// Twelve dots around a circle, the brightest one moving on by one dot a frame.
QList<QImage> spinningDots(int size, const QColor &colour)
{
    QList<QImage> frames;
    constexpr int kDots = 12;
    for (int frame = 0; frame < kDots; ++frame) {
        QImage image = transparentImage(size, size);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QPointF centre(size / 2.0, size / 2.0);
        const qreal radius = size * 0.36, dot = size * 0.09;
        for (int i = 0; i < kDots; ++i) {
            const int age = (frame - i + kDots) % kDots;
            QColor shade = colour;
            shade.setAlphaF(qMax(0.55, 1.0 - age / qreal(kDots)));
            if (age > kDots / 2)
                shade = QColor(0xc8, 0xd2, 0xdc);
            painter.setBrush(shade);
            const qreal angle = 2 * M_PI * i / kDots;
            painter.drawEllipse(centre + QPointF(radius * qCos(angle), radius * qSin(angle)),
                                dot * (age == 0 ? 1.4 : 1.0), dot * (age == 0 ? 1.4 : 1.0));
        }
        frames.append(image);
    }
    return frames;
}

QList<QImage> fetchFromServer()
{
    return spinningDots(24, QColor(0x2d, 0x6c, 0xb5));
}

// A quarter ring turning round a faint full ring.
QList<QImage> working()
{
    QList<QImage> frames;
    constexpr int kFrames = 12, kSize = 20;
    for (int frame = 0; frame < kFrames; ++frame) {
        QImage image = transparentImage(kSize, kSize);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF ring(3, 3, kSize - 6, kSize - 6);
        painter.setPen(QPen(QColor(0xc8, 0xd2, 0xdc), 3));
        painter.drawEllipse(ring);
        painter.setPen(QPen(QColor(0x2d, 0x6c, 0xb5), 3, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(ring, -frame * 360 * 16 / kFrames, 100 * 16);
        frames.append(image);
    }
    return frames;
}

// A sheet of number lines, the ground of the build and clear icons.
void numberSheet(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x2d, 0x6c, 0xb5), 1.2));
    painter.setBrush(QColor(0xf4, 0xf8, 0xfd));
    painter.drawRoundedRect(QRectF(2.5, 1.5, 15, 19), 2, 2);
    for (int i = 0; i < 4; ++i)
        painter.drawLine(QPointF(5, 5.5 + i * 4), QPointF(15, 5.5 + i * 4));
    painter.setPen(Qt::NoPen);
}

// "Build numbers": the sheet with a green plus.
QImage buildNumbers()
{
    QImage image = transparentImage(24, 24);
    QPainter painter(&image);
    numberSheet(painter);
    painter.setBrush(QColor(0x2e, 0x9e, 0x4f));
    painter.drawEllipse(QPointF(17.5, 17.5), 6, 6);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(QPointF(17.5, 14), QPointF(17.5, 21));
    painter.drawLine(QPointF(14, 17.5), QPointF(21, 17.5));
    return image;
}

// "Clear numbers": the sheet with a red cross.
QImage clearNumbers()
{
    QImage image = transparentImage(24, 24);
    QPainter painter(&image);
    numberSheet(painter);
    painter.setBrush(QColor(0xd0, 0x3b, 0x32));
    painter.drawEllipse(QPointF(17.5, 17.5), 6, 6);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(QPointF(15, 15), QPointF(20, 20));
    painter.drawLine(QPointF(20, 15), QPointF(15, 20));
    return image;
}

// "Export numbers": an arrow leaving an open tray.
QImage exportNumbers()
{
    QImage image = transparentImage(24, 24);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x2d, 0x6c, 0xb5), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    QPainterPath tray;
    tray.moveTo(3, 13);
    tray.lineTo(3, 21);
    tray.lineTo(21, 21);
    tray.lineTo(21, 13);
    painter.drawPath(tray);
    painter.setPen(QPen(QColor(0xe0, 0x8a, 0x00), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(12, 16), QPointF(12, 3));
    painter.drawLine(QPointF(7.5, 7.5), QPointF(12, 3));
    painter.drawLine(QPointF(16.5, 7.5), QPointF(12, 3));
    return image;
}

// The mark of a field that holds: a green tick.
QImage right()
{
    QImage image = transparentImage(16, 16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x2e, 0x9e, 0x44), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
    return image;
}

// The mark of a field that does not hold: a red cross.
QImage wrong()
{
    QImage image = transparentImage(16, 16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xd3, 0x2f, 0x2f), 2.4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(4, 4), QPointF(12, 12));
    painter.drawLine(QPointF(12, 4), QPointF(4, 12));
    return image;
}

// The sign before a tip: a red disc with a white exclamation mark.
QImage tip()
{
    QImage image = transparentImage(16, 16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xd3, 0x2f, 0x2f));
    painter.drawEllipse(QPointF(8, 8), 7, 7);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(7, 3.5, 2, 6), 1, 1);
    painter.drawEllipse(QPointF(8, 12), 1.1, 1.1);
    return image;
}

// A task state sign: a 16 x 16 disc of the state's colour with a white mark on it.
QImage taskSign(const QColor &colour, const std::function<void(QPainter &)> &mark)
{
    QImage image = transparentImage(16, 16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(8, 8), 7.5, 7.5);
    painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::white);
    mark(painter);
    return image;
}

QImage taskOk()
{
    return taskSign(QColor(0x2e, 0x9e, 0x44), [](QPainter &p) {
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(4.5, 8.5), QPointF(7, 11), QPointF(11.5, 5.5)}));
    });
}

QImage taskError()
{
    return taskSign(QColor(0xd3, 0x2f, 0x2f), [](QPainter &p) {
        p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
    });
}

QImage taskWarning()
{
    return taskSign(QColor(0xf0, 0xa0, 0x1c), [](QPainter &p) {
        p.drawLine(QPointF(8, 4.5), QPointF(8, 9));
        p.drawPoint(QPointF(8, 11.8));
    });
}

QImage taskLock()
{
    return taskSign(QColor(0x7a, 0x86, 0x94), [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(5, 7.5, 6, 4.5));
        p.setPen(QPen(Qt::white, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(6, 4, 4, 6), 0, 180 * 16);
    });
}

QImage taskHourglass()
{
    return taskSign(QColor(0x2d, 0x6c, 0xb5), [](QPainter &p) {
        p.setPen(QPen(Qt::white, 1.2));
        p.drawPolygon(QPolygonF({QPointF(5, 4), QPointF(11, 4), QPointF(5, 12), QPointF(11, 12)}));
    });
}

QImage taskPause()
{
    return taskSign(QColor(0xf0, 0xa0, 0x1c), [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(5, 4.5, 2, 7));
        p.drawRect(QRectF(9, 4.5, 2, 7));
    });
}

// Not submitted: a grey disc with a white square.
QImage taskStop()
{
    return taskSign(QColor(0x7a, 0x86, 0x94), [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(5, 5, 6, 6));
    });
}

QImage taskPlay()
{
    return taskSign(QColor(0x2d, 0x6c, 0xb5), [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({QPointF(6, 4.5), QPointF(12, 8), QPointF(6, 11.5)}));
    });
}

// Not released yet: a grey disc crossed by a white bar.
QImage taskNoPass()
{
    return taskSign(QColor(0x9a, 0xa4, 0xae), [](QPainter &p) { p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8)); });
}

// Ready to download: a blue arrow down onto a tray.
QImage toDown()
{
    return taskSign(QColor(0x2d, 0x7c, 0xd5), [](QPainter &p) {
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(8, 4), QPointF(8, 10));
        p.drawPolyline(QPolygonF({QPointF(5.5, 7.5), QPointF(8, 10), QPointF(10.5, 7.5)}));
        p.drawLine(QPointF(4.5, 12), QPointF(11.5, 12));
    });
}

// The small arrows of the spin and combo boxes: a dark blue triangle, up or down.
QImage arrow(bool up)
{
    QImage image = transparentImage(7, 4);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1c, 0x3d, 0x66));
    painter.drawPolygon(up ? QPolygonF({QPointF(0, 4), QPointF(3.5, 0), QPointF(7, 4)})
                           : QPolygonF({QPointF(0, 0), QPointF(3.5, 4), QPointF(7, 0)}));
    return image;
}

// The ten colours of the result categories, in picture-index order.
QColor categoryColour(int index)
{
    // 0-5 are also the quick check's swatches: real and unknown numbers of the quick
    // check, then real, empty, stopped and switched-off numbers of the forecast.
    static const QColor colours[10] = {
        QColor(0x2e, 0x9e, 0x44), QColor(0xb0, 0xb6, 0xbc), QColor(0x1e, 0x84, 0x49),
        QColor(0x2d, 0x7c, 0xd5), QColor(0xf0, 0xb4, 0x1c), QColor(0xd9, 0x3b, 0x30),
        QColor(0x8e, 0x44, 0xad), QColor(0xe6, 0x7e, 0x22), QColor(0x16, 0xa0, 0x85),
        QColor(0x34, 0x49, 0x5e)};
    return colours[index];
}

// Ten horizontal bands of equal height, band k in colour k: the result bars cut their band.
QImage resultBands()
{
    QImage image(650, 140, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int k = 0; k < 10; ++k) {
        QLinearGradient shade(0, k * 14, 0, k * 14 + 14);
        shade.setColorAt(0.0, categoryColour(k).lighter(125));
        shade.setColorAt(1.0, categoryColour(k));
        painter.fillRect(QRect(0, k * 14, 650, 14), shade);
    }
    return image;
}

// Bars of equal height stacked from the top, in the colours of the given categories, lighter
// towards the top edge: the quick check's result bars cut one band each.
QImage bands(int width, int bandHeight, const QList<int> &categories)
{
    QImage image(width, bandHeight * categories.size(), QImage::Format_RGB32);
    QPainter painter(&image);
    for (int i = 0; i < categories.size(); ++i) {
        const QRect band(0, i * bandHeight, width, bandHeight);
        QLinearGradient shade(band.topLeft(), band.bottomLeft());
        shade.setColorAt(0, categoryColour(categories.at(i)).lighter(125));
        shade.setColorAt(1, categoryColour(categories.at(i)));
        painter.fillRect(band, shade);
    }
    return image;
}

// Ten vertical columns of equal width, column k in colour k: the legend samples.
QImage resultSamples()
{
    QImage image(100, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int k = 0; k < 10; ++k)
        painter.fillRect(QRect(k * 10, 5, 10, 10), categoryColour(k));
    return image;
}

// The account strip's user states side by side, four equal 16 x 16 frames: signed on to
// the service, not signed on, service not opened, service unreachable.
QImage serviceState()
{
    QImage image = transparentImage(64, 16);
    QPainter painter(&image);
    const QList<QImage> frames{taskOk(),
                               taskSign(QColor(0x9a, 0xa4, 0xae), [](QPainter &p) {
                                   p.setPen(Qt::NoPen);
                                   p.drawEllipse(QPointF(8, 6), 2.2, 2.2);
                                   p.drawChord(QRectF(4, 8.5, 8, 7), 0, 180 * 16);
                               }),
                               taskSign(QColor(0xf0, 0xa0, 0x1c), [](QPainter &p) {
                                   p.drawLine(QPointF(8, 4.5), QPointF(8, 11.5));
                                   p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
                               }),
                               taskError()};
    for (int i = 0; i < frames.size(); ++i)
        painter.drawImage(i * 16, 0, frames.at(i));
    return image;
}

// A carrier's mark for the pack grid and the carrier choice, 32 pixels square: a rounded
// tile in the carrier's colour with its initial (全 all carriers, 移 China Mobile, 联 China
// Unicom, 电 China Telecom, 虚 virtual operators); a pack the user has downloaded carries a
// green tick in the lower right corner.
QImage carrier(int code, bool downloaded)
{
    static const QMap<int, QPair<QColor, QString>> carriers = {
        {0, {QColor(0x60, 0x6b, 0x78), QStringLiteral("全")}},
        {1, {QColor(0x1c, 0x7c, 0xd6), QStringLiteral("移")}},
        {2, {QColor(0xd9, 0x3b, 0x30), QStringLiteral("联")}},
        {3, {QColor(0x12, 0x96, 0xa8), QStringLiteral("电")}},
        {6, {QColor(0x8e, 0x4d, 0xc2), QStringLiteral("虚")}},
    };
    QImage image = transparentImage(32, 32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(carriers.value(code).first);
    painter.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(17);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(2, 1, 28, 28), Qt::AlignCenter, carriers.value(code).second);
    if (downloaded) {
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(QColor(0x2e, 0x9e, 0x44));
        painter.drawEllipse(QPointF(24.5, 24.5), 6.5, 6.5);
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({QPointF(21.5, 24.5), QPointF(23.8, 27), QPointF(27.5, 22)}));
    }
    return image;
}

// A toolbar sign: a rounded tile of the given colour with a white mark drawn by mark() in a
// 48 x 48 frame. The product's own tile ("kov") is also the program's icon.
QImage toolbarIcon(const QColor &colour, const std::function<void(QPainter &)> &mark)
{
    QImage image = transparentImage(48, 48);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient tile(0, 0, 0, 48);
    tile.setColorAt(0.0, colour.lighter(130));
    tile.setColorAt(1.0, colour.darker(120));
    painter.setPen(QPen(colour.darker(160), 1.5));
    painter.setBrush(tile);
    painter.drawRoundedRect(QRectF(2, 2, 44, 44), 9, 9);
    painter.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    mark(painter);
    return image;
}

// The product: a handset with three number lines.
void productMark(QPainter &painter)
{
    painter.drawRoundedRect(QRectF(14, 9, 20, 30), 4, 4);
    painter.drawLine(QPointF(19, 17), QPointF(29, 17));
    painter.drawLine(QPointF(19, 24), QPointF(29, 24));
    painter.drawLine(QPointF(19, 31), QPointF(25, 31));
}

// The quick check: a magnifier.
void quickCheckMark(QPainter &painter)
{
    painter.drawEllipse(QPointF(21, 21), 9, 9);
    painter.drawLine(QPointF(28, 28), QPointF(37, 37));
}

// The self-selected numbers: a pack with a tick taken from it.
void selfSelectedMark(QPainter &painter)
{
    painter.drawRect(QRectF(11, 12, 26, 24));
    painter.drawPolyline(QPolygonF({QPointF(17, 24), QPointF(22, 29), QPointF(31, 18)}));
}

// The number check: a shield.
void numberCheckMark(QPainter &painter)
{
    QPainterPath shield;
    shield.moveTo(24, 9);
    shield.lineTo(36, 14);
    shield.cubicTo(36, 28, 30, 35, 24, 39);
    shield.cubicTo(18, 35, 12, 28, 12, 14);
    shield.closeSubpath();
    painter.drawPath(shield);
    painter.drawLine(QPointF(24, 17), QPointF(24, 29));
}

// About: an "i".
void aboutMark(QPainter &painter)
{
    painter.drawEllipse(QPointF(24, 24), 14, 14);
    painter.drawLine(QPointF(24, 22), QPointF(24, 31));
    painter.drawPoint(QPointF(24, 16));
}

// The header band of the sign-in and registration dialogs, as wide as the wider of them:
// a blue gradient with the product's tile and name at the left and a light line below.
QImage headerBand()
{
    QImage image(630, 64, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient field(0, 0, image.width(), 0);
    field.setColorAt(0.0, QColor(0x16, 0x3a, 0x6b));
    field.setColorAt(1.0, QColor(0x2d, 0x7c, 0xd5));
    painter.fillRect(image.rect(), field);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 12; ++i) {
        painter.setBrush(QColor(0xc8, 0xe0, 0xff, 18 + 6 * (i % 4)));
        painter.drawRoundedRect(QRectF(360 + i * 22, 10 + (i % 3) * 14, 14, 14), 3, 3);
    }
    painter.drawImage(QRectF(12, 12, 40, 40),
                      toolbarIcon(QColor(0x2d, 0x7c, 0xd5), productMark));
    productName(painter, QRectF(62, 0, 280, 64), 24);
    painter.setPen(QColor(0xa9, 0xbd, 0xd4));
    painter.drawLine(QPointF(0, 63.5), QPointF(image.width(), 63.5));
    return image;
}

// The segment-update dialog's sign: a disc with an arrow up.
QImage upgrade()
{
    QImage image = transparentImage(24, 24);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2d, 0x7c, 0xd5));
    painter.drawEllipse(QPointF(12, 12), 11, 11);
    painter.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(12, 18), QPointF(12, 6));
    painter.drawPolyline(QPolygonF({QPointF(7, 11), QPointF(12, 6), QPointF(17, 11)}));
    return image;
}

// The state of a segment update: up to date (green tick), no network (amber "!") or failed
// (red cross), each on a 64 x 64 disc.
enum class UpdateState { Ok, Warning, Error };

QImage updateState(UpdateState state)
{
    const QColor colours[] = {QColor(0x2e, 0x9e, 0x44), QColor(0xf0, 0xa0, 0x1c), QColor(0xd3, 0x2f, 0x2f)};
    QImage image = transparentImage(64, 64);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours[int(state)]);
    painter.drawEllipse(QPointF(32, 32), 29, 29);
    painter.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (state) {
    case UpdateState::Ok:
        painter.drawPolyline(QPolygonF({QPointF(18, 33), QPointF(28, 43), QPointF(46, 22)}));
        break;
    case UpdateState::Warning:
        painter.drawLine(QPointF(32, 16), QPointF(32, 36));
        painter.drawPoint(QPointF(32, 46));
        break;
    case UpdateState::Error:
        painter.drawLine(QPointF(21, 21), QPointF(43, 43));
        painter.drawLine(QPointF(43, 21), QPointF(21, 43));
        break;
    }
    return image;
}

const QMap<QString, Draw> &pictures()
{
    static const QMap<QString, Draw> table = {
        {QStringLiteral("isp00"), [] { return carrier(0, false); }},
        {QStringLiteral("isp01"), [] { return carrier(0, true); }},
        {QStringLiteral("isp10"), [] { return carrier(1, false); }},
        {QStringLiteral("isp11"), [] { return carrier(1, true); }},
        {QStringLiteral("isp20"), [] { return carrier(2, false); }},
        {QStringLiteral("isp21"), [] { return carrier(2, true); }},
        {QStringLiteral("isp30"), [] { return carrier(3, false); }},
        {QStringLiteral("isp31"), [] { return carrier(3, true); }},
        {QStringLiteral("isp60"), [] { return carrier(6, false); }},
        {QStringLiteral("isp61"), [] { return carrier(6, true); }},
        {QStringLiteral("right"), right},
        {QStringLiteral("splash"), splash},
        {QStringLiteral("red-bar"), [] { return bar(QColor(0xd9, 0x3b, 0x30)); }},
        {QStringLiteral("yellow-bar"), [] { return bar(QColor(0xf0, 0xb4, 0x1c)); }},
        {QStringLiteral("blue-bar"), [] { return bar(QColor(0x2d, 0x7c, 0xd5)); }},
        {QStringLiteral("s0"), [] { return stars(0); }},
        {QStringLiteral("s1"), [] { return stars(1); }},
        {QStringLiteral("s2"), [] { return stars(2); }},
        {QStringLiteral("s3"), [] { return stars(3); }},
        {QStringLiteral("s4"), [] { return stars(4); }},
        {QStringLiteral("s5"), [] { return stars(5); }},
        {QStringLiteral("build-num"), buildNumbers},
        {QStringLiteral("clear-num"), clearNumbers},
        {QStringLiteral("export-num"), exportNumbers},
        {QStringLiteral("tip"), tip},
        {QStringLiteral("wrong"), wrong},
        {QStringLiteral("task_ok"), taskOk},
        {QStringLiteral("task_error"), taskError},
        {QStringLiteral("task_warning"), taskWarning},
        {QStringLiteral("task_lock"), taskLock},
        {QStringLiteral("task_hourglass"), taskHourglass},
        {QStringLiteral("task_pause"), taskPause},
        {QStringLiteral("task_play"), taskPlay},
        {QStringLiteral("task_stop"), taskStop},
        {QStringLiteral("task_nopass"), taskNoPass},
        {QStringLiteral("todown"), toDown},
        {QStringLiteral("arrow-up"), [] { return arrow(true); }},
        {QStringLiteral("arrow-down"), [] { return arrow(false); }},
        {QStringLiteral("header-band"), headerBand},
        {QStringLiteral("exact_result_bg"), resultBands},
        // Upper half unknown numbers, lower half real numbers.
        {QStringLiteral("quick-result"), [] { return bands(500, 20, {1, 0}); }},
        // Quarters: real, empty, stopped, switched off.
        {QStringLiteral("forecast-result"), [] { return bands(500, 14, {2, 3, 4, 5}); }},
        {QStringLiteral("sample_small"), resultSamples},
        {QStringLiteral("service_state"), serviceState},
        {QStringLiteral("kov"), [] { return toolbarIcon(QColor(0x2d, 0x7c, 0xd5), productMark); }},
        {QStringLiteral("riddle"), [] { return toolbarIcon(QColor(0x1f, 0x9e, 0x8a), quickCheckMark); }},
        {QStringLiteral("zxsh"), [] { return toolbarIcon(QColor(0xe0, 0x7b, 0x1c), selfSelectedMark); }},
        {QStringLiteral("tessaly"), [] { return toolbarIcon(QColor(0x6a, 0x4c, 0xb8), numberCheckMark); }},
        {QStringLiteral("about"), [] { return toolbarIcon(QColor(0x5f, 0x6b, 0x7a), aboutMark); }},
        {QStringLiteral("upgrade"), upgrade},
        {QStringLiteral("upgradeok"), [] { return updateState(UpdateState::Ok); }},
        {QStringLiteral("upgradewarning"), [] { return updateState(UpdateState::Warning); }},
        {QStringLiteral("upgradeerror"), [] { return updateState(UpdateState::Error); }},
    };
    return table;
}

const QMap<QString, Animate> &animations()
{
    static const QMap<QString, Animate> table = {
        {QStringLiteral("fetchfromserver"), fetchFromServer},
        {QStringLiteral("working"), working},
    };
    return table;
}

bool writeAnimation(const QList<QImage> &frames, const QString &path)
{
    QFile file(path);
    const QByteArray gif = GifWriter::encode(frames, 8);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(gif) == gif.size();
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    const QString name = args.value(1);
    const QString file = args.value(2);
    const bool gif = file.endsWith(QLatin1String(".gif"));
    if (args.size() != 3 || (gif ? !animations().contains(name) : !pictures().contains(name))) {
        const QStringList names = pictures().keys() + animations().keys();
        std::fprintf(stderr, "usage: kovdrawpictures <%s> <file.png|file.gif>\n",
                     qPrintable(names.join(QLatin1Char('|'))));
        return 2;
    }
    const bool written = gif ? writeAnimation(animations().value(name)(), file)
                             : pictures().value(name)().save(file, "PNG");
    if (!written) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return 1;
    }
    return 0;
}
