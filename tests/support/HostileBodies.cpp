#include "HostileBodies.h"

#include <QDataStream>

#include <zlib.h>

#include <vector>

namespace HostileBodies {

namespace {

const int kDepth = 100000;
const int kEntityLength = 4000;
const int kEntityReferences = 200000;

QByteArray frameXml(Frame frame, const QByteArray &doctype, const QByteArray &payload)
{
    if (frame == SoapAnswer)
        return "<?xml version=\"1.0\"?>" + doctype
               + "<E:Envelope xmlns:E=\"http://schemas.xmlsoap.org/soap/envelope/\"><E:Body>"
                 "<n:Response xmlns:n=\"urn:x\"><return>"
               + payload + "</return></n:Response></E:Body></E:Envelope>";
    return "<?xml version=\"1.0\"?>" + doctype
           + "<Halvane><versioninfo minver=\"9.9.9\" maxver=\"9.9.9\"/><banner_ad>" + payload
           + "</banner_ad></Halvane>";
}

QByteArray doctype(Frame frame, const QByteArray &declarations)
{
    return "<!DOCTYPE " + QByteArray(frame == SoapAnswer ? "E:Envelope" : "Halvane") + " ["
           + declarations + "]>";
}

QByteArray chunk(const char type[4], const QByteArray &data)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream << quint32(data.size());
    const QByteArray typed = QByteArray(type, 4) + data;
    stream.writeRawData(typed.constData(), typed.size());
    stream << quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size())));
    return out;
}

// Rows of zeros (filter byte and pixels), deflated as they are made: the whole picture is
// never held.
QByteArray zeroRows(int rows, int rowBytes)
{
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, 15, 9, Z_RLE);
    std::vector<Bytef> row(size_t(rowBytes), 0);
    std::vector<Bytef> out(64 * 1024);
    QByteArray compressed;
    for (int r = 0; r < rows; ++r) {
        stream.next_in = row.data();
        stream.avail_in = uInt(row.size());
        const int flush = r + 1 == rows ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            deflate(&stream, flush);
            compressed.append(reinterpret_cast<const char *>(out.data()),
                              int(out.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return compressed;
}

} // namespace

const char *name(Body body)
{
    switch (body) {
    case Nested: return "nested 100,000 deep";
    case QuadraticEntity: return "quadratic entity";
    case ExternalEntity: return "DOCTYPE with an external entity";
    case Endless: return "endless body";
    case Trickled: return "trickled endless body";
    case OverCap: return "body over the cap";
    case PictureBomb: return "picture bomb";
    case ManyEntries: return "100,000-entry archive";
    case ForeignHostPage: return "xlocalhost page";
    }
    return "?";
}

QByteArray xml(Body body, Frame frame)
{
    switch (body) {
    case Nested:
        return frameXml(frame, QByteArray(), QByteArray("<a>").repeated(kDepth) + QByteArray("</a>").repeated(kDepth));
    case QuadraticEntity:
        return frameXml(frame,
                        doctype(frame, "<!ENTITY e \"" + QByteArray(kEntityLength, 'x') + "\">"),
                        QByteArray("&e;").repeated(kEntityReferences));
    case ExternalEntity:
        return frameXml(frame, doctype(frame, "<!ENTITY x SYSTEM \"file:///etc/passwd\">"),
                        "&x;");
    default:
        return QByteArray();
    }
}

QByteArray pictureBomb(int side)
{
    QByteArray header;
    QDataStream stream(&header, QIODevice::WriteOnly);
    // Width, height, 8 bits, colour with alpha, deflate, no filter method, no interlace.
    stream << quint32(side) << quint32(side) << quint8(8) << quint8(6) << quint8(0) << quint8(0)
           << quint8(0);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header)
           + chunk("IDAT", zeroRows(side, 1 + 4 * side)) + chunk("IEND", QByteArray());
}

} // namespace HostileBodies
