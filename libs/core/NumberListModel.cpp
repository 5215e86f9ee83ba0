#include "NumberListModel.h"

#include "MergeProgress.h"

#include <QHash>
#include <QThreadPool>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr int kPageRows = 100;
// Contents of this many segment entries or numbers are released on a pool thread.
constexpr int kReleaseAsideFrom = 100000;

// Sift-down of the heap sort over entries 0 .. n - 1. less(a, b) compares entries a and b,
// exchange(a, b) swaps them. Shared by heapAdjust() on the lists and heapSort() on keys, so
// both leave equal entries in the same order.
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

// Keys of segments 0 .. n - 1 that order like the texts do under QString's operator<.
std::vector<quint32> segmentKeys(const QStringList &segments, int n)
{
    std::vector<quint32> keys(n);
    // Digit texts of one length order like their values: the usual case, and no hashing.
    const int length = n > 0 ? segments.at(0).size() : 0;
    bool numeric = length <= 9;
    for (int i = 0; numeric && i < n; ++i) {
        const QString &text = segments.at(i);
        numeric = text.size() == length;
        quint32 value = 0;
        for (int c = 0; numeric && c < length; ++c) {
            const ushort unit = text.at(c).unicode();
            numeric = unit >= '0' && unit <= '9';
            value = value * 10 + (unit - '0');
        }
        keys[i] = value;
    }
    if (numeric)
        return keys;

    QStringList distinct = segments.mid(0, n);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    QHash<QString, quint32> rank;
    rank.reserve(distinct.size());
    for (int i = 0; i < distinct.size(); ++i)
        rank.insert(distinct.at(i), quint32(i));
    for (int i = 0; i < n; ++i)
        keys[i] = rank.value(segments.at(i));
    return keys;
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
    QThreadPool::globalInstance()->start(
        [segments = std::move(m_segments), numbers = std::move(m_numbers),
         order = std::move(m_orderIndex), mapSegment = std::move(m_mapSegment),
         mapOffset = std::move(m_mapOffset), ends = std::move(m_entryEnds)] {
            // Released with the task, on its thread.
        });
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
    if (row < 0 || row >= m_orderIndex.size())
        return QString();
    const int position = m_orderIndex.at(row);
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
    if (row < 0 || row >= m_orderIndex.size())
        return QString();
    const int position = m_orderIndex.at(row);
    if (position < 0 || position >= m_mapOffset.size() || position >= m_mapSegment.size())
        return QString();
    const int entry = m_mapSegment.at(position);
    const int offset = m_mapOffset.at(position);
    // A map left from earlier content must not reach outside the lists.
    if (entry >= entryCount() || offset >= m_numbers.at(entry).size())
        return QString();
    return m_segments.at(entry) + m_numbers.at(entry).at(offset);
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
    m_orderIndex.clear();
    m_orderIndex.reserve(m_count);
    for (int position = 0; position < m_count; ++position)
        m_orderIndex.append(position);
    endResetModel();
    exposeFirstPage();
}

void NumberListModel::setOrderIndex(const QList<int> &order)
{
    beginResetModel();
    m_orderIndex = order;
    m_fetchedRows = 0;
    endResetModel();
    exposeFirstPage();
}

QList<int> NumberListModel::getOrderIndex() const
{
    return m_orderIndex;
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
    const std::vector<SortedEntry> sorted = sortedEntries(n);

    MergeProgress progress(n);
    QStringList segments;
    QList<QStringList> numbers;
    for (int first = 0; first < n;) {
        int end = first + 1;
        while (end < n && sorted[end].key == sorted[first].key)
            ++end;
        progress.addRun(end - first, [this](int max, int current) {
            emit optimizeProgressMaxUpdated(max);
            emit optimizeProgressCurrentUpdated(current);
        });

        segments.append(m_segments.at(sorted[first].entry));
        numbers.append(QStringList());
        QStringList &suffixes = numbers.last();
        if (end - first == 1) {
            suffixes.swap(m_numbers[sorted[first].entry]);
        } else {
            int size = 0;
            for (int k = first; k < end; ++k)
                size += m_numbers.at(sorted[k].entry).size();
            suffixes.reserve(size);
            for (int k = first; k < end; ++k) {
                QStringList joined;
                joined.swap(m_numbers[sorted[k].entry]);
                suffixes += joined;
            }
        }
        first = end;
    }
    m_segments = segments + m_segments.mid(n);
    m_numbers = numbers + m_numbers.mid(n);
    rebuildEntryEnds();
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
    const std::vector<SortedEntry> sorted = sortedEntries(n);
    // sorted[k].entry belongs at k: follow each cycle of that permutation with swaps, which
    // move the lists' item pointers only.
    std::vector<bool> placed(n);
    for (int start = 0; start < n; ++start) {
        if (placed[start])
            continue;
        int position = start;
        while (sorted[position].entry != start) {
            const int from = sorted[position].entry;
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

std::vector<NumberListModel::SortedEntry> NumberListModel::sortedEntries(int n) const
{
    // The heap sort's steps run on compact keys, which compare like the segment texts, so
    // equal entries end in exactly the order the steps on the texts would leave them.
    const std::vector<quint32> keys = segmentKeys(m_segments, n);
    std::vector<SortedEntry> heap(n);
    for (int entry = 0; entry < n; ++entry)
        heap[entry] = {keys[entry], entry};
    const auto less = [&heap](int a, int b) { return heap[a].key < heap[b].key; };
    const auto exchange = [&heap](int a, int b) { std::swap(heap[a], heap[b]); };
    for (int i = n / 2 - 1; i >= 0; --i)
        siftDown(i, n, less, exchange);
    for (int k = n - 1; k >= 1; --k) {
        exchange(0, k);
        siftDown(0, k, less, exchange);
    }
    return heap;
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
    m_entryEnds.clear();
    m_entryEnds.reserve(m_numbers.size());
    int held = 0;
    for (const QStringList &suffixes : qAsConst(m_numbers)) {
        held += suffixes.size();
        m_entryEnds.append(held);
    }
}
