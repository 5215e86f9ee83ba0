/*
 * Splits one batch of segments and their suffix lists, on its own thread, into what stays and what
 * moves, choosing in run() between moving everything, moving by expressions and moving by a text
 * range. The two filtered moves share moveWhere, which walks the batch segment by segment and
 * keeps both sides aligned by index until empty entries are dropped at the end. Each move reports
 * once through childTaskFinished with both sides. A stop seen before a segment ends a filtered
 * move without a report; moveAll never checks it.
 */
#include "NumberMove_p.h"

#include "NumberPatternFilter_p.h"

#include <base/DebugLine.h>

namespace {

// Drops the entries whose suffix list is empty, keeping order.
void dropEmptyEntries(QStringList &segments, QList<QStringList> &numbers)
{
    QStringList keptSegments;
    QList<QStringList> keptNumbers;
    for (int entry = 0; entry < segments.size(); ++entry) {
        if (numbers.at(entry).isEmpty())
            continue;
        keptSegments.append(segments.at(entry));
        keptNumbers.append(numbers.at(entry));
    }
    // Both lists are rebuilt from the same kept indices, so segment and suffix list stay paired;
    // numbers must have at least as many entries as segments.
    segments.swap(keptSegments);
    numbers.swap(keptNumbers);
}

} // namespace

NumberMove::NumberMove(const QStringList &segments, const QList<QStringList> &numbers,
                       NumberMoveType type)
    : m_sourceNumbers(numbers)
    , m_sourceSegments(segments)
    , m_moveType(type)
{
}

NumberMove::~NumberMove()
{
    // The stop flag is read only between segments, so the wait can last until the current segment
    // is done; members must outlive the thread.
    abort();
    wait();
    DebugLine::write(QStringLiteral("NumberMove Destroyed."));
}

void NumberMove::setRange(const QString &low, const QString &high)
{
    m_rangeLow = low;
    m_rangeHigh = high;
}

void NumberMove::setRegexpList(const QList<QRegExp> &expressions)
{
    // Cleared first, so a second call replaces the list instead of adding to it.
    m_expressions.clear();
    for (const QRegExp &expression : expressions)
        m_expressions.push_back(QRegExp(expression));
}

void NumberMove::abort()
{
    m_stop = true;
}

void NumberMove::run()
{
    switch (m_moveType) {
    case NumberMoveAll:
        moveAll();
        break;
    case NumberMoveByRegexp:
        moveByRegexp();
        break;
    case NumberMoveByRange:
        moveByRange();
        break;
    }
}

void NumberMove::moveAll()
{
    // Every segment moves with its list as it is and the source side is left empty; this path
    // reports even after abort().
    m_destSegments = m_sourceSegments;
    m_destNumbers = m_sourceNumbers;
    m_sourceSegments.clear();
    m_sourceNumbers.clear();
    emit childTaskFinished(m_sourceSegments, m_sourceNumbers, m_destSegments, m_destNumbers);
}

template<typename Whole, typename Test>
bool NumberMove::moveWhere(Whole whole, Test passes)
{
    const int entries = m_sourceSegments.size();
    // The destination starts as every segment with an empty list, so index entry names the same
    // segment on both sides during the walk.
    m_destSegments = m_sourceSegments;
    m_destNumbers.clear();
    m_destNumbers.reserve(entries);
    for (int entry = 0; entry < entries; ++entry)
        m_destNumbers.append(QStringList());

    for (int entry = 0; entry < entries; ++entry) {
        if (m_stop)
            return false;
        const QString &segment = m_sourceSegments.at(entry);
        const QStringList &suffixes = m_sourceNumbers.at(entry);
        // A list decided as a whole moves or stays as it is, without a copy.
        const EntryVerdict verdict = whole(segment, suffixes);
        if (verdict == EntryVerdict::Stays)
            continue;
        if (verdict == EntryVerdict::Moves) {
            // The source list is left empty, so dropEmptyEntries removes that segment from the
            // source side and keeps it on the destination side.
            m_destNumbers[entry].swap(m_sourceNumbers[entry]);
            continue;
        }
        QStringList stays;
        QStringList moves;
        for (const QString &suffix : suffixes) {
            if (passes(segment, suffix))
                moves.append(suffix);
            else
                stays.append(suffix);
        }
        // A segment that keeps all its numbers keeps its list as it was.
        if (!moves.isEmpty()) {
            // Both parts keep the suffixes' original order.
            m_sourceNumbers[entry].swap(stays);
            m_destNumbers[entry].swap(moves);
        }
    }
    dropEmptyEntries(m_sourceSegments, m_sourceNumbers);
    // Example: segments A and B, where all of A moves and none of B does: the source ends with B
    // only and the destination with A only.
    dropEmptyEntries(m_destSegments, m_destNumbers);
    return true;
}

void NumberMove::moveByRegexp()
{
    NumberPatternFilter filter(m_expressions);
    // Only carrier patterns: the segment decides for every suffix of 4 digits.
    const auto whole = [&filter](const QString &segment, const QStringList &suffixes) {
        // Any non-carrier expression, an empty list or one suffix that cannot take the segment's
        // verdict sends the entry to the per-suffix test.
        if (!filter.decidedBySegment() || suffixes.isEmpty())
            return EntryVerdict::Mixed;
        for (const QString &suffix : suffixes) {
            if (!SegmentPatternCache::takesSegmentVerdict(segment, suffix))
                return EntryVerdict::Mixed;
        }
        return filter.segmentMatches(segment) ? EntryVerdict::Moves : EntryVerdict::Stays;
    };
    const bool moved = moveWhere(whole, [&filter](const QString &segment, const QString &suffix) {
        return filter.matches(segment, suffix);
    });
    if (moved)
        emit childTaskFinished(m_sourceSegments, m_sourceNumbers, m_destSegments, m_destNumbers);
}

void NumberMove::moveByRange()
{
    // A range can never settle a whole entry at once, so every suffix is tested.
    const auto mixed = [](const QString &, const QStringList &) { return EntryVerdict::Mixed; };
    const bool moved = moveWhere(mixed, [this](const QString &segment, const QString &suffix) {
        const QString number = segment + suffix;
        // Both bounds are inclusive and compared as text; for digit strings of equal length this
        // is numeric order, so with low "13800000000" and high "13899999999", segment "1380000"
        // with suffix "1234" gives "13800001234" and moves.
        return !(number < m_rangeLow) && !(m_rangeHigh < number);
    });
    if (moved)
        emit childTaskFinished(m_sourceSegments, m_sourceNumbers, m_destSegments, m_destNumbers);
}
