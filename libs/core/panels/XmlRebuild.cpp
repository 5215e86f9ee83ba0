#include "XmlRebuild_p.h"

#include "HtmlEntityResolver_p.h"
#include "XmlReaderWork_p.h"

#include <QScopeGuard>
#include <QTextCodec>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

// The written document to each byte of the body (escaping "\"" as "&quot;" makes six of one),
// and beyond that.
constexpr qint64 kWrittenPerByte = 8;
constexpr qint64 kWrittenFloor = 1 << 20;
// The body's bytes to each attribute and to each element: one written out in the body takes
// at least " a=''", one "<a/>"; more come only from entities and declared defaults.
constexpr qint64 kBytesPerAttribute = 2;
constexpr qint64 kBytesPerElement = 4;

struct Encoding
{
    QTextCodec *codec = nullptr;
    // The byte-order mark's length.
    int skip = 0;
};

bool isXmlSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

bool startsWith(const QByteArray &body, const char *bytes, int length)
{
    return body.size() >= length && std::equal(bytes, bytes + length, body.constData());
}

// The encoding a byte-order mark names, or one the first character "<" shows in UTF-16 or
// UTF-32.
Encoding markedEncoding(const QByteArray &body)
{
    struct Mark
    {
        const char *bytes;
        int length;
        const char *codec;
        bool skip;
    };
    // UTF-32's marks before UTF-16's, which begin them.
    static const Mark marks[] = {
        {"\xEF\xBB\xBF", 3, "UTF-8", true},
        {"\x00\x00\xFE\xFF", 4, "UTF-32BE", true},
        {"\xFF\xFE\x00\x00", 4, "UTF-32LE", true},
        {"\xFE\xFF", 2, "UTF-16BE", true},
        {"\xFF\xFE", 2, "UTF-16LE", true},
        {"\x3C\x00\x00\x00", 4, "UTF-32LE", false},
        {"\x00\x00\x00\x3C", 4, "UTF-32BE", false},
        {"\x3C\x00", 2, "UTF-16LE", false},
        {"\x00\x3C", 2, "UTF-16BE", false},
    };
    for (const Mark &mark : marks) {
        if (startsWith(body, mark.bytes, mark.length))
            return {QTextCodec::codecForName(mark.codec), mark.skip ? mark.length : 0};
    }
    return {};
}

// The encoding the XML declaration at the body's start names; empty when it names none.
QByteArray declaredEncoding(const QByteArray &body)
{
    if (!body.startsWith("<?xml"))
        return {};
    const int end = body.indexOf("?>");
    const QByteArray declaration = body.left(end < 0 ? body.size() : end);
    int at = declaration.indexOf("encoding");
    if (at < 0)
        return {};
    at += 8;
    const auto skipSpaces = [&] {
        while (at < declaration.size() && isXmlSpace(QLatin1Char(declaration.at(at))))
            ++at;
    };
    skipSpaces();
    if (at == declaration.size() || declaration.at(at) != '=')
        return {};
    ++at;
    skipSpaces();
    if (at == declaration.size() || (declaration.at(at) != '"' && declaration.at(at) != '\''))
        return {};
    const int close = declaration.indexOf(declaration.at(at), at + 1);
    return close < 0 ? QByteArray() : declaration.mid(at + 1, close - at - 1);
}

// Whether text holds only characters XML allows: the reader lets some others through (a NUL),
// which would leave the written document not well formed.
bool onlyXmlCharacters(const QString &text)
{
    for (const QChar *p = text.begin(); p != text.end(); ++p) {
        const ushort c = p->unicode();
        if (c >= 0x20 && c < 0xD800)
            continue;
        if (p->isHighSurrogate() && p + 1 != text.end() && p[1].isLowSurrogate()) {
            ++p;
            continue;
        }
        if (!(c == '\t' || c == '\n' || c == '\r' || (c >= 0xE000 && c <= 0xFFFD)))
            return false;
    }
    return true;
}

// The body's text as the engine decodes XML; none when its encoding is unknown, its bytes do
// not decode or it holds a character XML does not allow.
std::optional<QString> decoded(const QByteArray &body, const QByteArray &replyCharset, const QByteArray &inheritedCharset)
{
    Encoding encoding = markedEncoding(body);
    if (!encoding.codec && !replyCharset.isEmpty())
        encoding.codec = QTextCodec::codecForName(replyCharset);
    if (!encoding.codec) {
        const QByteArray declared = declaredEncoding(body);
        const QByteArray undeclared = inheritedCharset.isEmpty() ? QByteArray("UTF-8") : inheritedCharset;
        encoding.codec = QTextCodec::codecForName(declared.isEmpty() ? undeclared : declared);
        if (!encoding.codec)
            return std::nullopt;
    }
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString text = encoding.codec->toUnicode(body.constData() + encoding.skip, body.size() - encoding.skip, &state);
    if (state.invalidChars > 0 || state.remainingChars > 0 || !onlyXmlCharacters(text))
        return std::nullopt;
    return text;
}

// The escape that keeps c as it came in text (or an attribute's value), or none.
QLatin1String escape(QChar c, bool attribute)
{
    switch (c.unicode()) {
    case '&': return QLatin1String("&amp;");
    case '<': return QLatin1String("&lt;");
    case '>': return QLatin1String("&gt;");
    // The parser turns a carriage return into a line feed, and white space in a value into a
    // blank.
    case '\r': return QLatin1String("&#13;");
    case '"': return attribute ? QLatin1String("&quot;") : QLatin1String();
    case '\n': return attribute ? QLatin1String("&#10;") : QLatin1String();
    case '\t': return attribute ? QLatin1String("&#9;") : QLatin1String();
    default: return QLatin1String();
    }
}

// Appends the characters from begin to end in UTF-8.
void appendUtf8(QByteArray &out, const QChar *begin, const QChar *end)
{
    for (const QChar *p = begin; p != end; ++p) {
        uint c = p->unicode();
        if (c < 0x80) {
            out += char(c);
            continue;
        }
        if (p->isHighSurrogate() && p + 1 != end && p[1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(p[0], p[1]);
            ++p;
        } else if (p->isSurrogate()) {
            c = QChar::ReplacementCharacter;
        }
        if (c < 0x800) {
            out += char(0xC0 | c >> 6);
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | (c >> 12 & 0x3F));
            out += char(0x80 | (c >> 6 & 0x3F));
        }
        out += char(0x80 | (c & 0x3F));
    }
}

void appendUtf8(QByteArray &out, const QStringRef &text)
{
    appendUtf8(out, text.begin(), text.end());
}

void appendEscaped(QByteArray &out, const QStringRef &text, bool attribute)
{
    const QChar *run = text.begin();
    for (const QChar *p = run; p != text.end(); ++p) {
        const QLatin1String escaped = escape(*p, attribute);
        if (escaped.isEmpty())
            continue;
        appendUtf8(out, run, p);
        out.append(escaped.data(), escaped.size());
        run = p + 1;
    }
    appendUtf8(out, run, text.end());
}

// Whether a name the reader gave holds no white space: it takes a line break that an entity's
// text brings into a tag for part of a name, which the engine would read apart.
bool isWholeName(const QStringRef &name)
{
    return std::none_of(name.begin(), name.end(), isXmlSpace);
}

// Appends ` prefix:name="value"` (no prefix when it is empty).
void appendAttribute(QByteArray &out, const QStringRef &prefix, const QStringRef &name, const QStringRef &value)
{
    out += ' ';
    if (!prefix.isEmpty()) {
        appendUtf8(out, prefix);
        out += ':';
    }
    appendUtf8(out, name);
    out += "=\"";
    appendEscaped(out, value, true);
    out += '"';
}

// A document's text in pieces of UTF-8, after its XML declaration.
class TextFeed
{
public:
    explicit TextFeed(const QString &text) : m_text(text)
    {
        if (text.startsWith(QLatin1String("<?xml")) && text.size() > 5 && isXmlSpace(text.at(5))) {
            const int end = text.indexOf(QLatin1String("?>"));
            m_at = end < 0 ? 0 : end + 2;
        }
    }

    bool atEnd() const { return m_at == m_text.size(); }

    // The characters the reader read at most: those of each piece, and again with each piece
    // those of a token it cut (from the start of the piece before, where the token began at
    // the earliest).
    qint64 read() const { return m_read; }

    // The next piece; longer each time the reader found no whole token in the last one, which
    // it reads again from the token's start with each piece: a token of n characters is read
    // again some log n times over, a few times its length in all.
    QByteArray next(bool tokenCut)
    {
        m_piece = tokenCut ? int(std::min<qint64>(qint64(m_piece) * 2, m_text.size())) : kPiece;
        if (!tokenCut)
            m_cutFrom = m_pieceAt;
        int length = std::min(m_piece, m_text.size() - m_at);
        // A surrogate pair stays in one piece.
        if (m_at + length < m_text.size() && m_text.at(m_at + length - 1).isHighSurrogate())
            --length;
        const QByteArray piece = m_text.midRef(m_at, length).toUtf8();
        m_pieceAt = m_at;
        m_at += length;
        m_read += m_at - m_cutFrom;
        return piece;
    }

private:
    // Characters a piece: the reader's work stays within the caches.
    static constexpr int kPiece = 1 << 15;
    const QString &m_text;
    int m_at = 0;
    int m_piece = kPiece;
    // Where the last piece began, and where the token being read began at the earliest.
    int m_pieceAt = 0;
    int m_cutFrom = 0;
    qint64 m_read = 0;
};

} // namespace

std::optional<QByteArray> XmlRebuild::rebuild(const QByteArray &body, const QByteArray &replyCharset,
                                              const Bounds &bounds, const std::atomic_bool &cancelled,
                                              qint64 *readCharacters, const QByteArray &inheritedCharset)
{
    const std::optional<QString> text = decoded(body, replyCharset, inheritedCharset);
    if (!text || !XmlReaderWork::bounded(*text, bounds.maxAttributes, cancelled))
        return std::nullopt;

    // The reader is given the text as UTF-8 in pieces, without the declaration, whose encoding
    // it would follow.
    TextFeed feed(*text);
    const auto counted = qScopeGuard([&feed, readCharacters] {
        if (readCharacters)
            *readCharacters = feed.read();
    });
    QXmlStreamReader reader;
    HtmlEntityResolver resolver(cancelled);
    reader.setEntityResolver(&resolver);
    const qint64 maxWritten = kWrittenPerByte * body.size() + kWrittenFloor;
    const qint64 maxAllAttributes = body.size() / kBytesPerAttribute + bounds.maxAttributes;
    const qint64 maxElements = std::min<qint64>(bounds.maxElements, body.size() / kBytesPerElement);
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    out.reserve(body.size() + out.size());
    int elements = 0;
    // Reads so far, and when the last piece was given: a piece cut the token being read when
    // the next read after it asks for more.
    qint64 reads = 0;
    qint64 readsAtPiece = -1;
    int depth = 0;
    qint64 allAttributes = 0;
    // A start tag written up to its ">", which an end tag right after makes "/>".
    bool tagOpen = false;
    const auto closeTag = [&] {
        if (tagOpen)
            out += '>';
        tagOpen = false;
    };
    for (;;) {
        if (cancelled)
            return std::nullopt;
        ++reads;
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            closeTag();
            const QXmlStreamNamespaceDeclarations declarations = reader.namespaceDeclarations();
            const QXmlStreamAttributes attributes = reader.attributes();
            const int width = declarations.size() + attributes.size();
            allAttributes += width;
            if (++elements > maxElements || ++depth > bounds.maxDepth || width > bounds.maxAttributes
                || allAttributes > maxAllAttributes || !isWholeName(reader.qualifiedName()))
                return std::nullopt;
            out += '<';
            appendUtf8(out, reader.qualifiedName());
            for (const QXmlStreamNamespaceDeclaration &declaration : declarations) {
                if (!isWholeName(declaration.prefix()))
                    return std::nullopt;
                static const QString xmlns = QStringLiteral("xmlns");
                if (declaration.prefix().isEmpty())
                    appendAttribute(out, QStringRef(), QStringRef(&xmlns), declaration.namespaceUri());
                else
                    appendAttribute(out, QStringRef(&xmlns), declaration.prefix(), declaration.namespaceUri());
            }
            for (const QXmlStreamAttribute &attribute : attributes) {
                if (!isWholeName(attribute.qualifiedName()))
                    return std::nullopt;
                appendAttribute(out, QStringRef(), attribute.qualifiedName(), attribute.value());
            }
            tagOpen = true;
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            if (tagOpen) {
                out += "/>";
                tagOpen = false;
            } else {
                out += "</";
                appendUtf8(out, reader.qualifiedName());
                out += '>';
            }
            break;
        case QXmlStreamReader::Characters:
            // White space around the root element is nothing.
            if (depth > 0) {
                closeTag();
                appendEscaped(out, reader.text(), false);
            }
            break;
        case QXmlStreamReader::EndDocument:
            return out;
        case QXmlStreamReader::Invalid:
            if (reader.error() != QXmlStreamReader::PrematureEndOfDocumentError || feed.atEnd())
                return std::nullopt;
            reader.addData(feed.next(reads == readsAtPiece + 1));
            readsAtPiece = reads;
            break;
        default:
            // The document type, comments, processing instructions and references to
            // external or unknown entities.
            break;
        }
        if (out.size() > maxWritten)
            return std::nullopt;
    }
}
