#include "XmlBounds.h"

#include <QByteArray>
#include <QIODevice>
#include <QTextCodec>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr int Utf8Mib = 106;

bool startsWith(const QChar *p, const QChar *end, const char *literal)
{
    for (; *literal; ++p, ++literal) {
        if (p == end || *p != QLatin1Char(*literal))
            return false;
    }
    return true;
}

// Just past the first literal at or after p; end when none follows.
const QChar *past(const QChar *p, const QChar *end, const char *literal)
{
    for (; p != end; ++p) {
        if (startsWith(p, end, literal))
            return p + qstrlen(literal);
    }
    return end;
}

// The blanks of XML; a text of nothing else between markup makes no node of the DOM.
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
           || c == QLatin1Char('\r');
}

// Counts the attributes of each start tag and the nodes of the DOM in one pass, stopping at
// the first count over its limit. Comments, CDATA sections, processing instructions and quoted values
// are skipped whole: markup inside them counts nothing. It does not validate: wherever it
// could misread the text, the text is not XML there and the streaming reader stops at or
// before that place. At "<!" opening neither a comment nor a CDATA section (a DOCTYPE, or no
// XML) it stops too; the streaming reader refuses the text there. A text between markup
// counts as one node, as the DOM parser keeps one node for it, references and all.
QString countMarkup(const QChar *p, const QChar *end)
{
    const auto closeTag = [end](const QChar *q) { return q == end ? end : q + 1; };
    const auto tooMany = [](int nodes) {
        return nodes <= XmlBounds::MaxNodes
                   ? QString()
                   : QStringLiteral("XML refused: more than %1 nodes (elements, attributes, "
                                    "texts, comments, CDATA sections, processing instructions)")
                         .arg(XmlBounds::MaxNodes);
    };
    int nodes = 0;
    while (p != end) {
        const QChar *open = std::find(p, end, QLatin1Char('<'));
        if (std::find_if_not(p, open, isBlank) != open)
            ++nodes;
        if (open == end)
            break;
        p = open + 1;
        if (startsWith(p, end, "/")) {
            // An end tag: no node.
            p = closeTag(std::find(p, end, QLatin1Char('>')));
        } else if (startsWith(p, end, "!--")) {
            p = past(p + 3, end, "-->");
            ++nodes;
        } else if (startsWith(p, end, "![CDATA[")) {
            p = past(p + 8, end, "]]>");
            ++nodes;
        } else if (startsWith(p, end, "?")) {
            p = past(p + 1, end, "?>");
            ++nodes;
        } else if (startsWith(p, end, "!")) {
            return QString();
        } else {
            int attributes = 0;
            for (; p != end && *p != QLatin1Char('>'); ++p) {
                if (*p != QLatin1Char('"') && *p != QLatin1Char('\''))
                    continue;
                if (++attributes > XmlBounds::MaxAttributes)
                    return QStringLiteral("XML refused: an element with more than %1 attributes")
                        .arg(XmlBounds::MaxAttributes);
                p = std::find(p + 1, end, *p);
                if (p == end)
                    break;
            }
            p = closeTag(p);
            nodes += 1 + attributes;
        }
        if (nodes > XmlBounds::MaxNodes)
            break;
    }
    return tooMany(nodes);
}

// Where the XML declaration at the start of text ends (just past its "?>"); 0 without one.
int declarationEnd(const QString &text)
{
    if (!text.startsWith(QLatin1String("<?xml")) || text.size() < 6
        || !(isBlank(text.at(5)) || text.at(5) == QLatin1Char('?')))
        return 0;
    const int close = text.indexOf(QLatin1String("?>"), 5);
    return close < 0 ? text.size() : close + 2;
}

// The UTF-8 bytes of a text for the streaming reader, made a slice at a time as it reads, so
// that no second copy of the whole text is made. Its XML declaration reads as blanks: the DOM
// parser takes any version and any encoding name there and reads the text in its own codec,
// where the streaming reader would refuse a name Qt does not know.
class ScannedText : public QIODevice
{
public:
    explicit ScannedText(const QString &text)
        : m_text(text)
        , m_blanked(declarationEnd(text))
        , m_encoder(QTextCodec::codecForMib(Utf8Mib)->makeEncoder(QTextCodec::IgnoreHeader))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return true; }

    qint64 bytesAvailable() const override
    {
        const bool more = m_position < m_text.size() || m_taken < m_slice.size();
        return (more ? 1 : 0) + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_taken == m_slice.size())
            takeSlice();
        const qint64 size = qMin<qint64>(maxSize, m_slice.size() - m_taken);
        std::memcpy(data, m_slice.constData() + m_taken, size_t(size));
        m_taken += int(size);
        return size;
    }

    qint64 writeData(const char *, qint64) override { return -1; }

private:
    static constexpr int SliceLength = 16 * 1024;

    void takeSlice()
    {
        const int start = m_position;
        m_position = qMin(start + SliceLength, m_text.size());
        QString slice = m_text.mid(start, m_position - start);
        for (int i = start; i < qMin(m_position, m_blanked); ++i) {
            if (slice.at(i - start) != QLatin1Char('\n') && slice.at(i - start) != QLatin1Char('\r'))
                slice[i - start] = QLatin1Char(' ');
        }
        // The encoder keeps a surrogate pair that two slices divide.
        m_slice = m_encoder->fromUnicode(slice);
        m_taken = 0;
    }

    const QString &m_text;
    const int m_blanked;
    const std::unique_ptr<QTextEncoder> m_encoder;
    int m_position = 0;
    QByteArray m_slice;
    int m_taken = 0;
};

QString scan(const QString &text)
{
    ScannedText source(text);
    QXmlStreamReader reader(&source);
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

// QDomDocument::setContent(QByteArray) hands QXmlInputSource the bytes 1,024 at a time, and
// it looks for the declared encoding in the characters of those reads until it has one
// with a ">" or 255 characters: in a document of 1,024 bytes or more, in those of the first
// read alone (no codec makes fewer than 255 of them).
constexpr int DomReadSize = 1024;
constexpr int DomDeclarationLength = 255;

// The encoding QXmlInputSource takes from the characters read so far: the first quoted value
// after "encoding" in a declaration up to the first ">", well-formed or not. more is true
// while it would read on.
QString declaredEncoding(const QString &start, bool *more)
{
    *more = false;
    if (!start.startsWith(QStringLiteral("<?xml").left(start.size())))
        return QString();
    const int close = start.indexOf(QLatin1Char('>'));
    if (close < 0) {
        *more = start.size() < DomDeclarationLength;
        return QString();
    }
    const QStringRef declaration = start.leftRef(close);
    const int word = declaration.indexOf(QLatin1String("encoding"));
    if (word < 0)
        return QString();
    const auto isQuote = [](QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); };
    const QChar *open = std::find_if(declaration.begin() + word, declaration.end(), isQuote);
    if (open == declaration.end())
        return QString();
    const QChar *closing = std::find_if(open + 1, declaration.end(), isQuote);
    return QString(open + 1, int(closing - open - 1));
}

// The characters the DOM parser reads from data. A codec declared in its first read replaces
// the first one for the whole of it; a name no codec knows leaves the first.
QString domText(const QByteArray &data)
{
    QTextCodec *codec = codecOfTheStart(data);
    const std::unique_ptr<QTextDecoder> first(codec->makeDecoder());
    QString start;
    QString declared;
    bool more = true;
    for (int read = 0; more && read < data.size(); read += DomReadSize) {
        start += first->toUnicode(data.constData() + read, qMin(DomReadSize, data.size() - read));
        declared = declaredEncoding(start, &more);
    }
    QTextCodec *named = declared.isEmpty() ? nullptr : QTextCodec::codecForName(declared.toLatin1());
    if (named && named->mibEnum() != codec->mibEnum())
        codec = named;
    const std::unique_ptr<QTextDecoder> decoder(codec->makeDecoder());
    return decoder->toUnicode(data);
}

} // namespace

QString XmlBounds::problem(const QByteArray &data)
{
    // Counted and scanned as the DOM parser will read it: bytes that declare another codec
    // than their first characters show would hide their markup from a count of the bytes.
    return problem(domText(data));
}

QString XmlBounds::problem(const QString &text)
{
    const QString counted = countMarkup(text.constData(), text.constData() + text.size());
    if (!counted.isEmpty())
        return counted;
    return scan(text);
}
