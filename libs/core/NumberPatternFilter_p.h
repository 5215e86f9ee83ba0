#pragma once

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
// filter ("^" and one digit or "\d" for each of the 11 positions, then "$") by a digit test.
// Other expressions, and numbers that are not a 7-character segment and 4 digits, are tested
// with the expressions themselves.
//
// One object per thread: QRegExp keeps its last match.
class NumberPatternFilter
{
public:
    explicit NumberPatternFilter(const QList<QRegExp> &expressions);

    bool matches(const QString &segment, const QString &suffix);
    // Whether only carrier patterns are given: then segmentMatches() decides for every suffix
    // of 4 digits.
    bool decidedBySegment() const
    {
        return m_bySegment && m_suffixTables.empty() && m_positions.empty() && m_others.empty();
    }
    bool segmentMatches(const QString &segment);

private:
    // Allowed digits per position, one bit per digit.
    using Positions = std::array<quint16, 11>;
    static bool parsePositions(const QString &pattern, Positions *positions);

    struct SuffixTable
    {
        QRegExp expression;
        // Per suffix value: -1 not tested yet, else the verdict.
        std::vector<qint8> verdicts;
    };

    std::vector<QRegExp> m_all;
    QList<QRegExp> m_carriers;
    SegmentPatternCache m_segments;
    bool m_bySegment = false;
    std::vector<SuffixTable> m_suffixTables;
    std::vector<Positions> m_positions;
    // Neither kind: tested on each number.
    std::vector<QRegExp> m_others;
};
