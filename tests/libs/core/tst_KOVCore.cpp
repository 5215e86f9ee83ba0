/*
 * Checks that KOVCore::getBatchGroups counts batches by rounding total divided by size up, with a
 * zero total still giving one batch. The rows cover exact multiples, one item over, size one, and
 * a total near the int limit, where 2000000000 / 3 rounds up to 666666667.
 */
#include <core/engine/KOVCore.h>

#include <QtTest>

class tst_KOVCore : public QObject
{
    Q_OBJECT

private slots:
    void getBatchGroups_data();
    void getBatchGroups();
};

void tst_KOVCore::getBatchGroups_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("groups");

    QTest::newRow("nothing is still one batch") << 0 << 100 << 1;
    QTest::newRow("one item") << 1 << 100 << 1;
    QTest::newRow("exactly one batch") << 100 << 100 << 1;
    QTest::newRow("one over") << 101 << 100 << 2;
    QTest::newRow("two and a half") << 250 << 100 << 3;
    QTest::newRow("exact multiple") << 300 << 100 << 3;
    QTest::newRow("size one") << 7 << 1 << 7;
    QTest::newRow("large") << 2000000000 << 3 << 666666667;
}

void tst_KOVCore::getBatchGroups()
{
    QFETCH(int, total);
    QFETCH(int, size);
    QFETCH(int, groups);
    QCOMPARE(KOVCore::getBatchGroups(total, size), groups);
}

QTEST_GUILESS_MAIN(tst_KOVCore)
#include "tst_KOVCore.moc"
