/*
 * Runs BoundSetting::value and BoundSetting::milliseconds on one environment variable per row,
 * with 5000 as the default, and expects only a positive number to replace it; every other setting,
 * unset included, leaves 5000.
 */
#include <base/BoundSetting.h>

#include <ScopedEnvironment.h>

#include <QtTest>

#include <limits>

class tst_BoundSetting : public QObject
{
    Q_OBJECT

private slots:
    void environmentOverridesOnlyWithAPositiveNumber_data();
    void environmentOverridesOnlyWithAPositiveNumber();
};

void tst_BoundSetting::environmentOverridesOnlyWithAPositiveNumber_data()
{
    QTest::addColumn<QByteArray>("setting"); // null: unset
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("milliseconds");

    QTest::newRow("unset") << QByteArray() << qint64(5000) << 5000;
    QTest::newRow("positive") << QByteArray("2000") << qint64(2000) << 2000;
    // Zero is not positive, so it falls back to the default just as a negative number does.
    QTest::newRow("zero") << QByteArray("0") << qint64(5000) << 5000;
    QTest::newRow("negative") << QByteArray("-1") << qint64(5000) << 5000;
    QTest::newRow("not a number") << QByteArray("2s") << qint64(5000) << 5000;
    QTest::newRow("empty") << QByteArray("") << qint64(5000) << 5000;
    // 4294967296 is 2^32 and does not fit in an int: value returns it whole as a qint64, while
    // milliseconds is expected to return the largest int.
    QTest::newRow("beyond a timer's range") << QByteArray("4294967296") << qint64(4294967296)
                                            << std::numeric_limits<int>::max();
}

void tst_BoundSetting::environmentOverridesOnlyWithAPositiveNumber()
{
    QFETCH(QByteArray, setting);
    QFETCH(qint64, value);
    QFETCH(int, milliseconds);
    const ScopedEnvironment environment("KOV_TEST_BOUND", setting);
    QCOMPARE(BoundSetting::value("KOV_TEST_BOUND", 5000), value);
    QCOMPARE(BoundSetting::milliseconds("KOV_TEST_BOUND", 5000), milliseconds);
}

QTEST_GUILESS_MAIN(tst_BoundSetting)
#include "tst_BoundSetting.moc"
