#include "PngFrames_p.h"

#include <core/services/PictureBound.h>
#include "PngWriter_p.h"

#include <QPainter>
#include <QtEndian>

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace {

constexpr int SignatureSize = 8;
constexpr int ControlSize = 26;
constexpr int DisposeBackground = 1;
constexpr int DisposePrevious = 2;
constexpr int BlendOver = 1;

quint32 big32(const QByteArray &data, int at)
{
    return qFromBigEndian<quint32>(data.constData() + at);
}

quint16 big16(const QByteArray &data, int at)
{
    return qFromBigEndian<quint16>(data.constData() + at);
}

int side(quint32 value)
{
    return int(std::min<quint32>(value, INT_MAX));
}

// Walks the chunks of a PNG: visit(type, where its data begins, its length) for each whole
// chunk until it returns false, IEND, or the end of the body.
template<typename Visit>
void walkChunks(const QByteArray &body, Visit visit)
{
    for (qint64 at = SignatureSize; at + 12 <= body.size();) {
        const qint64 length = big32(body, int(at));
        if (length > body.size() - at - 12)
            return;
        const QByteArray type = body.mid(int(at) + 4, 4);
        if (!visit(type, int(at) + 8, int(length)) || type == "IEND")
            return;
        at += 12 + length;
    }
}

// Where libpng reads a PNG from, and where it jumps to on an error.
struct PngSource
{
    const QByteArray *bytes;
    int at = 0;
    std::jmp_buf failed;
};

void readPng(png_structp png, png_bytep data, png_size_t length)
{
    auto *source = static_cast<PngSource *>(png_get_io_ptr(png));
    if (length > size_t(source->bytes->size() - source->at))
        png_error(png, "read past the end");
    std::memcpy(data, source->bytes->constData() + source->at, length);
    source->at += int(length);
}

[[noreturn]] void pngFailed(png_structp png, png_const_charp)
{
    std::longjmp(static_cast<PngSource *>(png_get_error_ptr(png))->failed, 1);
}

void pngWarned(png_structp, png_const_charp)
{
}

// Decodes png, a picture of image's size, into image, whose format (ARGB32 or RGB32) says
// whether it keeps transparency: 8 bits a channel, palettes and grey expanded, 16 bits rounded
// to 8, no gamma, a row at a time. False where it breaks, is of another size or once cancelled
// is set. Everything libpng's jump could leave behind is made before it is set.
bool decodePng(const QByteArray &png, QImage &image, const std::atomic_bool &cancelled)
{
    QVector<png_bytep> rows(image.height());
    for (int y = 0; y < image.height(); ++y)
        rows[y] = image.scanLine(y);
    PngSource source{&png, 0, {}};
    png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, pngFailed, pngWarned);
    png_infop info = reader ? png_create_info_struct(reader) : nullptr;
    if (!info) {
        png_destroy_read_struct(&reader, nullptr, nullptr);
        return false;
    }
    if (setjmp(source.failed)) {
        png_destroy_read_struct(&reader, &info, nullptr);
        return false;
    }
    png_set_read_fn(reader, &source, readPng);
    png_set_user_limits(reader, PictureBound::MaxSide, PictureBound::MaxSide);
    png_read_info(reader, info);
    if (png_get_image_width(reader, info) != png_uint_32(image.width())
        || png_get_image_height(reader, info) != png_uint_32(image.height()))
        png_error(reader, "another size");
    png_set_expand(reader);
    png_set_scale_16(reader);
    png_set_gray_to_rgb(reader);
    if (image.format() == QImage::Format_RGB32)
        png_set_strip_alpha(reader);
    // Qt's 32-bit pixels lie in memory as blue, green, red, alpha.
    png_set_bgr(reader);
    png_set_filler(reader, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(reader);
    png_read_update_info(reader, info);
    if (png_get_rowbytes(reader, info) != size_t(image.width()) * 4)
        png_error(reader, "another layout");
    // An interlaced picture's passes each go over every row, as png_read_image goes.
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < image.height(); ++y) {
            if (cancelled)
                png_error(reader, "cancelled");
            png_read_row(reader, rows[y], nullptr);
        }
    }
    png_destroy_read_struct(&reader, &info, nullptr);
    return true;
}

} // namespace

PngFrames::PngFrames(const QByteArray &body, const std::atomic_bool &cancelled)
    : m_body(body)
    , m_cancelled(cancelled)
{
    read();
}

void PngFrames::read()
{
    int declared = 0;
    bool inData = false;
    QVector<QPair<int, int>> still;
    walkChunks(m_body, [&](const QByteArray &type, int at, int length) {
        if (type == "IHDR") {
            if (length != 13)
                return false;
            m_canvasSize = QSize(side(big32(m_body, at)), side(big32(m_body, at + 4)));
            m_header = m_body.mid(at + 8, 5);
            // A colour type with alpha.
            m_alpha = (uchar(m_body.at(at + 9)) & 4) != 0;
        } else if (type == "acTL") {
            if (length == 8 && !inData) {
                declared = side(big32(m_body, at));
                const quint32 plays = big32(m_body, at + 4);
                m_loops = plays == 0 ? 0 : plays == 1 ? -1 : int(std::min<quint32>(plays - 1, 0xFFFF));
            }
        } else if (type == "fcTL") {
            if (length != ControlSize)
                return false;
            m_frames.append(Frame{at, {}});
        } else if (type == "IDAT") {
            still.append({at, length});
            // A frame control before the data makes the still picture the first frame.
            if (m_frames.size() == 1 && (still.size() == 1 || !m_frames.first().data.isEmpty()))
                m_frames.first().data.append({at, length});
            inData = true;
        } else if (type == "fdAT") {
            if (length < 4 || m_frames.isEmpty() || !inData)
                return false;
            m_frames.last().data.append({at + 4, length - 4});
        } else if (!inData && (type == "PLTE" || type == "tRNS")) {
            // All a frame's pixels need besides its data.
            m_palette += m_body.mid(at - 8, length + 12);
            m_alpha = m_alpha || type == "tRNS";
        }
        return true;
    });
    if (m_frames.size() > declared)
        m_frames.resize(declared);
    // No animation after all: the still picture, the whole canvas.
    if (m_frames.isEmpty() || m_frames.first().data.isEmpty())
        m_frames = {Frame{-1, still}};
}

bool PngFrames::next(PictureFrame *frame, const Admit &admit)
{
    if (m_next >= m_frames.size() || m_header.isEmpty())
        return false;
    const Frame &current = m_frames.at(m_next);
    const int at = current.control;
    QRect place(QPoint(), m_canvasSize);
    if (at >= 0) {
        // Its area, which must lie on the canvas.
        const qint64 left = big32(m_body, at + 12);
        const qint64 top = big32(m_body, at + 16);
        const qint64 width = big32(m_body, at + 4);
        const qint64 height = big32(m_body, at + 8);
        if (left + width > m_canvasSize.width() || top + height > m_canvasSize.height())
            return false;
        place = QRect(int(left), int(top), int(width), int(height));
    }
    if (current.data.isEmpty() || place.isEmpty() || !admit(m_canvasSize))
        return false;
    const QImage image = decoded(current, place.size());
    if (image.isNull())
        return false;
    if (at < 0) {
        frame->image = image;
        frame->delay = 0;
        ++m_next;
        return true;
    }
    if (m_canvas.isNull()) {
        m_canvas = QImage(m_canvasSize, QImage::Format_ARGB32_Premultiplied);
        if (m_canvas.isNull())
            return false;
        m_canvas.fill(Qt::transparent);
    }
    m_shown.takeBack(&m_canvas);
    int disposal = uchar(m_body.at(at + 24));
    // The first frame has nothing before it to take back.
    if (m_next == 0 && disposal == DisposePrevious)
        disposal = DisposeBackground;
    m_shown.frameAt(m_canvas, place,
                    disposal == DisposeBackground ? FrameDisposal::Background
                    : disposal == DisposePrevious ? FrameDisposal::Previous
                                                  : FrameDisposal::Keep);
    {
        QPainter painter(&m_canvas);
        painter.setCompositionMode(uchar(m_body.at(at + 25)) == BlendOver ? QPainter::CompositionMode_SourceOver
                                                                          : QPainter::CompositionMode_Source);
        painter.drawImage(place.topLeft(), image);
    }
    const int numerator = big16(m_body, at + 20);
    const int denominator = big16(m_body, at + 22) == 0 ? 100 : big16(m_body, at + 22);
    frame->image = m_canvas;
    frame->delay = (numerator * 100 + denominator / 2) / denominator;
    ++m_next;
    return true;
}

QImage PngFrames::decoded(const Frame &frame, const QSize &size) const
{
    QByteArray data;
    for (const auto &part : frame.data)
        data += m_body.mid(part.first, part.second);
    const QByteArray png = m_body.left(SignatureSize)
                           + PngWriter::chunk("IHDR", PngWriter::bigBytes(quint32(size.width())) + PngWriter::bigBytes(quint32(size.height())) + m_header)
                           + m_palette + PngWriter::chunk("IDAT", data) + PngWriter::chunk("IEND", QByteArray());
    data.clear();
    QImage image(size, m_alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    return !image.isNull() && decodePng(png, image, m_cancelled) ? image : QImage();
}

