#include "MarkupWidth_p.h"

#include <QHash>

#include <algorithm>
#include <cstring>

namespace {

enum class Grammar { Html, Xml };

// HTML's elements whose text holds no markup, up to their end tag, where the tree builder
// follows the rules of HTML's own elements. With scripting and plug-ins off, as in the panels,
// "noscript" and "noembed" hold markup.
constexpr const char *kRawText[] = {"script", "style", "textarea", "title", "xmp", "iframe", "noframes"};
// An element after which everything is text.
constexpr const char kPlainText[] = "plaintext";
// Elements inside which those rules stop for good: a select or frameset drops a "style" or
// "title" tag and reads on after it as markup.
constexpr const char *kOtherRules[] = {"select", "frameset"};
// SVG and MathML content parses "script", "style" and "title" as markup, up to its own end.
constexpr const char kSvg[] = "svg";
constexpr const char kMath[] = "math";
// The elements of SVG and MathML whose start tags inside are read by HTML's rules.
constexpr const char *kIntegrationPoints[] = {"foreignObject", "desc", "title", "annotation-xml",
                                              "mi", "mo", "mn", "ms", "mtext"};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Past the white space at p.
const char *pastSpaces(const char *p, const char *end)
{
    return std::find_if(p, end, [](char c) { return !isSpace(c); });
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whether c, after "<", begins an element's name.
bool beginsElement(char c, Grammar grammar)
{
    if (grammar == Grammar::Html)
        return isAsciiLetter(c);
    return isAsciiLetter(c) || c == '_' || c == ':' || uchar(c) >= 0x80;
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Whether the bytes from p spell literal, ASCII letters in either case.
bool startsWith(const char *p, const char *end, const char *literal)
{
    for (; *literal; ++p, ++literal) {
        if (p == end || lower(*p) != lower(*literal))
            return false;
    }
    return true;
}

// Just past the first literal at or after p; end when none follows.
const char *past(const char *p, const char *end, const char *literal)
{
    const char *found = std::search(p, end, literal, literal + std::strlen(literal));
    return found == end ? end : found + std::strlen(literal);
}

// Counts the quoted literals of an attribute list declaration whose text begins at p into
// *defaults (each default value is one); returns where the declaration ends.
const char *readDefaults(const char *p, const char *end, int *defaults)
{
    for (; p != end && *p != '>'; ++p) {
        if (*p == '"' || *p == '\'') {
            ++*defaults;
            p = std::find(p + 1, end, *p);
            if (p == end)
                break;
        }
    }
    return p;
}

// Whether the text from p to end holds a numeric character reference to "<".
bool refersToLessThan(const char *p, const char *end)
{
    while ((p = std::find(p, end, '&')) != end) {
        ++p;
        if (p == end || *p != '#')
            continue;
        ++p;
        const bool hex = p != end && lower(*p) == 'x';
        p += hex ? 1 : 0;
        long value = 0;
        for (; p != end && value <= 0x10FFFF; ++p) {
            const char c = lower(*p);
            if (c >= '0' && c <= '9')
                value = value * (hex ? 16 : 10) + (c - '0');
            else if (hex && c >= 'a' && c <= 'f')
                value = value * 16 + (c - 'a' + 10);
            else
                break;
        }
        if (value == '<' && p != end && *p == ';')
            return true;
    }
    return false;
}

// Whether the general entity whose declaration's text begins at p, after "<!ENTITY", may hold
// markup that no "<" of its literal spells (a literal holding "<" is refused with any
// declaration's): the parser makes it anew at every reference, so counted once where it is
// declared it would hide any number of elements. Its value holds a parameter entity's
// reference that may bring one, or is not read here. Reads up to the end of the value at
// most, as the declaration's own reading does.
bool declaresMarkup(const char *p, const char *end)
{
    p = pastSpaces(p, end);
    if (p == end || *p == '%')
        return false;
    while (p != end && !isSpace(*p) && *p != '"' && *p != '\'' && *p != '>' && *p != '<')
        ++p;
    p = pastSpaces(p, end);
    // An external entity (SYSTEM, PUBLIC) has no value here. Any other start is a value not
    // read here (quoted by references, "&#34;", in a parameter entity's value): taken for markup.
    if (startsWith(p, end, "SYSTEM") || startsWith(p, end, "PUBLIC"))
        return false;
    if (p == end || (*p != '"' && *p != '\''))
        return true;
    const char *const valueEnd = std::find(p + 1, end, *p);
    for (++p; p != valueEnd; ++p) {
        if (*p == '%' && p + 1 != valueEnd && beginsElement(p[1], Grammar::Xml))
            return true;
    }
    return false;
}

// Past a declaration whose text begins at p, after "<!" and its keyword, as XML's parser reads
// it: its quoted literals skipped whole, up to its ">", up to the "[" of a document type's
// internal subset, whose declarations follow, or up to a "<" that begins something else.
// Where a literal holds "<" (which no identifier, default or value of text holds, and which
// the count would otherwise take for the start of a comment or an instruction hiding what
// follows), *markup is set.
const char *pastDeclaration(const char *p, const char *end, bool opensSubset, bool *markup)
{
    for (; p != end; ++p) {
        if (*p == '"' || *p == '\'') {
            const char *const literalEnd = std::find(p + 1, end, *p);
            *markup = *markup || std::find(p + 1, literalEnd, '<') != literalEnd;
            p = literalEnd;
            if (p == end)
                break;
        } else if (*p == '>' || (*p == '[' && opensSubset)) {
            return p + 1;
        } else if (*p == '<') {
            return p;
        }
    }
    return end;
}

// Whether a style sheet instruction whose text is [p, end) names a sheet of another type than
// CSS: the engine applies an XSLT sheet, which may write any number of attributes.
bool namesTransform(const char *p, const char *end)
{
    for (; p != end; ++p) {
        if (!startsWith(p, end, "type"))
            continue;
        const char *value = p + 4;
        value = pastSpaces(value, end);
        if (value == end || *value != '=')
            continue;
        ++value;
        value = pastSpaces(value, end);
        if (value == end || (*value != '"' && *value != '\''))
            return true;
        const char *const valueEnd = std::find(value + 1, end, *value);
        if (valueEnd == end || QByteArray(value + 1, int(valueEnd - value - 1)).trimmed().toLower() != "text/css")
            return true;
        p = valueEnd;
    }
    return false;
}

// Reads a tag from its name at p, as HTML's tokenizer reads one (XML's attributes read
// alike): past its ">", with how many attributes it holds and where its name ends.
const char *readTag(const char *p, const char *end, int *attributes, const char **nameEnd)
{
    while (p != end && !isSpace(*p) && *p != '/' && *p != '>')
        ++p;
    *nameEnd = p;
    *attributes = 0;
    while (p != end) {
        while (p != end && (isSpace(*p) || *p == '/'))
            ++p;
        if (p == end || *p == '>')
            break;
        // A name; its first character may be "=".
        ++*attributes;
        ++p;
        while (p != end && !isSpace(*p) && *p != '/' && *p != '>' && *p != '=')
            ++p;
        p = pastSpaces(p, end);
        if (p == end || *p != '=')
            continue;
        ++p;
        p = pastSpaces(p, end);
        if (p != end && (*p == '"' || *p == '\'')) {
            p = std::find(p + 1, end, *p);
            if (p != end)
                ++p;
        } else {
            while (p != end && !isSpace(*p) && *p != '>')
                ++p;
        }
    }
    return p == end ? end : p + 1;
}

// Whether [name, nameEnd) spells name, in either case.
bool is(const char *name, const char *nameEnd, const char *literal)
{
    return size_t(nameEnd - name) == std::strlen(literal) && startsWith(name, nameEnd, literal);
}

// The one of names that [name, nameEnd) spells, in either case; null for none.
template<size_t N>
const char *oneOf(const char *name, const char *nameEnd, const char *const (&names)[N])
{
    for (const char *candidate : names) {
        if (is(name, nameEnd, candidate))
            return candidate;
    }
    return nullptr;
}

// Past the text of the HTML element of raw text named [name, nameEnd), at the end tag where its
// markup begins again; p when the element holds markup.
const char *pastRawText(const char *p, const char *end, const char *name, const char *nameEnd)
{
    if (is(name, nameEnd, kPlainText))
        return end;
    if (const char *raw = oneOf(name, nameEnd, kRawText)) {
        for (; (p = std::find(p, end, '<')) != end; ++p) {
            if (p + 1 != end && p[1] == '/' && startsWith(p + 2, end, raw))
                return p;
        }
        return end;
    }
    return p;
}

// Past an HTML comment whose text begins at p, after "<!--": at "-->" or "--!>", or at once
// after "<!-->" and "<!--->".
const char *pastComment(const char *p, const char *end)
{
    if (p != end && *p == '>')
        return p + 1;
    if (startsWith(p, end, "->"))
        return p + 2;
    for (; (p = std::find(p, end, '-')) != end; ++p) {
        if (startsWith(p, end, "-->"))
            return p + 3;
        if (startsWith(p, end, "--!>"))
            return p + 4;
    }
    return end;
}

// Whether HTML's tree builder surely reads the text of the elements of raw text as text at a
// tag: outside SVG and MathML content, before any select or frameset. Where that is not
// certain, their text is read as markup.
class RawTextRules
{
public:
    void startTag(const char *name, const char *nameEnd)
    {
        if (m_point || oneOf(name, nameEnd, kOtherRules))
            m_never = true;
        if (m_never)
            return;
        if (m_svg + m_math > 0)
            m_point = oneOf(name, nameEnd, kIntegrationPoints);
        if (is(name, nameEnd, kSvg))
            ++m_svg;
        else if (is(name, nameEnd, kMath))
            ++m_math;
    }

    void endTag(const char *name, const char *nameEnd)
    {
        if (is(name, nameEnd, kSvg))
            m_svg = std::max(0, m_svg - 1);
        else if (is(name, nameEnd, kMath))
            m_math = std::max(0, m_math - 1);
        else if (m_point && is(name, nameEnd, m_point))
            m_point = nullptr;
    }

    // "<![CDATA[": inside SVG or MathML a section that ends at "]]>" and whose end tags are
    // text, outside them a comment that ends at ">"; which one it is, is not told.
    void cdata()
    {
        m_never = m_never || m_svg + m_math > 0;
    }

    bool skipsRawText() const
    {
        return !m_never && m_svg == 0 && m_math == 0;
    }

private:
    // The svg and math elements begun and not yet ended by an end tag of their name: at least
    // as many of each as the tree builder holds (which also ends them at an HTML element's
    // start, or several at one end tag), as long as no HTML element began inside them.
    int m_svg = 0;
    int m_math = 0;
    // The integration point begun last inside them, until its end tag: a start tag there
    // begins an HTML element, inside which an end tag of svg or math may be ignored.
    const char *m_point = nullptr;
    bool m_never = false;
};

bool isNameCharacter(char c)
{
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == ':' || c == '-' || c == '.'
           || uchar(c) >= 0x80;
}

// The attribute defaults of an XML document type, which the parser adds to each element of the
// name their declaration gives (names are case-sensitive).
class AttributeDefaults
{
public:
    // Reads the declaration whose text begins at p, after "<!ATTLIST"; returns where it ends.
    // Each default value counts once; those of a declaration whose element name cannot be read
    // (a parameter entity's reference) count on every element.
    const char *declare(const char *p, const char *end)
    {
        p = pastSpaces(p, end);
        const char *name = p;
        while (p != end && !isSpace(*p) && *p != '>' && *p != '"' && *p != '\'')
            ++p;
        int defaults = 0;
        const char *declarationEnd = readDefaults(p, end, &defaults);
        if (name != p && std::all_of(name, p, isNameCharacter))
            m_byName[QByteArray(name, int(p - name))] += defaults;
        else
            m_everyElement += defaults;
        return declarationEnd;
    }

    int of(const char *name, const char *nameEnd) const
    {
        if (m_byName.isEmpty())
            return m_everyElement;
        return m_everyElement + m_byName.value(QByteArray::fromRawData(name, int(nameEnd - name)));
    }

private:
    QHash<QByteArray, int> m_byName;
    int m_everyElement = 0;
};

// Whether body begins, after white space, as the rules for sniffing a body of unknown type
// find HTML: one of their tags, then a space or ">". Such a body the engine reads as HTML or
// as text, never as XML.
bool sniffedAsHtml(const QByteArray &body)
{
    static const char *const kTags[] = {"<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1",
                                        "<DIV", "<FONT", "<TABLE", "<A", "<STYLE", "<TITLE", "<B",
                                        "<BODY", "<BR", "<P", "<!--"};
    const char *p = body.constData();
    const char *const end = p + body.size();
    p = pastSpaces(p, end);
    for (const char *tag : kTags) {
        const char *after = p + std::strlen(tag);
        if (startsWith(p, end, tag) && after != end && (*after == ' ' || *after == '>'))
            return true;
    }
    return false;
}

bool fitsGrammar(const QByteArray &body, Grammar grammar)
{
    const char *p = body.constData();
    const char *const end = p + body.size();
    AttributeDefaults defaults;
    RawTextRules rawText;
    // The comparisons of each element's attributes with each other, n * n, summed.
    const qint64 workBound = MarkupWidth::MaxWorkPerByte * body.size()
                             + qint64(MarkupWidth::MaxAttributes) * MarkupWidth::MaxAttributes;
    qint64 work = 0;
    const qint64 attributeBound = body.size() / MarkupWidth::BytesPerAttribute + MarkupWidth::MaxAttributes;
    qint64 attributesMade = 0;
    // An entity whose value refers to "<" by number brings markup that no byte of the body
    // spells. Which value holds the reference is not told: a body that declares entities and
    // refers to "<" by number anywhere is refused (read once, when an entity is declared).
    enum { Unread, Refers, DoesNotRefer } lessThanReference = Unread;
    while ((p = std::find(p, end, '<')) != end) {
        ++p;
        if (p == end)
            break;
        // HTML's tokenizer reads an end tag's attributes as a start tag's.
        const bool endTag = *p == '/' && p + 1 != end && beginsElement(p[1], grammar);
        if (!endTag && (*p == '!' || *p == '?' || *p == '/')) {
            if (grammar == Grammar::Html) {
                if (startsWith(p, end, "!--")) {
                    p = pastComment(p + 3, end);
                    continue;
                }
                if (startsWith(p, end, "![CDATA["))
                    rawText.cdata();
                p = std::find(p, end, '>');
            } else if (*p == '/') {
                p = std::find(p, end, '>');
            } else if (startsWith(p, end, "!--")) {
                p = past(p + 3, end, "-->");
            } else if (startsWith(p, end, "![CDATA[")) {
                p = past(p + 8, end, "]]>");
            } else if (*p == '?') {
                const char *const instruction = p;
                p = past(p + 1, end, "?>");
                if (startsWith(instruction, end, "?xml-stylesheet") && namesTransform(instruction + 15, p))
                    return false;
            } else if (*p == '!' && p + 1 != end && isAsciiLetter(p[1])) {
                if (startsWith(p, end, "!ATTLIST"))
                    defaults.declare(p + 8, end);
                if (startsWith(p, end, "!ENTITY")) {
                    if (declaresMarkup(p + 7, end))
                        return false;
                    if (lessThanReference == Unread)
                        lessThanReference = refersToLessThan(body.constData(), end) ? Refers : DoesNotRefer;
                    if (lessThanReference == Refers)
                        return false;
                }
                bool markup = false;
                p = pastDeclaration(p + 1, end, startsWith(p, end, "!DOCTYPE"), &markup);
                if (markup)
                    return false;
            }
            // Anything else is read on inside.
            continue;
        }
        if (endTag)
            ++p;
        else if (!beginsElement(*p, grammar))
            continue;
        int attributes = 0;
        const char *nameEnd = nullptr;
        const char *name = p;
        p = readTag(p, end, &attributes, &nameEnd);
        // Defaults go to start tags only.
        const int width = attributes + (endTag ? 0 : defaults.of(name, nameEnd));
        work += qint64(width) * width;
        attributesMade += width;
        if (width > MarkupWidth::MaxAttributes || work > workBound || attributesMade > attributeBound)
            return false;
        if (grammar == Grammar::Xml)
            continue;
        if (endTag) {
            rawText.endTag(name, nameEnd);
            continue;
        }
        rawText.startTag(name, nameEnd);
        if (rawText.skipsRawText())
            p = pastRawText(p, end, name, nameEnd);
    }
    return true;
}

} // namespace

bool MarkupWidth::fits(const QByteArray &body, const QByteArray &contentType)
{
    // The engine takes the media type up to its parameters or, where the type names several
    // (a header given twice is joined by a comma), up to the end of the first.
    const int typeEnd = int(std::find_if(contentType.cbegin(), contentType.cend(),
                                         [](char c) { return c == ';' || c == ','; })
                            - contentType.cbegin());
    const QByteArray type = contentType.left(typeEnd).trimmed().toLower();
    // A page archive (MHTML), which the engine unpacks from a local file: its parts may be
    // encoded (Base64), their markup in no byte of the body.
    if (type == "multipart/related" || type == "application/x-mimearchive" || type == "message/rfc822")
        return false;
    if (type.contains("xml") || type.contains("xsl"))
        return fitsGrammar(body, Grammar::Xml);
    if (type.contains("html"))
        return fitsGrammar(body, Grammar::Html);
    if (type == "text/plain" || type == "text/css" || type.contains("javascript") || type.contains("ecmascript")
        || type.contains("json"))
        return true;
    // No type, or one the engine reads the body's first bytes for (unknown/unknown, */*…):
    // either parser may read it, unless those bytes are HTML's.
    return fitsGrammar(body, Grammar::Html) && (sniffedAsHtml(body) || fitsGrammar(body, Grammar::Xml));
}
