#pragma once

#include <QHash>
#include <QList>
#include <QRegExp>
#include <QString>

#include <vector>

// Verdicts of patterns that decide on a number's segment alone (the carrier patterns of
// NumberReg), taken once per distinct segment: after an import a segment stands in about as
// many entries as it has numbers, and a pattern test costs far more than a lookup.
//
// One object per thread: QRegExp keeps its last match.
class SegmentPatternCache
{
public:
    // Whether expression matches a 7-digit segment followed by any 4 digits exactly when it
    // matches the segment followed by "0000".
    static bool decidesBySegment(const QRegExp &expression);
    // Whether a number of segment and suffix may take the segment's verdict: 7 and 4 ASCII
    // digits.
    static bool takesSegmentVerdict(const QString &segment, const QString &suffix);

    // At most 32 expressions.
    explicit SegmentPatternCache(const QList<QRegExp> &expressions);

    // Bit i set when expression i matches segment + "0000" as a whole.
    quint32 matches(const QString &segment);
    // The bits of all expressions.
    quint32 all() const { return m_all; }

private:
    std::vector<QRegExp> m_expressions;
    QHash<QString, quint32> m_known;
    quint32 m_all = 0;
};
