/*
 * Reads an XML text into a flat table of element positions and lets a cursor walk it. LoadFile
 * picks the encoding from a byte order mark, a declaration, a UTF-8 test or the system code page,
 * and converts the text to UTF-16. ParseDocument runs the Scanner over that text and links each
 * start tag into m_positions by parent, first child, last child and next sibling indices.
 * FindElement, IntoElement and OutOfElement move m_posParent, m_pos and m_posChild along those
 * links, and GetAttribute and GetElementText read back through the stored offsets into m_doc. Each
 * note or problem is appended to m_result as a small XML item.
 */
#include "CXmlDoc.h"

#include "XmlEntities.h"

#include <QFile>
#include <QTextCodec>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

// Items stop being added once the log is this long.
constexpr int kResultLimit = 999;
// A reference is "&" followed by at most this many characters, its ";" included.
constexpr int kReferenceLimit = 9;
// Only this many leading bytes are searched for a declared encoding.
constexpr int kProbeSize = 1024;
// The ANSI code page of the Chinese system.
const char kAnsiCodec[] = "GBK";

// Only these four characters count as whitespace; other Unicode spaces become part of names and
// text.
bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
            || c == QLatin1Char('\r');
}

// Any non-ASCII character may start a name, so tags named in Chinese are scanned as tags; a digit
// or '-' after '<' gives first_tag_syntax instead.
bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char(':') || c.unicode() >= 0x80;
}

// One lexical piece of the document text.
struct Token
{
    enum Kind { End, Text, Whitespace, StartTag, EmptyTag, EndTag, CData, Instruction, Comment,
                DocType, Malformed };
    Kind kind = End;
    // start and length cover the whole token in the scanned text; nameStart and nameLength cover
    // its name and stay 0 for text tokens.
    int start = 0;
    int length = 0;
    int nameStart = 0;
    int nameLength = 0;
    QString syntaxItem;   // for Malformed: the log item
    QString unterminated; // for "unterminated_tag_syntax": the kind of tag
};

// Cuts the range [from, to) of a text into tokens, one per next(), each starting where the last
// ended, so the tokens cover the range without gaps. It keeps a reference to the text, which must
// outlive it. A token that cannot be finished runs to the range end, so End follows it.
class Scanner
{
public:
    explicit Scanner(const QString &text, int from = 0, int to = -1)
        : m_text(text), m_pos(from), m_end(to < 0 ? text.size() : to) {}

    Token next()
    {
        Token token;
        token.start = m_pos;
        if (m_pos >= m_end)
            return token;
        if (m_text.at(m_pos) != QLatin1Char('<'))
            return text(token);
        // at() gives a null QChar past the end, so a lone '<' as the last character becomes
        // malformed without reading out of range.
        const QChar c = at(m_pos + 1);
        if (c == QLatin1Char('/'))
            return endTag(token);
        if (c == QLatin1Char('?'))
            return enclosed(token, Token::Instruction, 2, QStringLiteral("?>"),
                            QStringLiteral("processing_instruction"));
        if (c == QLatin1Char('!'))
            return exclamation(token);
        if (isNameStart(c))
            return startTag(token);
        return malformed(token, QStringLiteral("first_tag_syntax"), m_pos + 1);
    }

private:
    QChar at(int i) const { return i < m_end ? m_text.at(i) : QChar(); }
    bool startsWith(int i, const QString &s) const
    {
        return i + s.size() <= m_end && m_text.midRef(i, s.size()) == s;
    }
    // indexOf searches beyond m_end; a match that does not end by m_end counts as not found, so a
    // scan over an element's content never reaches past it.
    int find(const QString &s, int from) const
    {
        const int found = m_text.indexOf(s, from);
        return found < 0 || found + s.size() > m_end ? -1 : found;
    }
    // Moves the scan to end, so the next call starts right after this token.
    Token finish(Token &token, Token::Kind kind, int end)
    {
        token.kind = kind;
        token.length = end - token.start;
        m_pos = end;
        return token;
    }
    Token malformed(Token &token, const QString &item, int end)
    {
        token.syntaxItem = item;
        return finish(token, Token::Malformed, end);
    }
    Token unterminated(Token &token, const QString &type)
    {
        token.unterminated = type;
        return malformed(token, QStringLiteral("unterminated_tag_syntax"), m_end);
    }
    // The name runs up to whitespace, '>', '/' or '?', so '<a/>' names 'a' and '<?xml?>' names
    // 'xml'; the name may be empty.
    void scanName(Token &token, int from)
    {
        int i = from;
        while (i < m_end && !isSpace(m_text.at(i)) && m_text.at(i) != QLatin1Char('>')
               && m_text.at(i) != QLatin1Char('/') && m_text.at(i) != QLatin1Char('?'))
            ++i;
        token.nameStart = from;
        token.nameLength = i - from;
    }

    // Text runs to the next '<' or to the range end. It is Whitespace only when every character
    // was one of the four spaces.
    Token text(Token &token)
    {
        int i = m_pos;
        bool blank = true;
        while (i < m_end && m_text.at(i) != QLatin1Char('<')) {
            blank = blank && isSpace(m_text.at(i));
            ++i;
        }
        return finish(token, blank ? Token::Whitespace : Token::Text, i);
    }

    Token endTag(Token &token)
    {
        // The '>' is searched from the name on; if none is left, the rest of the range becomes one
        // unterminated token.
        scanName(token, m_pos + 2);
        const int close = find(QStringLiteral(">"), token.nameStart);
        if (close < 0)
            return unterminated(token, QStringLiteral("end_tag"));
        return finish(token, Token::EndTag, close + 1);
    }

    // skip is the length of the opening: 2 for '<?', 4 for '<!--' and 9 for '<![CDATA['. The
    // closing is searched after the opening, so '<!---->' ends at its own '-->'.
    Token enclosed(Token &token, Token::Kind kind, int skip, const QString &closing,
                   const QString &type)
    {
        scanName(token, m_pos + skip);
        const int close = find(closing, m_pos + skip);
        if (close < 0)
            return unterminated(token, type);
        return finish(token, kind, close + closing.size());
    }

    Token exclamation(Token &token)
    {
        if (startsWith(m_pos, QStringLiteral("<!--")))
            return enclosed(token, Token::Comment, 4, QStringLiteral("-->"), QStringLiteral("comment"));
        if (startsWith(m_pos, QStringLiteral("<![CDATA[")))
            return enclosed(token, Token::CData, 9, QStringLiteral("]]>"),
                            QStringLiteral("cdata_section"));
        if (startsWith(m_pos, QStringLiteral("<!DOCTYPE")))
            return docType(token);
        // Any other '<!' form is named by its third character, so '<!-x>' gives
        // comment_tag_syntax. It is then skipped through the next '>', or to the end if there is
        // none.
        const QChar c = at(m_pos + 2);
        const QString item = c == QLatin1Char('-') ? QStringLiteral("comment_tag_syntax")
                : c == QLatin1Char('[') ? QStringLiteral("cdata_section_syntax")
                : c.toUpper() == QLatin1Char('D') ? QStringLiteral("doctype_tag_syntax")
                : QStringLiteral("exclamation_tag_syntax");
        const int close = find(QStringLiteral(">"), m_pos + 2);
        return malformed(token, item, close < 0 ? m_end : close + 1);
    }

    // "<!DOCTYPE ... [ internal subset ] >": ">" inside the brackets or quotes does not end it.
    Token docType(Token &token)
    {
        // Example: in '<!DOCTYPE r [<!ENTITY e "a>b">]>' only the last '>' ends the token. A stray
        // ']' never takes the depth below 0.
        int depth = 0;
        QChar quote;
        for (int i = m_pos + 9; i < m_end; ++i) {
            const QChar c = m_text.at(i);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else if (c == QLatin1Char('[')) {
                ++depth;
            } else if (c == QLatin1Char(']')) {
                depth = std::max(0, depth - 1);
            } else if (c == QLatin1Char('>') && depth == 0) {
                return finish(token, Token::DocType, i + 1);
            }
        }
        return unterminated(token, QStringLiteral("document_type"));
    }

    // Attribute values may be quoted with either quote and then hold ">".
    Token startTag(Token &token)
    {
        scanName(token, m_pos + 1);
        int i = token.nameStart + token.nameLength;
        while (i < m_end) {
            const QChar c = m_text.at(i);
            if (c == QLatin1Char('>'))
                return finish(token, Token::StartTag, i + 1);
            if (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('>'))
                return finish(token, Token::EmptyTag, i + 2);
            // Only a quoted value is jumped over whole. An unquoted one is read on character by
            // character, so a '>' in it ends the tag. An unclosed quote breaks out and makes the
            // tag unterminated.
            if (c == QLatin1Char('=')) {
                ++i;
                while (i < m_end && isSpace(m_text.at(i)))
                    ++i;
                const QChar quote = at(i);
                if (quote == QLatin1Char('"') || quote == QLatin1Char('\'')) {
                    const int close = find(QString(quote), i + 1);
                    if (close < 0)
                        break;
                    i = close + 1;
                }
                continue;
            }
            ++i;
        }
        return unterminated(token, QStringLiteral("start_tag"));
    }

    const QString &m_text;
    int m_pos;
    int m_end;
};

// The value of attribute name in the tag text [from, to) (after the tag's name); found tells
// whether it is there at all.
QString attributeValue(const QString &doc, int from, int to, const QString &name, bool *found)
{
    int i = from;
    while (i < to) {
        while (i < to && (isSpace(doc.at(i)) || doc.at(i) == QLatin1Char('/')))
            ++i;
        const int nameStart = i;
        while (i < to && !isSpace(doc.at(i)) && doc.at(i) != QLatin1Char('=')
               && doc.at(i) != QLatin1Char('/'))
            ++i;
        // No name could be read here (the text is at a stray '=' or at the end), so the search
        // stops as not found.
        if (i == nameStart)
            break;
        const QStringRef attrName = doc.midRef(nameStart, i - nameStart);
        int j = i;
        while (j < to && isSpace(doc.at(j)))
            ++j;
        // An attribute without '=' keeps an empty value, so a bare 'checked' is found with ''.
        QStringRef value;
        if (j < to && doc.at(j) == QLatin1Char('=')) {
            ++j;
            while (j < to && isSpace(doc.at(j)))
                ++j;
            const QChar quote = j < to ? doc.at(j) : QChar();
            if (quote == QLatin1Char('"') || quote == QLatin1Char('\'')) {
                int close = doc.indexOf(quote, j + 1);
                if (close < 0 || close > to)
                    close = to;
                value = doc.midRef(j + 1, close - j - 1);
                i = std::min(close + 1, to);
            } else {
                // An unquoted value ends at whitespace or at a '/' that is the last character, so
                // 'a=1/' gives '1'.
                int end = j;
                while (end < to && !isSpace(doc.at(end))
                       && !(doc.at(end) == QLatin1Char('/') && end + 1 == to))
                    ++end;
                value = doc.midRef(j, end - j);
                i = end;
            }
        }
        // Names compare case-sensitively, and the first attribute of that name wins.
        if (attrName == name) {
            *found = true;
            return CXmlDoc::DecodeText(value.toString());
        }
    }
    *found = false;
    return QString();
}

// The attribute part of a start tag or instruction token: after its name, before ">", "/>" or "?>".
int attributeEnd(const QString &doc, const Token &token)
{
    // The index of the closing '>'; one step back skips a '/' or '?'. Example: '<a x="1"/>' has
    // start 0 and length 10, so end is 9, then 8 because of the '/'.
    int end = token.start + token.length - 1;
    if (end > token.nameStart && (doc.at(end - 1) == QLatin1Char('/') || doc.at(end - 1) == QLatin1Char('?')))
        --end;
    return end;
}

QString tokenAttribute(const QString &doc, const Token &token, const QString &name)
{
    bool found = false;
    return attributeValue(doc, token.nameStart + token.nameLength, attributeEnd(doc, token), name,
                          &found);
}

// The encoding an XML declaration or an HTML "meta" names in the probed text; "" when none.
QString declaredEncoding(const QString &probe)
{
    Scanner scanner(probe);
    bool inHtml = false;
    // An XML declaration answers at once. The first start tag decides whether this is HTML; if it
    // is not, nothing is declared. Inside HTML, a meta tag may answer, and the end of head stops
    // the search.
    for (Token token = scanner.next(); token.kind != Token::End; token = scanner.next()) {
        const QString name = probe.mid(token.nameStart, token.nameLength);
        switch (token.kind) {
        case Token::Instruction:
            if (name == QLatin1String("xml"))
                return tokenAttribute(probe, token, QStringLiteral("encoding"));
            break;
        case Token::StartTag:
        case Token::EmptyTag:
            if (!inHtml) {
                if (name.compare(QLatin1String("html"), Qt::CaseInsensitive) != 0)
                    return QString();
                inHtml = true;
            } else if (name.compare(QLatin1String("meta"), Qt::CaseInsensitive) == 0
                       && tokenAttribute(probe, token, QStringLiteral("http-equiv"))
                                  .compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0) {
                const QString content = tokenAttribute(probe, token, QStringLiteral("content"));
                // Example: for the content 'text/html; charset=gb2312', i goes past 'charset' to
                // '=' and the value is 'gb2312'. When there is no ';', left(-1) keeps the whole
                // value.
                const int at = content.indexOf(QLatin1String("charset"), 0, Qt::CaseInsensitive);
                int i = at < 0 ? content.size() : at + 7;
                while (i < content.size() && content.at(i).isSpace())
                    ++i;
                if (i < content.size() && content.at(i) == QLatin1Char('=')) {
                    QString value = content.mid(i + 1).trimmed();
                    value = value.left(value.indexOf(QLatin1Char(';'))).trimmed();
                    if (!value.isEmpty())
                        return value;
                }
            }
            break;
        case Token::EndTag:
            if (inHtml && name.compare(QLatin1String("head"), Qt::CaseInsensitive) == 0)
                return QString();
            break;
        default:
            break;
        }
    }
    return QString();
}

// Every byte with the high bit set must lead (11xxxxxx) as many following bytes as its next
// bits say, and those must be continuation bytes (10xxxxxx): checking the high bit alone would
// take most GBK text for UTF-8. A zero byte ends the test; a cut-off sequence fails it.
bool looksLikeUtf8(const QByteArray &data)
{
    const int size = data.size();
    for (int i = 0; i < size; ++i) {
        const uchar c = uchar(data.at(i));
        if (c == 0)
            return true;
        if (!(c & 0x80))
            continue;
        int following;
        if (!(c & 0x40))
            return false;
        // Example: for 0xC4 0xE3, 0xC4 asks for one following byte, but 0xE3 has top bits 11
        // rather than 10, so the test fails.
        if (!(c & 0x20))
            following = 1;
        else if (!(c & 0x10))
            following = 2;
        else if (!(c & 0x08))
            following = 3;
        else
            return false;
        for (; following > 0; --following) {
            if (++i >= size || (uchar(data.at(i)) & 0xC0) != 0x80)
                return false;
        }
    }
    return true;
}

// The code point of "&#65;" or "&#x41;" (body without "&" and ";"); 0 when it is none.
char32_t numericReference(const QStringRef &body)
{
    // '#65' gives 65 and '#x41' gives 0x41. A bare '#' or '#x', a non-digit, a value that
    // overflows uint or one past 0x10FFFF all give 0, which DecodeText treats as no reference.
    if (body.size() < 2 || body.at(0) != QLatin1Char('#'))
        return 0;
    const bool hex = body.at(1) == QLatin1Char('x') || body.at(1) == QLatin1Char('X');
    const QStringRef digits = body.mid(hex ? 2 : 1);
    for (const QChar c : digits) {
        if (c.unicode() > 127 || !(hex ? std::isxdigit(c.unicode()) : std::isdigit(c.unicode())))
            return 0;
    }
    bool ok = false;
    const uint value = digits.toUInt(&ok, hex ? 16 : 10);
    return ok && value <= 0x10FFFF ? value : 0;
}

char32_t namedReference(const QStringRef &body)
{
    // The name is lower-cased first, so '&AMP;' decodes like '&amp;'. lower_bound requires
    // kXmlEntities to be sorted by strcmp of its names.
    const QByteArray name = body.toString().toLower().toLatin1();
    const auto end = std::end(kXmlEntities);
    const auto found = std::lower_bound(std::begin(kXmlEntities), end, name,
            [](const XmlEntity &entity, const QByteArray &key) {
                return std::strcmp(entity.name, key.constData()) < 0;
            });
    return found != end && name == found->name ? found->codePoint : 0;
}

// Checks a path as FindElement takes it: a plain name with an optional, well-formed suffix
// "[n]" or "[@attr]" or "[@attr=value]"; gives the name part.
bool plainNameOf(const QString &path, QString *name)
{
    // Examples: 'file', 'file[2]' and 'file[@name=x]' pass. '/file', 'a/b', 'file[0]' and 'file['
    // fail.
    if (path.startsWith(QLatin1Char('/')))
        return false;
    const int bracket = path.indexOf(QLatin1Char('['));
    *name = bracket < 0 ? path : path.left(bracket);
    if (name->contains(QLatin1Char('/')) || name->contains(QLatin1Char(']')))
        return false;
    if (bracket < 0)
        return true;
    if (!path.endsWith(QLatin1Char(']')))
        return false;
    const QString inside = path.mid(bracket + 1, path.size() - bracket - 2);
    if (inside.isEmpty() || inside.contains(QLatin1Char('[')) || inside.contains(QLatin1Char(']')))
        return false;
    if (inside.at(0) == QLatin1Char('@')) {
        const QString attr = inside.mid(1).section(QLatin1Char('='), 0, 0);
        return !attr.isEmpty() && isNameStart(attr.at(0));
    }
    bool ok = false;
    return inside.toUInt(&ok) > 0 && ok;
}

} // namespace

CXmlDoc::CXmlDoc()
{
    // Parsing the empty text leaves only the document entry at index 0, not well formed and logged
    // as no_root_element.
    SetDoc(QString());
}

bool CXmlDoc::LoadFile(const QString &path)
{
    // m_docFlags is cleared here because ReadFileText only ORs flags into it.
    m_result.clear();
    m_docFlags = 0;
    m_doc.clear();
    const bool read = ReadFileText(path);
    if (!read)
        m_doc.clear();
    // The reading log is set aside so that the parse log can be placed after it: reading items
    // first, then parsing items.
    const QString log = m_result;
    m_result.clear();
    const bool wellFormed = ParseDocument();
    // An unreadable file leaves the empty document, logged by its file error only.
    m_result = read ? log + m_result : log;
    // An empty file reads successfully but still returns false, as it has no root element.
    return read && wellFormed;
}

bool CXmlDoc::SetDoc(const QString &text)
{
    m_doc = text;
    m_result.clear();
    return ParseDocument();
}

bool CXmlDoc::IsWellFormed() const
{
    return m_wellFormed;
}

bool CXmlDoc::ReadFileText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // errno is taken right after the failed open, before any other call can change it.
        const int error = errno;
        addResult(QStringLiteral("file_error"), QStringLiteral("msg"), file.errorString(),
                  QStringLiteral("n"), error);
        return false;
    }
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        // Here the number logged is QFile's error code, not errno.
        addResult(QStringLiteral("file_error"), QStringLiteral("msg"), file.errorString(),
                  QStringLiteral("n"), file.error());
        return false;
    }

    // An empty file counts as read and leaves m_doc empty.
    if (data.isEmpty())
        return true;

    QString encoding;
    int skip = 0;
    // A byte order mark decides the encoding outright and is stripped; the flag records which mark
    // the file had.
    if (data.startsWith("\xEF\xBB\xBF")) {
        encoding = QStringLiteral("UTF-8");
        m_docFlags |= MDF_UTF8PREAMBLE;
        skip = 3;
    } else if (data.startsWith("\xFF\xFE")) {
        encoding = QStringLiteral("UTF-16LE");
        m_docFlags |= MDF_UTF16LEFILE;
        skip = 2;
    } else if (data.startsWith("\xFE\xFF")) {
        encoding = QStringLiteral("UTF-16BE");
        m_docFlags |= MDF_UTF16BEFILE;
        skip = 2;
    }
    if (skip) {
        addResult(QStringLiteral("bom"), QStringLiteral("encoding"), encoding);
        data.remove(0, skip);
    } else {
        // The probe is read as UTF-8 only to find ASCII markup; a sequence cut at the probe's end
        // spoils at most its last character.
        encoding = declaredEncoding(QString::fromUtf8(data.left(kProbeSize)));
        // With nothing declared, text that opens with '<' is taken for UTF-8.
        if (encoding.isEmpty() && data.at(0) == '<')
            encoding = QStringLiteral("UTF-8");
    }

    if (m_docFlags & (MDF_UTF16LEFILE | MDF_UTF16BEFILE)) {
        const bool bigEndian = m_docFlags & MDF_UTF16BEFILE;
        // An odd trailing byte is dropped, and zero units are counted rather than kept. Example:
        // little-endian 0x41 0x00 gives unit 0x0041.
        const int units = data.size() / 2;
        m_doc.reserve(units);
        int nulls = 0;
        for (int i = 0; i < units; ++i) {
            const uchar first = uchar(data.at(2 * i));
            const uchar second = uchar(data.at(2 * i + 1));
            const ushort unit = bigEndian ? ushort(first << 8 | second) : ushort(second << 8 | first);
            if (unit == 0)
                ++nulls;
            else
                m_doc.append(QChar(unit));
        }
        if (nulls)
            addResult(QStringLiteral("nulls_removed"), QString(), QString(), QStringLiteral("count"), nulls);
        if (bigEndian)
            addResult(QStringLiteral("endian_swap"));
        return true;
    }

    const int nulls = data.count('\0');
    if (nulls) {
        // Zero bytes are removed before decoding, and their count is logged.
        data.replace(QByteArray(1, '\0'), QByteArray());
        addResult(QStringLiteral("nulls_removed"), QString(), QString(), QStringLiteral("count"), nulls);
    }
    if (encoding.isEmpty()) {
        // utf8_detection is logged whether the test passes or not. When it fails, encoding stays
        // empty and the system code page below is used.
        if (looksLikeUtf8(data)) {
            encoding = QStringLiteral("UTF-8");
            addResult(QStringLiteral("read"), QStringLiteral("encoding"), encoding);
        }
        addResult(QStringLiteral("utf8_detection"));
    }
    QTextCodec *codec = encoding.isEmpty() ? nullptr : QTextCodec::codecForName(encoding.toLatin1());
    // A declared name that QTextCodec does not know also falls back to the system code page.
    if (!codec)
        codec = QTextCodec::codecForName(kAnsiCodec);
    m_doc = codec->toUnicode(data);
    addResult(QStringLiteral("converted_to"), QStringLiteral("encoding"), QStringLiteral("UTF-16"),
              QStringLiteral("length"), m_doc.size());
    return true;
}

bool CXmlDoc::ParseDocument()
{
    // Entry 0 stands for the whole document and is the parent of each top-level element. In
    // parent, firstChild, lastChild and next, 0 means none. The cursor is reset to the document
    // too.
    m_positions.clear();
    m_positions.reserve(size_t(m_doc.size() / 64 + 8));
    m_positions.emplace_back();
    m_positions[0].length = m_doc.size();
    m_posParent = m_pos = m_posChild = 0;
    m_wellFormed = true;

    // Indices of start tags still waiting for their end tag, innermost last.
    std::vector<int> open;
    Scanner scanner(m_doc);
    for (Token token = scanner.next(); token.kind != Token::End; token = scanner.next()) {
        switch (token.kind) {
        case Token::StartTag:
        case Token::EmptyTag: {
            ElementPos pos;
            pos.start = token.start;
            pos.startTagLength = token.length;
            pos.length = token.length;
            const int index = int(m_positions.size());
            m_positions.push_back(pos);
            // Empty tags are linked but never pushed onto open, so they never get children.
            appendChild(open.empty() ? 0 : open.back(), index);
            if (token.kind == Token::StartTag)
                open.push_back(index);
            break;
        }
        case Token::EndTag: {
            const QStringRef name = m_doc.midRef(token.nameStart, token.nameLength);
            auto match = open.rbegin();
            // An end tag closes the innermost open element of its name, not just the last one
            // opened: '<a><b></a>' closes a and leaves b unended.
            while (match != open.rend() && tagName(*match) != name)
                ++match;
            if (match == open.rend()) {
                addResult(QStringLiteral("lone_end_tag"), QStringLiteral("tagname"), name.toString(),
                          QStringLiteral("offset"), token.start);
                m_wellFormed = false;
                // An end tag with no open element of its name is logged and otherwise ignored.
                break;
            }
            // Everything opened inside the matched element was never ended.
            const int matched = *match;
            while (open.back() != matched) {
                closeUnended(open.back());
                open.pop_back();
            }
            ElementPos &pos = m_positions[size_t(open.back())];
            // The length now spans the start tag, the content and the end tag.
            pos.length = token.start + token.length - pos.start;
            pos.endTagLength = token.length;
            open.pop_back();
            break;
        }
        case Token::Malformed:
            m_wellFormed = false;
            if (token.unterminated.isEmpty())
                addResult(token.syntaxItem, QString(), QString(), QStringLiteral("offset"), token.start);
            else
                addResult(token.syntaxItem, QStringLiteral("type"), token.unterminated,
                          QStringLiteral("offset"), token.start);
            break;
        default:
            break;
        }
    }
    // Elements still open at the end of the text are closed as unended, innermost first, so their
    // children move out one level at a time.
    while (!open.empty()) {
        closeUnended(open.back());
        open.pop_back();
    }

    // There must be exactly one top-level element; a second one is reported by its name and
    // offset.
    const int root = m_positions[0].firstChild;
    if (!root) {
        addResult(QStringLiteral("no_root_element"));
        m_wellFormed = false;
    } else if (const int sibling = m_positions[size_t(root)].next) {
        addResult(QStringLiteral("root_has_sibling"), QStringLiteral("tagname"), tagName(sibling),
                  QStringLiteral("offset"), m_positions[size_t(sibling)].start);
        m_wellFormed = false;
    }
    return m_wellFormed;
}

void CXmlDoc::appendChild(int parent, int child)
{
    ElementPos &p = m_positions[size_t(parent)];
    m_positions[size_t(child)].parent = parent;
    // lastChild lets a child be appended in constant time, keeping document order.
    if (p.lastChild)
        m_positions[size_t(p.lastChild)].next = child;
    else
        p.firstChild = child;
    p.lastChild = child;
}

// An element without end tag keeps only its start tag; its children follow it as siblings.
void CXmlDoc::closeUnended(int index)
{
    // Example: P has children A and D, and A has children B and C. Afterwards P's children run A,
    // B, C, D, with B and C now having P as parent. When A was P's last child, C becomes P's
    // lastChild.
    m_wellFormed = false;
    ElementPos &pos = m_positions[size_t(index)];
    pos.length = pos.startTagLength;
    addResult(QStringLiteral("unended_start_tag"), QStringLiteral("tagname"), tagName(index),
              QStringLiteral("offset"), pos.start);
    if (!pos.firstChild)
        return;
    int last = pos.firstChild;
    for (int child = pos.firstChild; child; child = m_positions[size_t(child)].next) {
        m_positions[size_t(child)].parent = pos.parent;
        last = child;
    }
    m_positions[size_t(last)].next = pos.next;
    if (!pos.next)
        m_positions[size_t(pos.parent)].lastChild = last;
    pos.next = pos.firstChild;
    pos.firstChild = pos.lastChild = 0;
}

QString CXmlDoc::tagName(int index) const
{
    // The name is read again from the text on each call, from after '<' up to whitespace, '>' or
    // '/'.
    const int start = m_positions[size_t(index)].start + 1;
    int end = start;
    while (end < m_doc.size() && !isSpace(m_doc.at(end)) && m_doc.at(end) != QLatin1Char('>')
           && m_doc.at(end) != QLatin1Char('/'))
        ++end;
    return m_doc.mid(start, end - start);
}

bool CXmlDoc::FindElement(const QString &name)
{
    QString plain;
    // The bracket suffix is only checked for its form; below, only the name part is compared. An
    // empty name matches any element.
    if (!name.isEmpty() && !plainNameOf(name, &plain))
        return false;
    // The search goes on after the current element, or from the parent's first child when there is
    // none, so repeated calls step through siblings in document order.
    int index = m_pos ? m_positions[size_t(m_pos)].next : m_positions[size_t(m_posParent)].firstChild;
    for (; index; index = m_positions[size_t(index)].next) {
        if (plain.isEmpty() || tagName(index) == plain) {
            m_pos = index;
            // A new current element drops the child position that IntoElement would have returned
            // to.
            m_posChild = 0;
            return true;
        }
    }
    return false;
}

bool CXmlDoc::IntoElement()
{
    // The current element becomes the parent. m_posChild, the child left there by an earlier
    // OutOfElement, becomes current again. When it is 0, the next FindElement starts at the first
    // child.
    if (!m_pos)
        return false;
    m_posParent = m_pos;
    m_pos = m_posChild;
    m_posChild = 0;
    return true;
}

bool CXmlDoc::OutOfElement()
{
    // The current element is kept in m_posChild so IntoElement can return to it. This fails at the
    // top level, where the parent is the document entry 0.
    if (!m_posParent)
        return false;
    m_posChild = m_pos;
    m_pos = m_posParent;
    m_posParent = m_positions[size_t(m_pos)].parent;
    return true;
}

QString CXmlDoc::GetAttribute(const QString &name) const
{
    if (!m_pos)
        return QString();
    const ElementPos &pos = m_positions[size_t(m_pos)];
    // A Token is rebuilt from the stored offsets, so the same attribute reader handles it. A
    // missing attribute gives ''.
    Token token;
    token.start = pos.start;
    token.length = pos.startTagLength;
    token.nameStart = pos.start + 1;
    token.nameLength = tagName(m_pos).size();
    return tokenAttribute(m_doc, token, name);
}

QString CXmlDoc::GetElementText() const
{
    if (!m_pos)
        return QString();
    const ElementPos &pos = m_positions[size_t(m_pos)];
    // Only an element without child elements has text.
    if (pos.firstChild)
        return QString();
    const int from = pos.start + pos.startTagLength;
    // An empty tag or an unended element has no content: endTagLength is 0 and length equals the
    // start tag's, so from equals to.
    const int to = pos.start + pos.length - pos.endTagLength;
    if (from >= to)
        return QString();
    const QString content = m_doc.mid(from, to - from);
    // Without markup inside, the content is decoded whole; otherwise it is scanned token by token.
    if (!content.contains(QLatin1Char('<')))
        return DecodeText(content);

    QString text;
    Scanner scanner(m_doc, from, to);
    for (Token token = scanner.next(); token.kind != Token::End; token = scanner.next()) {
        // Comments and instructions are left out of the text. CDATA is kept without decoding:
        // '<![CDATA[' is 9 characters and ']]>' is 3, so 12 are cut.
        if (token.kind == Token::Text || token.kind == Token::Whitespace)
            text += DecodeText(m_doc.mid(token.start, token.length));
        else if (token.kind == Token::CData)
            text += m_doc.midRef(token.start + 9, token.length - 12);
    }
    return text;
}

// Each '&' that starts a reference this code resolves becomes that character, and anything else is
// copied unchanged. Example: 'a&#60;b&#;' gives 'a<b&#;'.
QString CXmlDoc::DecodeText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('&')) {
            out.append(c);
            continue;
        }
        int semicolon = i + 1;
        // The ';' is looked for at most kReferenceLimit characters past the '&'.
        while (semicolon < size && semicolon - i <= kReferenceLimit && text.at(semicolon) != QLatin1Char(';'))
            ++semicolon;
        char32_t code = 0;
        if (semicolon < size && semicolon - i <= kReferenceLimit && semicolon > i + 1) {
            const QStringRef body = text.midRef(i + 1, semicolon - i - 1);
            const bool ascii = std::all_of(body.begin(), body.end(),
                                           [](QChar ch) { return ch.unicode() < 128; });
            // A body with any non-ASCII character is never looked up.
            if (ascii)
                code = body.at(0) == QLatin1Char('#') ? numericReference(body) : namedReference(body);
        }
        if (!code) {
            out.append(c);
            continue;
        }
        // Code points past 0xFFFF become a surrogate pair: '&#x1F600;' gives 0xD83D then 0xDE00.
        if (QChar::requiresSurrogates(code)) {
            out.append(QChar(QChar::highSurrogate(code)));
            out.append(QChar(QChar::lowSurrogate(code)));
        } else {
            out.append(QChar(ushort(code)));
        }
        // i moves to the ';', which the loop's ++i then steps past.
        i = semicolon;
    }
    return out;
}

void CXmlDoc::addResult(const QString &item, const QString &textName, const QString &text,
                        const QString &numberName, qint64 number)
{
    // The check comes before appending, so the entry that crosses kResultLimit characters is still
    // added whole, and nothing after it is.
    if (m_result.size() > kResultLimit)
        return;
    // Builds '<item name="text" name="number"/>'. A pair is left out when its name is empty, and
    // the text is escaped so a quote stays inside its attribute.
    QString entry = QLatin1Char('<') + item;
    if (!textName.isEmpty())
        entry += QLatin1Char(' ') + textName + QStringLiteral("=\"") + text.toHtmlEscaped() + QLatin1Char('"');
    if (!numberName.isEmpty())
        entry += QLatin1Char(' ') + numberName + QStringLiteral("=\"") + QString::number(number) + QLatin1Char('"');
    m_result += entry + QStringLiteral("/>");
}
