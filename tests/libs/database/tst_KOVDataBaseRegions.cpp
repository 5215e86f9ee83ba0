/*
 * Tests KOVDataBase's segment and region lookups: counts, area codes, region lists, lookups by
 * city, range and carrier, and grouping of segment lists by province, city or prefix. init empties
 * num.mseg and loads eleven segments from a GBK file through updateBaseSegInfo. It then fills
 * sys.corp_prefix with quoted prefix lists for each carrier code, through setPrefixes. The data
 * holds six Shenzhen segments with area code 0755, one each for Guangzhou and Beijing, two O'Neil
 * rows with different area codes, and 1770000 with empty fields. Several rows pass names or bounds
 * containing quotes, which are expected to match only as text.
 */
#include "DbTestFixture.h"
#include "GbkTestFile.h"
#include "SqlTestHelpers.h"

#include <database/KOVDataBase.h>

#include <QtTest>

#include <memory>

class tst_KOVDataBaseRegions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void countsAndRegions();
    void emptyCityTable();
    void singleLookups();
    void citySegments();
    void rangeIncludesBothBounds_data();
    void rangeIncludesBothBounds();
    void carrierFilter_data();
    void carrierFilter();
    void grouping();
    void groupCount_data();
    void groupCount();

private:
    // Made once in initTestCase; init reloads the segments before each test and data row.
    std::unique_ptr<DbTestFixture> m_fixture;
    QTemporaryDir m_dir;
};

namespace {

// The name given to a segment whose row has an empty province or city.
const QString kUnknown = QStringLiteral("未知地区");

// Each argument is one text holding a comma-separated list of quoted prefixes, stored as a single
// value for its carrier code. Deleting first leaves exactly three rows. The results of exec are
// not checked.
void setPrefixes(const QString &cmcc, const QString &cutc, const QString &ctcc)
{
    SqlTest::exec(QStringLiteral("delete from sys.corp_prefix"));
    SqlTest::exec(QStringLiteral("insert into sys.corp_prefix values('CMCC',?)"), {cmcc});
    SqlTest::exec(QStringLiteral("insert into sys.corp_prefix values('CUTC',?)"), {cutc});
    SqlTest::exec(QStringLiteral("insert into sys.corp_prefix values('CTCC',?)"), {ctcc});
}

} // namespace

void tst_KOVDataBaseRegions::initTestCase()
{
    m_fixture = std::make_unique<DbTestFixture>();
    QVERIFY(m_fixture->isOpen());
    QVERIFY(m_dir.isValid());
}

void tst_KOVDataBaseRegions::init()
{
    const QString file = m_dir.filePath(QStringLiteral("base.csv"));
    QVERIFY(GbkTestFile::write(file, {QStringLiteral("1340000,广东,深圳,0755"),
                                      QStringLiteral("1349000,广东,深圳,0755"),
                                      QStringLiteral("1349999,广东,深圳,0755"),
                                      QStringLiteral("1350000,广东,深圳,0755"),
                                      QStringLiteral("1300000,广东,深圳,0755"),
                                      QStringLiteral("1330000,广东,深圳,0755"),
                                      QStringLiteral("1390000,广东,广州,020"),
                                      QStringLiteral("1390001,北京,北京,010"),
                                      QStringLiteral("1390002,广东,O'Neil,0999"),
                                      QStringLiteral("1390003,广东,O'Neil,0998"),
                                      QStringLiteral("1770000,,,")}));
    // A table of these segments alone: the delivered one does not give way to so few.
    QVERIFY(SqlTest::exec(QStringLiteral("delete from num.mseg")));
    QVERIFY(KOVDataBase::updateBaseSegInfo(QStringLiteral("t"), file));
    // All eleven segments are counted, including 1770000 with its empty fields.
    QCOMPARE(KOVDataBase::getSegCount(), 11);
    setPrefixes(QStringLiteral("'134','135','139'"), QStringLiteral("'130','131'"),
                QStringLiteral("'133','153'"));
}

void tst_KOVDataBaseRegions::countsAndRegions()
{
    // Six distinct codes, the empty one coming from 1770000; sorted because the order is not
    // relied on.
    QStringList codes = KOVDataBase::getSegAreaCodes();
    codes.sort();
    QCOMPARE(codes, QStringList({QString(), QStringLiteral("010"), QStringLiteral("020"),
                                 QStringLiteral("0755"), QStringLiteral("0998"),
                                 QStringLiteral("0999")}));

    const QList<QStringList> regions = KOVDataBase::getRegionInfo();
    QCOMPARE(regions.size(), 2);
    // The two lists run in parallel: entry i of the provinces list belongs to entry i of the
    // cities list.
    const QStringList &cities = regions.at(0);
    const QStringList &provinces = regions.at(1);
    // Six entries, one for each distinct city and area code pair: Shenzhen, Guangzhou, Beijing,
    // O'Neil with 0999, O'Neil with 0998, and the empty one.
    QCOMPARE(cities.size(), 6);
    QCOMPARE(provinces.size(), 6);
    // Provinces in descending order; the city with two area codes is listed twice.
    QStringList sorted = provinces;
    std::sort(sorted.begin(), sorted.end(), std::greater<QString>());
    QCOMPARE(provinces, sorted);
    QCOMPARE(cities.count(QStringLiteral("O'Neil")), 2);
    QCOMPARE(provinces.at(cities.indexOf(QStringLiteral("北京"))), QStringLiteral("北京"));
    QCOMPARE(provinces.at(cities.indexOf(QStringLiteral("广州"))), QStringLiteral("广东"));
}

void tst_KOVDataBaseRegions::emptyCityTable()
{
    // Emptying num.city alone brings the count and every region list to empty; getRegionInfo still
    // returns two lists.
    QVERIFY(SqlTest::exec(QStringLiteral("delete from num.city")));
    QCOMPARE(KOVDataBase::getSegCount(), 0);
    QCOMPARE(KOVDataBase::getRegionInfo(), QList<QStringList>({QStringList(), QStringList()}));
    QCOMPARE(KOVDataBase::getSegAreaCodes(), QStringList());
}

void tst_KOVDataBaseRegions::singleLookups()
{
    QCOMPARE(KOVDataBase::getAreaCodeByCityName(QStringLiteral("广州")), QStringLiteral("020"));
    // An unknown city gives an empty code, not an error.
    QCOMPARE(KOVDataBase::getAreaCodeByCityName(QStringLiteral("杭州")), QString());
    QCOMPARE(KOVDataBase::getAreaCodeByCityName(QStringLiteral("x' or '1'='1")), QString());
    // The result is three entries, ending with the area code; a segment not in the table gives an
    // empty list.
    QCOMPARE(KOVDataBase::getCityBySegment(QStringLiteral("1390001")),
             QStringList({QStringLiteral("北京"), QStringLiteral("北京"), QStringLiteral("010")}));
    QCOMPARE(KOVDataBase::getCityBySegment(QStringLiteral("1500000")), QStringList());
}

void tst_KOVDataBaseRegions::citySegments()
{
    // Returned in ascending order, although 1300000 and 1330000 were loaded after 1350000.
    QCOMPARE(KOVDataBase::getSegmentByCityAll(QStringLiteral("深圳")),
             QStringList({QStringLiteral("1300000"), QStringLiteral("1330000"),
                          QStringLiteral("1340000"), QStringLiteral("1349000"),
                          QStringLiteral("1349999"), QStringLiteral("1350000")}));
    // A quote in a name is matched, never taken for statement text.
    QCOMPARE(KOVDataBase::getSegmentByCityAll(QStringLiteral("O'Neil")),
             QStringList({QStringLiteral("1390002"), QStringLiteral("1390003")}));
    QCOMPARE(KOVDataBase::getSegmentByCityAll(QStringLiteral("x' or '1'='1")), QStringList());
    QCOMPARE(KOVDataBase::getSegmentByCityAll(QStringLiteral("杭州")), QStringList());
}

void tst_KOVDataBaseRegions::rangeIncludesBothBounds_data()
{
    QTest::addColumn<QString>("lowest");
    QTest::addColumn<QString>("highest");
    QTest::addColumn<QStringList>("expected");
    // Both bounds are inclusive: three of Shenzhen's six segments lie from 1340000 to 1349999.
    QTest::newRow("both bounds") << QStringLiteral("1340000") << QStringLiteral("1349999")
                                 << QStringList({QStringLiteral("1340000"), QStringLiteral("1349000"),
                                                 QStringLiteral("1349999")});
    QTest::newRow("one segment") << QStringLiteral("1349000") << QStringLiteral("1349000")
                                 << QStringList({QStringLiteral("1349000")});
    // The bounds are not swapped, so a reversed range matches nothing.
    QTest::newRow("lowest above highest")
        << QStringLiteral("1350000") << QStringLiteral("1340000") << QStringList();
    // Compared as the text it is; pasted, it would have widened the range to the whole city.
    QTest::newRow("quoted bound") << QStringLiteral("1340000") << QStringLiteral("1340000' or '1'='1")
                                  << QStringList({QStringLiteral("1340000")});
}

void tst_KOVDataBaseRegions::rangeIncludesBothBounds()
{
    QFETCH(QString, lowest);
    QFETCH(QString, highest);
    QFETCH(QStringList, expected);
    QCOMPARE(KOVDataBase::getSegmentByCityAndRange(QStringLiteral("深圳"), lowest, highest),
             expected);
}

void tst_KOVDataBaseRegions::carrierFilter_data()
{
    QTest::addColumn<QString>("cmcc");
    QTest::addColumn<QString>("ctcc");
    QTest::addColumn<QString>("carrier");
    QTest::addColumn<QStringList>("expected");

    const QString cmcc = QStringLiteral("'134','135','139'");
    const QString ctcc = QStringLiteral("'133','153'");
    // Shenzhen holds 1300000, 1330000, 1340000, 1349000, 1349999 and 1350000. Although 134 is in
    // CMCC's list, the 1349 segments go to CTCC, so CMCC gets only 1340000 and 1350000.
    QTest::newRow("CMCC never has 1349")
        << cmcc << ctcc << QStringLiteral("CMCC")
        << QStringList({QStringLiteral("1340000"), QStringLiteral("1350000")});
    QTest::newRow("CTCC has 1349 without 134 in its list")
        << cmcc << ctcc << QStringLiteral("CTCC")
        << QStringList({QStringLiteral("1330000"), QStringLiteral("1349000"),
                        QStringLiteral("1349999")});
    QTest::newRow("CTCC with 134 in its list too")
        << cmcc << QStringLiteral("'133','134'") << QStringLiteral("CTCC")
        << QStringList({QStringLiteral("1330000"), QStringLiteral("1340000"),
                        QStringLiteral("1349000"), QStringLiteral("1349999")});
    // Even with an empty list, CTCC still gets the 1349 segments.
    QTest::newRow("CTCC with an empty list") << cmcc << QString() << QStringLiteral("CTCC")
                                             << QStringList({QStringLiteral("1349000"),
                                                             QStringLiteral("1349999")});
    QTest::newRow("CUTC") << cmcc << ctcc << QStringLiteral("CUTC")
                          << QStringList({QStringLiteral("1300000")});
    QTest::newRow("CMCC with an empty list") << QString() << ctcc << QStringLiteral("CMCC")
                                             << QStringList();
    // The list entries must be quoted literals; bare numbers match nothing.
    QTest::newRow("unquoted prefixes never match")
        << QStringLiteral("134,135") << ctcc << QStringLiteral("CMCC") << QStringList();
    QTest::newRow("blanks around the literals") << QStringLiteral(" '134' ,\n'135'") << ctcc
                                                << QStringLiteral("CMCC")
                                                << QStringList({QStringLiteral("1340000"),
                                                                QStringLiteral("1350000")});
    // A list containing statement text matches nothing.
    QTest::newRow("statement text in a list is not run")
        << QStringLiteral("'135') or (1=1") << ctcc << QStringLiteral("CMCC") << QStringList();
    // Carrier codes match case-sensitively, and an unknown or empty code gives an empty list.
    QTest::newRow("lower-case code") << cmcc << ctcc << QStringLiteral("cmcc") << QStringList();
    QTest::newRow("unknown code") << cmcc << ctcc << QStringLiteral("XNTC") << QStringList();
    QTest::newRow("empty code") << cmcc << ctcc << QString() << QStringList();
}

void tst_KOVDataBaseRegions::carrierFilter()
{
    QFETCH(QString, cmcc);
    QFETCH(QString, ctcc);
    QFETCH(QString, carrier);
    QFETCH(QStringList, expected);
    // CUTC's list stays fixed; only the CMCC and CTCC lists vary between data rows.
    setPrefixes(cmcc, QStringLiteral("'130','131'"), ctcc);
    QCOMPARE(KOVDataBase::getSegmentByCityAndCorp(QStringLiteral("深圳"), carrier), expected);
}

void tst_KOVDataBaseRegions::grouping()
{
    const QStringList first = {QStringLiteral("1390001"), QStringLiteral("1340000"),
                               QStringLiteral("1770000"), QStringLiteral("1500000"),
                               QStringLiteral("1340000")};
    // The duplicate 1340000 gives a single key, 1500000 is not in the table and is left out, and
    // 1770000 with its empty province gets kUnknown.
    const QMap<QString, QString> provinces = KOVDataBase::groupSegmentIntoProvince(first);
    QCOMPARE(provinces, (QMap<QString, QString>{{QStringLiteral("1340000"), QStringLiteral("广东")},
                                                {QStringLiteral("1390001"), QStringLiteral("北京")},
                                                {QStringLiteral("1770000"), kUnknown}}));

    const QStringList second = {QStringLiteral("1390000"), QStringLiteral("1770000")};
    const QMap<QString, QString> cities = KOVDataBase::groupSegmentIntoCity(second);
    QCOMPARE(cities, (QMap<QString, QString>{{QStringLiteral("1390000"), QStringLiteral("广州")},
                                             {QStringLiteral("1770000"), kUnknown}}));

    QCOMPARE(KOVDataBase::groupSegmentIntoCity(QStringList()), (QMap<QString, QString>()));
    QCOMPARE(KOVDataBase::groupSegmentIntoProvince(QStringList()), (QMap<QString, QString>()));
}

void tst_KOVDataBaseRegions::groupCount_data()
{
    // Group g holds segments 1300000 + g*10000 onwards, so with three-digit prefixes it counts
    // under "13g".
    QTest::addColumn<QList<int>>("groups"); // segments per prefix "130", "131", ...
    QTest::addColumn<int>("prefixLength");
    QTest::addColumn<QString>("expected");
    // Both rows have 1000 segments and a group above 500, yet only 700 against 300 is reported.
    // Groups are written as "prefix,count;".
    QTest::newRow("700/300 keeps the large group") << QList<int>{700, 300} << 3
                                                   << QStringLiteral("130,700;");
    QTest::newRow("699/301 is not enough") << QList<int>{699, 301} << 3 << QString();
    QTest::newRow("exactly 500 is not large") << QList<int>{500} << 3 << QString();
    QTest::newRow("501 is large") << QList<int>{501} << 3 << QStringLiteral("130,501;");
    QTest::newRow("fewer than 501 segments") << QList<int>{200, 100} << 3 << QString();
    QTest::newRow("several large groups")
        << QList<int>{600, 10, 700} << 3 << QStringLiteral("130,600;132,700;");
    // With two-digit prefixes the 600 and 10 segments both fall under "13" and count together as
    // 610.
    QTest::newRow("prefix length 2") << QList<int>{600, 10} << 2 << QStringLiteral("13,610;");
    QTest::newRow("empty list") << QList<int>{} << 3 << QString();
}

void tst_KOVDataBaseRegions::groupCount()
{
    QFETCH(QList<int>, groups);
    QFETCH(int, prefixLength);
    QFETCH(QString, expected);
    QList<QVariant> segments;
    for (int group = 0; group < groups.size(); ++group) {
        // For example, group 2 with i = 5 gives 1320005.
        for (int i = 0; i < groups.at(group); ++i)
            segments.append(QString::number(1300000 + group * 10000 + i));
    }
    QCOMPARE(KOVDataBase::getSegmentsGroupCount(segments, prefixLength), expected);
    // The scratch table used for counting is left empty after the call.
    QCOMPARE(SqlTest::value(QStringLiteral("select count(*) from tmp_segs_for_count")).toInt(), 0);
}

QTEST_GUILESS_MAIN(tst_KOVDataBaseRegions)
#include "tst_KOVDataBaseRegions.moc"
