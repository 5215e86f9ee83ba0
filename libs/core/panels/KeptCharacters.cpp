#include "KeptCharacters_p.h"

namespace {

// The stand-ins U+10FC00 to U+10FCFF: F4 8F, then B0 to B3 and a continuation byte.
constexpr uchar kStandInLead = 0xF4;
constexpr uchar kStandInSecond = 0x8F;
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

bool isStandIn(const QByteArray &utf8, int i)
{
    return i + 3 < utf8.size() && uchar(utf8.at(i)) == kStandInLead && uchar(utf8.at(i + 1)) == kStandInSecond
           && (uchar(utf8.at(i + 2)) & 0xFC) == 0xB0;
}

} // namespace

QByteArray KeptCharacters::hide(const QByteArray &utf8)
{
    QByteArray out;
    int copied = 0;
    for (int i = 0; i < utf8.size();) {
        const uchar lead = uchar(utf8.at(i));
        // Only these bytes begin a kept character or a stand-in.
        if (!(lead < 0x20 || lead == 0x7F || lead == 0xC2 || lead == 0xEF || lead >= 0xF0)) {
            ++i;
            continue;
        }
        if (isStandIn(utf8, i))
            return utf8;
        int length = 1;
        const uint c = decodeAt(utf8, i, &length);
        if (isKept(c)) {
            if (out.isEmpty())
                out.reserve(utf8.size() + 64);
            out.append(utf8.constData() + copied, i - copied);
            appendUtf8(out, 0x10FC00 + indexOf(c));
            copied = i + length;
        }
        i += length;
    }
    if (copied == 0)
        return utf8;
    out.append(utf8.constData() + copied, utf8.size() - copied);
    return out;
}

QByteArray KeptCharacters::restore(const QByteArray &written)
{
    QByteArray out;
    int copied = 0;
    for (int i = written.indexOf(char(kStandInLead)); i >= 0; i = written.indexOf(char(kStandInLead), i + 1)) {
        if (!isStandIn(written, i))
            continue;
        int length = 4;
        const uint index = decodeAt(written, i, &length) - 0x10FC00;
        out.append(written.constData() + copied, i - copied);
        // Only the places of kept characters are taken back, never one of markup's own
        // characters: a stand-in at another place came from the page's own reference to it
        // (the parser decodes references only where one reads as the character), and is
        // written as one.
        if (index < kPlaces && isKept(characterAt(index)))
            appendUtf8(out, characterAt(index));
        else
            out += "&#" + QByteArray::number(0x10FC00 + index) + ';';
        copied = i + 4;
        i += 3;
    }
    if (copied == 0)
        return written;
    out.append(written.constData() + copied, written.size() - copied);
    return out;
}
