#include "MarkupWidth_p.h"

#include <algorithm>
#include <cstring>

namespace {

enum class Grammar { Html, Xml };

// HTML's elements whose text holds no markup, up to their end tag, where the tree builder
// follows the rules of HTML's own elements.
constexpr const char *kRawText[] = {"script", "style", "textarea", "title", "xmp"};
// Elements inside which those rules stop: SVG and MathML content parses "script", "style" and
// "title" as markup, and a select or frameset drops a "style" or "title" tag and reads on
// after it as markup. Once one begins, no text is skipped.
constexpr const char *kOtherRules[] = {"svg", "math", "select", "frameset"};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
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
        while (p != end && isSpace(*p))
            ++p;
        if (p == end || *p != '=')
            continue;
        ++p;
        while (p != end && isSpace(*p))
            ++p;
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

// The one of names that [name, nameEnd) spells, in either case; null for none.
template<size_t N>
const char *oneOf(const char *name, const char *nameEnd, const char *const (&names)[N])
{
    for (const char *candidate : names) {
        if (size_t(nameEnd - name) == std::strlen(candidate) && startsWith(name, nameEnd, candidate))
            return candidate;
    }
    return nullptr;
}

// Past the text of the HTML element of raw text named [name, nameEnd), at the end tag where its
// markup begins again; p when the element holds markup.
const char *pastRawText(const char *p, const char *end, const char *name, const char *nameEnd)
{
    if (const char *raw = oneOf(name, nameEnd, kRawText)) {
        for (; (p = std::find(p, end, '<')) != end; ++p) {
            if (p + 1 != end && p[1] == '/' && startsWith(p + 2, end, raw))
                return p;
        }
        return end;
    }
    return p;
}

bool fitsGrammar(const QByteArray &body, Grammar grammar)
{
    const char *p = body.constData();
    const char *const end = p + body.size();
    int defaults = 0;
    bool skipsRawText = grammar == Grammar::Html;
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
            if (grammar == Grammar::Html || *p == '/')
                p = std::find(p, end, '>');
            else if (startsWith(p, end, "!--"))
                p = past(p + 3, end, "-->");
            else if (startsWith(p, end, "![CDATA["))
                p = past(p + 8, end, "]]>");
            else if (*p == '?')
                p = past(p + 1, end, "?>");
            else if (startsWith(p, end, "!ATTLIST"))
                p = readDefaults(p + 8, end, &defaults);
            else if (startsWith(p, end, "!ENTITY") && lessThanReference != DoesNotRefer) {
                if (lessThanReference == Refers || refersToLessThan(body.constData(), end))
                    return false;
                lessThanReference = DoesNotRefer;
            }
            // Any other declaration is read on inside: the document type's internal subset
            // and the markup of an entity's value.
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
        if (attributes + defaults > MarkupWidth::MaxAttributes)
            return false;
        if (endTag)
            continue;
        skipsRawText = skipsRawText && !oneOf(name, nameEnd, kOtherRules);
        if (skipsRawText)
            p = pastRawText(p, end, name, nameEnd);
    }
    return true;
}

} // namespace

bool MarkupWidth::fits(const QByteArray &body, const QByteArray &contentType)
{
    const int parameters = contentType.indexOf(';');
    const QByteArray type = (parameters < 0 ? contentType : contentType.left(parameters)).trimmed().toLower();
    if (type.isEmpty() || type.contains("xml"))
        return fitsGrammar(body, Grammar::Xml);
    if (type.contains("html"))
        return fitsGrammar(body, Grammar::Html);
    return true;
}
