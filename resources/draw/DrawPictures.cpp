// Draws the client's pictures for its resource file: kovdrawpictures <picture> <file>, a PNG
// picture, or an animated GIF when the file name ends in ".gif". Every picture is our own,
// drawn here with QPainter; resources/CMakeLists.txt says which resource paths show which
// picture.

#include "GifWriter.h"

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

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(44);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(32, 200, 460, 56), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Halvane"));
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

// The mark of a task in progress: a blue disc with a white play triangle.
QImage taskPlay()
{
    QImage image = transparentImage(16, 16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2d, 0x7c, 0xd5));
    painter.drawEllipse(QPointF(8, 8), 7, 7);
    painter.setBrush(Qt::white);
    painter.drawPolygon(QPolygonF({QPointF(6.3, 4.5), QPointF(11.8, 8), QPointF(6.3, 11.5)}));
    return image;
}

// The mark of a result waiting for download: a green arrow down onto a bar.
QImage toDown()
{
    QImage image = transparentImage(16, 16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x2e, 0x9e, 0x44), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(8, 2.5), QPointF(8, 10.5));
    painter.drawPolyline(QPolygonF({QPointF(4.5, 7.5), QPointF(8, 11), QPointF(11.5, 7.5)}));
    painter.drawLine(QPointF(3, 14), QPointF(13, 14));
    return image;
}

// Bars of equal height stacked from the top, one colour each, lighter towards the top edge:
// the result bars cut one band each.
QImage bands(int width, int bandHeight, const QList<QColor> &colours)
{
    QImage image(width, bandHeight * colours.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    for (int i = 0; i < colours.size(); ++i) {
        const QRect band(0, i * bandHeight, width, bandHeight);
        QLinearGradient shade(band.topLeft(), band.bottomLeft());
        shade.setColorAt(0, colours.at(i).lighter(125));
        shade.setColorAt(1, colours.at(i));
        painter.fillRect(band, shade);
    }
    return image;
}

// Colour swatches side by side, 10 x 20 each.
QImage swatches(const QList<QColor> &colours)
{
    QImage image(10 * colours.size(), 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int i = 0; i < colours.size(); ++i)
        painter.fillRect(QRect(i * 10 + 1, 5, 8, 10), colours.at(i));
    return image;
}

// The four states of a service, frames of 16 x 16 side by side: usable (green), signed out
// (grey), not opened (orange), not reachable (red).
QImage serviceState()
{
    QImage image = transparentImage(64, 16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<QColor> colours{QColor(0x2e, 0x9e, 0x44), QColor(0x9e, 0x9e, 0x9e), QColor(0xf0, 0x8c, 0x1c),
                                QColor(0xd3, 0x2f, 0x2f)};
    for (int i = 0; i < colours.size(); ++i) {
        QRadialGradient light(QPointF(i * 16 + 6, 6), 8);
        light.setColorAt(0, colours.at(i).lighter(160));
        light.setColorAt(1, colours.at(i));
        painter.setPen(QPen(colours.at(i).darker(130), 1));
        painter.setBrush(light);
        painter.drawEllipse(QPointF(i * 16 + 8, 8), 6, 6);
    }
    return image;
}

const QColor RealColour(0x2e, 0x9e, 0x44);
const QColor UnknownColour(0xb0, 0xb6, 0xbc);
const QColor EmptyColour(0x2d, 0x7c, 0xd5);
const QColor StoppedColour(0xf0, 0xb4, 0x1c);
const QColor OffColour(0xd9, 0x3b, 0x30);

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
        {QStringLiteral("task-play"), taskPlay},
        {QStringLiteral("to-down"), toDown},
        // Upper half unknown numbers, lower half real numbers.
        {QStringLiteral("quick-result"), [] { return bands(500, 20, {UnknownColour, RealColour}); }},
        // Quarters: real, empty, stopped, switched off.
        {QStringLiteral("forecast-result"),
         [] { return bands(500, 14, {RealColour, EmptyColour, StoppedColour, OffColour}); }},
        // Swatches 0-5: real and unknown of the quick check, then real, empty, stopped and
        // switched off of the forecast; 6-9 spare.
        {QStringLiteral("sample-small"),
         [] {
             return swatches({RealColour, UnknownColour, RealColour, EmptyColour, StoppedColour, OffColour,
                              Qt::lightGray, Qt::lightGray, Qt::lightGray, Qt::lightGray});
         }},
        {QStringLiteral("service-state"), serviceState},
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
