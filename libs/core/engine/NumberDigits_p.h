#pragma once

#include <QString>

// Numbers held as a segment of 7 and a suffix of 4 ASCII digits, read as values: between texts
// of that form, value order is text order.
namespace NumberDigits {

constexpr int kSegmentLength = 7;
constexpr int kSuffixLength = 4;
constexpr int kSuffixValues = 10000;

// The value of text when it is length ASCII digits, else -1.
inline int value(const QString &text, int length)
{
    if (text.size() != length)
        return -1;
    int value = 0;
    for (const QChar character : text) {
        const ushort unit = character.unicode();
        if (unit < '0' || unit > '9')
            return -1;
        value = value * 10 + (unit - '0');
    }
    return value;
}

inline int segmentValue(const QString &segment)
{
    return value(segment, kSegmentLength);
}

inline int suffixValue(const QString &suffix)
{
    return value(suffix, kSuffixLength);
}

} // namespace NumberDigits
