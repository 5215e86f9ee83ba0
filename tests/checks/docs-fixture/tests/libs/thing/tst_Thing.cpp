/*
 * Qt Test cases for Thing, whose data function gives two rows: an empty list and one of MaxItems
 * (4096) items.
 */
#include <QtTest>

#include "Thing.h"

class tst_Thing : public QObject
{
    Q_OBJECT

private slots:
    void readsEveryItem_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("empty list") << 0;
        QTest::newRow("a list at the cap") << 4096;
    }
    void readsEveryItem() {}
    void stopsAtTheCap() {}

private:
    // Private and not a slot, so QtTest never runs it as a test.
    void helperIsNoRow() {}
};

QTEST_MAIN(tst_Thing)
#include "tst_Thing.moc"
