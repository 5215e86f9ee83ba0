/*
 * Sorts a list of expressions by kind. Carriers are answered per segment by SegmentPatternCache.
 * Endings within the suffix and per-position digit patterns are folded into a table with one entry
 * per suffix value. The rest are tested on each whole number. The constructor does this sorting
 * and fills the table once; segmentVerdict() then applies the carrier and position tests to a
 * segment's digits, and matches() joins that verdict with the table and the leftover expressions.
 */
#include "NumberPatternFilter_p.h"

#include "NumberReg.h"

namespace {

using NumberDigits::kSegmentLength;
using NumberDigits::kSuffixLength;
using NumberDigits::kSuffixValues;
// SegmentPatternCache answers at most this many expressions.
constexpr int kMaxCarriers = 32;

// Text, syntax and case sensitivity must all agree, since the same text under another syntax or
// case rule can accept other numbers.
bool samePattern(const QRegExp &a, const QRegExp &b)
{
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

QList<QRegExp> carriersOf(const QList<QRegExp> &expressions)
{
    QList<QRegExp> carriers;
    for (const QRegExp &expression : expressions) {
        // Beyond 32 carriers the rest are left out here and go down the constructor's other
        // branches instead.
        if (SegmentPatternCache::decidesBySegment(expression) && carriers.size() < kMaxCarriers)
            carriers.append(expression);
    }
    return carriers;
}

} // namespace

NumberPatternFilter::NumberPatternFilter(const QList<QRegExp> &expressions)
    : m_all(expressions.cbegin(), expressions.cend())
    , m_carriers(carriersOf(expressions))
    , m_byCarrier(m_carriers.all() != 0)
    , m_suffixPasses(kSuffixValues, true)
{
    int carriers = qPopulationCount(m_carriers.all());
    std::vector<QRegExp> endings;
    for (const QRegExp &expression : expressions) {
        Positions positions;
        // The countdown keeps exactly the carriers taken above from being filed again; later
        // expressions that decide by segment fall through.
        if (carriers > 0 && SegmentPatternCache::decidesBySegment(expression))
            --carriers;
        else if (endsWithinSuffix(expression))
            endings.push_back(expression);
        else if (expression.patternSyntax() == QRegExp::RegExp
                 && parsePositions(expression.pattern(), &positions))
            m_positions.push_back(positions);
        else
            m_others.push_back(expression);
    }
    // The endings read only the suffix after digits, so any segment of digits stands in.
    if (endings.empty() && m_positions.empty())
        return;
    // Only the four suffix positions are rewritten per value, from the last back: value 42 gives
    // seven zeros followed by 0042.
    QString number = QStringLiteral("00000000000");
    for (int value = 0; value < kSuffixValues; ++value) {
        int rest = value;
        for (int i = kSegmentLength + kSuffixLength - 1; i >= kSegmentLength; --i, rest /= 10)
            number[i] = QLatin1Char(char('0' + rest % 10));
        bool passes = matchesAll(number, endings);
        for (const Positions &positions : m_positions) {
            for (int i = kSegmentLength; passes && i < kSegmentLength + kSuffixLength; ++i)
                passes = positions[size_t(i)] & (1u << (number.at(i).unicode() - '0'));
        }
        m_suffixPasses[size_t(value)] = passes;
    }
}

int NumberPatternFilter::segmentVerdict(const QString &segment)
{
    // Without 7 ASCII digits the digit tests below cannot be applied, so each number of this
    // segment is tested against every expression.
    if (NumberDigits::segmentValue(segment) < 0)
        return kTestedWhole;
    // Anything short of all() means at least one carrier rejects the segment, so none of its
    // numbers can pass.
    if (m_byCarrier && m_carriers.matches(segment) != m_carriers.all())
        return 0;
    for (const Positions &positions : m_positions) {
        for (int i = 0; i < kSegmentLength; ++i) {
            if (!(positions[size_t(i)] & (1u << (segment.at(i).unicode() - '0'))))
                return 0;
        }
    }
    return 1;
}

bool NumberPatternFilter::parsePositions(const QString &pattern, Positions *positions)
{
    if (!pattern.startsWith(QLatin1Char('^')) || !pattern.endsWith(QLatin1Char('$')))
        return false;
    int at = 1;
    const int end = pattern.size() - 1;
    for (quint16 &allowed : *positions) {
        const QChar character = at < end ? pattern.at(at) : QChar();
        if (character == QLatin1Char('\\') && at + 1 < end
            && pattern.at(at + 1) == QLatin1Char('d')) {
            // Bits 0 to 9 set: every digit is allowed here.
            allowed = 0x3ff;
            at += 2;
        } else if (character >= QLatin1Char('0') && character <= QLatin1Char('9')) {
            allowed = quint16(1u << (character.unicode() - '0'));
            ++at;
        } else {
            return false;
        }
    }
    // Leftover text before the closing $ rejects the pattern: ^138 followed by eight \d ends with
    // at on the $, while a twelfth position does not.
    return at == end;
}

bool NumberPatternFilter::matchesAll(const QString &number,
                                     const std::vector<QRegExp> &expressions)
{
    // An empty list matches every number.
    for (const QRegExp &expression : expressions) {
        if (!expression.exactMatch(number))
            return false;
    }
    return true;
}
