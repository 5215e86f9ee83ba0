/*
 * Splits entries first .. first + count - 1 of a segment and suffix-list storage into the numbers
 * that stay (source) and those that move (dest), in the mode given at construction: everything, a
 * pattern filter, or an inclusive range of whole numbers. run() picks the mode; the filter and
 * range modes share moveWhere(), which walks the entries, keeps one text and verdict per segment
 * value and one text per suffix value, and fetches lists ahead of the walk. report() emits both
 * sides once and then empties them. setFilter() must come before a filter run, which dereferences
 * the filter, and setRange() before a range run.
 */
#include "NumberMove_p.h"

#include "PrefetchShared_p.h"

#include <base/DebugLine.h>

#include <QStringView>

namespace {

// How many entries ahead the walk over the batch fetches their lists and segment texts, and
// then what those lead to: the first suffix text and the segment's record.
constexpr int kFetchListsAhead = 16;
constexpr int kFetchItemsAhead = 8;

// How head followed by tail orders against other, as QString's comparison orders the joined
// text, without joining it.
int compareJoined(QStringView head, QStringView tail, QStringView other)
{
    // When head covers other's length, only head's prefix is compared; if that matches, the joined
    // text is longer unless head is exactly other and tail is empty. Example: head "1381234", tail
    // "5678", other "1381234" gives 1.
    if (head.size() >= other.size()) {
        const int order = head.left(other.size()).compare(other);
        return order != 0 ? order : int(head.size() > other.size() || !tail.isEmpty());
    }
    // Shorter head: a match on head leaves tail to order against the rest of other. Example: head
    // "1381234", other "13812345678" compares tail with "5678".
    const int order = head.compare(other.left(head.size()));
    return order != 0 ? order : tail.compare(other.mid(head.size()));
}

} // namespace

// count is clipped so the batch never passes the shorter of the two lists; a negative count or a
// first beyond the end gives an empty batch.
NumberMove::NumberMove(const QStringList &segments, const QList<QStringList> &numbers,
                       int first, int count, NumberMoveType type)
    : m_segments(segments)
    , m_numbers(numbers)
    , m_first(first)
    , m_count(qMax(0, qMin(count, qMin(segments.size(), numbers.size()) - first)))
    , m_moveType(type)
{
}

NumberMove::~NumberMove()
{
    // The stop flag is set before waiting, so a running walk ends at its next entry rather than
    // finishing the batch.
    abort();
    wait();
    DebugLine::write(QStringLiteral("NumberMove Destroyed."));
}

void NumberMove::setRange(const QString &low, const QString &high)
{
    m_rangeLow = low;
    m_rangeHigh = high;
}

void NumberMove::setFilter(const NumberPatternFilter &filter)
{
    m_filter = std::make_unique<NumberPatternFilter>(filter);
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
    // Every entry in the batch moves; the source side is sent empty.
    m_destSegments = m_segments.mid(m_first, m_count);
    m_destNumbers = m_numbers.mid(m_first, m_count);
    report();
}

void NumberMove::report()
{
    emit childTaskFinished(m_sourceSegments, m_sourceNumbers, m_destSegments, m_destNumbers);
    // Emptied after the signal, so this object keeps no part of the lists afterwards.
    m_sourceSegments = QStringList();
    m_sourceNumbers = QList<QStringList>();
    m_destSegments = QStringList();
    m_destNumbers = QList<QStringList>();
}

template<typename Verdict>
const SegmentRecords::Record &NumberMove::segmentOf(const QString &segment, Verdict verdictOf)
{
    const int value = NumberDigits::segmentValue(segment);
    // Segments without a digit value share one slot that is overwritten each time, with the
    // verdict computed again; the returned reference lasts only until the next call.
    if (value < 0) {
        m_oddSegment = {value, verdictOf(segment), segment};
        return m_oddSegment;
    }
    bool found = false;
    SegmentRecords::Record &record = m_knownSegments.find(value, &found);
    // The first entry of a segment value copies its text and computes its verdict once; later
    // entries of that value reuse both.
    if (!found) {
        record.text = QString(segment.constData(), segment.size());
        record.verdict = verdictOf(segment);
    }
    return record;
}

const QString &NumberMove::suffixText(const QString &suffix)
{
    const int value = NumberDigits::suffixValue(suffix);
    // Suffixes without a digit value are kept as they are; the others share one copy per value,
    // held in a table sized on first use, where a null text marks an empty slot.
    if (value < 0)
        return suffix;
    if (m_suffixTexts.empty())
        m_suffixTexts.resize(NumberDigits::kSuffixValues);
    QString &text = m_suffixTexts[size_t(value)];
    if (text.isNull())
        text = QString(suffix.constData(), suffix.size());
    return text;
}

template<typename Verdict, typename Passes>
bool NumberMove::moveWhere(Verdict verdictOf, Passes passes)
{
    m_sourceSegments.reserve(m_count);
    m_sourceNumbers.reserve(m_count);
    m_destSegments.reserve(m_count);
    m_destNumbers.reserve(m_count);
    const int end = m_first + m_count;
    for (int entry = m_first; entry < end; ++entry) {
        // An aborted walk returns false, and the callers then skip report().
        if (m_stop)
            return false;
        if (entry + kFetchListsAhead < end) {
            prefetchShared(m_numbers.at(entry + kFetchListsAhead));
            prefetchShared(m_segments.at(entry + kFetchListsAhead));
        }
        if (entry + kFetchItemsAhead < end) {
            const QStringList &ahead = m_numbers.at(entry + kFetchItemsAhead);
            if (!ahead.isEmpty())
                prefetchShared(ahead.first());
            m_knownSegments.prefetch(
                NumberDigits::segmentValue(m_segments.at(entry + kFetchItemsAhead)));
        }
        const QStringList &suffixes = m_numbers.at(entry);
        if (suffixes.isEmpty())
            continue;
        const QString &segment = m_segments.at(entry);
        const SegmentRecords::Record &known = segmentOf(segment, verdictOf);
        int moving = 0;
        // One suffix needs no per-suffix verdicts.
        if (suffixes.size() == 1) {
            moving = passes(known.verdict, segment, suffixes.first());
        } else {
            m_passed.clear();
            for (const QString &suffix : suffixes) {
                const bool moves = passes(known.verdict, segment, suffix);
                m_passed.push_back(moves);
                moving += moves;
            }
        }
        // An entry that goes wholly to one side keeps its suffix list unsplit.
        if (moving == 0 || moving == suffixes.size()) {
            (moving == 0 ? m_sourceSegments : m_destSegments).append(known.text);
            (moving == 0 ? m_sourceNumbers : m_destNumbers).append(suffixes);
            continue;
        }
        // A split entry appears on both sides under the same segment text, with its suffixes in
        // their original order.
        QStringList stays;
        QStringList moves;
        moves.reserve(moving);
        stays.reserve(suffixes.size() - moving);
        for (int i = 0; i < suffixes.size(); ++i)
            (m_passed[size_t(i)] ? moves : stays).append(suffixText(suffixes.at(i)));
        m_sourceSegments.append(known.text);
        m_sourceNumbers.append(stays);
        m_destSegments.append(known.text);
        m_destNumbers.append(moves);
    }
    return true;
}

void NumberMove::moveByRegexp()
{
    NumberPatternFilter &filter = *m_filter;
    const bool moved = moveWhere(
        [&filter](const QString &segment) { return filter.segmentVerdict(segment); },
        [&filter](int verdict, const QString &segment, const QString &suffix) {
            return filter.matches(verdict, segment, suffix);
        });
    if (moved)
        report();
}

void NumberMove::moveByRange()
{
    // The range mode needs no verdict; both bounds count as inside.
    const bool moved = moveWhere([](const QString &) { return 0; },
                                 [this](int, const QString &segment, const QString &suffix) {
                                     return compareJoined(segment, suffix, m_rangeLow) >= 0
                                            && compareJoined(segment, suffix, m_rangeHigh) <= 0;
                                 });
    if (moved)
        report();
}
