/*
 * Runs one list operation on a copy of the source model on its own thread: run() copies the lists,
 * merges segments, then sorts, removes duplicates, removes black-listed numbers or drops what is
 * not a phone number, and hands over the new model through numberProcessed unless stopped.
 * Progress is split between a merge share and a process share that setProcessType derives from the
 * source's entry count. Each operation takes the model's lists into working lists, edits them and
 * gives them back. m_newModel points at the model only while run() processes it.
 */
#include "NumberProcessorProxy.h"

#include "NumberListModel.h"
#include "NumberReg.h"

#include <base/DebugLine.h>

#include <QDebug>
#include <QElapsedTimer>
#include <QVector>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kSuffixValues = 10000;
// From this many suffixes on, counting is cheaper than sorting.
constexpr size_t kCountingSortFrom = 4096;

// Every 4-digit suffix text, shared by the lists this processor sorts: equal suffixes then
// share one text, and a sorted list costs one pointer per number.
const QVector<QString> &suffixTexts()
{
    // Built once on first use; each text is four digits with leading zeros, for example 7 gives
    // "0007".
    static const QVector<QString> texts = [] {
        QVector<QString> all;
        all.reserve(kSuffixValues);
        for (int value = 0; value < kSuffixValues; ++value)
            all.append(QStringLiteral("%1").arg(value, 4, 10, QLatin1Char('0')));
        return all;
    }();
    return texts;
}

// The value of a suffix of four ASCII digits, otherwise -1.
int suffixValue(const QString &suffix)
{
    // Anything but four characters, such as "123" or "12345", or a character outside '0' to '9',
    // gives -1.
    if (suffix.size() != 4)
        return -1;
    int value = 0;
    for (const QChar character : suffix) {
        const ushort unit = character.unicode();
        if (unit < '0' || unit > '9')
            return -1;
        value = value * 10 + (unit - '0');
    }
    return value;
}

// Sorts suffixes ascending in text order (for 4-digit texts, numeric order); with unique,
// each text stays once.
void sortSuffixes(QStringList &suffixes, bool unique)
{
    std::vector<quint16> values;
    values.reserve(size_t(suffixes.size()));
    for (const QString &suffix : qAsConst(suffixes)) {
        const int value = suffixValue(suffix);
        // One suffix that is not four ASCII digits makes the whole list fall back to a plain text
        // sort, dropping the values gathered so far.
        if (value < 0) {
            std::sort(suffixes.begin(), suffixes.end());
            if (unique)
                suffixes.erase(std::unique(suffixes.begin(), suffixes.end()), suffixes.end());
            return;
        }
        values.push_back(quint16(value));
    }

    const QVector<QString> &texts = suffixTexts();
    QStringList sorted;
    if (values.size() >= kCountingSortFrom) {
        std::vector<int> counts(kSuffixValues);
        for (const quint16 value : values)
            ++counts[value];
        sorted.reserve(int(values.size()));
        for (int value = 0; value < kSuffixValues; ++value) {
            // With unique, each value present is written once: three copies of 42 give one "0042".
            for (int copy = unique ? qMin(counts[value], 1) : counts[value]; copy > 0; --copy)
                sorted.append(texts.at(value));
        }
    } else {
        std::sort(values.begin(), values.end());
        if (unique)
            values.erase(std::unique(values.begin(), values.end()), values.end());
        sorted.reserve(int(values.size()));
        for (const quint16 value : values)
            sorted.append(texts.at(value));
    }
    // The list now holds the shared texts in place of its own strings.
    suffixes.swap(sorted);
}

// A suffix of exactly four digits.
bool isSuffix(const QString &suffix, QRegExp &lastFour)
{
    // ASCII digits are the common case; QRegExp's \d also takes other decimal digits.
    return suffixValue(suffix) >= 0 || lastFour.exactMatch(suffix);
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
    // From 100000 entries on, merge and process each get half; below, the merge share grows with
    // size: 20000 entries give 10 for merging and 90 for processing.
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
    // Nothing is sent before a positive maximum is known, which also keeps the division below from
    // dividing by zero.
    if (m_mergeMax <= 0)
        return;
    // Scaled into the merge share: current 30 of 60 with a merge weight of 10 sends 5.
    emit progressUpdated(int(double(current) * m_mergeWeight / m_mergeMax));
}

void NumberProcessorProxy::run()
{
    emit progressMaxUpdated(100);
    auto model = std::make_unique<NumberListModel>();
    // The lists are copied into a new model, so the source model is left as it was.
    model->setNumberList(m_source->getSegments(), m_source->getNumbers());
    m_newModel = model.get();

    QElapsedTimer timer;
    timer.start();
    connect(model.get(), &NumberListModel::optimizeProgressMaxUpdated, this,
            &NumberProcessorProxy::onOptimizeProgressMaxUpdated);
    connect(model.get(), &NumberListModel::optimizeProgressCurrentUpdated, this,
            &NumberProcessorProxy::onOptimizeProgressCurrentUpdated);
    model->mergeSegment();
    // Disconnected after the merge so the model's later signals no longer reach this proxy.
    disconnect(model.get(), nullptr, this, nullptr);
    qDebug().noquote() << QStringLiteral("Segment Merge Time :") << timer.elapsed();

    timer.restart();
    // Reset so the first reportStep of the chosen operation always emits.
    m_lastProgress = -1;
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
    // This type does nothing after the merge.
    case NumberProcessOutOrder:
        break;
    }
    qDebug().noquote() << QStringLiteral("Number Process time is :") << timer.elapsed();
    // Cleared here because, when stopped, the model is deleted on return and must not be
    // reachable.
    m_newModel = nullptr;
    if (m_stop)
        return;

    // The receiver uses the model on its own thread; this run's thread ends soon.
    model->moveToThread(thread());
    // A finished run ends as one step out of one.
    emit progressMaxUpdated(1);
    emit progressUpdated(1);
    emit numberProcessed(model.release());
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
    // Suffix lists are sorted first, then the model orders its segments.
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
    // Without a black list both lists stay empty and the walk only copies the entries.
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
        // Black segments below the current one are passed over; progress counts the black entries
        // passed, not the model's.
        while (black < blackEntries && blackSegments.at(black) < segment)
            reportStep(++black, blackEntries);
        if (black < blackEntries && blackSegments.at(black) == segment) {
            m_numbers[entry] = filterNumbers(m_numbers.at(entry), blackNumbers.at(black));
            reportStep(++black, blackEntries);
            // A segment whose numbers were all black-listed is dropped.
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
    // Local copies, because QRegExp keeps the state of its last match.
    QRegExp segmentReg = NumberReg::getSegmentReg();
    QRegExp lastFour = NumberReg::getLastFour();
    const int entries = m_segments.size();
    QStringList segments;
    QList<QStringList> numbers;
    for (int entry = 0; entry < entries && !m_stop; ++entry) {
        // An entry whose segment fails the segment pattern is dropped with all its numbers.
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
        // Example: after the fifth entry with three kept, removed is 2 and the step is reported as
        // 3 of entries minus 2.
        reportStep(entry + 1 - removed, entries - removed);
    }
    m_segments.swap(segments);
    m_numbers.swap(numbers);
    giveWorkingLists();
}

QStringList NumberProcessorProxy::filterNumbers(QStringList numbers, QStringList black)
{
    // Numbers keep their duplicates and black suffixes are made unique; both are ascending, so k
    // only moves forward. Numbers 0001, 0005, 0005, 0009 with black 0005 keep 0001 and 0009, in
    // ascending order rather than the input's.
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
    // The lists are copied out, then the model is cleared so the working lists are their only
    // holders and editing them copies nothing.
    m_segments = m_newModel->getSegments();
    m_numbers = m_newModel->getNumbers();
    // The working lists become the only holders, so editing them copies nothing.
    m_newModel->clear();
}

void NumberProcessorProxy::giveWorkingLists()
{
    // The model gets the edited lists back and the working lists are cleared so no second holder
    // remains.
    m_newModel->setNumberList(m_segments, m_numbers);
    m_segments.clear();
    m_numbers.clear();
}

void NumberProcessorProxy::reportStep(int handled, int entries)
{
    // An empty list reports nothing, which keeps the division below from dividing by zero.
    if (entries <= 0)
        return;
    // Example: 50 of 100 with process weight 90 and merge weight 10 gives 55; it is emitted only
    // when it differs from the last value sent.
    const int progress = int(double(handled) * m_processWeight / entries + m_mergeWeight);
    if (progress == m_lastProgress)
        return;
    m_lastProgress = progress;
    emit progressUpdated(progress);
}
