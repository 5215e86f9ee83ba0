/*
 * Answers whether a number passes every expression of a list, with cheaper tests for expressions
 * of known shapes. The constructor sorts each expression into one kind: carrier patterns checked
 * once per segment, endings that read only the suffix, per-position digit filters held as bit
 * masks, or others tested as regular expressions. matches() tests the kinds in that order and
 * stops at the first failure. The suffix tables fill as numbers are tested and the expressions
 * keep match state, so matches() changes the object.
 */
#include "NumberPatternFilter_p.h"

#include "NumberReg.h"

namespace {

// One entry per 4-digit suffix, 0000 through 9999.
constexpr int kSuffixValues = 10000;

bool samePattern(const QRegExp &a, const QRegExp &b)
{
    // A match needs the same text, syntax and case sensitivity, so an expression built otherwise
    // counts as one of the other kinds.
    return a.pattern() == b.pattern() && a.patternSyntax() == b.patternSyntax()
           && a.caseSensitivity() == b.caseSensitivity();
}

// Endings that read the last four digits at most, after digits only.
bool endsWithinSuffix(const QRegExp &expression)
{
    for (const auto ending : {&NumberReg::getLastAAA, &NumberReg::getLastAAAA,
                              &NumberReg::getLastABAB, &NumberReg::getLastAABB,
                              &NumberReg::getLastABCD}) {
        if (samePattern(expression, ending()))
            return true;
    }
    return false;
}

int suffixValue(const QString &suffix)
{
    int value = 0;
    for (const QChar character : suffix)
        value = value * 10 + (character.unicode() - '0');
    return value;
}

} // namespace

NumberPatternFilter::NumberPatternFilter(const QList<QRegExp> &expressions)
    : m_all(expressions.cbegin(), expressions.cend())
    , m_carriers([&expressions] {
        QList<QRegExp> carriers;
        for (const QRegExp &expression : expressions) {
            // At most 32 carrier patterns are kept, taken in list order.
            if (SegmentPatternCache::decidesBySegment(expression) && carriers.size() < 32)
                carriers.append(expression);
        }
        return carriers;
    }())
    , m_segments(m_carriers)
    , m_bySegment(!m_carriers.isEmpty())
{
    // Counts down the carriers kept above, so a carrier pattern beyond the first 32 is sorted into
    // one of the other kinds instead.
    int carriers = m_carriers.size();
    for (const QRegExp &expression : expressions) {
        Positions positions;
        if (carriers > 0 && SegmentPatternCache::decidesBySegment(expression))
            --carriers;
        else if (endsWithinSuffix(expression))
            m_suffixTables.push_back({expression, std::vector<qint8>(kSuffixValues, -1)});
        else if (expression.patternSyntax() == QRegExp::RegExp
                 && parsePositions(expression.pattern(), &positions))
            m_positions.push_back(positions);
        else
            m_others.push_back(expression);
    }
}

bool NumberPatternFilter::matches(const QString &segment, const QString &suffix)
{
    // The segment test, tables and position masks below index a 7-character segment and a 4-digit
    // suffix, so any other pair is tested against every expression.
    if (!SegmentPatternCache::takesSegmentVerdict(segment, suffix)) {
        const QString number = segment + suffix;
        for (QRegExp &expression : m_all) {
            if (!expression.exactMatch(number))
                return false;
        }
        return true;
    }
    if (m_bySegment && !segmentMatches(segment))
        return false;
    if (!m_suffixTables.empty()) {
        const int value = suffixValue(suffix);
        for (SuffixTable &table : m_suffixTables) {
            qint8 &verdict = table.verdicts[size_t(value)];
            // Filled on first use: seven zeros followed by the suffix are tested once, and because
            // these endings read only the last four digits the stored verdict holds for every
            // segment.
            if (verdict < 0)
                verdict = table.expression.exactMatch(QStringLiteral("0000000") + suffix) ? 1 : 0;
            if (verdict == 0)
                return false;
        }
    }
    for (const Positions &positions : m_positions) {
        // Positions 0 to 6 come from the segment and 7 to 10 from the suffix; a digit passes when
        // its bit is set in that position's mask.
        for (int i = 0; i < 11; ++i) {
            const QChar character = i < 7 ? segment.at(i) : suffix.at(i - 7);
            if (!(positions[size_t(i)] & (1u << (character.unicode() - '0'))))
                return false;
        }
    }
    if (m_others.empty())
        return true;
    const QString number = segment + suffix;
    for (QRegExp &expression : m_others) {
        if (!expression.exactMatch(number))
            return false;
    }
    return true;
}

bool NumberPatternFilter::segmentMatches(const QString &segment)
{
    return m_segments.matches(segment) == m_segments.all();
}

bool NumberPatternFilter::parsePositions(const QString &pattern, Positions *positions)
{
    if (!pattern.startsWith(QLatin1Char('^')) || !pattern.endsWith(QLatin1Char('$')))
        return false;
    // Example: "^138\d\d\d\d\d\d\d\d$" gives single bits for 1, 3 and 8 at the first three
    // positions and 0x3ff, all ten digits, at the other eight; any other token, or too few or too
    // many positions, rejects the pattern.
    int at = 1;
    const int end = pattern.size() - 1;
    for (quint16 &allowed : *positions) {
        const QChar character = at < end ? pattern.at(at) : QChar();
        if (character == QLatin1Char('\\') && at + 1 < end
            && pattern.at(at + 1) == QLatin1Char('d')) {
            allowed = 0x3ff;
            at += 2;
        } else if (character >= QLatin1Char('0') && character <= QLatin1Char('9')) {
            allowed = quint16(1u << (character.unicode() - '0'));
            ++at;
        } else {
            return false;
        }
    }
    return at == end;
}
