/*
 * Checks two parts of SegmentValueTable against answers worked out here. rank() rewrites an int
 * array in place, giving each entry its index among the sorted distinct values, and returns how
 * many distinct values there are; the test derives the same ranks with sort, unique and
 * lower_bound. A qint8 table is marked with values, giveMarked passes each marked value once, in
 * ascending order, to a callback, and at() returns what the callback gave, or 0 for an unmarked
 * value.
 */
#include <core/engine/SegmentValueTable_p.h>

#include <QRandomGenerator>
#include <QVector>
#include <QtTest>

#include <algorithm>

class tst_SegmentValueTable : public QObject
{
    Q_OBJECT

private slots:
    void rankGivesEachValueItsPlaceAmongTheDistinct_data();
    void rankGivesEachValueItsPlaceAmongTheDistinct();
    void marksGetTheirMeaningInAscendingOrder();
};

void tst_SegmentValueTable::rankGivesEachValueItsPlaceAmongTheDistinct_data()
{
    QTest::addColumn<QVector<int>>("values");

    QTest::newRow("one value") << QVector<int>{1380013};
    QTest::newRow("ends of the table") << QVector<int>{9999999, 0, 9999999, 0, 1};
    QTest::newRow("repeats out of order") << QVector<int>{1890000, 1300000, 1500000, 1300000};
    // Enough entries for the walks to run on several threads, around a few thousand segments.
    QRandomGenerator random(7);
    QVector<int> many(200000);
    for (int &value : many)
        value = 1300000 + int(random.bounded(5000)) * 137;
    QTest::newRow("200000 entries") << many;
}

void tst_SegmentValueTable::rankGivesEachValueItsPlaceAmongTheDistinct()
{
    QFETCH(QVector<int>, values);
    QVector<int> distinct = values;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());

    QVector<int> ranks = values;
    // rank works on the copy: for {1890000, 1300000, 1500000, 1300000} it leaves {2, 0, 1, 0} and
    // returns 3.
    QCOMPARE(SegmentValueTable<int>::rank(ranks.data(), ranks.size()), distinct.size());
    for (int i = 0; i < values.size(); ++i) {
        const int expected = int(std::lower_bound(distinct.cbegin(), distinct.cend(), values.at(i))
                                 - distinct.cbegin());
        QCOMPARE(ranks.at(i), expected);
    }
}

void tst_SegmentValueTable::marksGetTheirMeaningInAscendingOrder()
{
    SegmentValueTable<qint8> table;
    for (const int value : {9999999, 1380013, 0, 1380013})
        table.mark(value);
    QVector<int> given;
    table.giveMarked([&given](int value) {
        given.append(value);
        // Returning size + 1 starts the given values at 2, so none matches the 0 of an unmarked
        // value.
        return qint8(given.size() + 1);
    });
    QCOMPARE(given, (QVector<int>{0, 1380013, 9999999}));
    QCOMPARE(table.at(0), qint8(2));
    QCOMPARE(table.at(1380013), qint8(3));
    QCOMPARE(table.at(9999999), qint8(4));
    QCOMPARE(table.at(1380012), qint8(0));
}

QTEST_GUILESS_MAIN(tst_SegmentValueTable)
#include "tst_SegmentValueTable.moc"
