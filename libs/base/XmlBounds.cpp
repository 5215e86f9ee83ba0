#include "XmlBounds.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QTextCodec>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

constexpr int Utf8Mib = 106;

template<typename Unit>
bool startsWith(const Unit *p, const Unit *end, const char *literal)
{
    for (; *literal; ++p, ++literal) {
        if (p == end || *p != Unit(*literal))
            return false;
    }
    return true;
}

// Just past the first literal at or after p; end when none follows.
template<typename Unit>
const Unit *past(const Unit *p, const Unit *end, const char *literal)
{
    for (; p != end; ++p) {
        if (startsWith(p, end, literal))
            return p + qstrlen(literal);
    }
    return end;
}

// Counts the attributes of each start tag and the nodes in one pass, stopping at the first
// count over its limit. Comments, CDATA sections, processing instructions and quoted values
// are skipped whole: markup inside them counts nothing. It does not validate: wherever it
// could misread the text, the text is not XML there and the streaming reader stops at or
// before that place. At "<!" opening neither a comment nor a CDATA section (a DOCTYPE, or no
// XML) it stops too; the streaming reader refuses the text there.
template<typename Unit>
QString countMarkup(const Unit *p, const Unit *end, int maxNodes)
{
    int nodes = 0;
    while ((p = std::find(p, end, Unit('<'))) != end) {
        ++p;
        if (startsWith(p, end, "!--")) {
            p = past(p + 3, end, "-->");
        } else if (startsWith(p, end, "![CDATA[")) {
            p = past(p + 8, end, "]]>");
        } else if (startsWith(p, end, "?")) {
            p = past(p + 1, end, "?>");
        } else if (startsWith(p, end, "!")) {
            return QString();
        } else if (startsWith(p, end, "/")) {
            continue; // an end tag: no node
        } else {
            int attributes = 0;
            for (; p != end && *p != Unit('>'); ++p) {
                if (*p != Unit('"') && *p != Unit('\''))
                    continue;
                if (++attributes > XmlBounds::MaxAttributes)
                    return QStringLiteral("XML refused: an element with more than %1 attributes")
                        .arg(XmlBounds::MaxAttributes);
                p = std::find(p + 1, end, *p);
                if (p == end)
                    break;
            }
        }
        if (++nodes > maxNodes)
            return QStringLiteral("XML refused: more than %1 nodes (elements, comments, CDATA "
                                  "sections, processing instructions)")
                .arg(maxNodes);
    }
    return QString();
}

QString scan(QXmlStreamReader &reader)
{
    // Undeclared prefixes are the DOM parser's to accept or refuse.
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return QStringLiteral("XML refused: a document type declaration");
        case QXmlStreamReader::StartElement:
            if (++depth > XmlBounds::MaxDepth)
                return QStringLiteral("XML refused: elements nested deeper than %1 levels")
                    .arg(XmlBounds::MaxDepth);
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    // The DOM parser would stop at the same place or go on past it; neither is wanted.
    if (reader.hasError())
        return QStringLiteral("XML parse error: %1 (line %2, column %3)")
            .arg(reader.errorString())
            .arg(reader.lineNumber())
            .arg(reader.columnNumber());
    return QString();
}

// The codec QXmlInputSource, the DOM parser's input, reads the first characters with.
QTextCodec *codecOfTheStart(const QByteArray &data)
{
    const QByteArray head = data.left(4);
    int mib = Utf8Mib;
    if (head == QByteArray("\0\0\xfe\xff", 4) || head == QByteArray("\xff\xfe\0\0", 4))
        mib = 1017; // UTF-32 with a byte order mark
    else if (head == QByteArray("<\0\0\0", 4))
        mib = 1019; // UTF-32LE
    else if (head == QByteArray("\0\0\0<", 4))
        mib = 1018; // UTF-32BE
    else if (data.startsWith("\xfe\xff") || data.startsWith("\xff\xfe"))
        mib = 1015; // UTF-16 with a byte order mark
    else if (data.startsWith(QByteArray("<\0", 2)))
        mib = 1014; // UTF-16LE
    else if (data.startsWith(QByteArray("\0<", 2)))
        mib = 1013; // UTF-16BE
    return QTextCodec::codecForMib(mib);
}

// The encoding QXmlInputSource takes from the start of the text: the first quoted value after
// "encoding" in a declaration up to the first ">", well-formed or not.
QString declaredEncoding(const QString &start)
{
    static const QRegularExpression declaration(
        QStringLiteral("\\A<\\?xml[^>]*?encoding[^>'\"]*['\"]([^>'\"]*)"));
    const int close = start.indexOf(QLatin1Char('>'));
    return close < 0 ? QString() : declaration.match(start.leftRef(close + 1)).captured(1);
}

// The text the DOM parser reads from data; null when that is the bytes read as UTF-8, as the
// streaming reader reads them too. A codec declared in the text replaces the first one for
// the whole of it; one no codec knows leaves the first (and the streaming reader refuses it).
QString domText(const QByteArray &data)
{
    QTextCodec *first = codecOfTheStart(data);
    const bool utf8 = first->mibEnum() == Utf8Mib;
    // No byte of a character in UTF-8 but ">" itself is a ">": the declaration ends at the first.
    const QString start = first->toUnicode(data.constData(),
                                           utf8 ? data.indexOf('>') + 1 : data.size());
    const QString declared = declaredEncoding(start);
    QTextCodec *named = declared.isEmpty() ? nullptr : QTextCodec::codecForName(declared.toLatin1());
    if (named && named->mibEnum() != first->mibEnum())
        return named->toUnicode(data);
    return utf8 ? QString() : start;
}

} // namespace

QString XmlBounds::problem(const QByteArray &data, Frame frame)
{
    // Counted and scanned as the DOM parser will read it: bytes that declare another codec
    // than their first characters show would hide their markup from a count of the bytes.
    const QString text = domText(data);
    if (!text.isNull())
        return problem(text, frame);
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    const QString counted = countMarkup(bytes, bytes + data.size(), maxNodes(frame));
    if (!counted.isEmpty())
        return counted;
    QXmlStreamReader reader(data);
    return scan(reader);
}

QString XmlBounds::problem(const QString &text, Frame frame)
{
    const ushort *units = text.utf16();
    const QString counted = countMarkup(units, units + text.size(), maxNodes(frame));
    if (!counted.isEmpty())
        return counted;
    QXmlStreamReader reader(text);
    return scan(reader);
}
