/*
 * Exercises KOVDataBase's phone-segment tables. initTestCase loads a fixed base table of six
 * segments from a GBK CSV and fills the carrier prefix table. Each case then loads dynamic figures
 * for an area code from a CSV or a list and reads them back by city: in full, by segment range, by
 * carrier code, or by carrier and age limit. init empties SEG_DYNAMIC and its update log, so every
 * case starts with no figures and no check dates. A row reads as the segment, seven figures and an
 * empty last field. A segment without figures reads "0,0,0,0,0,0,-1".
 */
#include "DbTestFixture.h"
#include "GbkTestFile.h"
#include "SqlTestHelpers.h"

#include <database/KOVDataBase.h>

#include <QtTest>

#include <memory>

class tst_KOVDataBaseDynamic : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void segmentWithoutFigures();
    void loadArea();
    void areasAreKeptApart();
    void unusableFileChangesNothing_data();
    void unusableFileChangesNothing();
    void fileAboveSizeLimitChangesNothing();
    void singleSegmentList();
    void rangeAndCarrier_data();
    void rangeAndCarrier();
    void ageLimit_data();
    void ageLimit();

private:
    void load(const QString &date, const QString &area, const QStringList &lines);
    static QMap<QString, QString> rowsBySegment(const QStringList &rows);

    std::unique_ptr<DbTestFixture> m_fixture;
    // Holds every CSV the cases write; QTemporaryDir removes it when the test object is destroyed.
    QTemporaryDir m_dir;
};

void tst_KOVDataBaseDynamic::initTestCase()
{
    m_fixture = std::make_unique<DbTestFixture>();
    QVERIFY(m_fixture->isOpen());
    QVERIFY(m_dir.isValid());

    const QString file = m_dir.filePath(QStringLiteral("base.csv"));
    // Each line is segment, province, city and area code: four segments in 0755 and two in 020.
    // The 1330000 segment is in Shenzhen but outside the loaded ranges.
    QVERIFY(GbkTestFile::write(file, {QStringLiteral("1340000,广东,深圳,0755"),
                                      QStringLiteral("1349000,广东,深圳,0755"),
                                      QStringLiteral("1350000,广东,深圳,0755"),
                                      QStringLiteral("1330000,广东,深圳,0755"),
                                      QStringLiteral("1390000,广东,广州,020"),
                                      QStringLiteral("1390001,广东,广州,020")}));
    // A table of these segments alone: the delivered one does not give way to so few.
    QVERIFY(SqlTest::exec(QStringLiteral("delete from num.mseg")));
    // The count of 6 shows the table holds exactly the file's lines after the delete above.
    QVERIFY(KOVDataBase::updateBaseSegInfo(QStringLiteral("t"), file));
    QCOMPARE(KOVDataBase::getSegCount(), 6);
    SqlTest::exec(QStringLiteral("delete from sys.corp_prefix"));
    // The second column is a quoted, comma-separated prefix list. Doubled quotes put the inner
    // quotes into the SQL literal, giving '134','135' here.
    SqlTest::exec(QStringLiteral("insert into sys.corp_prefix values('CMCC','''134'',''135''')"));
    SqlTest::exec(QStringLiteral("insert into sys.corp_prefix values('CUTC','''130''')"));
    SqlTest::exec(QStringLiteral("insert into sys.corp_prefix values('CTCC','''133''')"));
}

void tst_KOVDataBaseDynamic::init()
{
    QVERIFY(SqlTest::exec(QStringLiteral("delete from SEG_DYNAMIC")));
    QVERIFY(SqlTest::exec(QStringLiteral("delete from SEG_DYNAMIC_UPDATE_LOG")));
}

void tst_KOVDataBaseDynamic::load(const QString &date, const QString &area,
                                  const QStringList &lines)
{
    const QString file = m_dir.filePath(area + QStringLiteral(".csv"));
    // Written with CRLF line ends, which the loader has to strip.
    QVERIFY(GbkTestFile::write(file, lines, QStringLiteral("\r\n")));
    QVERIFY(KOVDataBase::updateDynamicSegInfo(date, area, file));
}

// Keys each row by its first field. A repeated segment keeps its last row, and QMap's sorted keys
// make comparisons independent of row order.
QMap<QString, QString> tst_KOVDataBaseDynamic::rowsBySegment(const QStringList &rows)
{
    QMap<QString, QString> result;
    for (const QString &row : rows)
        result.insert(row.section(QLatin1Char(','), 0, 0), row);
    return result;
}

void tst_KOVDataBaseDynamic::segmentWithoutFigures()
{
    const QStringList rows = KOVDataBase::getSegmentDynamicByCityAll(QStringLiteral("广州"));
    QCOMPARE(rowsBySegment(rows).value(QStringLiteral("1390000")),
             QStringLiteral("1390000,0,0,0,0,0,0,-1,"));
    // Both 020 segments come back although no figures were loaded.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.first().split(QLatin1Char(',')).size(), 9);
    QCOMPARE(rows.first().split(QLatin1Char(',')).last(), QString());
    QCOMPARE(KOVDataBase::getCitySegLastCheckDate(QStringLiteral("020")), QString());
    // A quote in a city name is matched, never taken for statement text.
    QCOMPARE(KOVDataBase::getSegmentDynamicByCityAll(QStringLiteral("x' or '1'='1")),
             QStringList());
}

void tst_KOVDataBaseDynamic::loadArea()
{
    // The lines cover nine fields with "07", an empty figure, a four-field line, a blank line, and
    // a repeat of 1340000. The short line is skipped, so 1350000 keeps the default figures.
    load(QStringLiteral("2024-05-01"), QStringLiteral("0755"),
         {QStringLiteral("1340000,50,20,10,20,07,3,0,extra"),
          QStringLiteral("1349000,60,,10,10,100,5,2"),
          QStringLiteral("1350000,1,1,1"),
          QString(),
          QStringLiteral("1340000,55.5,20,10,14.5,8,4,1")});
    const QMap<QString, QString> rows =
        rowsBySegment(KOVDataBase::getSegmentDynamicByCityAll(QStringLiteral("深圳")));
    // Four rows: the three in the file plus 1330000, which has no figures.
    QCOMPARE(rows.size(), 4);
    // A repeated segment keeps its last line and costs no other line its figures.
    QCOMPARE(rows.value(QStringLiteral("1340000")), QStringLiteral("1340000,55.5,20,10,14.5,8,4,1,"));
    QCOMPARE(rows.value(QStringLiteral("1349000")), QStringLiteral("1349000,60,,10,10,100,5,2,"));
    QCOMPARE(rows.value(QStringLiteral("1350000")), QStringLiteral("1350000,0,0,0,0,0,0,-1,"));
    QCOMPARE(KOVDataBase::getCitySegLastCheckDate(QStringLiteral("0755")),
             QStringLiteral("2024-05-01"));

    load(QStringLiteral("2024-05-02"), QStringLiteral("0755"),
         {QStringLiteral("1350000,1,2,3,4,07,6,0")});
    // The reload fills 1350000 and reads "07" back as 7, while "55.5" and an empty figure are kept
    // as given.
    QCOMPARE(rowsBySegment(KOVDataBase::getSegmentDynamicByCityAll(QStringLiteral("深圳")))
                 .value(QStringLiteral("1350000")),
             QStringLiteral("1350000,1,2,3,4,7,6,0,"));
}

void tst_KOVDataBaseDynamic::areasAreKeptApart()
{
    load(QStringLiteral("2024-05-01"), QStringLiteral("0755"),
         {QStringLiteral("1340000,1,1,1,1,1,1,1"), QStringLiteral("1349000,2,2,2,2,2,2,2")});
    load(QStringLiteral("2024-05-01"), QStringLiteral("020"),
         {QStringLiteral("1390000,3,3,3,3,3,3,3")});
    // Only 1340000 carries the figures of ones.
    QCOMPARE(KOVDataBase::getSegmentDynamicByCityAll(QStringLiteral("深圳"))
                 .filter(QStringLiteral(",1,1,1,1,1,1,1,"))
                 .size(),
             1);

    // Reloading an area replaces the figures of the segments it names, nothing else.
    load(QStringLiteral("2024-05-03"), QStringLiteral("0755"),
         {QStringLiteral("1349000,9,9,9,9,9,9,0")});
    const QMap<QString, QString> shenzhen =
        rowsBySegment(KOVDataBase::getSegmentDynamicByCityAll(QStringLiteral("深圳")));
    QCOMPARE(shenzhen.value(QStringLiteral("1340000")), QStringLiteral("1340000,1,1,1,1,1,1,1,"));
    QCOMPARE(shenzhen.value(QStringLiteral("1349000")), QStringLiteral("1349000,9,9,9,9,9,9,0,"));
    QCOMPARE(rowsBySegment(KOVDataBase::getSegmentDynamicByCityAll(QStringLiteral("广州")))
                 .value(QStringLiteral("1390000")),
             QStringLiteral("1390000,3,3,3,3,3,3,3,"));

    QCOMPARE(KOVDataBase::getCitySegLastCheckDate(QStringLiteral("0755")),
             QStringLiteral("2024-05-03"));
    QCOMPARE(KOVDataBase::getCitySegLastCheckDate(QStringLiteral("020")),
             QStringLiteral("2024-05-01"));
    // The reload leaves one log row for 0755, holding the newer date.
    QCOMPARE(SqlTest::value(QStringLiteral("select count(*) from SEG_DYNAMIC_UPDATE_LOG "
                                           "where areacode='0755'"))
                 .toInt(),
             1);
}

void tst_KOVDataBaseDynamic::unusableFileChangesNothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    // Missing file, empty file, and a file whose only data line has seven fields. Each must return
    // false for both areas.
    QTest::newRow("missing file") << QStringLiteral("nowhere/missing.csv") << QByteArray();
    QTest::newRow("empty file") << QStringLiteral("empty.csv") << QByteArray();
    QTest::newRow("short lines only")
        << QStringLiteral("short.csv")
        << GbkTestFile::encode({QStringLiteral("1340000,9,9,9,9,9,9"), QString()});
}

void tst_KOVDataBaseDynamic::unusableFileChangesNothing()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    load(QStringLiteral("2024-05-01"), QStringLiteral("0755"),
         {QStringLiteral("1340000,1,1,1,1,1,1,1")});
    const QStringList before = KOVDataBase::getSegmentDynamicByCityAll(QStringLiteral("深圳"));

    // The "nowhere" directory is never created, so that case reads a path with no file.
    if (!file.startsWith(QLatin1String("nowhere"))) {
        QFile out(m_dir.filePath(file));
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(content);
    }
    // Both area codes are tried, so neither an area with figures nor one without gains a date.
    QVERIFY(!KOVDataBase::updateDynamicSegInfo(QStringLiteral("2024-06-01"), QStringLiteral("0755"),
                                               m_dir.filePath(file)));
    QVERIFY(!KOVDataBase::updateDynamicSegInfo(QStringLiteral("2024-06-01"), QStringLiteral("020"),
                                               m_dir.filePath(file)));

    QCOMPARE(KOVDataBase::getSegmentDynamicByCityAll(QStringLiteral("深圳")), before);
    QCOMPARE(KOVDataBase::getCitySegLastCheckDate(QStringLiteral("0755")),
             QStringLiteral("2024-05-01"));
    QCOMPARE(KOVDataBase::getCitySegLastCheckDate(QStringLiteral("020")), QString());
}

void tst_KOVDataBaseDynamic::fileAboveSizeLimitChangesNothing()
{
    load(QStringLiteral("2024-05-01"), QStringLiteral("0755"), {QStringLiteral("1340000,1,1,1,1,1,1,1")});
    const QStringList before = KOVDataBase::getSegmentDynamicByCityAll(QStringLiteral("深圳"));

    // Figure lines, then a sparse run of zero bytes to one byte above 64 MiB.
    QFile big(m_dir.filePath(QStringLiteral("big.csv")));
    QVERIFY(big.open(QIODevice::WriteOnly | QIODevice::Truncate));
    big.write(GbkTestFile::encode({QStringLiteral("1340000,2,2,2,2,2,2,2")}));
    // resize pads with zero bytes, so the file starts with a valid line but is one byte over 64
    // MiB.
    QVERIFY(big.resize(64 * 1024 * 1024 + 1));
    big.close();
    // The size alone makes the load fail, although the first line is usable.
    QVERIFY(!KOVDataBase::updateDynamicSegInfo(QStringLiteral("2024-06-01"), QStringLiteral("0755"), big.fileName()));
    QVERIFY(big.remove());

    QCOMPARE(KOVDataBase::getSegmentDynamicByCityAll(QStringLiteral("深圳")), before);
    QCOMPARE(KOVDataBase::getCitySegLastCheckDate(QStringLiteral("0755")), QStringLiteral("2024-05-01"));
}

void tst_KOVDataBaseDynamic::singleSegmentList()
{
    // The list overload takes the segment and seven figures, as one line of a file.
    QVERIFY(KOVDataBase::updateDynamicSegInfo(QStringLiteral("2024-05-01"),
                                              QStringList({QStringLiteral("1390001"), QStringLiteral("1"),
                                                           QStringLiteral("2"), QStringLiteral("3"),
                                                           QStringLiteral("4"), QStringLiteral("5"),
                                                           QStringLiteral("6"), QStringLiteral("0")})));
    // Too short a list is ignored.
    QVERIFY(!KOVDataBase::updateDynamicSegInfo(QStringLiteral("2024-05-01"),
                                               QStringList({QStringLiteral("1390000"), QStringLiteral("1")})));
    const QMap<QString, QString> rows =
        rowsBySegment(KOVDataBase::getSegmentDynamicByCityAll(QStringLiteral("广州")));
    QCOMPARE(rows.value(QStringLiteral("1390001")), QStringLiteral("1390001,1,2,3,4,5,6,0,"));
    QCOMPARE(rows.value(QStringLiteral("1390000")), QStringLiteral("1390000,0,0,0,0,0,0,-1,"));
    // The list overload sets no check date for the area.
    QCOMPARE(KOVDataBase::getCitySegLastCheckDate(QStringLiteral("020")), QString());
}

void tst_KOVDataBaseDynamic::rangeAndCarrier_data()
{
    // An empty carrier selects the range reader, with 1340000 and 1349000 as bounds.
    QTest::addColumn<QString>("carrier"); // empty: the range reader
    QTest::addColumn<QStringList>("segments");
    QTest::newRow("range includes both bounds")
        << QString() << QStringList({QStringLiteral("1340000"), QStringLiteral("1349000")});
    QTest::newRow("CMCC") << QStringLiteral("CMCC")
                          << QStringList({QStringLiteral("1340000"), QStringLiteral("1350000")});
    // Under CTCC, 1349000 is listed, and it is not listed under CMCC, though "134" is a CMCC
    // prefix.
    QTest::newRow("CTCC") << QStringLiteral("CTCC")
                          << QStringList({QStringLiteral("1330000"), QStringLiteral("1349000")});
    // The corp reader finds nothing for a lower-case or unknown code.
    QTest::newRow("lower-case code") << QStringLiteral("cmcc") << QStringList();
    QTest::newRow("unknown code") << QStringLiteral("XNTC") << QStringList();
}

void tst_KOVDataBaseDynamic::rangeAndCarrier()
{
    QFETCH(QString, carrier);
    QFETCH(QStringList, segments);
    load(QStringLiteral("2024-05-01"), QStringLiteral("0755"),
         {QStringLiteral("1349000,2,2,2,2,2,2,2")});
    const QStringList rows =
        carrier.isEmpty()
            ? KOVDataBase::getSegmentDynamicByCityAndRange(
                QStringLiteral("深圳"), QStringLiteral("1340000"), QStringLiteral("1349000"))
            : KOVDataBase::getSegmentDynamicByCityAndCorp(QStringLiteral("深圳"), carrier);
    QStringList found = rowsBySegment(rows).keys();
    QCOMPARE(found, segments);
    // Equal sizes show no segment was returned twice.
    QCOMPARE(rows.size(), segments.size());
    if (segments.contains(QStringLiteral("1349000"))) {
        QCOMPARE(rowsBySegment(rows).value(QStringLiteral("1349000")),
                 QStringLiteral("1349000,2,2,2,2,2,2,2,"));
    }
}

void tst_KOVDataBaseDynamic::ageLimit_data()
{
    QTest::addColumn<QString>("carrier");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("segments");
    // The last figure is the age. Limit 1 keeps age 0, and limit 3 keeps ages 0 and 2 but not 5.
    QTest::newRow("limit 1 keeps age 0") << QStringLiteral("CMCC") << 1
                                         << QStringList({QStringLiteral("1340000")});
    QTest::newRow("limit 3") << QStringLiteral("CMCC") << 3
                             << QStringList({QStringLiteral("1340000"), QStringLiteral("1350000")});
    QTest::newRow("CTCC has 1349") << QStringLiteral("CTCC") << 10
                                   << QStringList({QStringLiteral("1349000")});
    // Unlike the corp reader, getSegmentDynamic returns every segment with figures for an unknown
    // code.
    QTest::newRow("other code restricts no carrier")
        << QStringLiteral("cmcc") << 10
        << QStringList({QStringLiteral("1340000"), QStringLiteral("1349000"),
                        QStringLiteral("1350000")});
}

void tst_KOVDataBaseDynamic::ageLimit()
{
    QFETCH(QString, carrier);
    QFETCH(int, limit);
    QFETCH(QStringList, segments);
    // 1330000 has no figures and so never passes an age limit.
    load(QStringLiteral("2024-05-01"), QStringLiteral("0755"),
         {QStringLiteral("1340000,1,1,1,1,1,1,0"), QStringLiteral("1349000,1,1,1,1,1,1,5"),
          QStringLiteral("1350000,1,1,1,1,1,1,2")});
    // rowsBySegment's sorted keys let the expected lists be compared in ascending order.
    QCOMPARE(rowsBySegment(KOVDataBase::getSegmentDynamic(QStringLiteral("深圳"), carrier, limit))
                 .keys(),
             segments);
}

QTEST_GUILESS_MAIN(tst_KOVDataBaseDynamic)
#include "tst_KOVDataBaseDynamic.moc"
