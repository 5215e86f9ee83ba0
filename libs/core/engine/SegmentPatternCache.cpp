/*
 * Caches, per distinct segment, a bitmask of which expressions match that segment padded with
 * "0000". decidesBySegment and takesSegmentVerdict tell a caller when a full number may reuse its
 * segment's bits. matches() answers from the hash when it can and only runs every expression on a
 * miss, storing the result for the next entry of that segment.
 */
#include "SegmentPatternCache_p.h"

#include "NumberReg.h"

namespace {

bool samePattern(const QRegExp &a, const QRegExp &b)
{
    return a.pattern() == b.pattern() && a.patternSyntax() == b.patternSyntax()
           && a.caseSensitivity() == b.caseSensitivity();
}

} // namespace

// Separately built QRegExp objects are compared by pattern text, syntax and case sensitivity, not
// by identity.
bool SegmentPatternCache::decidesBySegment(const QRegExp &expression)
{
    // Each reads at most the first four characters and requires digits after them.
    for (const auto carrier : {&NumberReg::getCMCCReg, &NumberReg::getCTCCReg,
                               &NumberReg::getCUTCReg, &NumberReg::getXNTCReg}) {
        if (samePattern(expression, carrier()))
            return true;
    }
    return false;
}

bool SegmentPatternCache::takesSegmentVerdict(const QString &segment, const QString &suffix)
{
    if (segment.size() != 7 || suffix.size() != 4)
        return false;
    const auto asciiDigits = [](const QString &text) {
        for (const QChar character : text) {
            if (character < QLatin1Char('0') || character > QLatin1Char('9'))
                return false;
        }
        return true;
    };
    return asciiDigits(segment) && asciiDigits(suffix);
}

SegmentPatternCache::SegmentPatternCache(const QList<QRegExp> &expressions)
{
    for (const QRegExp &expression : expressions) {
        // Bit i stands for expression i: three expressions leave m_all at 0b111.
        m_all |= quint32(1) << m_expressions.size();
        m_expressions.push_back(expression);
    }
}

quint32 SegmentPatternCache::matches(const QString &segment)
{
    const auto known = m_known.constFind(segment);
    if (known != m_known.cend())
        return *known;
    // Four zeros make the segment a full 11-digit number for exactMatch.
    const QString text = segment + QStringLiteral("0000");
    quint32 bits = 0;
    for (size_t i = 0; i < m_expressions.size(); ++i) {
        if (m_expressions[i].exactMatch(text))
            bits |= quint32(1) << i;
    }
    m_known.insert(segment, bits);
    return bits;
}
