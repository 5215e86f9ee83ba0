#include "HostileBodies.h"

#include <base/XmlBounds.h>

#include <QDataStream>

#include <zlib.h>

#include <vector>

namespace HostileBodies {

namespace {

const int kDepth = 100000;
const int kEntityLength = 4000;
const int kEntityReferences = 200000;
const int kWideAttributes = 100000;

// payload in the return value or in "banner_ad", beside after it.
QByteArray frameXml(Frame frame, const QByteArray &doctype, const QByteArray &payload,
                    const QByteArray &beside = QByteArray())
{
    if (frame == SoapAnswer)
        return "<?xml version=\"1.0\"?>" + doctype
               + "<E:Envelope xmlns:E=\"http://schemas.xmlsoap.org/soap/envelope/\"><E:Body>"
                 "<n:Response xmlns:n=\"urn:x\"><return>"
               + payload + "</return>" + beside + "</n:Response></E:Body></E:Envelope>";
    return "<?xml version=\"1.0\"?>" + doctype
           + "<Halvane><versioninfo minver=\"9.9.9\" maxver=\"9.9.9\"/><banner_ad>" + payload
           + "</banner_ad>" + beside + "</Halvane>";
}

// An empty element of count attributes, each of another name of three letters.
QByteArray wideElement(int count)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const int base = int(sizeof letters) - 1;
    QByteArray element("<w");
    for (int i = 0; i < count; ++i) {
        const char name[] = {' ', letters[i / (base * base) % base], letters[i / base % base],
                             letters[i % base], '=', '"', '"', '\0'};
        element += name;
    }
    return element + "/>";
}

// The nodes of a frame without doctype: its declaration and elements (it has no comment).
int nodesOf(const QByteArray &xml)
{
    return xml.count('<') - xml.count("</");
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
    case WideElement: return "element of 100,000 attributes";
    case ManyElements: return "empty elements filling the cap";
    case AtTheLimits: return "as wide as the limits admit";
    case UndeclaredPrefix: return "undeclared prefixes";
    }
    return "?";
}

QByteArray xml(Body body, Frame frame, const QByteArray &value)
{
    switch (body) {
    case WideElement:
        return frameXml(frame, QByteArray(), value, wideElement(kWideAttributes));
    case ManyElements:
        return frameXml(frame, QByteArray(), value,
                        QByteArray("<a/>").repeated(frame == SoapAnswer ? 16000000 : 250000));
    case AtTheLimits: {
        const int nodes = XmlBounds::maxNodes(frame == SoapAnswer ? XmlBounds::SoapAnswer
                                                                  : XmlBounds::Document);
        const int fill = nodes - nodesOf(frameXml(frame, QByteArray(), value)) - 1;
        return frameXml(frame, QByteArray(), value,
                        wideElement(XmlBounds::MaxAttributes) + QByteArray("<a/>").repeated(fill));
    }
    case UndeclaredPrefix:
        return frameXml(frame, QByteArray(), value, "<x:banner_ad x:link=\"1\">x</x:banner_ad>");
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
