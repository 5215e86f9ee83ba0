/*
 * Produces hostile bodies for tests of the XML, JSON, text, picture and decompression readers. xml
 * wraps a payload in a SOAP answer or a Halvane document through frameXml and adds the structure
 * the body names, sized from size when it is positive. text builds the JSON and plain-text bodies
 * of count units. pictureBomb, compressionBomb and encoded compress a small input once with
 * deflateBlocks and let frame repeat the compressed bytes, so the large decoded content is never
 * built. collidingName and namesOfOnePlace reproduce a CRC-32C and a SipHash here to find names
 * whose hashes coincide.
 */
#include "HostileBodies.h"

#include <base/XmlBounds.h>

#include <QDataStream>

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace HostileBodies {

namespace {

// Default counts of the bodies that xml builds, used when its size is not positive.
const int kDepth = 100000;
const int kEntityLength = 4000;
const int kEntityReferences = 200000;
const int kWideAttributes = 100000;
const int kManyElements = 1000000;
const int kEncodingWords = 400000;
const int kLongestList = 10000;
const int kVersionZeros = 3000000;

const QByteArray kDeclaration = "<?xml version=\"1.0\"?>";
const QByteArray kEnvelope = "<E:Envelope xmlns:E=\"http://schemas.xmlsoap.org/soap/envelope/\"><E:Body>";

// payload in the return value or in "banner_ad", beside after it.
QByteArray frameXml(Frame frame, const QByteArray &doctype, const QByteArray &payload,
                    const QByteArray &beside = QByteArray(), const QByteArray &declaration = kDeclaration)
{
    // The SOAP frame puts payload in "return"; the other frame puts it in "banner_ad" after a
    // version element. beside follows that element in both.
    if (frame == SoapAnswer)
        return declaration + doctype + kEnvelope + "<n:Response xmlns:n=\"urn:x\"><return>" + payload
               + "</return>" + beside + "</n:Response></E:Body></E:Envelope>";
    return declaration + doctype
           + "<Halvane><versioninfo minver=\"9.9.9\" maxver=\"9.9.9\"/><banner_ad>" + payload
           + "</banner_ad>" + beside + "</Halvane>";
}

// An empty element of count attributes, each of another name of letters.
QByteArray wideElement(int count)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // sizeof counts the terminating null, so base is 52.
    const int base = int(sizeof letters) - 1;
    QByteArray element("<w");
    for (int i = 0; i < count; ++i) {
        element += ' ';
        // Names are written in base 52 with the least significant letter first, and the - 1 lets
        // every length begin at "a": i = 0 gives "a", 51 gives "Z", 52 gives "aa", 53 gives "ba".
        // Each i therefore gets a distinct name.
        for (int rest = i; ; rest = rest / base - 1) {
            element += letters[rest % base];
            if (rest < base)
                break;
        }
        element += "=\"\"";
    }
    return element + "/>";
}

// The nodes of a frame as XmlBounds counts them: its declaration, elements, attributes (the
// declaration has one pseudo-attribute) and texts (it has no comment).
int nodesOf(const QByteArray &xml)
{
    int texts = 0;
    // A text is counted after each '>' not followed by '<'; the '>' at the very end of the
    // document is not counted.
    for (int i = xml.indexOf('>'); i >= 0 && i + 1 < xml.size(); i = xml.indexOf('>', i + 1))
        texts += xml.at(i + 1) == '<' ? 0 : 1;
    // Traced on <?xml version="1.0"?><r a="1">t</r>: three '<', one "</", two '="', minus 1, plus
    // one text gives 4. The count holds only while value and beside add no '<', '>' or '="' of
    // their own beyond their elements.
    return xml.count('<') - xml.count("</") + xml.count("=\"") - 1 + texts;
}

// A SOAP fault of the fault string faultString whose detail lists a stack trace of count
// frames, one element each.
QByteArray longFault(const QByteArray &faultString, int count)
{
    QByteArray frames;
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        // Each frame is one element with its own text, so the detail's size grows with count.
        frames += "<frame>at com.example.service.Handler.step" + n + "(Handler.java:" + n + ")</frame>";
    }
    return kDeclaration + kEnvelope + "<E:Fault><faultcode>E:Server</faultcode><faultstring>"
           + faultString + "</faultstring><detail><stack>" + frames
           + "</stack></detail></E:Fault></E:Body></E:Envelope>";
}

// The four lists of the data-configuration document, count entries each, every one of them
// stored by the configuration refresh.
QByteArray longLists(int count)
{
    QByteArray text;
    QByteArray page;
    QByteArray prefixes;
    QByteArray clients;
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        // Each of the four lists gets one entry per i, with distinct links, names and hosts.
        text += "<ad link=\"http://ad.example.com/text/" + n + ".html\">号码检测特惠 " + n + "</ad>";
        page += "<ad link=\"http://ad.example.com/page/" + n + ".html\">" + n + "</ad>";
        prefixes += "<prefix corp=\"carrier" + n + "\">134,135,136,137,138,139,150,151</prefix>";
        clients += "<client name=\"服务" + n + "\" notice_url=\"http://notice.example.com/" + n
                   + ".html\" host=\"host" + n + ".example.com\" port=\"8080\">client" + n + "</client>";
    }
    return "<text_ads>" + text + "</text_ads><page_ads>" + page + "</page_ads><corp_prefix>"
           + prefixes + "</corp_prefix><client_config default_host=\"service.example.com\" "
           "default_port=\"8080\">" + clients + "</client_config>";
}

QByteArray doctype(Frame frame, const QByteArray &declarations)
{
    // The DOCTYPE names the root element that frameXml writes for the frame.
    return "<!DOCTYPE " + QByteArray(frame == SoapAnswer ? "E:Envelope" : "Halvane") + " ["
           + declarations + "]>";
}

QByteArray chunk(const char type[4], const QByteArray &data)
{
    // QDataStream writes big-endian, as PNG needs; the length counts the data only, while the
    // CRC-32 covers the type and the data.
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream << quint32(data.size());
    const QByteArray typed = QByteArray(type, 4) + data;
    stream.writeRawData(typed.constData(), typed.size());
    stream << quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size())));
    return out;
}

// Raw deflate of count copies of plain, ended by a full flush: whole bytes that refer to
// nothing before them, so that copies of them may follow one another in one stream; with the
// check values and the length of what they decode to.
struct Blocks
{
    QByteArray data;
    // Starts from the initial check values that zlib returns for no input, ready for combining.
    uLong crc = crc32(0, Z_NULL, 0);
    uLong adler = adler32(0, Z_NULL, 0);
    quint64 size = 0;
};

Blocks deflateBlocks(const QByteArray &plain, int count)
{
    Blocks blocks;
    z_stream stream{};
    // Negative window bits give raw deflate without a zlib header, so frame can add either header;
    // Z_RLE looks only for runs of the previous byte, enough for the zeros compressed here.
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_RLE);
    std::vector<Bytef> out(64 * 1024);
    auto *input = reinterpret_cast<Bytef *>(const_cast<char *>(plain.constData()));
    const uLong plainCrc = crc32(0, input, uInt(plain.size()));
    // Starting from 1 is adler32's initial value, the same that adler32(0, Z_NULL, 0) returns.
    const uLong plainAdler = adler32(1, input, uInt(plain.size()));
    for (int i = 0; i < count; ++i) {
        stream.next_in = input;
        stream.avail_in = uInt(plain.size());
        // Only the last copy is flushed, with a full flush, which ends the output on a byte
        // boundary and forgets the history. Earlier copies are left to deflate's buffering.
        const int flush = i + 1 == count ? Z_FULL_FLUSH : Z_NO_FLUSH;
        // Drains output through the 64 KiB buffer until deflate leaves room in it, which means it
        // has nothing more to write.
        do {
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            deflate(&stream, flush);
            blocks.data.append(reinterpret_cast<const char *>(out.data()),
                               int(out.size() - stream.avail_out));
        } while (stream.avail_out == 0);
        // Combining the check of one copy count times avoids running the checks over all the
        // copies.
        blocks.crc = crc32_combine(blocks.crc, plainCrc, z_off_t(plain.size()));
        blocks.adler = adler32_combine(blocks.adler, plainAdler, z_off_t(plain.size()));
        blocks.size += quint64(plain.size());
    }
    deflateEnd(&stream);
    return blocks;
}

void appendLittleEndian(QByteArray &out, quint32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char(value >> shift));
}

void appendBigEndian(QByteArray &out, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char(value >> shift));
}

// repeats copies of blocks, then the final empty block, in the frame of gzip or of zlib (the
// content encoding "deflate") with the check value and length of the whole.
QByteArray frame(bool gzip, const Blocks &blocks, int repeats)
{
    uLong crc = crc32(0, Z_NULL, 0);
    uLong adler = adler32(0, Z_NULL, 0);
    quint64 size = 0;
    for (int i = 0; i < repeats; ++i) {
        // The checks of repeats copies are combined the same way, without any decoded bytes.
        crc = crc32_combine(crc, blocks.crc, z_off_t(blocks.size));
        adler = adler32_combine(adler, blocks.adler, z_off_t(blocks.size));
        size += blocks.size;
    }
    // gzip: no name, no time, best compression, Unix; zlib: deflate with a 32 KiB window, best
    // compression.
    QByteArray out = gzip ? QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03", 10)
                          : QByteArray("\x78\xda", 2);
    // The 10 extra bytes cover the final block and the trailer.
    out.reserve(out.size() + blocks.data.size() * repeats + 10);
    for (int i = 0; i < repeats; ++i)
        out += blocks.data;
    // Repeating blocks.data works only because each copy ends byte-aligned after its full flush
    // and needs no earlier bytes.
    out += QByteArray("\x03\x00", 2);
    if (gzip) {
        appendLittleEndian(out, quint32(crc));
        // For example compressionBomb's 10 GiB decode to a length field of 2 GiB.
        appendLittleEndian(out, quint32(size)); // the length modulo 2^32
    } else {
        // zlib's trailer is the Adler-32 alone, big-endian.
        appendBigEndian(out, quint32(adler));
    }
    return out;
}

// The CRC-32C that Qt's qHash of a string is, over its UTF-16 units, from crc on.
quint32 crc32c(quint32 crc, const QString &text)
{
    for (const QChar c : text) {
        // Each UTF-16 unit goes in as two bytes, low byte first.
        for (const int byte : {c.unicode() & 0xff, c.unicode() >> 8}) {
            crc ^= quint32(byte);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0x82F63B78u & (0u - (crc & 1)));
        }
    }
    return crc;
}

quint64 rotated(quint64 x, int bits)
{
    // bits must lie between 1 and 63, since a shift by 64 is undefined; the rounds pass 13, 16,
    // 17, 21 and 32.
    return x << bits | x >> (64 - bits);
}

void sipRound(quint64 &v0, quint64 &v1, quint64 &v2, quint64 &v3)
{
    v0 += v1;
    v1 = rotated(v1, 13) ^ v0;
    v0 = rotated(v0, 32);
    v2 += v3;
    v3 = rotated(v3, 16) ^ v2;
    v0 += v3;
    v3 = rotated(v3, 21) ^ v0;
    v2 += v1;
    v1 = rotated(v1, 17) ^ v2;
    v2 = rotated(v2, 32);
}

// SipHash-2-4 under the key (0, 0) of the bytes of text's UTF-16 units, little-endian.
quint64 sipHashUnderZeroKey(const QString &text)
{
    QByteArray bytes;
    for (const QChar c : text)
        bytes.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    quint64 v0 = 0x736f6d6570736575ULL;
    quint64 v1 = 0x646f72616e646f6dULL;
    quint64 v2 = 0x6c7967656e657261ULL;
    quint64 v3 = 0x7465646279746573ULL;
    // whole is the bytes in full 8-byte words; a name of five units gives 10 bytes, so whole is 8
    // and two bytes go to the last word.
    const int whole = bytes.size() / 8 * 8;
    const auto word = [&bytes](int at, int count) {
        quint64 w = 0;
        for (int i = 0; i < count; ++i)
            w |= quint64(uchar(bytes.at(at + i))) << (8 * i);
        return w;
    };
    const auto add = [&](quint64 m) {
        v3 ^= m;
        sipRound(v0, v1, v2, v3);
        sipRound(v0, v1, v2, v3);
        v0 ^= m;
    };
    for (int at = 0; at < whole; at += 8)
        add(word(at, 8));
    // The last word holds the remaining bytes and, in its top byte, the byte count modulo 256;
    // "n1" is 4 bytes, so whole is 0 and the word is those 4 bytes with 4 << 56.
    add(word(whole, bytes.size() - whole) | quint64(bytes.size() & 0xff) << 56);
    // Finalisation xors 0xff into v2 and runs four more rounds.
    v2 ^= 0xff;
    for (int i = 0; i < 4; ++i)
        sipRound(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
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
    case ManyElements: return "a million empty elements";
    case EncodingWords: return "declaration of 400,000 words \"encoding\"";
    case AtTheLimits: return "as wide as the limits admit";
    case UndeclaredPrefix: return "undeclared prefixes";
    case UnknownEncoding: return "declared x-unknown-enc";
    case XGbkEncoding: return "declared x-gbk";
    case LongestLists: return "lists of 10,000 entries";
    case PaddedVersions: return "versions behind 3,000,000 zeros";
    case GzipBomb: return "gzip bomb";
    case DeflateBomb: return "deflate bomb";
    case ManyMembers: return "object of many members";
    case RepeatedKey: return "one key repeated";
    case ManyNumbers: return "array of numbers";
    case ManyRecords: return "array of small records";
    case RealisticRecords: return "list of realistic records";
    case LongNumber: return "long run of digits";
    case DigitsThenLetter: return "digits and a letter read as a number";
    case LongWord: return "long word";
    case ManyCommas: return "line of commas";
    case ManyLines: return "many short lines";
    case ManySeparators: return "name of path separators";
    case ManyDigitRuns: return "many digit runs";
    case ManyParentheses: return "many opening parentheses";
    }
    return "?";
}

// Bodies that are not XML give an empty array.
QByteArray xml(Body body, Frame frame, const QByteArray &value, qint64 size)
{
    // A positive size sets the count from size over the rough bytes per repeated unit: size
    // 800,000 with unit 8 gives 100,000 attributes.
    const auto sized = [size](int unit, int count) { return size > 0 ? int(size / unit) : count; };
    switch (body) {
    case WideElement:
        return frameXml(frame, QByteArray(), value, wideElement(sized(8, kWideAttributes)));
    case ManyElements:
        return frameXml(frame, QByteArray(), value,
                        QByteArray("<a/>").repeated(sized(4, kManyElements)));
    case EncodingWords:
        return frameXml(frame, QByteArray(), value, QByteArray(),
                        "<?xml version=\"1.0\" " + QByteArray("encoding ").repeated(sized(9, kEncodingWords))
                            + "?>");
    case AtTheLimits: {
        const QByteArray wide = wideElement(XmlBounds::MaxAttributes);
        // fill is the number of "<a/>", one node each, that brings the document to exactly
        // XmlBounds::MaxNodes; a negative fill makes repeated return an empty array.
        const int fill = XmlBounds::MaxNodes - nodesOf(frameXml(frame, QByteArray(), value, wide));
        return frameXml(frame, QByteArray(), value, wide + QByteArray("<a/>").repeated(fill));
    }
    case UndeclaredPrefix:
        // Neither the frame nor the element declares prefix x.
        return frameXml(frame, QByteArray(), value, "<x:banner_ad x:link=\"1\">x</x:banner_ad>");
    case UnknownEncoding:
        return frameXml(frame, QByteArray(), value, QByteArray(),
                        "<?xml version=\"1.0\" encoding=\"x-unknown-enc\"?>");
    case XGbkEncoding:
        // "中文" in GBK.
        return frameXml(frame, QByteArray(), value, "<note>\xd6\xd0\xce\xc4</note>",
                        "<?xml version=\"1.0\" encoding=\"x-gbk\"?>");
    case LongestLists:
        // The SOAP frame gets a fault with a long stack; the other frame gets the four long lists.
        return frame == SoapAnswer ? longFault(value, kLongestList)
                                   : frameXml(frame, QByteArray(), value, longLists(kLongestList));
    case PaddedVersions: {
        // The unit is 2 because the padded version appears twice. This body always uses the
        // Halvane frame, whatever frame says.
        const QByteArray version = QByteArray(sized(2, kVersionZeros), '0') + "9.9.9";
        return kDeclaration + "<Halvane><versioninfo minver=\"" + version + "\" maxver=\"" + version
               + "\"/><banner_ad>" + value + "</banner_ad></Halvane>";
    }
    case Nested:
        // value is not used; the payload is 100,000 nested elements.
        return frameXml(frame, QByteArray(), QByteArray("<a>").repeated(kDepth) + QByteArray("</a>").repeated(kDepth));
    case QuadraticEntity:
        // Fully expanded, 200,000 references of 4,000 bytes each come to 800,000,000 bytes, from a
        // body of about 604,000.
        return frameXml(frame,
                        doctype(frame, "<!ENTITY e \"" + QByteArray(kEntityLength, 'x') + "\">"),
                        QByteArray("&e;").repeated(kEntityReferences));
    case ExternalEntity:
        // The body is the reference alone, to a SYSTEM entity.
        return frameXml(frame, doctype(frame, "<!ENTITY x SYSTEM \"file:///etc/passwd\">"),
                        "&x;");
    default:
        return QByteArray();
    }
}

QByteArray text(Body body, int count)
{
    switch (body) {
    case ManyMembers: {
        QByteArray object("{");
        // Each member, such as "k0000042":1, takes 13 bytes. rightJustified does not cut, so from
        // 10,000,000 on the names are longer but still distinct.
        object.reserve(13 * count + 2);
        for (int i = 0; i < count; ++i)
            object += "\"k" + QByteArray::number(i).rightJustified(7, '0') + "\":1,";
        // Drops the last comma; with count 0 the object stays empty.
        object.chop(count > 0 ? 1 : 0);
        return object + "}";
    }
    case RepeatedKey:
        // count + 1 members, all named "k", the last with 2.
        return "{" + QByteArray("\"k\":1,").repeated(count) + "\"k\":2}";
    case ManyNumbers:
        // count + 1 numbers; the final 1 needs no comma.
        return "[" + QByteArray("12345,").repeated(count) + "1]";
    case ManyRecords:
        // The trailing empty object keeps the array well formed after the last comma.
        return "[" + QByteArray("{\"a\":12,\"b\":34},").repeated(count) + "{}]";
    case RealisticRecords: {
        QByteArray reply = "{\"rtnCode\":1,\"rtnMemo\":\"成功\",\"rsCount\":" + QByteArray::number(count);
        for (int i = 0; i < count; ++i) {
            const QByteArray id = QByteArray::number(20260000 + i);
            // Records keyed by their zero-based index after "rsCount", as in the number check's
            // finished list without its four extra members.
            reply += ",\"" + QByteArray::number(i) + "\":{\"serialnum\":" + QByteArray::number(i + 1)
                     + ",\"batchid\":\"B" + id + "\",\"batchtype\":\"1\","
                       "\"detail\":\"批次：B" + id + "\\r\\n文件：numbers-" + id + ".txt\\r\\n号码：120000\","
                       "\"resulttj\":\"实号(60.5%)\\r\\n空号(20.1%)\\r\\n停机(9.4%)\\r\\n其他(10%)\","
                       "\"usercode\":\"user01\",\"submittime\":\"2026-01-02 10:11:12\","
                       "\"finishtime\":\"2026-01-02 11:12:13\",\"settlefee\":12.5,\"giftfee\":0,"
                       "\"numcount\":120000,\"dlcount\":2,\"finishcount\":120000,\"optstatus\":\"1\","
                       "\"ispass\":\"1\",\"isdeliver\":\"0\",\"delivertime\":\"\"}";
        }
        return reply + "}";
    }
    case LongNumber:
        return "[" + QByteArray(count, '1') + "]";
    case DigitsThenLetter:
        return "{\"rtnCode\":\"" + QByteArray(count, '1') + "a\",\"rtnMemo\":\"\"}";
    case LongWord:
        return "{" + QByteArray(count, 'a') + ":1}";
    case ManyCommas:
        return QByteArray(count, ',');
    case ManyLines:
        return QByteArray("1,2,3,45\n").repeated(count);
    case ManySeparators:
        // count / 2 pairs, so an odd count gives one character less.
        return QByteArray("/\\").repeated(count / 2);
    case ManyDigitRuns:
        return QByteArray("1 ").repeated(count);
    case ManyParentheses:
        return "x" + QByteArray(count, '(');
    default:
        return QByteArray();
    }
}

QByteArray pictureBomb(int side)
{
    return pictureBomb(side, side);
}

QByteArray pictureBomb(int width, int height)
{
    QByteArray header;
    QDataStream stream(&header, QIODevice::WriteOnly);
    // Width, height, 8 bits, colour with alpha, deflate, no filter method, no interlace.
    stream << quint32(width) << quint32(height) << quint8(8) << quint8(6) << quint8(0) << quint8(0)
           << quint8(0);
    // Rows of zeros (filter byte and pixels), a group of rows deflated once and repeated: the
    // whole picture is never held, nor deflated (a gigabyte at 16,000 x 16,000).
    int group = std::min(height, 64);
    // group becomes the largest divisor of height not above 64: height 100 gives 50, a prime
    // height of 97 gives 1.
    while (height % group != 0)
        --group;
    // Each row is a filter byte and four bytes a pixel: at 16,000 wide a row is 64,001 bytes, 64
    // rows are deflated once and their bytes repeated 250 times. IDAT takes the zlib frame.
    const QByteArray rows = frame(false, deflateBlocks(QByteArray(1 + 4 * width, '\0'), group), height / group);
    // The eight-byte PNG signature, then the header, data and empty end chunks.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", rows)
           + chunk("IEND", QByteArray());
}

QByteArray contentEncoding(Body bomb)
{
    // Every body but GzipBomb maps to "deflate".
    return bomb == GzipBomb ? "gzip" : "deflate";
}

const QByteArray &compressionBomb(Body bomb)
{
    // 2,560 copies of 4 MiB of zeros, compressed once, about 1,000 to 1.
    static const Blocks zeros = deflateBlocks(QByteArray(1024 * 1024, '\0'), 4);
    if (bomb == GzipBomb) {
        static const QByteArray gzip = frame(true, zeros, 2560);
        return gzip;
    }
    static const QByteArray deflate = frame(false, zeros, 2560);
    return deflate;
}

QByteArray encoded(const QByteArray &plain, const QByteArray &contentEncoding)
{
    // One copy of plain; any encoding but "gzip" gets the zlib frame.
    return frame(contentEncoding == "gzip", deflateBlocks(plain, 1), 1);
}

void addPlainLabelRows()
{
    QTest::addColumn<QByteArray>("label");
    // Each row's name is its label.
    for (const char *label : {"none", "UTF-8", "binary"})
        QTest::newRow(label) << QByteArray(label);
}

QString collidingName(int i)
{
    // head is i as six hex digits: 255 gives "0000ff".
    const QString head = QStringLiteral("%1").arg(i, 6, 16, QLatin1Char('0'));
    const quint32 crc = crc32c(0, head);
    // The two escapes put the CRC's four bytes after head in little-endian order, which brings the
    // register back to 0, so every decoded name has a CRC-32C of 0 from 0.
    return QStringLiteral("\"%1\\u%2\\u%3\"")
        .arg(head)
        .arg(crc & 0xffff, 4, 16, QLatin1Char('0'))
        .arg(crc >> 16, 4, 16, QLatin1Char('0'));
}

QStringList namesOfOnePlace(int count, int bits)
{
    QStringList names;
    // Tries "n" followed by i in base 36 until count names pass, about 2^bits tries each.
    for (quint32 i = 0; names.size() < count; ++i) {
        const QString name = QStringLiteral("n%1").arg(i, 0, 36);
        const quint32 hash = quint32(sipHashUnderZeroKey(name));
        // Keeps a name only when the top bits bits of the product are zero, so all the names map
        // to the first of 2^bits places.
        if ((hash * 2654435769u) >> (32 - bits) == 0)
            names << name;
    }
    return names;
}

} // namespace HostileBodies
