/*
 * Encodes equal-sized frames into a GIF held in memory, using giflib's encoder, whose output
 * appendBytes appends to a QByteArray. add holds each frame back by one step. The pending frame is
 * written only when the next one arrives, because whether it needs a transparent index depends on
 * that next frame. indexed turns a frame into palette indices: exactly when it has few enough
 * colours, otherwise through giflib's median-cut quantizer. writePending remembers the byte range
 * of an opaque first frame so it can be rewritten with a transparent index later, and finish
 * writes the last frame and closes the file.
 */
#include "GifWriter_p.h"

#include <QHash>
#include <QImage>
#include <QVector>

#include <gif_lib.h>

#include <algorithm>

namespace {

// giflib's output callback. UserData is whichever QByteArray is being written, and writePending
// points it at a separate array for a moment. Returning length reports every byte as taken.
int appendBytes(GifFileType *gif, const GifByteType *data, int length)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), length);
    return length;
}

// GIF has only full or no transparency. An alpha of 127 counts as transparent and 128 as opaque.
bool opaque(QRgb pixel)
{
    return qAlpha(pixel) >= 128;
}

// A frame's pixels as indices into its colour table.
struct IndexedFrame
{
    QVector<GifByteType> indices;
    QVector<GifColorType> colours;
    // The index of transparent pixels; -1 for none.
    int transparent = -1;
};

// Whether writing was cancelled.
bool stopped(const std::atomic_bool *cancelled)
{
    // A null flag is never cancelled.
    return cancelled && *cancelled;
}

// The frame's opaque colours, each with its index, when there are at most most of them (and not
// cancelled).
bool ownColours(const QImage &frame, int most, QHash<QRgb, int> *colours, const std::atomic_bool *cancelled)
{
    // A run of equal pixels skips the hash lookup. Because alpha is forced on at 731, an opaque
    // pixel never equals the initial last of 0.
    QRgb last = 0;
    bool seen = false;
    for (int y = 0; y < frame.height(); ++y) {
        if (stopped(cancelled))
            return false;
        const QRgb *line = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            // Alpha is forced full so that opaque pixels differing only in alpha share one entry.
            const QRgb pixel = line[x] | 0xFF000000u;
            if (!opaque(line[x]) || (seen && pixel == last))
                continue;
            seen = true;
            last = pixel;
            if (!colours->contains(pixel)) {
                // The first new colour past most ends the scan. For example, the 257th distinct
                // colour with most 256 makes the caller fall back to quantizing.
                if (colours->size() == most)
                    return false;
                // Indices follow first appearance and so run densely from 0 to size minus one.
                colours->insert(pixel, colours->size());
            }
        }
    }
    return true;
}

bool hasTransparentPixels(const QImage &frame)
{
    for (int y = 0; y < frame.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
        if (!std::all_of(line, line + frame.width(), opaque))
            return true;
    }
    return false;
}

// frame, in ARGB32, indexed; transparent: it takes a transparent index, after its colours.
// Nothing (no colours) once cancelled.
IndexedFrame indexed(const QImage &frame, bool transparent, const std::atomic_bool *cancelled)
{
    const int width = frame.width();
    const int height = frame.height();
    IndexedFrame out;
    out.indices.resize(width * height);
    qint64 opaquePixels = 0;
    for (int y = 0; y < height; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
        opaquePixels += std::count_if(line, line + width, opaque);
    }
    // One slot is kept for the transparent index: 255 colours plus it fill 256 entries.
    const int most = transparent ? 255 : 256;

    QHash<QRgb, int> colours;
    if (ownColours(frame, most, &colours, cancelled)) {
        out.colours.resize(colours.size());
        for (auto colour = colours.cbegin(); colour != colours.cend(); ++colour) {
            out.colours[colour.value()] = {GifByteType(qRed(colour.key())), GifByteType(qGreen(colour.key())),
                                           GifByteType(qBlue(colour.key()))};
        }
        // The transparent index follows the colours. With 3 colours it is 3.
        out.transparent = transparent ? colours.size() : -1;
        GifByteType *index = out.indices.data();
        QRgb last = 0;
        GifByteType lastIndex = GifByteType(colours.value(last, 0));
        for (int y = 0; y < height; ++y) {
            if (stopped(cancelled))
                return {};
            const QRgb *line = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                if (!opaque(line[x])) {
                    *index++ = GifByteType(out.transparent);
                    continue;
                }
                const QRgb pixel = line[x] | 0xFF000000u;
                if (pixel != last) {
                    last = pixel;
                    // Always found, because ownColours hashed every opaque pixel.
                    lastIndex = GifByteType(colours.value(pixel));
                }
                *index++ = lastIndex;
            }
        }
    } else if (stopped(cancelled)) {
        // ownColours also fails once cancelled, and this separates that case from having too many
        // colours.
        return {};
    } else {
        // Median cut over the opaque pixels alone; transparent ones take the index after them.
        QVector<GifByteType> red, green, blue;
        red.reserve(int(opaquePixels));
        green.reserve(int(opaquePixels));
        blue.reserve(int(opaquePixels));
        for (int y = 0; y < height; ++y) {
            if (stopped(cancelled))
                return {};
            const QRgb *line = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                if (opaque(line[x])) {
                    red.append(GifByteType(qRed(line[x])));
                    green.append(GifByteType(qGreen(line[x])));
                    blue.append(GifByteType(qBlue(line[x])));
                }
            }
        }
        // Holds one index per opaque pixel, in the order the channels were gathered.
        QVector<GifByteType> quantized(red.size());
        // The quantizer writes up to 256 table entries. count goes in as the most allowed and
        // comes back as the number produced.
        out.colours.resize(256);
        int count = most;
        if (GifQuantizeBuffer(unsigned(red.size()), 1, &count, red.data(), green.data(), blue.data(),
                              quantized.data(), out.colours.data())
            == GIF_ERROR)
            return {};
        out.colours.resize(count);
        out.transparent = transparent ? count : -1;
        if (stopped(cancelled))
            return {};
        // Advances only on opaque pixels, walking rows in the same order used to fill red, green
        // and blue.
        const GifByteType *next = quantized.constData();
        GifByteType *index = out.indices.data();
        for (int y = 0; y < height; ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
            for (int x = 0; x < width; ++x)
                *index++ = opaque(line[x]) ? *next++ : GifByteType(out.transparent);
        }
    }
    // A colour table holds a power of two of entries, the transparent one among them.
    int entries = 2;
    // The count rounds up to a power of two, with at least 2 entries. For example, 5 colours plus
    // a transparent index is 6, which becomes 8 entries.
    while (entries < out.colours.size() + (transparent ? 1 : 0))
        entries *= 2;
    out.colours.resize(entries);
    return out;
}

} // namespace

// Writes the screen descriptor with no global colour table, because each frame carries its own
// table. It also writes the loop block when loops is 0 or more, with the count in little-endian
// order: 300 becomes {1, 44, 1}.
GifWriter::GifWriter(const QSize &size, int loops, const std::atomic_bool *cancelled)
    : m_size(size)
    , m_cancelled(cancelled)
{
    int error = 0;
    m_gif = EGifOpen(&m_bytes, appendBytes, &error);
    if (!m_gif)
        return;
    // Marks the output as GIF89, the version that carries the extensions written here.
    EGifSetGifVersion(m_gif, true);
    bool written = EGifPutScreenDesc(m_gif, size.width(), size.height(), 8, 0, nullptr) == GIF_OK;
    if (written && loops >= 0) {
        const GifByteType count[3] = {1, GifByteType(loops & 0xFF), GifByteType((loops >> 8) & 0xFF)};
        written = EGifPutExtensionLeader(m_gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK
                  && EGifPutExtensionBlock(m_gif, 11, "NETSCAPE2.0") == GIF_OK
                  && EGifPutExtensionBlock(m_gif, 3, count) == GIF_OK
                  && EGifPutExtensionTrailer(m_gif) == GIF_OK;
    }
    // Once m_gif is null, add and finish return failure.
    if (!written) {
        EGifCloseFile(m_gif, &error);
        m_gif = nullptr;
    }
}

GifWriter::~GifWriter()
{
    if (m_gif) {
        int error = 0;
        EGifCloseFile(m_gif, &error);
    }
}

bool GifWriter::add(const QImage &frame, int delay)
{
    if (!m_gif || frame.size() != m_size)
        return false;
    // The frame is converted so that scan lines can be read as QRgb.
    const QImage next = frame.convertToFormat(QImage::Format_ARGB32);
    const bool nextTransparent = hasTransparentPixels(next);
    // The frame before is cleared to the background under this one: transparent where this one
    // is, so it needs a transparent index then.
    if (!m_pending.isNull() && !writePending(nextTransparent))
        return false;
    m_pending = next;
    m_pendingDelay = delay;
    m_pendingTransparent = nextTransparent;
    return true;
}

bool GifWriter::writePending(bool exposed)
{
    // The pending frame takes a transparent index when it has transparent pixels itself or when
    // the frame after it does.
    const bool transparent = m_pendingTransparent || exposed;
    // Qt's reader makes the screen of the first frame's kind: opaque where that frame declares
    // no transparency, for every later frame too. It is written again declaring it, in its
    // place, once a later frame does.
    if (transparent && m_written > 0 && !m_firstTransparent) {
        // The first frame is encoded again into a separate array and spliced over its old byte
        // range. The frame itself is then dropped, since it is not rewritten a second time.
        QByteArray first;
        m_gif->UserData = &first;
        const bool rewritten = writeFrame(m_first, m_firstDelay, true);
        m_gif->UserData = &m_bytes;
        if (!rewritten)
            return fail();
        m_bytes = m_bytes.left(m_firstAt) + first + m_bytes.mid(m_firstEnd);
        m_firstTransparent = true;
        m_first = QImage();
    }
    // Taken before writing, so the first frame's range is known if it has to be replaced.
    const int at = m_bytes.size();
    if (!writeFrame(m_pending, m_pendingDelay, transparent))
        return fail();
    // Only an opaque first frame is kept for a rewrite. A transparent first frame is flagged at
    // 921 instead.
    if (m_written++ == 0 && !transparent) {
        m_first = m_pending;
        m_firstDelay = m_pendingDelay;
        m_firstAt = at;
        m_firstEnd = m_bytes.size();
    }
    m_firstTransparent = m_firstTransparent || (m_written == 1 && transparent);
    m_pending = QImage();
    return true;
}

bool GifWriter::writeFrame(const QImage &frame, int delay, bool transparent)
{
    IndexedFrame pixels = indexed(frame, transparent, m_cancelled);
    // indexed returns no colours when cancelled or when quantizing fails. colours is then null and
    // nothing of the frame is written.
    ColorMapObject *colours = pixels.colours.isEmpty()
                                  ? nullptr
                                  : GifMakeMapObject(pixels.colours.size(), pixels.colours.constData());
    GraphicsControlBlock control{};
    // Every frame covers the whole screen from 0,0, is not interlaced, and is cleared to the
    // background after it is shown.
    control.DisposalMode = DISPOSE_BACKGROUND;
    control.UserInputFlag = false;
    // The delay is clamped into the 16-bit field. A transparent value of -1 declares no
    // transparent colour.
    control.DelayTime = std::clamp(delay, 0, 0xFFFF);
    control.TransparentColor = pixels.transparent;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    bool written = colours && EGifPutExtension(m_gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK
                   && EGifPutImageDesc(m_gif, 0, 0, m_size.width(), m_size.height(), false, colours) == GIF_OK;
    for (int y = 0; written && y < m_size.height(); ++y)
        written = !stopped(m_cancelled) && EGifPutLine(m_gif, pixels.indices.data() + qint64(y) * m_size.width(), m_size.width()) == GIF_OK;
    GifFreeMapObject(colours);
    return written;
}

// Closes the encoder and empties the bytes, so every later add or finish returns failure or
// nothing.
bool GifWriter::fail()
{
    int error = 0;
    EGifCloseFile(m_gif, &error);
    m_gif = nullptr;
    m_bytes.clear();
    return false;
}

QByteArray GifWriter::finish()
{
    // The first frame is drawn on a clear screen again after the last.
    if (!m_gif || (!m_pending.isNull() && !writePending(false)))
        return QByteArray();
    int error = 0;
    // Closing writes the trailer. The bytes are returned only if that succeeds.
    const bool closed = EGifCloseFile(m_gif, &error) == GIF_OK;
    m_gif = nullptr;
    return closed ? m_bytes : QByteArray();
}

QByteArray GifWriter::encode(const QList<QImage> &frames, int delay)
{
    if (frames.isEmpty())
        return QByteArray();
    // The first frame's size sets the screen. Frames of another size are scaled to it, ignoring
    // their aspect ratio.
    const QSize size = frames.first().size();
    // A loop count of 0 is written, which the loop block reads as looping forever.
    GifWriter writer(size, 0);
    for (const QImage &frame : frames) {
        if (!writer.add(frame.size() == size ? frame : frame.scaled(size), delay))
            return QByteArray();
    }
    return writer.finish();
}
