/*
 * Tests NumberListModel, whose rows each join an entry's segment text with one of its suffixes. It
 * checks paging in steps of 100 rows, the order index and its storage-order flag, the position map
 * read by getNumberEx, and the sorting and merging of entries by segment. Random entries from
 * randomEntries go through both the model and the reference in this file (ReferenceHeapSort plus
 * referenceMerge). Segments, suffix lists, merge-progress pairs and rows must then match exactly.
 * Because every suffix is distinct, these comparisons also show that ties end up in the same order
 * as in the reference heap sort.
 */
#include "MergeProgress.h"
#include "ReferenceHeapSort.h"

#include <core/engine/NumberListModel.h>

#include <QRandomGenerator>
#include <QtTest>

using ProgressPairs = QList<QPair<int, int>>;

namespace {

// Entries as the model stores them, sorted and merged here step by step exactly as the
// model's contract describes, to compare the model's faster implementation against.
struct Entries
{
    // One segment text per entry; texts may repeat, and repeated ones are what the merge joins.
    QStringList segments;
    // Suffix lists parallel to segments, index for index; an entry's rows are its segment followed
    // by each of its suffixes in turn.
    QList<QStringList> numbers;
    // The (entry count, position) pairs the reference merge records, one per step, to compare with
    // what the model reports.
    ProgressPairs progress;
};

// Sorts with the reference heap sort, then walks the sorted list once, folding each entry into its
// left neighbour while the segments match. A pair (current count, i + 1) is recorded before every
// comparison and once more at the end. Example: segments s,s,t,t give (4,1), a merge to 3, then
// (3,1); s differs from t so i moves on, giving (3,2), a merge to 2, then (2,2), and the walk
// stops because i + 1 reaches n.
void referenceMerge(Entries &e)
{
    ReferenceHeapSort::sort(e.segments, e.numbers);
    int n = e.segments.size();
    // An empty list records no progress at all.
    if (n == 0)
        return;
    int i = 0;
    for (;;) {
        e.progress.append(qMakePair(n, i + 1));
        // The last pair therefore always has i + 1 equal to n, the final number of distinct
        // segments.
        if (i + 1 >= n)
            return;
        if (e.segments[i + 1] == e.segments[i]) {
            // The right entry's suffixes are appended after the left's, so suffix order follows
            // sorted entry order; i stays put so a third equal entry is compared with the same
            // one.
            e.numbers[i] += e.numbers[i + 1];
            e.segments.removeAt(i + 1);
            e.numbers.removeAt(i + 1);
            n = e.segments.size();
        } else {
            ++i;
        }
    }
}

// count entries drawn from pool; every entry holds one or two suffixes unique to it, so the
// order of equal entries shows in the result.
Entries randomEntries(quint32 seed, int count, const QStringList &pool)
{
    // A fixed seed makes each data row produce the same entries on every run.
    QRandomGenerator random(seed);
    Entries e;
    int suffix = 0;
    for (int i = 0; i < count; ++i) {
        e.segments.append(pool.at(random.bounded(pool.size())));
        QStringList suffixes;
        // Either one or two suffixes per entry.
        const int size = 1 + random.bounded(2);
        for (int k = 0; k < size; ++k)
            suffixes.append(QString::number(suffix++ % 10000).rightJustified(4, QLatin1Char('0')));
        e.numbers.append(suffixes);
    }
    return e;
}

// Builds size segment texts spaced 37 apart from 1380000; for the pool sizes used here all have
// seven digits, so their text order matches their numeric order.
QStringList segmentPool(int size)
{
    QStringList pool;
    for (int i = 0; i < size; ++i)
        pool.append(QString::number(1380000 + i * 37));
    return pool;
}

// Reads every number through getNumber up to getCount, so rows not yet fetched into the view are
// included as well.
QStringList rows(const NumberListModel &model)
{
    QStringList numbers;
    for (int row = 0; row < model.getCount(); ++row)
        numbers.append(model.getNumber(row));
    return numbers;
}

// The rows a model should show in storage order: each segment joined with each of its suffixes,
// entry by entry; an entry with no suffixes adds nothing.
QStringList expectedRows(const Entries &e)
{
    QStringList numbers;
    for (int i = 0; i < e.segments.size(); ++i) {
        for (const QString &suffix : e.numbers.at(i))
            numbers.append(e.segments.at(i) + suffix);
    }
    return numbers;
}

} // namespace

class tst_NumberListModel : public QObject
{
    Q_OBJECT

private slots:
    void emptyModel();
    void paging_data();
    void paging();
    void storageAndRows();
    void roles_data();
    void roles();
    void orderIndex();
    void emptySuffixListsHoldNoRow();
    void positionMap();
    void clearEmptiesPositionMap();
    void mergeThreeEntriesOfOneSegment();
    void mergeInterleavedSegments();
    void sortAndMergeLikeReference_data();
    void sortAndMergeLikeReference();
    void mergeProgressThinnedOnLongLists();
    void quickSortDescending();
    void swapAndAdjust();
};

// A fresh model has nothing to fetch, fetching anyway inserts nothing, and every accessor returns
// an empty or invalid value for row 0.
void tst_NumberListModel::emptyModel()
{
    NumberListModel model;
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.getCount(), 0);
    QVERIFY(!model.canFetchMore(QModelIndex()));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.fetchMore(QModelIndex());
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(inserted.count(), 0);
    QVERIFY(!model.data(model.index(0)).isValid());
    QVERIFY(model.getNumber(0).isEmpty());
    QVERIFY(model.getNumberEx(0).isEmpty());
}

// Each row gives a suffix count for one segment and the expected rowCount after the first load and
// after each later fetchMore; for example, 250 suffixes show as 100, then 200, then 250 rows.
void tst_NumberListModel::paging_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<QList<int>>("pages");

    QTest::newRow("one") << 1 << QList<int>{1};
    QTest::newRow("exactly a page") << 100 << QList<int>{100};
    QTest::newRow("one over a page") << 101 << QList<int>{100, 101};
    QTest::newRow("250") << 250 << QList<int>{100, 200, 250};
}

void tst_NumberListModel::paging()
{
    QFETCH(int, total);
    QFETCH(QList<int>, pages);

    QStringList suffixes;
    for (int i = 0; i < total; ++i)
        suffixes.append(QString::number(i).rightJustified(4, QLatin1Char('0')));
    NumberListModel model;
    // The spy is attached before setNumberList, so the first page is counted along with the later
    // ones.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.setNumberList({QStringLiteral("1380013")}, {suffixes});

    QCOMPARE(model.rowCount(), pages.first());
    for (int page = 1; page < pages.size(); ++page) {
        QVERIFY(model.canFetchMore(QModelIndex()));
        model.fetchMore(QModelIndex());
        QCOMPARE(model.rowCount(), pages.at(page));
    }
    QVERIFY(!model.canFetchMore(QModelIndex()));
    // A fetch after canFetchMore turns false must leave the row count at total.
    model.fetchMore(QModelIndex());
    QCOMPARE(model.rowCount(), total);
    QCOMPARE(inserted.count(), pages.size());
    const QList<QVariant> last = inserted.last();
    // Argument 2 of rowsInserted is the last inserted row, which must be the final row of the
    // list.
    QCOMPARE(last.at(2).toInt(), total - 1);
}

// setNumberList must reset the model exactly once; with 3 rows that fit in the first page,
// rowCount equals getCount, and rows out of range read as empty.
void tst_NumberListModel::storageAndRows()
{
    NumberListModel model;
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    const QStringList segments = {QStringLiteral("1380013"), QStringLiteral("1391234")};
    const QList<QStringList> numbers = {{QStringLiteral("0001"), QStringLiteral("0002")},
                                        {QStringLiteral("0003")}};
    model.setNumberList(segments, numbers);

    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.getCount(), 3);
    QCOMPARE(model.rowCount(), 3);
    // A freshly loaded list reports the identity order.
    QCOMPARE(model.getOrderIndex(), (QList<int>{0, 1, 2}));
    QCOMPARE(model.getSegments(), segments);
    QCOMPARE(model.getNumbers(), numbers);
    QCOMPARE(rows(model), (QStringList{"13800130001", "13800130002", "13912340003"}));
    QCOMPARE(model.data(model.index(2)).toString(), QStringLiteral("13912340003"));
    QVERIFY(model.getNumber(3).isEmpty());
    QVERIFY(model.getNumber(-1).isEmpty());
}

// Only the display and edit roles return the joined number; any other role gives an invalid
// QVariant.
void tst_NumberListModel::roles_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("valid");

    QTest::newRow("display") << int(Qt::DisplayRole) << true;
    QTest::newRow("edit") << int(Qt::EditRole) << true;
    QTest::newRow("tool tip") << int(Qt::ToolTipRole) << false;
    QTest::newRow("user") << int(Qt::UserRole) << false;
}

void tst_NumberListModel::roles()
{
    QFETCH(int, role);
    QFETCH(bool, valid);

    NumberListModel model;
    model.setNumberList({QStringLiteral("1380013")}, {{QStringLiteral("8000")}});
    const QVariant value = model.data(model.index(0), role);
    QCOMPARE(value.isValid(), valid);
    if (valid)
        QCOMPARE(value.toString(), QStringLiteral("13800138000"));
}

// setOrderIndex reorders rows. A custom order clears the storage-order flag, resets the model and
// brings rowCount back to the first 100, while getNumber still reads any row up to getCount
// through the new order.
void tst_NumberListModel::orderIndex()
{
    NumberListModel model;
    QStringList big;
    for (int i = 0; i < 250; ++i)
        big.append(QString::number(i).rightJustified(4, QLatin1Char('0')));
    model.setNumberList({QStringLiteral("1500000")}, {big});
    // Two fetches bring all 250 rows into view before the order changes.
    model.fetchMore(QModelIndex());
    model.fetchMore(QModelIndex());
    QCOMPARE(model.rowCount(), 250);
    // New content shows in storage order, kept as a flag but handed out as a list.
    QVERIFY(model.hasStorageOrder());
    QList<int> stored;
    for (int i = 0; i < 250; ++i)
        stored.append(i);
    QCOMPARE(model.getOrderIndex(), stored);
    QCOMPARE(model.getNumber(249), QStringLiteral("15000000249"));
    QVERIFY(model.getNumber(250).isEmpty());
    QVERIFY(model.getNumber(-1).isEmpty());

    QList<int> reversed;
    for (int i = 249; i >= 0; --i)
        reversed.append(i);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setOrderIndex(reversed);
    QVERIFY(!model.hasStorageOrder());
    QCOMPARE(reset.count(), 1);
    // The reset drops the view back to its first page.
    QCOMPARE(model.rowCount(), 100);
    QCOMPARE(model.getOrderIndex(), reversed);
    // Row 0 now maps to stored index 249.
    QCOMPARE(model.getNumber(0), QStringLiteral("15000000249"));
    QCOMPARE(model.getNumber(249), QStringLiteral("15000000000"));

    model.setNumberList({QStringLiteral("1380013"), QStringLiteral("1391234")},
                        {{QStringLiteral("0001"), QStringLiteral("0002")}, {QStringLiteral("0003")}});
    // Loading new content restores storage order even after a custom order.
    QVERIFY(model.hasStorageOrder());
    // Rows follow the index list: row 0 shows storage row 2, the only suffix of the second
    // segment.
    model.setOrderIndex({2, 0, 1});
    QCOMPARE(rows(model), (QStringList{"13912340003", "13800130001", "13800130002"}));
    QCOMPARE(model.getCount(), 3);
    model.clear();
    // clear leaves no order at all, so the flag reads false.
    QVERIFY(!model.hasStorageOrder());
    QVERIFY(model.getOrderIndex().isEmpty());
}

// Entries with empty suffix lists are kept but add no rows: four entries give 2 rows, and both
// getNumber and the position map skip the empty ones.
void tst_NumberListModel::emptySuffixListsHoldNoRow()
{
    NumberListModel model;
    model.setNumberList({QStringLiteral("1300000"), QStringLiteral("1310000"),
                         QStringLiteral("1320000"), QStringLiteral("1330000")},
                        {{}, {QStringLiteral("1111")}, {}, {QStringLiteral("2222")}});
    QCOMPARE(model.getCount(), 2);
    QCOMPARE(rows(model), (QStringList{"13100001111", "13300002222"}));
    model.setMapIndex();
    QCOMPARE(model.getNumberEx(0), QStringLiteral("13100001111"));
    QCOMPARE(model.getNumberEx(1), QStringLiteral("13300002222"));
}

// Loads 60 random entries and reverses the row order. getNumberEx must read nothing until
// setMapIndex builds the map, and must then match getNumber row for row.
void tst_NumberListModel::positionMap()
{
    Entries e = randomEntries(7, 60, segmentPool(9));
    NumberListModel model;
    model.setNumberList(e.segments, e.numbers);
    QList<int> order;
    for (int i = model.getCount() - 1; i >= 0; --i)
        order.append(i);
    model.setOrderIndex(order);

    QVERIFY(model.getNumberEx(0).isEmpty());
    model.setMapIndex();
    for (int row = 0; row < model.getCount(); ++row)
        QCOMPARE(model.getNumberEx(row), model.getNumber(row));
    // Past the last row the map gives an empty string.
    QVERIFY(model.getNumberEx(model.getCount()).isEmpty());

    // A map left from before a merge must not reach outside the joined lists: each row reads
    // empty or as one of the model's numbers.
    model.mergeSegment();
    QSet<QString> numbers;
    for (int row = 0; row < model.getCount(); ++row)
        numbers.insert(model.getNumber(row));
    for (int row = 0; row < model.getCount(); ++row) {
        const QString number = model.getNumberEx(row);
        QVERIFY2(number.isEmpty() || numbers.contains(number), qPrintable(number));
    }
}

// clear must emit one reset and empty the position map as well. A later setNumberList does not
// rebuild the map, so getNumberEx stays empty until setMapIndex is called again.
void tst_NumberListModel::clearEmptiesPositionMap()
{
    NumberListModel model;
    model.setNumberList({QStringLiteral("1380013")}, {{QStringLiteral("8000")}});
    model.setMapIndex();
    QCOMPARE(model.getNumberEx(0), QStringLiteral("13800138000"));

    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.clear();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.getCount(), 0);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(model.getSegments().isEmpty());
    QVERIFY(model.getOrderIndex().isEmpty());
    QVERIFY(model.getNumberEx(0).isEmpty());

    model.setNumberList({QStringLiteral("1380013")}, {{QStringLiteral("8000")}});
    QVERIFY(model.getNumberEx(0).isEmpty());
}

// Three entries of one segment merge into one entry holding three suffixes. The order v, w, u is
// the one the heap sort leaves for the tie, and the progress count shrinks from 3 to 1 while the
// position stays at 1.
void tst_NumberListModel::mergeThreeEntriesOfOneSegment()
{
    const QString s = QStringLiteral("1380013");
    NumberListModel model;
    model.setNumberList({s, s, s}, {{QStringLiteral("000u")}, {QStringLiteral("000v")},
                                    {QStringLiteral("000w")}});
    const ProgressPairs pairs = recordMergeProgress(model);

    QCOMPARE(model.getSegments(), QStringList{s});
    QCOMPARE(model.getNumbers(),
             (QList<QStringList>{{QStringLiteral("000v"), QStringLiteral("000w"), QStringLiteral("000u")}}));
    QCOMPARE(pairs, (ProgressPairs{{3, 1}, {2, 1}, {1, 1}}));
    QCOMPARE(model.getCount(), 3);
    QCOMPARE(model.getNumber(0), s + QStringLiteral("000v"));
}

// Input t, s, t, s sorts to s, s, t, t, so the merge follows the worked example at referenceMerge.
void tst_NumberListModel::mergeInterleavedSegments()
{
    const QString s = QStringLiteral("1350000");
    const QString t = QStringLiteral("1890000");
    NumberListModel model;
    model.setNumberList({t, s, t, s}, {{QStringLiteral("000u")}, {QStringLiteral("000v")},
                                       {QStringLiteral("000w")}, {QStringLiteral("000x")}});
    const ProgressPairs pairs = recordMergeProgress(model);

    QCOMPARE(model.getSegments(), (QStringList{s, t}));
    QCOMPARE(model.getNumbers(),
             (QList<QStringList>{{QStringLiteral("000v"), QStringLiteral("000x")},
                                 {QStringLiteral("000w"), QStringLiteral("000u")}}));
    QCOMPARE(pairs, (ProgressPairs{{4, 1}, {3, 1}, {3, 2}, {2, 2}}));
    QCOMPARE(model.getCount(), 4);
}

// Covers empty input, a single entry, one-segment pools where every entry ties, a three-segment
// pool with many ties, a large pool with few ties, and texts of mixed lengths including the empty
// text.
void tst_NumberListModel::sortAndMergeLikeReference_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("entries");
    QTest::addColumn<QStringList>("pool");

    QTest::newRow("empty") << 1u << 0 << segmentPool(1);
    QTest::newRow("one entry") << 2u << 1 << segmentPool(1);
    QTest::newRow("two equal") << 3u << 2 << segmentPool(1);
    QTest::newRow("all equal") << 4u << 64 << segmentPool(1);
    QTest::newRow("many ties") << 5u << 400 << segmentPool(3);
    QTest::newRow("few ties") << 6u << 300 << segmentPool(250);
    QTest::newRow("texts of mixed length")
        << 7u << 200 << QStringList{"b", "a", "ab", "", "abc", "B", "13800", "1380013"};
}

// Two separate models take the same input. One runs only quickSortSegment and is compared with the
// reference heap sort; the other runs through recordMergeProgress and is compared with
// referenceMerge. Because suffixes are distinct, matching suffix lists show that ties were sorted
// and joined in the same order.
void tst_NumberListModel::sortAndMergeLikeReference()
{
    QFETCH(quint32, seed);
    QFETCH(int, entries);
    QFETCH(QStringList, pool);

    const Entries input = randomEntries(seed, entries, pool);

    Entries sorted = input;
    ReferenceHeapSort::sort(sorted.segments, sorted.numbers);
    NumberListModel sortedModel;
    sortedModel.setNumberList(input.segments, input.numbers);
    sortedModel.quickSortSegment();
    QCOMPARE(sortedModel.getSegments(), sorted.segments);
    QCOMPARE(sortedModel.getNumbers(), sorted.numbers);
    QCOMPARE(rows(sortedModel), expectedRows(sorted));

    Entries merged = input;
    referenceMerge(merged);
    NumberListModel mergedModel;
    mergedModel.setNumberList(input.segments, input.numbers);
    // The order index taken before the merge must survive it unchanged.
    const QList<int> order = mergedModel.getOrderIndex();
    const ProgressPairs pairs = recordMergeProgress(mergedModel);
    QCOMPARE(mergedModel.getSegments(), merged.segments);
    QCOMPARE(mergedModel.getNumbers(), merged.numbers);
    QCOMPARE(pairs, merged.progress);
    // Merging joins suffix lists without dropping any, so the count equals the row count of the
    // unmerged input.
    QCOMPARE(mergedModel.getCount(), expectedRows(input).size());
    QCOMPARE(mergedModel.getOrderIndex(), order);
    QCOMPARE(rows(mergedModel), expectedRows(merged));
}

// With 5000 entries the model reports only part of the progress: between 500 and 1100 pairs,
// including the first and last pairs of the reference sequence.
void tst_NumberListModel::mergeProgressThinnedOnLongLists()
{
    const Entries input = randomEntries(11, 5000, segmentPool(40));
    Entries merged = input;
    referenceMerge(merged);

    NumberListModel model;
    model.setNumberList(input.segments, input.numbers);
    const ProgressPairs pairs = recordMergeProgress(model);
    QCOMPARE(model.getNumbers(), merged.numbers);

    QVERIFY2(pairs.size() >= 500 && pairs.size() <= 1100, qPrintable(QString::number(pairs.size())));
    QCOMPARE(pairs.first(), merged.progress.first());
    QCOMPARE(pairs.last(), merged.progress.last());
    // The last pair is (n, n) for n distinct segments, so all 40 pool segments were drawn.
    QCOMPARE(pairs.last(), qMakePair(40, 40));
    // Every pair sent is one of the full sequence, in its order.
    int next = 0;
    // A greedy walk through the reference pairs: each reported pair must appear after the previous
    // match, which fails on any pair out of order or missing from the sequence.
    for (const auto &pair : pairs) {
        while (next < merged.progress.size() && merged.progress.at(next) != pair)
            ++next;
        QVERIFY(next < merged.progress.size());
        ++next;
    }
}

// Entries arrive in descending segment order. quickSortSegment must leave them ascending, with
// each suffix list kept with its segment, and must not emit modelReset.
void tst_NumberListModel::quickSortDescending()
{
    NumberListModel model;
    model.setNumberList({QStringLiteral("1890000"), QStringLiteral("1500000"), QStringLiteral("1300000")},
                        {{QStringLiteral("0003")}, {QStringLiteral("0002"), QStringLiteral("0022")},
                         {QStringLiteral("0001")}});
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.quickSortSegment();
    QCOMPARE(reset.count(), 0);
    QCOMPARE(model.getSegments(),
             (QStringList{"1300000", "1500000", "1890000"}));
    QCOMPARE(model.getNumbers(),
             (QList<QStringList>{{"0001"}, {"0002", "0022"}, {"0003"}}));
    QCOMPARE(rows(model), (QStringList{"13000000001", "15000000002", "15000000022", "18900000003"}));
}

void tst_NumberListModel::swapAndAdjust()
{
    NumberListModel model;
    model.setNumberList({QStringLiteral("1300000"), QStringLiteral("1500000"), QStringLiteral("1890000")},
                        {{QStringLiteral("0001"), QStringLiteral("0011")}, {QStringLiteral("0002")},
                         {QStringLiteral("0003")}});
    // swap exchanges whole entries, segment and suffix list together, and the rows follow.
    model.swap(0, 2);
    QCOMPARE(model.getSegments(), (QStringList{"1890000", "1500000", "1300000"}));
    QCOMPARE(rows(model), (QStringList{"18900000003", "15000000002", "13000000001", "13000000011"}));

    // Sift-down of the root: the larger child rises.
    model.swap(0, 2);
    // With a heap size of 3, the root 1300000 trades places with 1890000, the larger of its two
    // children, which leaves the list as shown below.
    model.heapAdjust(0, 3);
    QCOMPARE(model.getSegments(), (QStringList{"1890000", "1500000", "1300000"}));
    QCOMPARE(model.getNumbers(),
             (QList<QStringList>{{"0003"}, {"0002"}, {"0001", "0011"}}));
    QCOMPARE(rows(model), (QStringList{"18900000003", "15000000002", "13000000001", "13000000011"}));
}

// Runs the tests on a core application without any GUI.
QTEST_GUILESS_MAIN(tst_NumberListModel)
#include "tst_NumberListModel.moc"
