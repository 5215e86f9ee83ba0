// Draws the client's pictures for its resource file: kovdrawpictures <picture> <file.png>.
// Every picture is our own, drawn here with QPainter; resources/CMakeLists.txt says which
// resource paths show which picture.

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>
#include <functional>

namespace {

using Draw = std::function<QImage()>;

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

// A small square picture with antialiased painting on a transparent ground.
QImage canvas(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The busy sign: a ring of twelve dots fading round the circle.
QImage loading()
{
    QImage image = canvas(24);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(12, 12);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 12; ++i) {
        painter.setBrush(QColor(0x2d, 0x6c, 0xb5, 40 + i * 18));
        painter.drawEllipse(QPointF(0, -8), 2.2, 2.2);
        painter.rotate(30);
    }
    return image;
}

// The mark of a field that holds: a green tick.
QImage right()
{
    QImage image = canvas(16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x2e, 0x9e, 0x44), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
    return image;
}

// The mark of a field that does not hold: a red cross.
QImage wrong()
{
    QImage image = canvas(16);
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
    QImage image = canvas(16);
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

const QMap<QString, Draw> &pictures()
{
    static const QMap<QString, Draw> table = {
        {QStringLiteral("loading"), loading},
        {QStringLiteral("right"), right},
        {QStringLiteral("splash"), splash},
        {QStringLiteral("tip"), tip},
        {QStringLiteral("wrong"), wrong},
    };
    return table;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 3 || !pictures().contains(args.at(1))) {
        std::fprintf(stderr, "usage: kovdrawpictures <%s> <file.png>\n",
                     qPrintable(pictures().keys().join(QLatin1Char('|'))));
        return 2;
    }
    const QImage image = pictures().value(args.at(1))();
    if (!image.save(args.at(2), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args.at(2)));
        return 1;
    }
    return 0;
}
