#include "NumberListModel.h"

#include "ListFill_p.h"
#include "MergeProgress_p.h"
#include "ParallelFor_p.h"
#include "PrefetchList_p.h"
#include "SegmentValueTable_p.h"

#include <QHash>
#include <QThreadPool>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

namespace {

constexpr int kPageRows = 100;
// Contents of this many segment entries or numbers are released on a pool thread.
constexpr int kReleaseAsideFrom = 100000;
// From this many entries on, segments of up to this many digits are ranked through a table
// of every value.
constexpr int kRankedFrom = 50000;
constexpr int kRankedDigits = 7;
// Joined entries are built in about this many waves, of at least kMinWave entries each.
constexpr int kWaves = 50;
constexpr int kMinWave = 16;
// How many entries ahead a walk over scattered entries fetches their lists.
constexpr int kPrefetchAhead = 8;

// The contents of a large model, released on a pool thread.
struct Contents
{
    QStringList segments;
    QList<QStringList> numbers;
    QList<int> order;
    QVector<int> mapSegment;
    QVector<int> mapOffset;
    QVector<int> ends;
};

// Sift-down of the heap sort over entries 0 .. n - 1. less(a, b) compares entries a and b,
// exchange(a, b) swaps them.
template<typename Less, typename Exchange>
void siftDown(int start, int n, Less less, Exchange exchange)
{
    int i = start;
    while (2 * i + 1 < n) {
        int child = 2 * i + 1;
        if (child + 1 < n && less(child, child + 1))
            ++child;
        if (!less(i, child))
            return;
        exchange(i, child);
        i = child;
    }
}

// Keys of segments 0 .. n - 1 that order like the texts do under QString's operator<, and
// the number of distinct keys when they are ranks 0 .. distinct - 1 (0 when they are not).
std::vector<quint32> segmentKeys(const QStringList &segments, int n, int *distinct)
{
    *distinct = 0;
    std::vector<quint32> keys(size_t(n), 0);
    // Digit texts of one length order like their values: the usual case, and no hashing.
    const int length = n > 0 ? segments.at(0).size() : 0;
    std::atomic_bool numeric{length <= 9};
    const int parts = parallelWorkersFor(n);
    parallelFor(parts, [&](int part, int) {
        const int end = int(qint64(n) * (part + 1) / parts);
        for (int i = int(qint64(n) * part / parts); numeric && i < end; ++i) {
            const QString &text = segments.at(i);
            if (text.size() != length) {
                numeric = false;
                return;
            }
            quint32 value = 0;
            for (const QChar character : text) {
                const ushort unit = character.unicode();
                if (unit < '0' || unit > '9') {
                    numeric = false;
                    return;
                }
                value = value * 10 + (unit - '0');
            }
            keys[size_t(i)] = value;
        }
    });
    if (numeric) {
        // Many 7-digit segments: their values turn into compact ranks through a table of
        // every value; the values themselves serve otherwise.
        if (length > kRankedDigits || n < kRankedFrom)
            return keys;
        *distinct = SegmentValueTable<quint32>::rank(keys.data(), n);
        return keys;
    }

    QStringList texts = segments.mid(0, n);
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    QHash<QString, quint32> rank;
    rank.reserve(texts.size());
    for (int i = 0; i < texts.size(); ++i)
        rank.insert(texts.at(i), quint32(i));
    for (int i = 0; i < n; ++i)
        keys[size_t(i)] = rank.value(segments.at(i));
    *distinct = texts.size();
    return keys;
}

// The heap sort's steps on compact keys held apart from their entries, with the placements of
// heapAdjust() and swap(), so equal keys end in the same order. Each sift first follows the
// larger child (the left one on equal keys) to the bottom, without a branch on the keys, and
// then climbs back to the lowest node on that path whose key exceeds the sifted one: the plain
// sift stops below the same node, since the keys along the path never increase. The keys some
// levels further down are fetched ahead, as the walk down is one chain of loads.
template<typename Key>
void heapSortKeys(Key *keys, int *entries, int n)
{
    constexpr unsigned kFetchLevels = 4;
    // Node j (counting from 1) lives at j - 1; its children are 2j and 2j + 1.
    const auto sift = [keys, entries](unsigned start, unsigned count) {
        const auto keyAt = [keys](unsigned j) -> Key & { return keys[j - 1]; };
        const auto entryAt = [entries](unsigned j) -> int & { return entries[j - 1]; };
        const Key key = keyAt(start);
        const int entry = entryAt(start);
        unsigned j = start;
        while (2 * j + 1 <= count) {
            const size_t below = size_t(j) << kFetchLevels;
            if (below + (1u << kFetchLevels) <= count) {
                __builtin_prefetch(&keyAt(unsigned(below)));
                __builtin_prefetch(&keyAt(unsigned(below) + (1u << kFetchLevels) - 1));
            }
            const unsigned child = 2 * j;
            j = child + unsigned(keyAt(child) < keyAt(child + 1));
        }
        if (2 * j == count)
            j = count;
        while (j != start && !(key < keyAt(j)))
            j >>= 1;
        // The path's nodes from start's child down to j move up one level; the item takes j.
        int levels = 0;
        for (unsigned node = j; node != start; node >>= 1)
            ++levels;
        unsigned at = start;
        for (int level = levels - 1; level >= 0; --level) {
            const unsigned next = j >> level;
            keyAt(at) = keyAt(next);
            entryAt(at) = entryAt(next);
            at = next;
        }
        keyAt(j) = key;
        entryAt(j) = entry;
    };
    for (unsigned j = unsigned(n) / 2; j >= 1; --j)
        sift(j, unsigned(n));
    for (unsigned last = unsigned(n); last >= 2; --last) {
        std::swap(keys[0], keys[last - 1]);
        std::swap(entries[0], entries[last - 1]);
        sift(1, last - 1);
    }
}

} // namespace

NumberListModel::NumberListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

NumberListModel::~NumberListModel()
{
    // Releasing millions of lists takes a good part of a second: the graphical thread that
    // replaces a shown model hands them to a pool thread instead of waiting.
    if (m_count < kReleaseAsideFrom && m_segments.size() < kReleaseAsideFrom)
        return;
    auto contents = std::make_shared<Contents>();
    contents->segments.swap(m_segments);
    contents->numbers.swap(m_numbers);
    contents->order.swap(m_orderIndex);
    contents->mapSegment.swap(m_mapSegment);
    contents->mapOffset.swap(m_mapOffset);
    contents->ends.swap(m_entryEnds);
    QThreadPool::globalInstance()->start([contents = std::move(contents)]() mutable {
        contents.reset();
        // Millions of small blocks freed on many threads stay in the allocator's arenas
        // otherwise, and each large list the user works through would raise the process's
        // size further.
        malloc_trim(0);
    });
    // What the base class's destruction may still ask sees an empty model.
    m_fetchedRows = 0;
    m_count = 0;
}

int NumberListModel::rowCount(const QModelIndex &) const
{
    return m_fetchedRows;
}

QVariant NumberListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_count)
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    return getNumber(index.row());
}

void NumberListModel::fetchMore(const QModelIndex &)
{
    if (m_fetchedRows >= m_count)
        return;
    const int rows = qMin(m_count - m_fetchedRows, kPageRows);
    beginInsertRows(QModelIndex(), m_fetchedRows, m_fetchedRows + rows - 1);
    m_fetchedRows += rows;
    endInsertRows();
}

bool NumberListModel::canFetchMore(const QModelIndex &) const
{
    return m_fetchedRows < m_count;
}

int NumberListModel::getCount() const
{
    return m_count;
}

QStringList NumberListModel::getSegments() const
{
    return m_segments;
}

QList<QStringList> NumberListModel::getNumbers() const
{
    return m_numbers;
}

QString NumberListModel::getNumber(int row) const
{
    const int position = positionOfRow(row);
    if (position < 0 || m_entryEnds.isEmpty() || position >= m_entryEnds.last())
        return QString();
    // The entry holding the position is the first whose running count is above it.
    const auto end = std::upper_bound(m_entryEnds.cbegin(), m_entryEnds.cend(), position);
    const int entry = int(end - m_entryEnds.cbegin());
    if (entry >= m_segments.size())
        return QString();
    const int offset = position - (entry > 0 ? m_entryEnds.at(entry - 1) : 0);
    return m_segments.at(entry) + m_numbers.at(entry).at(offset);
}

QString NumberListModel::getNumberEx(int row) const
{
    const int position = positionOfRow(row);
    if (position < 0 || position >= m_mapOffset.size() || position >= m_mapSegment.size())
        return QString();
    const int entry = m_mapSegment.at(position);
    const int offset = m_mapOffset.at(position);
    // A map left from earlier content must not reach outside the lists.
    if (entry >= entryCount() || offset >= m_numbers.at(entry).size())
        return QString();
    return m_segments.at(entry) + m_numbers.at(entry).at(offset);
}

int NumberListModel::positionOfRow(int row) const
{
    if (m_storageOrder)
        return row >= 0 && row < m_count ? row : -1;
    return row >= 0 && row < m_orderIndex.size() ? m_orderIndex.at(row) : -1;
}

NumberListModel *NumberListModel::createResult(QStringList segments, QList<QStringList> numbers,
                                               const NumberListModel *tail,
                                               QThread *receiverThread)
{
    if (tail) {
        segments += tail->getSegments();
        numbers += tail->getNumbers();
    }
    auto *model = new NumberListModel;
    model->setNumberList(segments, numbers);
    model->moveToThread(receiverThread);
    return model;
}

void NumberListModel::setNumberList(const QStringList &segments, const QList<QStringList> &numbers)
{
    beginResetModel();
    m_fetchedRows = 0;
    m_segments = segments;
    m_numbers = numbers;
    rebuildEntryEnds();
    m_count = m_entryEnds.isEmpty() ? 0 : m_entryEnds.last();
    m_orderIndex = QList<int>();
    m_storageOrder = true;
    endResetModel();
    exposeFirstPage();
}

void NumberListModel::setOrderIndex(const QList<int> &order)
{
    beginResetModel();
    m_orderIndex = order;
    m_storageOrder = false;
    m_fetchedRows = 0;
    endResetModel();
    exposeFirstPage();
}

QList<int> NumberListModel::getOrderIndex() const
{
    return m_storageOrder ? countingList(m_count) : m_orderIndex;
}

bool NumberListModel::hasStorageOrder() const
{
    return m_storageOrder;
}

QVector<int> NumberListModel::getEntryEnds() const
{
    return m_entryEnds;
}

void NumberListModel::setMapIndex()
{
    m_mapSegment.clear();
    m_mapOffset.clear();
    if (m_segments.isEmpty() || m_count == 0)
        return;
    m_mapSegment.reserve(m_count);
    m_mapOffset.reserve(m_count);
    const int entries = entryCount();
    for (int entry = 0; entry < entries && m_mapSegment.size() < m_count; ++entry) {
        const int size = qMin(m_numbers.at(entry).size(), m_count - m_mapSegment.size());
        for (int offset = 0; offset < size; ++offset) {
            m_mapSegment.append(entry);
            m_mapOffset.append(offset);
        }
    }
}

void NumberListModel::clear()
{
    beginResetModel();
    m_fetchedRows = 0;
    m_count = 0;
    m_segments.clear();
    m_numbers.clear();
    m_orderIndex.clear();
    m_storageOrder = false;
    m_mapSegment.clear();
    m_mapOffset.clear();
    m_entryEnds.clear();
    endResetModel();
}

void NumberListModel::mergeSegment()
{
    const int n = entryCount();
    if (n == 0)
        return;
    // The joined entries are built straight from the sorted order; the storage is never
    // permuted on the way.
    std::vector<quint32> keys;
    const std::vector<int> sorted = heapSortedEntries(n, &keys);
    std::vector<int> runStarts;
    for (int k = 0; k < n; ++k) {
        if (k == 0 || keys[size_t(k)] != keys[size_t(k - 1)])
            runStarts.push_back(k);
    }
    const int runs = int(runStarts.size());
    runStarts.push_back(n);

    QStringList segments;
    QList<QStringList> numbers;
    segments.reserve(runs + m_segments.size() - n);
    numbers.reserve(runs + m_numbers.size() - n);
    for (int run = 0; run < runs; ++run) {
        segments.append(m_segments.at(sorted[size_t(runStarts[size_t(run)])]));
        numbers.append(QStringList());
    }
    const auto join = [&](int run) {
        const int begin = runStarts[size_t(run)];
        const int end = runStarts[size_t(run) + 1];
        QStringList &suffixes = numbers[run];
        if (end - begin == 1) {
            suffixes = m_numbers.at(sorted[size_t(begin)]);
            return;
        }
        int held = 0;
        for (int k = begin; k < end; ++k) {
            if (end - k > kPrefetchAhead)
                prefetchList(m_numbers.at(sorted[size_t(k + kPrefetchAhead)]));
            held += m_numbers.at(sorted[size_t(k)]).size();
        }
        suffixes.reserve(held);
        for (int k = begin; k < end; ++k)
            suffixes += m_numbers.at(sorted[size_t(k)]);
    };
    // Joined in waves on all threads; each wave's steps are reported in order.
    MergeProgress progress(n);
    const int workers = parallelWorkersFor(n);
    const int wave = qMax(kMinWave, runs / kWaves);
    for (int first = 0; first < runs; first += wave) {
        const int size = qMin(wave, runs - first);
        parallelFor(size, [&](int task, int) { join(first + task); }, workers);
        for (int run = first; run < first + size; ++run) {
            progress.addRun(runStarts[size_t(run) + 1] - runStarts[size_t(run)],
                            [this](int max, int current) {
                                emit optimizeProgressMaxUpdated(max);
                                emit optimizeProgressCurrentUpdated(current);
                            });
        }
    }
    segments += m_segments.mid(n);
    numbers += m_numbers.mid(n);
    m_segments.swap(segments);
    m_numbers.swap(numbers);
    rebuildEntryEnds();
}

std::vector<int> NumberListModel::getMergeOrder(std::vector<int> *runStarts) const
{
    std::vector<quint32> keys;
    std::vector<int> order = heapSortedEntries(entryCount(), &keys);
    if (runStarts) {
        runStarts->clear();
        for (size_t k = 0; k < keys.size(); ++k) {
            if (k == 0 || keys[k] != keys[k - 1])
                runStarts->push_back(int(k));
        }
        runStarts->push_back(int(keys.size()));
    }
    return order;
}

void NumberListModel::quickSortSegment()
{
    heapSort(entryCount());
}

void NumberListModel::heapSort(int n)
{
    n = qBound(0, n, entryCount());
    if (n < 2)
        return;
    std::vector<quint32> keys;
    const std::vector<int> sorted = heapSortedEntries(n, &keys);
    // sorted[k] belongs at k: follow each cycle of that permutation with swaps, which move
    // the lists' item pointers only.
    std::vector<bool> placed(n);
    for (int start = 0; start < n; ++start) {
        if (placed[start])
            continue;
        int position = start;
        while (sorted[size_t(position)] != start) {
            const int from = sorted[size_t(position)];
            m_segments.swapItemsAt(position, from);
            m_numbers.swapItemsAt(position, from);
            placed[position] = true;
            position = from;
        }
        placed[position] = true;
    }
    rebuildEntryEnds();
}

void NumberListModel::heapAdjust(int start, int n)
{
    n = qBound(0, n, entryCount());
    if (start < 0)
        return;
    siftDown(start, n,
             [this](int a, int b) { return m_segments.at(a) < m_segments.at(b); },
             [this](int a, int b) {
                 m_segments.swapItemsAt(a, b);
                 m_numbers.swapItemsAt(a, b);
             });
    rebuildEntryEnds();
}

void NumberListModel::swap(int a, int b)
{
    const int entries = entryCount();
    if (a < 0 || b < 0 || a >= entries || b >= entries)
        return;
    m_segments.swapItemsAt(a, b);
    m_numbers.swapItemsAt(a, b);
    rebuildEntryEnds();
}

std::vector<int> NumberListModel::heapSortedEntries(int n, std::vector<quint32> *keys) const
{
    // The heap sort's steps run on compact keys, which compare like the segment texts, so
    // equal entries end in exactly the order the steps on the texts would leave them.
    int distinct = 0;
    *keys = segmentKeys(m_segments, n, &distinct);
    std::vector<int> entries(static_cast<size_t>(n));
    std::iota(entries.begin(), entries.end(), 0);
    if (distinct > 0 && distinct <= std::numeric_limits<quint16>::max() + 1) {
        std::vector<quint16> ranks(keys->cbegin(), keys->cend());
        heapSortKeys(ranks.data(), entries.data(), n);
        std::copy(ranks.cbegin(), ranks.cend(), keys->begin());
    } else {
        heapSortKeys(keys->data(), entries.data(), n);
    }
    return entries;
}

int NumberListModel::entryCount() const
{
    return qMin(m_segments.size(), m_numbers.size());
}

void NumberListModel::exposeFirstPage()
{
    if (canFetchMore(QModelIndex()))
        fetchMore(QModelIndex());
}

void NumberListModel::rebuildEntryEnds()
{
    // Each entry's list lives apart in memory: the sizes of millions of them are read on all
    // threads, part by part, and the parts' totals added up afterwards.
    const int entries = m_numbers.size();
    m_entryEnds.resize(entries);
    int *ends = m_entryEnds.data();
    const QList<QStringList> &numbers = m_numbers;
    const int parts = parallelWorkersFor(entries);
    std::vector<int> partHeld(static_cast<size_t>(parts));
    const auto partBegin = [entries, parts](int part) {
        return int(qint64(entries) * part / parts);
    };
    parallelFor(parts, [&](int part, int) {
        int held = 0;
        const int end = partBegin(part + 1);
        for (int entry = partBegin(part); entry < end; ++entry) {
            if (end - entry > kPrefetchAhead)
                prefetchList(numbers.at(entry + kPrefetchAhead));
            held += numbers.at(entry).size();
            ends[entry] = held;
        }
        partHeld[size_t(part)] = held;
    });
    std::partial_sum(partHeld.begin(), partHeld.end(), partHeld.begin());
    parallelFor(parts, [&](int part, int) {
        if (part == 0)
            return;
        const int before = partHeld[size_t(part) - 1];
        const int end = partBegin(part + 1);
        for (int entry = partBegin(part); entry < end; ++entry)
            ends[entry] += before;
    });
}
