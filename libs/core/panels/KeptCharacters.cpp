#include "KeptCharacters_p.h"

#include <bitset>

namespace {

// The blocks of 256 characters of private use the stand-ins may take, by their first
// character's value over 256: those of planes 15 and 16, but the last of each, which holds its
// plane's noncharacters.
constexpr uint kFirstBlock = 0xF00;
constexpr uint kBlocks = 0x200;
// U+10FC00 to U+10FCFF, taken where the page leaves them free.
constexpr uint kPreferredBlock = 0x10FC;
// The places used: the C0 and C1 controls, the 32 noncharacters of Arabic Presentation Forms-A,
// and the last two code points of each of the 17 planes.
constexpr uint kPlaces = 0xC0 + 17 * 2;

bool isKept(uint c)
{
    return (c >= 0x1 && c <= 0x8) || c == 0xB || (c >= 0xE && c <= 0x1F) || (c >= 0x7F && c <= 0x9F)
           || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

// The place of a kept character among the stand-ins.
uint indexOf(uint c)
{
    if (c <= 0x9F)
        return c;
    if (c <= 0xFDEF)
        return 0xA0 + (c - 0xFDD0);
    // U+xFFFE and U+xFFFF of planes 0 to 16.
    return 0xC0 + (c >> 16) * 2 + (c & 1);
}

uint characterAt(uint index)
{
    if (index < 0xA0)
        return index;
    if (index < 0xC0)
        return 0xFDD0 + (index - 0xA0);
    index -= 0xC0;
    return ((index / 2) << 16) | 0xFFFE | (index & 1);
}

void appendUtf8(QByteArray &out, uint c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The character whose UTF-8 begins at i (well formed: the text was decoded), and its length.
uint decodeAt(const QByteArray &utf8, int i, int *length)
{
    const uchar lead = uchar(utf8.at(i));
    const auto next = [&](int k) { return uint(uchar(utf8.at(i + k)) & 0x3F); };
    if (lead < 0x80) {
        *length = 1;
        return lead;
    }
    if (lead < 0xE0) {
        *length = 2;
        return (uint(lead & 0x1F) << 6) | next(1);
    }
    if (lead < 0xF0) {
        *length = 3;
        return (uint(lead & 0x0F) << 12) | (next(1) << 6) | next(2);
    }
    *length = 4;
    return (uint(lead & 0x07) << 18) | (next(1) << 12) | (next(2) << 6) | next(3);
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The value of a numeric reference's digits from at (hexadecimal where hex), at most 0x110000,
// past Unicode's last; *end past them.
uint referenceValue(const QByteArray &utf8, int at, bool hex, int *end)
{
    uint value = 0;
    for (; at < utf8.size() && (hex ? isHexDigit(utf8.at(at)) : (utf8.at(at) >= '0' && utf8.at(at) <= '9')); ++at) {
        const char c = utf8.at(at);
        const uint digit = c <= '9' ? uint(c - '0') : uint((c | 0x20) - 'a' + 10);
        value = qMin<uint>(value * (hex ? 16 : 10) + digit, 0x110000);
    }
    *end = at;
    return value;
}

// Where the first kept character at or after from begins, with the character and its length;
// -1 where there is none.
int nextKept(const QByteArray &utf8, int from, uint *c, int *length)
{
    for (int i = from; i < utf8.size();) {
        const uchar lead = uchar(utf8.at(i));
        // Only these bytes begin a kept character.
        if (!(lead < 0x20 || lead == 0x7F || lead == 0xC2 || lead == 0xEF || lead >= 0xF0)) {
            ++i;
            continue;
        }
        *c = decodeAt(utf8, i, length);
        if (isKept(*c))
            return i;
        i += *length;
    }
    return -1;
}

// The first character of a block of stand-ins utf8 neither holds a character of nor names by
// a numeric reference, in any of its contexts; 0 where there is none.
uint freeBlock(const QByteArray &utf8)
{
    std::bitset<kBlocks> used;
    const auto note = [&used](uint c) {
        if (c >= kFirstBlock << 8 && c <= 0x10FFFF)
            used.set((c >> 8) - kFirstBlock);
    };
    for (int i = 0; i < utf8.size();) {
        const uchar lead = uchar(utf8.at(i));
        if (lead >= 0xF0) {
            int length = 4;
            note(decodeAt(utf8, i, &length));
            i += length;
        } else if (lead == '&' && i + 1 < utf8.size() && utf8.at(i + 1) == '#') {
            const bool hex = i + 2 < utf8.size() && (utf8.at(i + 2) | 0x20) == 'x';
            note(referenceValue(utf8, i + (hex ? 3 : 2), hex, &i));
        } else {
            ++i;
        }
    }
    if (!used[kPreferredBlock - kFirstBlock])
        return kPreferredBlock << 8;
    for (uint block = kFirstBlock + kBlocks - 1; block-- > kFirstBlock;) {
        if ((block & 0xFF) != 0xFF && !used[block - kFirstBlock])
            return block << 8;
    }
    return 0;
}

} // namespace

KeptCharacters::KeptCharacters(const QByteArray &utf8)
    : m_hidden(utf8)
{
    uint c = 0;
    int length = 1;
    int i = nextKept(utf8, 0, &c, &length);
    if (i < 0)
        return;
    m_base = freeBlock(utf8);
    if (m_base == 0)
        return;
    QByteArray out;
    out.reserve(utf8.size() + 64);
    int copied = 0;
    for (; i >= 0; i = nextKept(utf8, copied, &c, &length)) {
        out.append(utf8.constData() + copied, i - copied);
        appendUtf8(out, m_base + indexOf(c));
        copied = i + length;
    }
    out.append(utf8.constData() + copied, utf8.size() - copied);
    m_hidden = out;
}

QByteArray KeptCharacters::restore(const QByteArray &written) const
{
    if (m_base == 0)
        return written;
    // Every stand-in of the block begins with this byte.
    const char lead = char(0xF0 | (m_base >> 18));
    QByteArray out;
    int copied = 0;
    for (int i = written.indexOf(lead); i >= 0 && i + 3 < written.size(); i = written.indexOf(lead, i + 1)) {
        int length = 4;
        const uint c = decodeAt(written, i, &length);
        if ((c >> 8) != (m_base >> 8))
            continue;
        const uint index = c - m_base;
        out.append(written.constData() + copied, i - copied);
        // Only the places of kept characters are taken back, never one of markup's own
        // characters.
        if (index < kPlaces && isKept(characterAt(index)))
            appendUtf8(out, characterAt(index));
        else
            out += "&#" + QByteArray::number(c) + ';';
        copied = i + 4;
        i += 3;
    }
    if (copied == 0)
        return written;
    out.append(written.constData() + copied, written.size() - copied);
    return out;
}
