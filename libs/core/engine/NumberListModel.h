#pragma once

#include "kovcore_global.h"

#include <QAbstractListModel>
#include <QList>
#include <QStringList>
#include <QVector>

#include <vector>

class QThread;

// The number container of the whole system: mobile numbers held per 7-digit segment.
//
// Storage is a list of segment texts and a parallel list of suffix lists (one segment entry
// each; a segment may stand in several entries until mergeSegment() joins them). A number is
// an entry's segment text followed by one of its suffix texts, and storage positions count
// the numbers entry by entry. Display row r shows the number at storage position
// getOrderIndex()[r]; views see rows in pages of 100.
//
// The model takes no lock: one thread changes it at a time. Workers may read it from their own
// thread while a view shows it; setMapIndex() writes only the position map, which data() does
// not use. mergeSegment() and quickSortSegment() reorder the storage without a reset, so they
// are meant for models that no view shows yet. A worker's result model belongs to the receiver
// of its result signal.
class KOVCORE_EXPORT NumberListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit NumberListModel(QObject *parent = nullptr);
    // Large contents are released on a pool thread, so deleting a shown model of millions of
    // numbers does not hold up the graphical thread.
    ~NumberListModel() override;

    // The rows exposed so far, whatever the parent.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // The number of a row below getCount() for the display and edit roles.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Exposes the next page of up to 100 rows.
    void fetchMore(const QModelIndex &parent) override;
    bool canFetchMore(const QModelIndex &parent) const override;

    int getCount() const;
    QStringList getSegments() const;
    QList<QStringList> getNumbers() const;
    // The number shown at display row row; an empty text when the row holds none.
    QString getNumber(int row) const;
    // The same through the position map, in constant time: meaningful only after
    // setMapIndex() on the current content, an empty text where the map does not reach.
    QString getNumberEx(int row) const;

    // Replaces the content (the two lists are taken as they are). The display order becomes
    // storage order and the first page is exposed; the position map is left as it was.
    void setNumberList(const QStringList &segments, const QList<QStringList> &numbers);
    // A new model for a worker's result: the given lists followed by those of tail (if any),
    // living in receiverThread, since the worker's own thread ends right after the hand-over.
    static NumberListModel *createResult(QStringList segments, QList<QStringList> numbers,
                                         const NumberListModel *tail, QThread *receiverThread);
    // order must be a permutation of 0 .. getCount() - 1. Exposes the first page again.
    void setOrderIndex(const QList<int> &order);
    QList<int> getOrderIndex() const;
    // Display row r shows storage position r: the order setNumberList() leaves, which is kept
    // as this flag rather than as a list of millions of positions until setOrderIndex().
    bool hasStorageOrder() const;
    // Item s: the numbers held by storage entries 0 .. s, one item per suffix list.
    QVector<int> getEntryEnds() const;
    // Builds the position map of the current content for getNumberEx().
    void setMapIndex();
    // Empties everything, the position map included.
    void clear();

    // Entries 0 .. n - 1 (those with both a segment and a suffix list) in the order
    // mergeSegment() joins them: ascending by segment text, equal segments in the order the
    // heap sort leaves them. The model is not changed. runStarts, when given, receives where
    // each run of equal segments begins in that order, and the number of entries last.
    std::vector<int> getMergeOrder(std::vector<int> *runStarts = nullptr) const;
    // Sorts the entries by segment text and joins equal ones; a joined entry's suffixes are
    // the equal entries' suffixes in the order the heap sort left those entries. Reports each
    // step through the optimize progress signals (thinned to about 1000 steps on long lists;
    // the first and the last step always go out, the last with max equal to current).
    void mergeSegment();
    // Sorts the entries by segment text: heapSort() over all entries.
    void quickSortSegment();

    // The heap sort of entries 0 .. n - 1 by segment text (QString order). Not stable: equal
    // entries end in the order these exact steps leave them. Suffix lists move with their
    // segment; count, order index, paging and position map stay.
    void heapSort(int n);
    // Sift-down from start over entries 0 .. n - 1; on equal children the left one is taken.
    void heapAdjust(int start, int n);
    // Exchanges entries a and b: segment texts and suffix lists.
    void swap(int a, int b);

signals:
    void optimizeProgressMaxUpdated(int max);
    void optimizeProgressCurrentUpdated(int current);

private:
    int entryCount() const;
    // The storage position shown at display row row; -1 outside the rows.
    int positionOfRow(int row) const;
    void exposeFirstPage();
    // Entries 0 .. n - 1 in the order heapSort(n) leaves them; keys receives the sort key of
    // each position of that order (ascending; equal for equal segment texts).
    std::vector<int> heapSortedEntries(int n, std::vector<quint32> *keys) const;
    void rebuildEntryEnds();

    QStringList m_segments;
    QList<QStringList> m_numbers;
    QList<int> m_orderIndex;
    bool m_storageOrder = false;
    int m_fetchedRows = 0;
    int m_count = 0;
    QVector<int> m_mapSegment;
    QVector<int> m_mapOffset;
    // m_entryEnds[s]: the numbers held by entries 0 .. s, searched by getNumber().
    QVector<int> m_entryEnds;
};
