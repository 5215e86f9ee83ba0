/*
 * Tests how KOVDataBase replaces the segment recommendation list in SEG_rec from a GBK-encoded CSV
 * file and reads it back. init loads 30 known rows through updateSegRecInfo before every test and
 * data row, so a rejected file shows as the count staying at 30. Reads return a QMultiMap with
 * eleven keys per row. Unfiltered and filtered reads draw at most ten rows, chosen afresh on each
 * call. One test uses the DbOperation hooks setStepPerWritePart and setBetweenParts to make an
 * insert fail midway, and it resets them before checking anything.
 */
#include "DbTestFixture.h"
#include "GbkTestFile.h"
#include "SqlTestHelpers.h"

#include <database/DbOperation_p.h>
#include <database/KOVDataBase.h>
#include <database/RowMapReader.h>

#include <QtTest>

#include <memory>

class tst_KOVDataBaseRecommend : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void fileReplacesAllRows();
    void largeFileIsStoredWhole();
    void rowMapKeys();
    void nullColumnReadsEmpty();
    void filtersDrawAtMostTen_data();
    void filtersDrawAtMostTen();
    void drawsDiffer();
    void unusableFileKeepsRows_data();
    void unusableFileKeepsRows();
    void fileAboveSizeLimitKeepsRows();
    void replacementFailingMidwayKeepsRows();
    void listTheReadsFindIsReplaced_data();
    void listTheReadsFindIsReplaced();

private:
    void load(const QStringList &lines);
    static QStringList lines(const QString &province, const QString &city, int first, int count);

    // Made once in initTestCase; every test reloads the rows through init.
    std::unique_ptr<DbTestFixture> m_fixture;
    // Holds the CSV files written by the tests and is removed together with the test object.
    QTemporaryDir m_dir;
};

void tst_KOVDataBaseRecommend::initTestCase()
{
    m_fixture = std::make_unique<DbTestFixture>();
    QVERIFY(m_fixture->isOpen());
    QVERIFY(m_dir.isValid());
}

void tst_KOVDataBaseRecommend::init()
{
    // 15 Shenzhen rows (1380000 to 1380014), 3 Guangzhou rows (1380100 to 1380102) and 12 Beijing
    // rows (1380200 to 1380211): 30 rows in two provinces, which the filter data rows count on.
    load(lines(QStringLiteral("广东"), QStringLiteral("深圳"), 0, 15)
         + lines(QStringLiteral("广东"), QStringLiteral("广州"), 100, 3)
         + lines(QStringLiteral("北京"), QStringLiteral("北京"), 200, 12));
    QCOMPARE(KOVDataBase::getRecSegs().size(), 30);
}

void tst_KOVDataBaseRecommend::load(const QStringList &fileLines)
{
    const QString file = m_dir.filePath(QStringLiteral("rec.csv"));
    // Lines end in CRLF. As in any helper, a failing QVERIFY returns only from load.
    QVERIFY(GbkTestFile::write(file, fileLines, QStringLiteral("\r\n")));
    QVERIFY(KOVDataBase::updateSegRecInfo(file));
}

// Lines "seg,province,city,zip,s1,s2,s3,s4,sample,rec,day" with distinct shares per field.
QStringList tst_KOVDataBaseRecommend::lines(const QString &province, const QString &city,
                                            int first, int count)
{
    QStringList result;
    for (int i = first; i < first + count; ++i) {
        // The segment is 1380000 plus i, so first 100 with count 3 gives 1380100 to 1380102. Then
        // province and city fill %2 and %3, and the remaining fields are fixed.
        result.append(QStringLiteral("%1,%2,%3,518000,61,22,13,4,900,5,2")
                          .arg(1380000 + i)
                          .arg(province, city));
    }
    return result;
}

void tst_KOVDataBaseRecommend::fileReplacesAllRows()
{
    // Of these lines only the first and last are stored: a twelfth field is tolerated, while the
    // three-field line and the blank line are skipped. None of init's 30 rows survives.
    load({QStringLiteral("1500000,广东,深圳,518000,1,2,3,4,5,6,7,extra"),
          QStringLiteral("1500001,广东,深圳"),
          QString(),
          QStringLiteral("1500002,广东,深圳,518000,1,2,3,4,5,6,7")});
    QStringList segs = KOVDataBase::getRecSegs();
    // Sorted because the test does not rely on the order getRecSegs returns.
    segs.sort();
    QCOMPARE(segs, QStringList({QStringLiteral("1500000"), QStringLiteral("1500002")}));
}

// The new list goes in beside the old one; when a part of it cannot be stored, the old list
// stays whole and nothing of the new one is left.
void tst_KOVDataBaseRecommend::replacementFailingMidwayKeepsRows()
{
    // The table count of the user schema is compared afterwards to show that no staged table is
    // left behind.
    const QStringList before = KOVDataBase::getRecSegs();
    const int tablesBefore = SqlTest::value(QStringLiteral("select count(*) from user.sqlite_master")).toInt();
    bool once = true;
    // The callback below runs between insert parts. On its first call it creates a temporary
    // trigger that aborts every further insert into this process's staging table, whose name ends
    // with the pid.
    DbOperation::setStepPerWritePart(true);
    DbOperation::setBetweenParts([&] {
        // std::exchange returns true only once and sets the flag to false, so the trigger is
        // created just once and the flag proves that the callback ran.
        if (std::exchange(once, false))
            SqlTest::exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON user.SEG_rec_staged_%1 "
                                         "BEGIN SELECT RAISE(ABORT,'refused'); END")
                              .arg(QCoreApplication::applicationPid()));
    });
    const QString file = m_dir.filePath(QStringLiteral("rec.csv"));
    // Three times WriteStepItems rows give several parts, so the trigger takes effect after the
    // first part has gone in.
    const bool written = GbkTestFile::write(
        file, lines(QStringLiteral("广东"), QStringLiteral("深圳"), 1000, 3 * DbOperation::WriteStepItems),
        QStringLiteral("\r\n"));
    const bool stored = KOVDataBase::updateSegRecInfo(file);
    // The hooks are reset before any QVERIFY, because a failing check returns at once and would
    // leave them set for the following tests.
    DbOperation::setStepPerWritePart(false);
    DbOperation::setBetweenParts({});
    QVERIFY(written);
    QVERIFY(!stored);
    QVERIFY(!once);
    QCOMPARE(KOVDataBase::getRecSegs(), before);
    QCOMPARE(SqlTest::value(QStringLiteral("select count(*) from user.sqlite_master")).toInt(), tablesBefore);

    // With the hooks removed, the same lines load fully, so the failed attempt leaves nothing in
    // the way of the next replacement.
    load(lines(QStringLiteral("广东"), QStringLiteral("深圳"), 1000, 3 * DbOperation::WriteStepItems));
    QCOMPARE(KOVDataBase::getRecSegs().size(), 3 * DbOperation::WriteStepItems);
}

// The list may lie in any of the three files: the one unqualified reads find (the first in the
// order they are attached) is the one replaced, whatever its definition's comments hold.
void tst_KOVDataBaseRecommend::listTheReadsFindIsReplaced_data()
{
    QTest::addColumn<QString>("afterName");
    // afterName is placed between the table name and its column list in the CREATE statement.
    QTest::newRow("plain") << QString();
    QTest::newRow("comments holding brackets") << QStringLiteral(" /* made (by hand) */ -- see (notes\n");
}

void tst_KOVDataBaseRecommend::listTheReadsFindIsReplaced()
{
    QFETCH(QString, afterName);
    // A second SEG_rec in the num schema. Unqualified reads find it before the one in user.
    QVERIFY(SqlTest::exec(QStringLiteral("CREATE TABLE num.SEG_rec") + afterName
                          + QStringLiteral(" (seg VARCHAR(7), province VARCHAR(20), "
                                           "city VARCHAR(50), zipcode VARCHAR(10), s1 VARCHAR(20), s2 VARCHAR(20), "
                                           "s3 VARCHAR(20), s4 VARCHAR(20), sample_index VARCHAR(20), "
                                           "rec_index VARCHAR(20), check_day VARCHAR(20))")));
    // Drops the extra table at scope exit, even when a check returns early, so the later tests see
    // user.SEG_rec again.
    const auto drop = qScopeGuard([] { SqlTest::exec(QStringLiteral("DROP TABLE num.SEG_rec")); });
    load(lines(QStringLiteral("广东"), QStringLiteral("深圳"), 500, 5));
    // The unqualified read sees the five new rows, while user.SEG_rec still holds init's 30, so
    // the replacement went to num's table.
    QCOMPARE(KOVDataBase::getRecSegs().size(), 5);
    QCOMPARE(SqlTest::value(QStringLiteral("select count(*) from user.SEG_rec")).toInt(), 30);
}

// More rows than one part of the batch insert binds at a time.
void tst_KOVDataBaseRecommend::largeFileIsStoredWhole()
{
    // Ten thousand rows, 1380000 to 1389999, which needs more than one insert part.
    load(lines(QStringLiteral("广东"), QStringLiteral("深圳"), 0, 10000));
    QStringList segs = KOVDataBase::getRecSegs();
    QCOMPARE(segs.size(), 10000);
    segs.sort();
    QCOMPARE(segs.first(), QStringLiteral("1380000"));
    QCOMPARE(segs.last(), QStringLiteral("1389999"));
    // No row is lost or duplicated between parts.
    QCOMPARE(QSet<QString>(segs.cbegin(), segs.cend()).size(), 10000);
}

void tst_KOVDataBaseRecommend::rowMapKeys()
{
    load({QStringLiteral("1500000,广东,深圳,518000,61,22,13,4,900,5,2")});
    // One row in the table, so the at-most-ten draw returns exactly that row.
    const QMultiMap<QString, QString> map = KOVDataBase::getSegRecInfos();
    QCOMPARE(RowMapReader::rowCount(map), 1);
    // Eleven entries for the eleven fields. The four share columns come back under the keys shi,
    // kong, ting and guan in file order, so 61, 22, 13 and 4 map to them in turn.
    QCOMPARE(map.size(), 11);
    const QMap<QString, QString> expected = {
        {QStringLiteral("seg"), QStringLiteral("1500000")},
        {QStringLiteral("province"), QStringLiteral("广东")},
        {QStringLiteral("city"), QStringLiteral("深圳")},
        {QStringLiteral("zipcode"), QStringLiteral("518000")},
        {QStringLiteral("shi"), QStringLiteral("61")},
        {QStringLiteral("kong"), QStringLiteral("22")},
        {QStringLiteral("ting"), QStringLiteral("13")},
        {QStringLiteral("guan"), QStringLiteral("4")},
        {QStringLiteral("sample_index"), QStringLiteral("900")},
        {QStringLiteral("rec_index"), QStringLiteral("5")},
        {QStringLiteral("check_day"), QStringLiteral("2")}};
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(map.value(it.key()), it.value());
}

void tst_KOVDataBaseRecommend::nullColumnReadsEmpty()
{
    QVERIFY(SqlTest::exec(QStringLiteral("delete from SEG_rec")));
    // Only three columns are set, so the other eight hold NULL.
    QVERIFY(SqlTest::exec(QStringLiteral("insert into SEG_rec(seg,province,city) "
                                         "values('1500000','广东','深圳')")));
    const QMultiMap<QString, QString> map =
        KOVDataBase::getSegRecInfosByCity(QStringLiteral("深圳"));
    // The NULL columns still appear as keys, and their values are empty strings.
    QCOMPARE(map.size(), 11);
    QVERIFY(map.contains(QStringLiteral("shi")));
    QCOMPARE(map.value(QStringLiteral("shi")), QString());
    QCOMPARE(map.value(QStringLiteral("check_day")), QString());
}

void tst_KOVDataBaseRecommend::filtersDrawAtMostTen_data()
{
    QTest::addColumn<QString>("province");
    QTest::addColumn<QString>("city");
    QTest::addColumn<int>("rows");
    // 30 rows in the table, 18 in one province, 12 in the other, 3 and 15 in two cities. Every
    // count above ten is cut to ten.
    QTest::newRow("whole table") << QString() << QString() << 10;
    QTest::newRow("province with 18") << QStringLiteral("广东") << QString() << 10;
    QTest::newRow("province with 12") << QStringLiteral("北京") << QString() << 10;
    QTest::newRow("city with 3") << QString() << QStringLiteral("广州") << 3;
    QTest::newRow("city with 15") << QString() << QStringLiteral("深圳") << 10;
    // Names must match exactly, so a province name with an extra suffix finds nothing.
    QTest::newRow("name spelt otherwise") << QStringLiteral("广东省") << QString() << 0;
    // The quote is compared as part of the name, so no row matches.
    QTest::newRow("quoted name") << QString() << QStringLiteral("x' or '1'='1") << 0;
}

void tst_KOVDataBaseRecommend::filtersDrawAtMostTen()
{
    QFETCH(QString, province);
    QFETCH(QString, city);
    QFETCH(int, rows);
    // A province filter wins over a city filter, and with neither set the whole table is read.
    const QMultiMap<QString, QString> map =
        !province.isEmpty() ? KOVDataBase::getSegRecInfosByProvince(province)
        : !city.isEmpty()   ? KOVDataBase::getSegRecInfosByCity(city)
                            : KOVDataBase::getSegRecInfos();
    QCOMPARE(RowMapReader::rowCount(map), rows);
    QCOMPARE(map.size(), rows * 11);
    for (const QString &value : map.values(QStringLiteral("province")))
        QVERIFY(province.isEmpty() || value == province);
    for (const QString &value : map.values(QStringLiteral("city")))
        QVERIFY(city.isEmpty() || value == city);
    const QStringList segs = map.values(QStringLiteral("seg"));
    // As many distinct segments as rows, so no row is drawn twice in one call.
    QCOMPARE(QSet<QString>(segs.cbegin(), segs.cend()).size(), rows);
}

void tst_KOVDataBaseRecommend::drawsDiffer()
{
    QSet<QString> draws;
    for (int i = 0; i < 10; ++i) {
        // Each draw of ten from the 15 Shenzhen rows is joined into one key; the set collects
        // draws differing in rows or in order.
        draws.insert(KOVDataBase::getSegRecInfosByCity(QStringLiteral("深圳"))
                         .values(QStringLiteral("seg"))
                         .join(QLatin1Char(',')));
    }
    QVERIFY(draws.size() > 1);
}

void tst_KOVDataBaseRecommend::unusableFileKeepsRows_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    // The test writes no file for names starting with "nowhere", so this path does not exist.
    QTest::newRow("missing file") << QStringLiteral("nowhere/missing.csv") << QByteArray();
    QTest::newRow("empty file") << QStringLiteral("empty.csv") << QByteArray();
    // Its only data line has ten fields, one short of a usable line.
    QTest::newRow("short lines only")
        << QStringLiteral("short.csv")
        << GbkTestFile::encode({QStringLiteral("1500000,广东,深圳,518000,1,2,3,4,5,6"), QString()});
    // A line for every segment of the mobile numbering plan, and one more.
    QTest::newRow("more lines than segments")
        << QStringLiteral("many.csv") << QByteArray(",,,,,,,,,,\r\n").repeated(700001);
}

void tst_KOVDataBaseRecommend::unusableFileKeepsRows()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    if (!file.startsWith(QLatin1String("nowhere"))) {
        QFile out(m_dir.filePath(file));
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(content);
    }
    // Every unusable file is rejected, and the 30 rows from init remain.
    QVERIFY(!KOVDataBase::updateSegRecInfo(m_dir.filePath(file)));
    QCOMPARE(KOVDataBase::getRecSegs().size(), 30);
}

void tst_KOVDataBaseRecommend::fileAboveSizeLimitKeepsRows()
{
    // Recommendation lines, then a sparse run of zero bytes to one byte above 64 MiB.
    QFile big(m_dir.filePath(QStringLiteral("big.csv")));
    QVERIFY(big.open(QIODevice::WriteOnly | QIODevice::Truncate));
    big.write(GbkTestFile::encode(lines(QStringLiteral("广东"), QStringLiteral("深圳"), 500, 2)));
    // Grows the file to 67108865 bytes. It starts with valid lines, so only its size can make
    // updateSegRecInfo reject it.
    QVERIFY(big.resize(64 * 1024 * 1024 + 1));
    big.close();
    QVERIFY(!KOVDataBase::updateSegRecInfo(big.fileName()));
    QVERIFY(big.remove());
    QCOMPARE(KOVDataBase::getRecSegs().size(), 30);
}

QTEST_GUILESS_MAIN(tst_KOVDataBaseRecommend)
#include "tst_KOVDataBaseRecommend.moc"
