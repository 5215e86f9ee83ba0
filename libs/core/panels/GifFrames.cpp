#include "GifFrames_p.h"

#include <QVector>

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace {

// The rows of an interlaced frame in the order they come: every 8th from 0, every 8th from 4,
// every 4th from 2, every 2nd from 1.
QVector<int> interlacedRows(int height)
{
    QVector<int> rows;
    rows.reserve(height);
    for (const auto &pass : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}}) {
        for (int row = pass.first; row < height; row += pass.second)
            rows.append(row);
    }
    return rows;
}

// How many rows below a row of an interlaced frame show its pixels until a later pass reaches
// them, as Qt's reader shows a frame whose later passes never came: 7 for a row of the first
// pass, 3 of the second, 1 of the third.
int rowCopies(int row, int height)
{
    const int first = (height + 7) / 8;
    const int second = first + (height + 3) / 8;
    const int third = second + (height + 1) / 4;
    return row < first ? 7 : row < second ? 3 : row < third ? 1 : 0;
}

// Copies the part shown of canvas's row y to the copies rows below it that shown holds.
void copyRowDown(QImage &canvas, int y, int copies, const QRect &shown)
{
    if (y < shown.top() || y > shown.bottom())
        return;
    const uchar *row = canvas.constScanLine(y) + shown.left() * sizeof(QRgb);
    const int last = std::min(y + copies, shown.bottom());
    for (int below = y + 1; below <= last; ++below)
        std::memcpy(canvas.scanLine(below) + shown.left() * sizeof(QRgb), row, shown.width() * sizeof(QRgb));
}

constexpr int DisposeBackground = 2;
constexpr int DisposePrevious = 3;
// Some encoders take a frame back with the third bit of the field (4), and the engine reads it
// so; it clears a frame of the values left undefined (5 to 7). Qt's reader keeps both.
constexpr int DisposePreviousBit = 4;

FrameDisposal::Kind disposalKind(int disposal)
{
    if (disposal == DisposePrevious || disposal == DisposePreviousBit)
        return FrameDisposal::Previous;
    return disposal == DisposeBackground || disposal > DisposePreviousBit ? FrameDisposal::Background
                                                                          : FrameDisposal::Keep;
}

// The sub-blocks of a block from at to its terminator: where body ends inside one, that one is
// shortened to the bytes left, as a reader of the bytes as they come reads it (giflib reads a
// sub-block whole or not at all). The offset after the terminator; -1 where body ends first.
int closeSubBlocks(QByteArray *body, int at)
{
    while (at < body->size()) {
        const int length = uchar(body->at(at));
        if (at + 1 + length > body->size()) {
            (*body)[at] = char(body->size() - at - 1);
            return -1;
        }
        at += 1 + length;
        if (length == 0)
            return at;
    }
    return -1;
}

int colourTableBytes(char flags)
{
    return (flags & 0x80) ? 3 << ((flags & 7) + 1) : 0;
}

// Whether body, a GIF, ends inside the sub-blocks of a block; a sub-block it cuts is shortened to
// what it holds. Linear in the blocks.
bool closeCutSubBlock(QByteArray *body)
{
    constexpr int Header = 13, Descriptor = 10;
    if (body->size() < Header)
        return false;
    int at = Header + colourTableBytes(body->at(10));
    while (at < body->size()) {
        if (body->at(at) == '!')
            at = closeSubBlocks(body, at + 2);
        else if (body->at(at) == ',' && at + Descriptor < body->size())
            // The descriptor, its colour table and the code size.
            at = closeSubBlocks(body, at + Descriptor + colourTableBytes(body->at(at + 9)) + 1);
        else
            return false;
        if (at < 0)
            return true;
    }
    return false;
}

} // namespace

GifFrames::GifFrames(const QByteArray &body, const std::atomic_bool &cancelled)
    // A frame's data may end with the body: giflib reads a block terminator after a frame's
    // last row and fails without one, where Qt's reader shows the frame.
    : m_body(body)
    , m_cancelled(cancelled)
    , m_cut(closeCutSubBlock(&m_body))
{
    m_body += QByteArray("\0\x3b", 2);
    int error = 0;
    m_gif = DGifOpen(this, readBytes, &error);
}

GifFrames::~GifFrames()
{
    if (m_gif) {
        int error = 0;
        DGifCloseFile(m_gif, &error);
    }
}

int GifFrames::readBytes(GifFileType *gif, unsigned char *data, int length)
{
    auto *frames = static_cast<GifFrames *>(gif->UserData);
    const int count = std::clamp(frames->m_body.size() - frames->m_read, 0, length);
    std::memcpy(data, frames->m_body.constData() + frames->m_read, size_t(count));
    frames->m_read += count;
    return count;
}

bool GifFrames::next(PictureFrame *frame, const Admit &admit)
{
    if (!m_gif || m_ended)
        return false;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(m_gif, &type) == GIF_ERROR)
            return false;
        if (type == EXTENSION_RECORD_TYPE) {
            readExtension();
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(m_gif) == GIF_ERROR)
            return false;
        // giflib keeps each frame's description and colour table: only the one read now.
        GifFreeSavedImages(m_gif);
        m_gif->ImageCount = 0;
        const GifImageDesc &image = m_gif->Image;
        if (m_canvas.isNull()) {
            // The screen widened to the first frame, as the engine widens it.
            const QSize size(std::max(m_gif->SWidth, image.Left + image.Width),
                             std::max(m_gif->SHeight, image.Top + image.Height));
            if (size.isEmpty() || !admit(size))
                return false;
            m_canvas = QImage(size, QImage::Format_ARGB32);
            if (m_canvas.isNull())
                return false;
            m_canvas.fill(Qt::transparent);
        } else if (!admit(m_canvas.size().expandedTo(QSize(image.Width, image.Height)))) {
            // A frame larger than the screen is decoded at its own size, its rows past the
            // screen skipped: it counts at that size and keeps to the bound.
            return false;
        }
        if (!drawFrame())
            return false;
        frame->image = m_canvas;
        frame->delay = m_delay;
        m_disposal = 0;
        m_delay = 0;
        m_transparent = -1;
        return true;
    }
}

void GifFrames::readExtension()
{
    int code = 0;
    GifByteType *block = nullptr;
    if (DGifGetExtension(m_gif, &code, &block) == GIF_ERROR)
        return;
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        m_disposal = (block[1] >> 2) & 7;
        m_delay = block[2] | (block[3] << 8);
        m_transparent = (block[1] & 1) ? block[4] : -1;
    }
    // A loop block: "NETSCAPE2.0" or "ANIMEXTS1.0", then a block of 1 and the count.
    const bool application = code == APPLICATION_EXT_FUNC_CODE && block && block[0] == 11
                             && (std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0
                                 || std::memcmp(block + 1, "ANIMEXTS1.0", 11) == 0);
    while (block) {
        if (DGifGetExtensionNext(m_gif, &block) == GIF_ERROR)
            return;
        if (application && block && block[0] >= 3 && block[1] == 1)
            m_loops = block[2] | (block[3] << 8);
    }
}

bool GifFrames::drawFrame()
{
    m_shown.takeBack(&m_canvas);
    const GifImageDesc &image = m_gif->Image;
    const QRect place(image.Left, image.Top, image.Width, image.Height);
    const QRect shown = place & m_canvas.rect();
    m_shown.frameAt(m_canvas, shown, disposalKind(m_disposal));

    if (image.Width == 0 || image.Height == 0) {
        // No pixels: the frame's data blocks are skipped.
        int size = 0;
        GifByteType *block = nullptr;
        if (DGifGetCode(m_gif, &size, &block) == GIF_ERROR)
            return false;
        while (block) {
            if (DGifGetCodeNext(m_gif, &block) == GIF_ERROR)
                return false;
        }
        return true;
    }
    // Without any colour table every pixel shows nothing, as in Qt's reader.
    const ColorMapObject *colours = image.ColorMap ? image.ColorMap : m_gif->SColorMap;
    const int colourCount = colours ? std::min(colours->ColorCount, 256) : 0;
    QVector<QRgb> table(256, 0);
    for (int i = 0; i < colourCount; ++i) {
        const GifColorType &colour = colours->Colors[i];
        table[i] = qRgb(colour.Red, colour.Green, colour.Blue);
    }
    const QVector<int> rows = image.Interlace ? interlacedRows(image.Height) : QVector<int>();
    const auto rowAt = [&](int row) { return image.Top + (image.Interlace ? rows.at(row) : row); };
    // Rows after the last one on the canvas are not decoded: their data are skipped block by
    // block, at the cost of their bytes.
    int lastShown = -1;
    for (int row = 0; row < image.Height; ++row) {
        if (rowAt(row) < m_canvas.height())
            lastShown = row;
    }
    QVector<GifByteType> line(image.Width);
    for (int row = 0; row <= lastShown; ++row) {
        if (m_cancelled) {
            m_ended = true;
            return false;
        }
        const int pixels = readLine(line.data(), image.Width);
        const int y = rowAt(row);
        if (y < m_canvas.height()) {
            QRgb *canvas = reinterpret_cast<QRgb *>(m_canvas.scanLine(y));
            const int end = std::min(pixels, m_canvas.width() - image.Left);
            for (int x = 0; x < end; ++x) {
                const int index = line.at(x);
                // An index past the colour table shows nothing, as a transparent one.
                if (index != m_transparent && index < colourCount)
                    canvas[image.Left + x] = table.at(index);
            }
        }
        if (pixels < image.Width) {
            // A frame cut off shows the pixels it has, as in Qt's reader; the picture ends there.
            m_ended = true;
            return row > 0 || pixels > 0;
        }
        if (image.Interlace && m_transparent < 0)
            copyRowDown(m_canvas, y, rowCopies(row, image.Height), shown);
    }
    if (lastShown < image.Height - 1) {
        GifByteType *block = nullptr;
        do {
            if (m_cancelled || DGifGetCodeNext(m_gif, &block) == GIF_ERROR) {
                m_ended = true;
                return lastShown >= 0;
            }
        } while (block);
    }
    return true;
}


int GifFrames::readLine(unsigned char *line, int width)
{
    // giflib fails a row whose data end and keeps what it decoded of it to itself; a row may
    // take any number of bytes (clear codes, sub-blocks of one byte), so a body cut off is read
    // pixel by pixel.
    if (!m_cut)
        return DGifGetLine(m_gif, line, width) == GIF_ERROR ? 0 : width;
    for (int x = 0; x < width; ++x) {
        if (DGifGetLine(m_gif, line + x, 1) == GIF_ERROR)
            return x;
    }
    return width;
}
