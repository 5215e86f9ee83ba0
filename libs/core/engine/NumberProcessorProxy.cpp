#include "NumberProcessorProxy.h"

#include "MergeProgress_p.h"
#include "NumberDigits_p.h"
#include "NumberListModel.h"
#include "NumberReg.h"
#include "ParallelFor_p.h"
#include "SegmentGrouping_p.h"
#include "SuffixTexts_p.h"

#include <base/DebugLine.h>

#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace {

constexpr int kSuffixValues = SuffixTexts::kValues;
// Joined segments are sorted in about this many waves, of at least kMinWave segments each.
constexpr int kWaves = 50;
constexpr int kMinWave = 16;
// From this many suffixes on, counting is cheaper than sorting.
constexpr size_t kCountingSortFrom = 1024;

// The suffix values [begin, end) as a list of texts, ascending; with unique, each value once.
// The values are reordered on the way.
QStringList sortedTexts(quint16 *begin, quint16 *end, bool unique)
{
    QStringList sorted;
    const size_t size = size_t(end - begin);
    if (size >= kCountingSortFrom) {
        std::vector<int> counts(kSuffixValues);
        for (const quint16 *value = begin; value != end; ++value)
            ++counts[*value];
        sorted.reserve(unique ? qMin(int(size), kSuffixValues) : int(size));
        for (int value = 0; value < kSuffixValues; ++value) {
            for (int copy = unique ? qMin(counts[value], 1) : counts[value]; copy > 0; --copy)
                sorted.append(SuffixTexts::at(value));
        }
    } else {
        std::sort(begin, end);
        if (unique)
            end = std::unique(begin, end);
        sorted.reserve(int(end - begin));
        for (const quint16 *value = begin; value != end; ++value)
            sorted.append(SuffixTexts::at(*value));
    }
    return sorted;
}

// Sorts suffixes ascending in text order (for 4-digit texts, numeric order); with unique,
// each text stays once.
void sortSuffixes(QStringList &suffixes, bool unique)
{
    std::vector<quint16> values;
    values.reserve(size_t(suffixes.size()));
    for (const QString &suffix : qAsConst(suffixes)) {
        const int value = NumberDigits::suffixValue(suffix);
        if (value < 0) {
            std::sort(suffixes.begin(), suffixes.end());
            if (unique)
                suffixes.erase(std::unique(suffixes.begin(), suffixes.end()), suffixes.end());
            return;
        }
        values.push_back(quint16(value));
    }
    suffixes = sortedTexts(values.data(), values.data() + values.size(), unique);
}

// The suffix values of every group side by side, group after group, gathered in one walk
// over the entries in storage order: a walk group by group would wait on memory for nearly
// every entry of a list fresh from an import.
struct GroupedValues
{
    std::vector<quint16> values;
    // Group g's values are [starts[g], starts[g + 1]).
    std::vector<size_t> starts;
    // Groups with a suffix of another form than four ASCII digits; their values are void.
    std::unique_ptr<std::atomic_bool[]> odd;

    GroupedValues(const SegmentGrouping &grouping, const QList<QStringList> &numbers)
    {
        const int entries = numbers.size();
        const int groups = grouping.groupCount();
        const int parts = parallelWorkersFor(entries);
        const auto partBegin = [entries, parts](int part) {
            return int(qint64(entries) * part / parts);
        };
        // Each part's suffixes per group, then each part's place in each group.
        std::vector<std::vector<size_t>> next(size_t(parts), std::vector<size_t>(size_t(groups), 0));
        parallelFor(parts, [&](int part, int) {
            std::vector<size_t> &count = next[size_t(part)];
            for (int entry = partBegin(part); entry < partBegin(part + 1); ++entry)
                count[size_t(grouping.groupOf(entry))] += size_t(numbers.at(entry).size());
        });
        starts.assign(size_t(groups) + 1, 0);
        size_t start = 0;
        for (int group = 0; group < groups; ++group) {
            starts[size_t(group)] = start;
            for (std::vector<size_t> &partNext : next) {
                const size_t count = partNext[size_t(group)];
                partNext[size_t(group)] = start;
                start += count;
            }
        }
        starts[size_t(groups)] = start;
        values.resize(start);
        odd.reset(new std::atomic_bool[size_t(groups)]());
        parallelFor(parts, [&](int part, int) {
            std::vector<size_t> &place = next[size_t(part)];
            for (int entry = partBegin(part); entry < partBegin(part + 1); ++entry) {
                const int group = grouping.groupOf(entry);
                for (const QString &suffix : numbers.at(entry)) {
                    const int value = NumberDigits::suffixValue(suffix);
                    if (value < 0)
                        odd[size_t(group)].store(true, std::memory_order_relaxed);
                    values[place[size_t(group)]++] = quint16(qMax(value, 0));
                }
            }
        });
    }
};

// A suffix of exactly four digits.
bool isSuffix(const QString &suffix, QRegExp &lastFour)
{
    // ASCII digits are the common case; QRegExp's \d also takes other decimal digits.
    return NumberDigits::suffixValue(suffix) >= 0 || lastFour.exactMatch(suffix);
}

} // namespace

NumberProcessorProxy::NumberProcessorProxy(NumberListModel *source)
    : m_source(source)
{
}

NumberProcessorProxy::~NumberProcessorProxy()
{
    abort();
    wait();
    DebugLine::write(QStringLiteral("NumberProcessorProxy Destroyed."));
}

void NumberProcessorProxy::setProcessType(NumberProcessType type)
{
    m_processType = type;
    const int entries = m_source->getSegments().size();
    if (entries > 99999) {
        m_mergeWeight = 50;
        m_processWeight = 50;
    } else {
        m_mergeWeight = int(entries / 100000.0 * 50);
        m_processWeight = 100 - m_mergeWeight;
    }
}

void NumberProcessorProxy::setBlackList(NumberListModel *blackList)
{
    m_blackList = blackList;
}

void NumberProcessorProxy::abort()
{
    m_stop = true;
}

void NumberProcessorProxy::onOptimizeProgressMaxUpdated(int max)
{
    m_mergeMax = max;
}

void NumberProcessorProxy::onOptimizeProgressCurrentUpdated(int current)
{
    if (m_mergeMax <= 0)
        return;
    emit progressUpdated(int(double(current) * m_mergeWeight / m_mergeMax));
}

void NumberProcessorProxy::run()
{
    emit progressMaxUpdated(100);
    auto model = std::make_unique<NumberListModel>();
    m_newModel = model.get();
    // Sorting every joined entry hides the order in which the join leaves a segment's entries:
    // these types only group entries by segment and sort each group once.
    const bool sorts = m_processType == NumberProcessSort
        || m_processType == NumberProcessRemoveDuplicate;
    const QStringList segments = m_source->getSegments();
    const QList<QStringList> numbers = m_source->getNumbers();
    QElapsedTimer timer;
    timer.start();
    SegmentGrouping grouping;
    const bool grouped = sorts && segments.size() == numbers.size()
        && grouping.build(segments, segments.size());
    if (grouped) {
        reportGroupedMerge(grouping, segments.size());
    } else {
        model->setNumberList(segments, numbers);
        connect(model.get(), &NumberListModel::optimizeProgressMaxUpdated, this,
                &NumberProcessorProxy::onOptimizeProgressMaxUpdated);
        connect(model.get(), &NumberListModel::optimizeProgressCurrentUpdated, this,
                &NumberProcessorProxy::onOptimizeProgressCurrentUpdated);
        model->mergeSegment();
        disconnect(model.get(), nullptr, this, nullptr);
    }
    qDebug().noquote() << QStringLiteral("Segment Merge Time :") << timer.elapsed();

    timer.restart();
    m_lastProgress = -1;
    if (grouped) {
        sortGroups(grouping, segments, numbers, m_processType == NumberProcessRemoveDuplicate);
    } else {
        switch (m_processType) {
        case NumberProcessSort:
            sort();
            break;
        case NumberProcessRemoveDuplicate:
            removeDuplicate();
            break;
        case NumberProcessRemoveBlackList:
            removeBlackList();
            break;
        case NumberProcessRemoveNotPhone:
            removeNotPhone();
            break;
        case NumberProcessOutOrder:
            break;
        }
    }
    qDebug().noquote() << QStringLiteral("Number Process time is :") << timer.elapsed();
    m_newModel = nullptr;
    if (m_stop)
        return;

    // The receiver uses the model on its own thread; this run's thread ends soon.
    model->moveToThread(thread());
    emit progressMaxUpdated(1);
    emit progressUpdated(1);
    emit numberProcessed(model.release());
}

void NumberProcessorProxy::reportGroupedMerge(const SegmentGrouping &grouping, int entries)
{
    // The pairs the join would send, queued to this object's thread as the join's are.
    MergeProgress progress(entries);
    for (int group = 0; group < grouping.groupCount(); ++group) {
        progress.addRun(grouping.groupSize(group), [this](int max, int current) {
            QMetaObject::invokeMethod(
                this, [this, max] { onOptimizeProgressMaxUpdated(max); }, Qt::QueuedConnection);
            QMetaObject::invokeMethod(
                this, [this, current] { onOptimizeProgressCurrentUpdated(current); },
                Qt::QueuedConnection);
        });
    }
}

void NumberProcessorProxy::sortGroups(const SegmentGrouping &grouping,
                                      const QStringList &segments,
                                      const QList<QStringList> &numbers, bool unique)
{
    const int groups = grouping.groupCount();
    QStringList joinedSegments;
    QList<QStringList> joinedNumbers;
    joinedSegments.reserve(groups);
    joinedNumbers.reserve(groups);
    for (int group = 0; group < groups; ++group) {
        joinedSegments.append(segments.at(*grouping.begin(group)));
        joinedNumbers.append(QStringList());
    }

    GroupedValues grouped(grouping, numbers);
    // Groups are sorted in waves on all threads; each wave's steps are reported in order.
    const int workers = parallelWorkersFor(numbers.size());
    const int wave = qMax(kMinWave, groups / kWaves);
    for (int first = 0; first < groups && !m_stop; first += wave) {
        const int size = qMin(wave, groups - first);
        const auto sortGroup = [&](int task, int) {
            const int group = first + task;
            QStringList &joined = joinedNumbers[group];
            if (grouped.odd[size_t(group)].load(std::memory_order_relaxed)) {
                for (const int *entry = grouping.begin(group); entry != grouping.end(group); ++entry)
                    joined += numbers.at(*entry);
                sortSuffixes(joined, unique);
                return;
            }
            quint16 *values = grouped.values.data();
            joined = sortedTexts(values + grouped.starts[size_t(group)],
                                 values + grouped.starts[size_t(group) + 1], unique);
        };
        parallelFor(size, sortGroup, workers);
        for (int group = first; group < first + size; ++group)
            reportStep(group + 1, groups);
    }
    m_newModel->setNumberList(joinedSegments, joinedNumbers);
}

void NumberProcessorProxy::sort()
{
    if (!m_newModel)
        return;
    takeWorkingLists();
    const int entries = m_numbers.size();
    for (int entry = 0; entry < entries && !m_stop; ++entry) {
        sortSuffixes(m_numbers[entry], false);
        reportStep(entry + 1, entries);
    }
    giveWorkingLists();
    m_newModel->quickSortSegment();
}

void NumberProcessorProxy::removeDuplicate()
{
    if (!m_newModel)
        return;
    takeWorkingLists();
    const int entries = m_numbers.size();
    for (int entry = 0; entry < entries && !m_stop; ++entry) {
        sortSuffixes(m_numbers[entry], true);
        reportStep(entry + 1, entries);
    }
    giveWorkingLists();
}

void NumberProcessorProxy::removeBlackList()
{
    if (!m_newModel)
        return;
    // The black list is joined and sorted in a copy: the caller's model stays as it is.
    QStringList blackSegments;
    QList<QStringList> blackNumbers;
    if (m_blackList) {
        NumberListModel black;
        black.setNumberList(m_blackList->getSegments(), m_blackList->getNumbers());
        black.mergeSegment();
        black.quickSortSegment();
        blackSegments = black.getSegments();
        blackNumbers = black.getNumbers();
    }
    for (QStringList &suffixes : blackNumbers)
        sortSuffixes(suffixes, true);

    // Both segment lists are ascending and distinct: one walk over both.
    takeWorkingLists();
    const int blackEntries = blackSegments.size();
    QStringList segments;
    QList<QStringList> numbers;
    int black = 0;
    for (int entry = 0; entry < m_segments.size() && !m_stop; ++entry) {
        const QString &segment = m_segments.at(entry);
        while (black < blackEntries && blackSegments.at(black) < segment)
            reportStep(++black, blackEntries);
        if (black < blackEntries && blackSegments.at(black) == segment) {
            m_numbers[entry] = filterNumbers(m_numbers.at(entry), blackNumbers.at(black));
            reportStep(++black, blackEntries);
            if (m_numbers.at(entry).isEmpty())
                continue;
        }
        segments.append(segment);
        numbers.append(m_numbers.at(entry));
    }
    m_segments.swap(segments);
    m_numbers.swap(numbers);
    giveWorkingLists();
}

void NumberProcessorProxy::removeNotPhone()
{
    if (!m_newModel)
        return;
    takeWorkingLists();
    QRegExp segmentReg = NumberReg::getSegmentReg();
    QRegExp lastFour = NumberReg::getLastFour();
    const int entries = m_segments.size();
    QStringList segments;
    QList<QStringList> numbers;
    for (int entry = 0; entry < entries && !m_stop; ++entry) {
        if (segmentReg.exactMatch(m_segments.at(entry))) {
            QStringList &suffixes = m_numbers[entry];
            suffixes.erase(std::remove_if(suffixes.begin(), suffixes.end(),
                                          [&lastFour](const QString &suffix) {
                                              return !isSuffix(suffix, lastFour);
                                          }),
                           suffixes.end());
            if (!suffixes.isEmpty()) {
                segments.append(m_segments.at(entry));
                numbers.append(suffixes);
            }
        }
        // As a walk that removes entries in place: the next entry's position among the
        // entries left.
        const int removed = entry + 1 - segments.size();
        reportStep(entry + 1 - removed, entries - removed);
    }
    m_segments.swap(segments);
    m_numbers.swap(numbers);
    giveWorkingLists();
}

QStringList NumberProcessorProxy::filterNumbers(QStringList numbers, QStringList black)
{
    sortSuffixes(numbers, false);
    sortSuffixes(black, true);
    QStringList kept;
    kept.reserve(numbers.size());
    int k = 0;
    for (const QString &number : qAsConst(numbers)) {
        while (k < black.size() && black.at(k) < number)
            ++k;
        if (k < black.size() && black.at(k) == number)
            continue;
        kept.append(number);
    }
    return kept;
}

void NumberProcessorProxy::takeWorkingLists()
{
    m_segments = m_newModel->getSegments();
    m_numbers = m_newModel->getNumbers();
    // The working lists become the only holders, so editing them copies nothing.
    m_newModel->clear();
}

void NumberProcessorProxy::giveWorkingLists()
{
    m_newModel->setNumberList(m_segments, m_numbers);
    m_segments.clear();
    m_numbers.clear();
}

void NumberProcessorProxy::reportStep(int handled, int entries)
{
    if (entries <= 0)
        return;
    const int progress = int(double(handled) * m_processWeight / entries + m_mergeWeight);
    if (progress == m_lastProgress)
        return;
    m_lastProgress = progress;
    emit progressUpdated(progress);
}
