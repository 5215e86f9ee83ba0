#include "PanelPicture_p.h"

#include <core/services/ContentType_p.h>

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <cctype>

namespace {

int byteAt(const QByteArray &data, qint64 at)
{
    return at >= 0 && at < data.size() ? uchar(data.at(int(at))) : -1;
}

// Little- and big-endian unsigned fields; -1 where data ends first.
qint64 little(const QByteArray &data, qint64 at, int bytes)
{
    if (at < 0 || bytes > data.size() - at)
        return -1;
    qint64 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | uchar(data.at(int(at) + i));
    return value;
}

qint64 big(const QByteArray &data, qint64 at, int bytes)
{
    if (at < 0 || bytes > data.size() - at)
        return -1;
    qint64 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | uchar(data.at(int(at) + i));
    return value;
}

// Qt's XBM reader decodes the whole picture to tell whether it can read it (up to 128 MiB):
// it is recognised here instead, as Qt does: the first line that starts with "#" within the
// first 4 KiB, every line before it shorter than 298 bytes, defines the width.
bool isXbm(const QByteArray &body)
{
    int at = 0;
    while (at < body.size() && at < 4096) {
        int end = body.indexOf('\n', at);
        if (end < 0)
            end = body.size();
        if (end - at >= 298)
            return false;
        if (body.at(at) == '#')
            return body.mid(at, 8) == "#define " || body.mid(at, 8) == "#define\t";
        at = end + 1;
    }
    return false;
}

// Whether a body of the reply's content type may be a picture. The type decides first: a body
// the engine reads as a page, a script, a style sheet or text (HTML, XML and SVG, every text/*
// type, JSON, JavaScript) is never one, whatever its first bytes. Of no type or any other the
// first bytes decide: hosts serve pictures under their own types, under the types of any bytes
// (application/octet-stream, binary/octet-stream) and under download types, and the engine
// shows them.
bool mayBePicture(const QByteArray &contentType)
{
    const QByteArray type = ContentType::mediaType(contentType);
    if (type.startsWith("text/"))
        return false;
    for (const char *read : {"html", "xml", "xsl", "svg", "json", "javascript", "ecmascript"}) {
        if (type.contains(read))
            return false;
    }
    return true;
}

struct EngineFormat
{
    const char *name;
    // The leading bytes by which the engine takes a body for this format.
    bool (*leads)(const QByteArray &body);
};

const EngineFormat kEngineFormats[] = {
    {"png", [](const QByteArray &body) { return body.startsWith("\x89PNG"); }},
    {"jpeg", [](const QByteArray &body) { return body.startsWith("\xFF\xD8\xFF"); }},
    {"gif", [](const QByteArray &body) { return body.startsWith("GIF8"); }},
    {"bmp", [](const QByteArray &body) { return body.startsWith("BM"); }},
    {"ico",
     [](const QByteArray &body) {
         return body.startsWith(QByteArray("\0\0\1\0", 4)) || body.startsWith(QByteArray("\0\0\2\0", 4));
     }},
    {"webp", [](const QByteArray &body) { return body.startsWith("RIFF") && body.mid(8, 4) == "WEBP"; }},
};

} // namespace

QByteArray PanelPicture::engineFormat(const QByteArray &body)
{
    for (const EngineFormat &format : kEngineFormats) {
        if (format.leads(body))
            return format.name;
    }
    return QByteArray();
}

QSize PanelPicture::xbmSize(const QByteArray &body)
{
    if (!isXbm(body))
        return QSize();
    // Where a line is "#define", blanks, a name of letters, digits, "." and "_", blanks and a
    // number: the number, else 0.
    const auto defined = [](const QByteArray &line) {
        int at = 7;
        const auto blanks = [&] {
            const int from = at;
            while (at < line.size() && (line.at(at) == ' ' || line.at(at) == '\t'))
                ++at;
            return at > from;
        };
        if (!line.startsWith("#define") || !blanks())
            return 0;
        const int name = at;
        while (at < line.size() && (std::isalnum(uchar(line.at(at))) || line.at(at) == '.' || line.at(at) == '_'))
            ++at;
        if (at == name || !blanks() || at >= line.size() || !std::isdigit(uchar(line.at(at))))
            return 0;
        bool ok = false;
        const int value = line.mid(at).trimmed().toInt(&ok);
        return ok ? value : 0;
    };
    const int first = body.indexOf("\n#") + 1;
    const int widthAt = body.startsWith('#') ? 0 : first;
    const int heightAt = body.indexOf('\n', widthAt) + 1;
    if (heightAt <= 0)
        return QSize();
    const int heightEnd = body.indexOf('\n', heightAt);
    const QSize size(defined(body.mid(widthAt, heightAt - 1 - widthAt)),
                     defined(body.mid(heightAt, (heightEnd < 0 ? body.size() : heightEnd) - heightAt)));
    return size.width() > 0 && size.height() > 0 ? size : QSize();
}

QByteArray PanelPicture::format(const QByteArray &body, const QByteArray &contentType)
{
    if (!mayBePicture(contentType))
        return QByteArray();
    const QByteArray own = engineFormat(body);
    if (!own.isEmpty())
        return own;
    if (isXbm(body))
        return "xbm";
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    // Each reader asked by name, so that none guesses from the content, and only those that
    // read the size from a header and decode that size. Qt's XBM reader would decode, and so
    // would its GIF reader, whatever the leading bytes: 38 bytes that read as a screen of
    // 11,308 x 11,308 pixels took it 6.5 s. Its MNG reader makes the picture its header
    // declares as it reads it, and its ICNS and DDS readers decode what they hold at sizes of
    // its own: none of them is asked, and such a body is no picture here.
    const QList<QByteArray> supported = QImageReader::supportedImageFormats();
    for (const char *candidate : {"pbm", "pgm", "ppm", "xpm", "tga", "tiff", "wbmp"}) {
        if (!supported.contains(candidate))
            continue;
        QImageReader reader(&buffer, candidate);
        reader.setAutoDetectImageFormat(false);
        if (reader.canRead())
            return candidate;
        buffer.seek(0);
    }
    return QByteArray();
}

QSize PanelPicture::webpCanvas(const QByteArray &body)
{
    const QByteArray chunk = body.mid(12, 4);
    if (chunk == "VP8X") {
        const qint64 width = little(body, 24, 3);
        const qint64 height = little(body, 27, 3);
        return width < 0 || height < 0 ? QSize() : QSize(int(width + 1), int(height + 1));
    }
    if (chunk == "VP8 ") {
        const qint64 width = little(body, 26, 2);
        const qint64 height = little(body, 28, 2);
        return width < 0 || height < 0 ? QSize() : QSize(int(width & 0x3FFF), int(height & 0x3FFF));
    }
    if (chunk == "VP8L") {
        const qint64 bits = little(body, 21, 4);
        return bits < 0 ? QSize() : QSize(int((bits & 0x3FFF) + 1), int(((bits >> 14) & 0x3FFF) + 1));
    }
    return QSize();
}

int PanelPicture::largestIcon(const QByteArray &body, QSize *size)
{
    const qint64 count = little(body, 4, 2);
    if (count <= 0 || 6 + count * 16 > body.size())
        return -1;
    int best = -1;
    qint64 bestArea = 0;
    int bestBits = 0;
    for (int entry = 0; entry < count; ++entry) {
        const int at = 6 + entry * 16;
        const int width = byteAt(body, at) ? byteAt(body, at) : 256;
        const int height = byteAt(body, at + 1) ? byteAt(body, at + 1) : 256;
        const int bits = int(little(body, at + 6, 2));
        if (qint64(width) * height > bestArea || (qint64(width) * height == bestArea && bits > bestBits)) {
            best = entry;
            bestArea = qint64(width) * height;
            bestBits = bits;
            *size = QSize(width, height);
        }
    }
    // The picture of that entry: a PNG's header, or a bitmap's, whose height counts its mask too.
    const qint64 offset = little(body, 6 + best * 16 + 12, 4);
    QSize declared;
    if (body.mid(int(qMin<qint64>(offset, INT_MAX)), 8) == "\x89PNG\r\n\x1a\n") {
        declared = QSize(int(qMin<qint64>(big(body, offset + 16, 4), INT_MAX)),
                         int(qMin<qint64>(big(body, offset + 20, 4), INT_MAX)));
    } else {
        const qint64 width = little(body, offset + 4, 4);
        const qint64 height = little(body, offset + 8, 4);
        const auto side = [](qint64 value) { return qMin<qint64>(qAbs(qint64(qint32(quint32(value)))), INT_MAX); };
        if (width >= 0 && height >= 0)
            declared = QSize(int(side(width)), int(side(height) / 2));
    }
    return declared == *size ? best : -1;
}

double PanelPicture::pngGamma(const QByteArray &body)
{
    for (qint64 at = 8; at + 12 <= body.size();) {
        const qint64 length = big(body, at, 4);
        const QByteArray type = body.mid(int(at) + 4, 4);
        if (type == "IDAT")
            break;
        if (type == "gAMA" && length == 4)
            return double(big(body, at + 8, 4)) / 100000;
        if (type == "sRGB")
            return 0.45455;
        at += 12 + length;
    }
    return 0;
}

QByteArray PanelPicture::jpegWithoutKeptSegments(const QByteArray &body, int *scans)
{
    QByteArray out = body.left(2);
    *scans = 0;
    int at = 2;
    while (at < body.size()) {
        // A marker, after any fill bytes; anything else goes to the decoder as it is.
        int marker = at;
        while (byteAt(body, marker) == 0xFF)
            ++marker;
        const int type = byteAt(body, marker);
        if (marker == at || type < 0 || type == 0xD9)
            break;
        const bool alone = (type >= 0xD0 && type <= 0xD7) || type == 0x01;
        const qint64 length = alone ? 0 : big(body, marker + 1, 2);
        if (length < 0 || (!alone && length < 2))
            break;
        int end = int(std::min<qint64>(marker + 1 + length, body.size()));
        if (type == 0xDA) {
            ++*scans;
            // A scan's coded data run to the next marker: FF before a byte other than 00 (a
            // coded FF), a restart marker or another FF.
            while (end < body.size()) {
                const int next = body.indexOf('\xFF', end);
                if (next < 0) {
                    end = body.size();
                    break;
                }
                const int after = byteAt(body, next + 1);
                end = next + 1;
                if (after != 0x00 && !(after >= 0xD0 && after <= 0xD7) && after != 0xFF) {
                    end = next;
                    break;
                }
            }
        }
        const bool kept = type == 0xFE || (type >= 0xE1 && type <= 0xEF && type != 0xEE);
        if (!kept)
            out.append(body.constData() + at, end - at);
        at = end;
    }
    return out + body.mid(at);
}

QByteArray PanelPicture::bmpWithHeaderQtReads(const QByteArray &body)
{
    constexpr int FileHeader = 14;
    constexpr int Plain = 40;
    const qint64 size = little(body, FileHeader, 4);
    const qint64 dataAt = little(body, 10, 4);
    // Qt's reader reads the headers of 12, 40, 64, 108 and 124 bytes.
    if (size < 16 || size >= 64 || size == Plain || dataAt < FileHeader + size
        || dataAt > body.size())
        return body;
    // Windows' second and third headers hold the colour masks after the plain one's fields;
    // any other size is OS/2's, whose compression 3 is not bit fields.
    const bool windows = size == 52 || size == 56;
    const qint64 compression = size >= 20 ? little(body, FileHeader + 16, 4) : 0;
    if (!windows && compression >= 3)
        return body;
    QByteArray header = body.mid(FileHeader, int(qMin<qint64>(size, Plain)));
    header.append(QByteArray(Plain - header.size(), '\0'));
    qToLittleEndian<quint32>(Plain, header.data());
    if (windows && compression == 3)
        header += body.mid(FileHeader + Plain, 12);
    QByteArray out = body.left(FileHeader) + header;
    // The colour table, and whatever lies before the pixels, as it was.
    out += body.mid(int(FileHeader + size), int(dataAt - FileHeader - size));
    qToLittleEndian<quint32>(quint32(out.size()), out.data() + 10);
    out += body.mid(int(dataAt));
    qToLittleEndian<quint32>(quint32(out.size()), out.data() + 2);
    return out;
}
