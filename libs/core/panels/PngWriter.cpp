/*
 * Converts a picture to 32-bit pixels and checks whether it holds at most 256 distinct colours. It
 * then writes the signature, the header, an optional gamma chunk, a palette for indexed pictures
 * and one IDAT chunk. Each row is built in one reused buffer and handed to a Deflater that appends
 * to a single growing array, and the last row finishes the zlib stream. chunk and bigBytes frame
 * every chunk with its length and checksum.
 */
#include "PngWriter_p.h"

#include <QHash>
#include <QImage>
#include <QVector>
#include <QtEndian>

#include <zlib.h>

#include <cmath>

namespace {

// Deflates into out what is given, a row at a time.
class Deflater
{
public:
    Deflater()
    {
        m_stream.zalloc = Z_NULL;
        m_stream.zfree = Z_NULL;
        m_stream.opaque = Z_NULL;
        // A failed init leaves m_ready false, so add refuses and the destructor skips deflateEnd.
        m_ready = deflateInit(&m_stream, Z_BEST_SPEED) == Z_OK;
    }
    ~Deflater()
    {
        if (m_ready)
            deflateEnd(&m_stream);
    }
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    // Before each deflate call, out grows by deflateBound plus 64 bytes, and afterwards it is
    // trimmed back to what was actually written.
    bool add(const uchar *data, int size, bool last, QByteArray *out)
    {
        if (!m_ready)
            return false;
        m_stream.next_in = const_cast<Bytef *>(data);
        m_stream.avail_in = uInt(size);
        int result = Z_OK;
        do {
            const int room = int(deflateBound(&m_stream, m_stream.avail_in)) + 64;
            const int at = out->size();
            out->resize(at + room);
            m_stream.next_out = reinterpret_cast<Bytef *>(out->data() + at);
            m_stream.avail_out = uInt(room);
            result = deflate(&m_stream, last ? Z_FINISH : Z_NO_FLUSH);
            out->resize(at + room - int(m_stream.avail_out));
        } while (result == Z_OK && (m_stream.avail_in > 0 || (last && result != Z_STREAM_END)));
        // Only Z_STREAM_END counts as success for the final row; earlier rows accept Z_OK, or
        // Z_BUF_ERROR when no progress was possible.
        return last ? result == Z_STREAM_END : result == Z_OK || result == Z_BUF_ERROR;
    }

private:
    z_stream m_stream;
    bool m_ready = false;
};

// The picture's colours with their indices, when there are at most 256 of them (and not
// cancelled).
bool fewColours(const QImage &pixels, QHash<QRgb, int> *colours, const std::atomic_bool *cancelled)
{
    // Runs of one colour skip the hash. Indices follow first-seen order from 0, and a 257th
    // distinct colour returns false with the hash partly filled.
    QRgb last = 0;
    bool seen = false;
    for (int y = 0; y < pixels.height(); ++y) {
        if (cancelled && *cancelled)
            return false;
        const QRgb *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            if (seen && line[x] == last)
                continue;
            seen = true;
            last = line[x];
            if (!colours->contains(last)) {
                if (colours->size() == 256)
                    return false;
                colours->insert(last, colours->size());
            }
        }
    }
    return true;
}

// The header's fields after the size, and the rows: a filter byte, then the row's bytes.
struct Layout
{
    int bitDepth = 8;
    int colourType = 0;
    QByteArray palette;
};

} // namespace

QByteArray PngWriter::write(const QImage &image, double gamma, const std::atomic_bool *cancelled)
{
    const bool alpha = image.hasAlphaChannel();
    const QImage pixels = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (pixels.isNull())
        return QByteArray();
    const int width = pixels.width();
    // A picture of few colours as indices into its palette, of as few bits as hold them: the
    // engine inflates a quarter of the bytes or fewer.
    QHash<QRgb, int> colours;
    // A cancel during the scan also gives false here; the row loop then sees the flag on its first
    // row and returns empty.
    const bool indexed = fewColours(pixels, &colours, cancelled);
    int depth = 8;
    QByteArray palette;
    QByteArray transparency;
    if (indexed) {
        // The smallest depth that holds the count: 3 colours give 2 bits, 17 give 8.
        depth = colours.size() <= 2 ? 1 : colours.size() <= 4 ? 2 : colours.size() <= 16 ? 4 : 8;
        palette.resize(colours.size() * 3);
        transparency.resize(colours.size());
        for (auto colour = colours.cbegin(); colour != colours.cend(); ++colour) {
            palette[colour.value() * 3] = char(qRed(colour.key()));
            palette[colour.value() * 3 + 1] = char(qGreen(colour.key()));
            palette[colour.value() * 3 + 2] = char(qBlue(colour.key()));
            transparency[colour.value()] = char(alpha ? qAlpha(colour.key()) : 0xFF);
        }
    }
    const int channels = alpha ? 4 : 3;
    QByteArray header = bigBytes(quint32(width)) + bigBytes(quint32(pixels.height()));
    header += char(depth);
    // Colour type 3 is indexed, 6 is RGBA and 2 is RGB; the three zero bytes are the compression,
    // filter and interlace methods.
    header += char(indexed ? 3 : alpha ? 6 : 2);
    header += QByteArray(3, '\0');
    QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header);
    // gAMA stores gamma times 100000, so 0.45455 is written as 45455.
    if (gamma > 0)
        png += chunk("gAMA", bigBytes(quint32(std::lround(gamma * 100000))));
    if (indexed) {
        png += chunk("PLTE", palette);
        if (alpha)
            png += chunk("tRNS", transparency);
    }

    // Indices packed from the highest bit, unfiltered; colours as filter "sub": each byte less
    // the same channel of the pixel to its left.
    QVector<uchar> row(1 + (indexed ? (width * depth + 7) / 8 : width * channels));
    // The filter byte is the same for every row: none for indices, sub for colours. A row of ten
    // 2-bit indices takes 1 + (20+7)/8 = 4 bytes.
    row[0] = indexed ? 0 : 1;
    QByteArray data;
    data.reserve(int(std::min<qint64>(qint64(width) * pixels.height(), 1 << 24)));
    Deflater deflater;
    QRgb lastColour = 0;
    // Seeded with colour 0's own index, so a first pixel of value 0, which skips the lookup, still
    // gets its right index.
    int lastIndex = colours.value(0, 0);
    for (int y = 0; y < pixels.height(); ++y) {
        if (cancelled && *cancelled)
            return QByteArray();
        const QRgb *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        uchar *out = row.data() + 1;
        if (indexed) {
            std::fill(row.begin() + 1, row.end(), uchar(0));
            for (int x = 0; x < width; ++x) {
                if (line[x] != lastColour) {
                    lastColour = line[x];
                    lastIndex = colours.value(lastColour);
                }
                const int bit = x * depth;
                // Indices fill each byte from its high bit: at depth 2, pixel 5 is bit 10, so it
                // goes into byte 1 shifted left by 8-2-2 = 4.
                out[bit / 8] |= uchar(lastIndex << (8 - depth - bit % 8));
            }
        } else {
            // Left restarts at 0 on every row, so the first pixel's bytes go out unchanged; the
            // uchar cast wraps each difference modulo 256.
            QRgb left = 0;
            for (int x = 0; x < width; ++x) {
                const QRgb pixel = line[x];
                *out++ = uchar(qRed(pixel) - qRed(left));
                *out++ = uchar(qGreen(pixel) - qGreen(left));
                *out++ = uchar(qBlue(pixel) - qBlue(left));
                if (alpha)
                    *out++ = uchar(qAlpha(pixel) - qAlpha(left));
                left = pixel;
            }
        }
        if (!deflater.add(row.constData(), row.size(), y == pixels.height() - 1, &data))
            return QByteArray();
    }
    return png + chunk("IDAT", data) + chunk("IEND", QByteArray());
}

QByteArray PngWriter::bigBytes(quint32 value)
{
    QByteArray out(4, '\0');
    qToBigEndian(value, out.data());
    return out;
}

QByteArray PngWriter::chunk(const QByteArray &type, const QByteArray &data)
{
    const QByteArray typed = type + data;
    // The checksum covers the type and the data but not the length.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()));
    return bigBytes(quint32(data.size())) + typed + bigBytes(quint32(crc));
}
