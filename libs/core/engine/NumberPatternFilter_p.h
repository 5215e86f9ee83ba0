#pragma once

#include "NumberDigits_p.h"
#include "SegmentPatternCache_p.h"

#include <QList>
#include <QRegExp>
#include <QString>

#include <array>
#include <vector>

// Tells whether every expression of a list matches a number (segment followed by suffix) as a
// whole, as QRegExp::exactMatch() does, but without a pattern test per number where the
// pattern is one the system builds: carrier patterns are answered per segment, the endings
// that lie within the suffix through a table of every suffix, and the per-position value
// filter ("^" and one digit or "\d" for each of the 11 positions, then "$") by a digit test
// split into a segment part and a suffix part. Other expressions, and numbers that are not a
// segment of 7 and a suffix of 4 ASCII digits, are tested with the expressions themselves.
//
// A segment is tested once (segmentVerdict()), then each of its suffixes (matches()). The
// suffix table is filled on construction, so a run builds one filter and gives each of its
// threads a copy: one object per thread, since QRegExp keeps its last match.
class NumberPatternFilter
{
public:
    // segmentVerdict(): the segment is no 7 ASCII digits, each number is tested whole.
    static constexpr int kTestedWhole = -1;

    explicit NumberPatternFilter(const QList<QRegExp> &expressions);

    // What the segment's part of the tests says: kTestedWhole, 0 (no number of the segment
    // with a suffix of 4 ASCII digits matches) or 1 (the suffix decides).
    int segmentVerdict(const QString &segment);
    // Whether the number of segment and suffix matches; verdict is segmentVerdict(segment).
    bool matches(int verdict, const QString &segment, const QString &suffix) const
    {
        const int value = verdict == kTestedWhole ? -1 : NumberDigits::suffixValue(suffix);
        if (value < 0)
            return matchesAll(segment + suffix, m_all);
        if (verdict == 0 || !m_suffixPasses[size_t(value)])
            return false;
        return m_others.empty() || matchesAll(segment + suffix, m_others);
    }


private:
    // Allowed digits per position, one bit per digit.
    using Positions = std::array<quint16, 11>;
    static bool parsePositions(const QString &pattern, Positions *positions);
    static bool matchesAll(const QString &number, const std::vector<QRegExp> &expressions);

    std::vector<QRegExp> m_all;
    SegmentPatternCache m_carriers;
    bool m_byCarrier = false;
    std::vector<Positions> m_positions;
    // Per suffix value: whether the endings and the positions' suffix part all accept it.
    std::vector<bool> m_suffixPasses;
    // Neither kind: tested on each number.
    std::vector<QRegExp> m_others;
};
