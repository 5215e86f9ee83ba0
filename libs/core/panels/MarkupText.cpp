/*
 * Reads the characters a byte string spells in three layers. referenceAt() turns a character
 * reference or a plain byte into one character. escapeAt() reads a CSS backslash escape whose own
 * characters come through referenceAt(). characterAt() keeps escapeAt()'s result for each
 * position. read() skips the characters an address parser drops, and spells() compares a word
 * through read().
 */
#include "MarkupText_p.h"

#include <climits>

namespace {

// A position not read yet.
constexpr int Unread = INT_MIN;

// What a CSS escape of a line break stands for: nothing.
constexpr int Nothing = -2;
// What a reference or escape naming no character reads as: zero, past U+10FFFF, or, for an escape,
// a surrogate.
constexpr int Replacement = 0xFFFD;

struct NamedReference
{
    const char *name;
    int code;
};

// The named references to what an address's scheme is read through: its separator, the
// escape character of style sheets, and what an address parser drops.
constexpr NamedReference kNamed[] = {
    {"colon", ':'}, {"bsol", '\\'}, {"Tab", '\t'}, {"NewLine", '\n'},
};

int hexValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int lower(int c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

bool dropped(int c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == Nothing;
}

} // namespace

MarkupText::MarkupText(const QByteArray &bytes)
    : m_bytes(bytes)
    , m_character(size_t(bytes.size()), Unread)
    , m_next(size_t(bytes.size()))
{
}

int MarkupText::referenceAt(int pos, int *next) const
{
    const int size = m_bytes.size();
    *next = pos + 1;
    const int c = uchar(m_bytes.at(pos));
    if (c != '&' || pos + 1 >= size)
        return c;
    // Traced example: "&#x3a;" takes hex digits from pos+3, value 58, then skips the semicolon, so
    // it returns ':' with *next at pos+6.
    if (m_bytes.at(pos + 1) == '#') {
        int at = pos + 2;
        const bool hex = at < size && lower(m_bytes.at(at)) == 'x';
        if (hex)
            ++at;
        const int digits = at;
        qint64 value = 0;
        for (; at < size; ++at) {
            const int digit = hex ? hexValue(m_bytes.at(at))
                                  : (m_bytes.at(at) >= '0' && m_bytes.at(at) <= '9' ? m_bytes.at(at) - '0' : -1);
            if (digit < 0)
                break;
            // Clamping at 0x110000 keeps a long run of digits from overflowing while still reading
            // past U+10FFFF.
            value = qMin<qint64>(value * (hex ? 16 : 10) + digit, 0x110000);
        }
        // "&#" or "&#x" without digits is no reference: the '&' reads as itself and *next stays at
        // pos+1.
        if (at == digits)
            return c;
        if (at < size && m_bytes.at(at) == ';')
            ++at;
        *next = at;
        return value == 0 || value > 0x10FFFF ? Replacement : int(value);
    }
    // The engine wants the semicolon and the case as written; either way counts here.
    for (const NamedReference &named : kNamed) {
        const QLatin1String name(named.name);
        // The compared length is cut at the end of the bytes, so a name cut short there differs in
        // size and never matches.
        if (QLatin1String(m_bytes.constData() + pos + 1, qMin(name.size(), size - pos - 1))
                .compare(name, Qt::CaseInsensitive) == 0) {
            int at = pos + 1 + name.size();
            if (at < size && m_bytes.at(at) == ';')
                ++at;
            *next = at;
            return named.code;
        }
    }
    return c;
}

int MarkupText::escapeAt(int pos, int *next) const
{
    const int size = m_bytes.size();
    const int c = referenceAt(pos, next);
    if (c != '\\' || *next >= size)
        return c;
    int at = *next;
    int after = 0;
    const int escaped = referenceAt(at, &after);
    // A backslash before a line break reads as Nothing, which dropped() then skips like a tab.
    if (escaped == '\n' || escaped == '\r' || escaped == '\f') {
        *next = after;
        return Nothing;
    }
    // A non-hex character after the backslash stands for itself, as in "\:" reading ':'.
    if (hexValue(escaped) < 0) {
        *next = after;
        return escaped;
    }
    qint64 value = 0;
    // At most six hex digits, each of which may itself be spelled by a reference: "\3a " reads 58,
    // the space is taken, and ':' is returned.
    for (int digits = 0; digits < 6 && at < size; ++digits) {
        const int digit = hexValue(referenceAt(at, &after));
        if (digit < 0)
            break;
        value = value * 16 + digit;
        at = after;
    }
    // One white space ends the escape; a CR LF counts as one.
    if (at < size) {
        const int space = referenceAt(at, &after);
        if (space == ' ' || space == '\t' || space == '\n' || space == '\f') {
            at = after;
        } else if (space == '\r') {
            at = after;
            if (at < size && referenceAt(at, &after) == '\n')
                at = after;
        }
    }
    *next = at;
    return value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF) ? Replacement
                                                                                    : int(value);
}

int MarkupText::characterAt(int pos)
{
    if (m_character[size_t(pos)] == Unread) {
        int next = 0;
        m_character[size_t(pos)] = escapeAt(pos, &next);
        m_next[size_t(pos)] = next;
    }
    return m_character[size_t(pos)];
}

int MarkupText::read(int pos, int *next)
{
    const int size = m_bytes.size();
    int kept = pos;
    // m_next of a dropped position may already point past its whole run, from an earlier read.
    while (kept < size && dropped(characterAt(kept)))
        kept = m_next[size_t(kept)];
    // Every dropped character passed now leads to kept at once.
    for (int at = pos; at < kept;) {
        const int after = m_next[size_t(at)];
        m_next[size_t(at)] = kept;
        at = after;
    }
    // At or past the end, *next stays at pos (qMax covers a pos beyond size).
    if (kept >= size) {
        *next = qMax(pos, size);
        return -1;
    }
    *next = m_next[size_t(kept)];
    return m_character[size_t(kept)];
}

bool MarkupText::spells(int pos, QLatin1String word, int *end)
{
    // Each expected letter is read through read(), so dropped characters between letters are
    // passed: "da&Tab;ta:" spells "data:". On a mismatch *end is left untouched.
    for (const char expected : word) {
        int next = 0;
        if (lower(read(pos, &next)) != lower(uchar(expected)))
            return false;
        pos = next;
    }
    *end = pos;
    return true;
}
