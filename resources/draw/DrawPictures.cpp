// Draws the client's pictures for its resource file: kovdrawpictures <picture> <file>.
// Every picture is our own, drawn here with QPainter; resources/CMakeLists.txt says which
// resource paths show which picture. Still pictures are written as PNG, animations as GIF
// (Qt reads GIF but has no writer, hence the small encoder below).

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace {

using Draw = std::function<QImage()>;
using Animate = std::function<QList<QImage>()>;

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

// The busy animation of the pages and dialogs (":/working.gif"), 16 x 16: twelve frames of
// a ring of eight dots whose bright dot runs clockwise.
QList<QImage> working()
{
    const int frames = 12;
    const int dots = 8;
    QList<QImage> result;
    for (int frame = 0; frame < frames; ++frame) {
        QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const qreal head = frame * dots / qreal(frames);
        for (int dot = 0; dot < dots; ++dot) {
            const qreal angle = dot * 2 * M_PI / dots - M_PI / 2;
            // How far this dot trails the bright one, 0 to dots - 1.
            qreal behind = head - dot;
            while (behind < 0)
                behind += dots;
            const int shade = qBound(0, int(40 + behind * 26), 220);
            painter.setBrush(QColor(shade, shade + (255 - shade) / 4, 255));
            const QPointF centre(8 + 5.5 * std::cos(angle), 8 + 5.5 * std::sin(angle));
            painter.drawEllipse(centre, 1.9, 1.9);
        }
        result.append(image);
    }
    return result;
}

const QMap<QString, Draw> &pictures()
{
    static const QMap<QString, Draw> table = {
        {QStringLiteral("splash"), splash},
    };
    return table;
}

const QMap<QString, Animate> &animations()
{
    static const QMap<QString, Animate> table = {
        {QStringLiteral("working"), working},
    };
    return table;
}

// Writes frames as a looping GIF animation, delay in hundredths of a second per frame. Colours
// are quantised to a palette of 255 entries (3-3-2 bits of red, green and blue); index 0 is
// transparent and stands for every pixel less than half opaque.
class GifWriter
{
public:
    QByteArray write(const QList<QImage> &frames, int delay)
    {
        const QSize size = frames.first().size();
        m_out = QByteArray("GIF89a");
        word(size.width());
        word(size.height());
        m_out.append(char(0xf7)); // global colour table of 256 entries
        m_out.append(char(0));
        m_out.append(char(0));
        for (int index = 0; index < 256; ++index) {
            const QRgb colour = paletteColour(index);
            m_out.append(char(qRed(colour)));
            m_out.append(char(qGreen(colour)));
            m_out.append(char(qBlue(colour)));
        }
        // Loop for ever.
        m_out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
        for (const QImage &frame : frames) {
            // Graphic control: restore to background, transparent index 0.
            m_out.append("\x21\xf9\x04\x09", 4);
            word(delay);
            m_out.append(char(0));
            m_out.append(char(0));
            m_out.append(char(0x2c));
            word(0);
            word(0);
            word(size.width());
            word(size.height());
            m_out.append(char(0));
            m_out.append(char(8)); // minimum code size
            compress(indices(frame.convertToFormat(QImage::Format_ARGB32)));
        }
        m_out.append(char(0x3b));
        return m_out;
    }

private:
    static QRgb paletteColour(int index)
    {
        if (index == 0)
            return qRgb(255, 255, 255);
        const int code = index - 1; // 0 .. 254 of the 256 3-3-2 colours; 255 (white) is left out
        return qRgb(((code >> 5) & 7) * 255 / 7, ((code >> 2) & 7) * 255 / 7, (code & 3) * 255 / 3);
    }

    static std::vector<int> indices(const QImage &image)
    {
        std::vector<int> result;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (qAlpha(pixel) < 128) {
                    result.push_back(0);
                    continue;
                }
                const int code = ((qRed(pixel) * 7 + 127) / 255) << 5
                                 | ((qGreen(pixel) * 7 + 127) / 255) << 2
                                 | (qBlue(pixel) * 3 + 127) / 255;
                result.push_back(qMin(code, 254) + 1);
            }
        }
        return result;
    }

    void word(int value)
    {
        m_out.append(char(value & 0xff));
        m_out.append(char((value >> 8) & 0xff));
    }

    void code(int value)
    {
        m_bits |= quint32(value) << m_bitCount;
        m_bitCount += m_width;
        while (m_bitCount >= 8) {
            m_block.append(char(m_bits & 0xff));
            m_bits >>= 8;
            m_bitCount -= 8;
        }
    }

    // GIF's variable-width LZW over 8-bit indices, in sub-blocks of at most 255 bytes.
    void compress(const std::vector<int> &pixels)
    {
        const int clear = 256;
        const int end = 257;
        std::map<std::pair<int, int>, int> table;
        int next = end + 1;
        m_width = 9;
        m_bits = 0;
        m_bitCount = 0;
        m_block.clear();
        code(clear);
        int prefix = pixels.front();
        for (size_t i = 1; i < pixels.size(); ++i) {
            const auto key = std::make_pair(prefix, pixels[i]);
            const auto found = table.find(key);
            if (found != table.end()) {
                prefix = found->second;
                continue;
            }
            code(prefix);
            if (next < 4096) {
                table[key] = next++;
                if (next > (1 << m_width) && m_width < 12)
                    ++m_width;
            } else {
                code(clear);
                table.clear();
                next = end + 1;
                m_width = 9;
            }
            prefix = pixels[i];
        }
        code(prefix);
        code(end);
        if (m_bitCount > 0)
            m_block.append(char(m_bits & 0xff));
        for (int at = 0; at < m_block.size(); at += 255) {
            const QByteArray part = m_block.mid(at, 255);
            m_out.append(char(part.size()));
            m_out.append(part);
        }
        m_out.append(char(0));
    }

    QByteArray m_out;
    QByteArray m_block;
    quint32 m_bits = 0;
    int m_bitCount = 0;
    int m_width = 9;
};

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    const QStringList names = pictures().keys() + animations().keys();
    if (args.size() != 3 || !names.contains(args.at(1))) {
        std::fprintf(stderr, "usage: kovdrawpictures <%s> <file>\n",
                     qPrintable(names.join(QLatin1Char('|'))));
        return 2;
    }
    bool written = false;
    if (animations().contains(args.at(1))) {
        QFile file(args.at(2));
        const QByteArray gif = GifWriter().write(animations().value(args.at(1))(), 8);
        written = file.open(QIODevice::WriteOnly) && file.write(gif) == gif.size();
    } else {
        written = pictures().value(args.at(1))().save(args.at(2), "PNG");
    }
    if (!written) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args.at(2)));
        return 1;
    }
    return 0;
}
