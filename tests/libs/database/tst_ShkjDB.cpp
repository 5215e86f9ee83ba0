/*
 * Tests how server quick-check lists merge into stored records through the newer ShkjDB calls and
 * the older KOVDataBase calls of the same names. Each test builds rows with record() or
 * olderRecord(), turns them into a key-to-values map with SqlTest::rowMap, merges them for one
 * user and reads them back with getShkjCheckInfos, whose map holds one value per row under each
 * column key. The merge, cache-path and delete calls return 0 on success, and updateShkjCachePath
 * returns -1 for an id it cannot find. The fixture is opened once, and init() empties the tables
 * before every test, so each test starts from no rows.
 */
#include "DbTestFixture.h"
#include "SqlTestHelpers.h"

#include <database/KOVDataBase.h>
#include <database/RowMapReader.h>
#include <database/ShkjDB.h>

#include <QtTest>

#include <memory>

using Row = QMap<QString, QString>;

// Quick-check records: ShkjDB on user.SHXZ_SHKJ and the older family on user.SHKJ_CHECK.
class tst_ShkjDB : public QObject
{
    Q_OBJECT

private slots:
    // Opens the databases once for the whole run; the tests share the fixture held in m_fixture.
    void initTestCase();
    void init();

    // Tests of ShkjDB on user.SHXZ_SHKJ, which hides deleted records with an ISDEL mark.
    void emptyMergeDropsRunningRecordsOfEveryUser();
    void mergeStoresServerValues();
    void mergeDropsTheUsersListedQuickCheckUploads();
    void runningRecordsFollowTheServer();
    void repeatedLtfIdInsertsFirstUpdatesFromSecond();
    void downloadedRecordKeepsItsCacheAcrossMerges();
    void hiddenFinishedRecordStaysHidden();
    void hiddenRunningRecordReturnsWithTheServerList();
    void statusFilter_data();
    void statusFilter();
    void cacheWritesOnUnknownIdChangeNothing();

    // Tests of the older KOVDataBase family, whose rows have no memo and whose delete removes the
    // row.
    void olderMergeKeepsCachedRecord();
    void olderFamilyReadsElevenKeys();
    void olderToDownCountsStatusTwo();
    void olderDeleteRemovesRow();

private:
    // A server row with all twelve keys the merge reads; codes and memo derive from ltfId, so rows
    // with different ids never share a value.
    static Row record(const QString &ltfId, const QString &status,
                      const QString &detail = QStringLiteral("file.txt"));
    // The eleven keys of the older family, which is why olderFamilyReadsElevenKeys expects no
    // memo.
    static Row olderRecord(const QString &ltfId, const QString &status);
    // Sorted, so comparisons do not depend on the order the read returns rows in.
    static QStringList ltfIds(const QMultiMap<QString, QString> &map);
    // A queued upload row, alice's by default; the merges delete some of these by SERVER_FID.
    static void addUpload(const QString &moduleId, const QString &serverFid,
                          const QString &userCode = QStringLiteral("alice"));
    // Every upload row of every module and user, ordered by SERVER_FID for stable comparisons.
    static QStringList uploadFids();

    std::unique_ptr<DbTestFixture> m_fixture;
};

void tst_ShkjDB::initTestCase()
{
    m_fixture = std::make_unique<DbTestFixture>();
    QVERIFY(m_fixture->isOpen());
}

void tst_ShkjDB::init()
{
    // Runs before each test, so counts such as one stored row hold regardless of earlier tests.
    QVERIFY(SqlTest::exec("delete from user.SHXZ_SHKJ"));
    QVERIFY(SqlTest::exec("delete from user.SHKJ_CHECK"));
    QVERIFY(SqlTest::exec("delete from user.FILE_UPLOAD"));
}

Row tst_ShkjDB::record(const QString &ltfId, const QString &status, const QString &detail)
{
    return Row{{"uqrycode", "q" + ltfId},  {"detail", detail},
               {"hmzs", "120"},            {"ltf_tj", "tj"},
               {"ltf_list", "1,2,3"},      {"forecast_tj", "ftj"},
               {"forecast_list", "4,5"},   {"inserttime", "2021-03-04 05:06:07"},
               {"finishtime", ""},         {"dealstatus", status},
               {"ltfid", ltfId},           {"memo", "m" + ltfId}};
}

Row tst_ShkjDB::olderRecord(const QString &ltfId, const QString &status)
{
    Row row = record(ltfId, status);
    // Leaves the other eleven entries exactly as record() builds them.
    row.remove("memo");
    return row;
}

QStringList tst_ShkjDB::ltfIds(const QMultiMap<QString, QString> &map)
{
    // One ltfid value per row, so a duplicated id would show twice here.
    QStringList ids = map.values("ltfid");
    ids.sort();
    return ids;
}

void tst_ShkjDB::addUpload(const QString &moduleId, const QString &serverFid, const QString &userCode)
{
    // A failed QVERIFY here records the failure and returns from this helper only; the calling
    // test goes on.
    QVERIFY(SqlTest::exec("insert into user.FILE_UPLOAD(MODULE_ID,SERVER_FID,USER_CODE) values(?,?,?)",
                          {moduleId, serverFid, userCode}));
}

QStringList tst_ShkjDB::uploadFids()
{
    QStringList fids;
    QSqlQuery query(QSqlDatabase::database());
    query.exec("select SERVER_FID from user.FILE_UPLOAD order by SERVER_FID");
    while (query.next())
        fids.append(query.value(0).toString());
    return fids;
}

// Alice stores statuses 0 to 3, then bob's merge already drops alice's running a0 and a1; the
// empty merge then drops bob's b1, leaving a2, a3 and b2.
void tst_ShkjDB::emptyMergeDropsRunningRecordsOfEveryUser()
{
    QCOMPARE(ShkjDB::updateShkjCheckInfos(
        SqlTest::rowMap({record("a0", "0"), record("a1", "1"), record("a2", "2"), record("a3", "3")}),
        "alice"), 0);
    QCOMPARE(ShkjDB::updateShkjCheckInfos(SqlTest::rowMap({record("b1", "1"), record("b2", "2")}), "bob"), 0);

    QCOMPARE(ShkjDB::updateShkjCheckInfos({}, "alice"), 0);

    QCOMPARE(ltfIds(ShkjDB::getShkjCheckInfos("alice")), QStringList({"a2", "a3"}));
    QCOMPARE(ltfIds(ShkjDB::getShkjCheckInfos("bob")), QStringList({"b2"}));
}

void tst_ShkjDB::mergeStoresServerValues()
{
    QCOMPARE(ShkjDB::updateShkjCheckInfos(SqlTest::rowMap({record("L1", "2")}), "alice"), 0);

    const QMultiMap<QString, QString> map = ShkjDB::getShkjCheckInfos("alice");
    // Twelve keys, matching record(); reading the stored row back gives every value that was sent.
    QCOMPARE(map.uniqueKeys().size(), 12);
    QCOMPARE(RowMapReader::rowCount(map), 1);
    const Row expected = record("L1", "2");
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(map.value(it.key()), it.value());
    // The text "120" is stored as an integer, so the merge converts the count before writing it.
    QCOMPARE(SqlTest::value("select typeof(HMZS) from user.SHXZ_SHKJ").toString(),
             QString("integer"));
    QVERIFY(SqlTest::value("select ISDEL from user.SHXZ_SHKJ").isNull());
    // Reads are scoped to the user the rows were merged for.
    QVERIFY(ShkjDB::getShkjCheckInfos("bob").isEmpty());
}

void tst_ShkjDB::mergeDropsTheUsersListedQuickCheckUploads()
{
    addUpload("shkj", "L1");
    addUpload("shkj", "L2");
    addUpload("bzjc", "L1");
    addUpload("shkj", "L2", "bob");
    addUpload("shkj", "other");

    // Of the five uploads, only alice's shkj rows for L1 and L2 are deleted: the bzjc L1, bob's L2
    // and alice's "other" remain.
    QCOMPARE(ShkjDB::updateShkjCheckInfos(SqlTest::rowMap({record("L1", "0"), record("L2", "2")}), "alice"), 0);

    // Ids of other modules and users may coincide with the listed ones: their rows stay.
    QCOMPARE(uploadFids(), QStringList({"L1", "L2", "other"}));
    QCOMPARE(SqlTest::value("select count(*) from user.FILE_UPLOAD where MODULE_ID='shkj' and USER_CODE='alice'").toInt(), 1);
}

void tst_ShkjDB::runningRecordsFollowTheServer()
{
    QCOMPARE(ShkjDB::updateShkjCheckInfos(SqlTest::rowMap({record("L1", "0"), record("L2", "1")}), "alice"), 0);
    // The next list moves L1 on and no longer holds L2.
    QCOMPARE(ShkjDB::updateShkjCheckInfos(SqlTest::rowMap({record("L1", "1", "renamed")}), "alice"), 0);

    // rowsBy keys each read row by its ltfid, so a stored L2 would show up as a second key.
    const QMap<QString, Row> rows = SqlTest::rowsBy(ShkjDB::getShkjCheckInfos("alice"), "ltfid");
    QCOMPARE(rows.keys(), QStringList({"L1"}));
    QCOMPARE(rows["L1"]["dealstatus"], QString("1"));
    QCOMPARE(rows["L1"]["detail"], QString("renamed"));
}

void tst_ShkjDB::repeatedLtfIdInsertsFirstUpdatesFromSecond()
{
    // The same ltfid twice in one list yields one row holding the second row's values.
    QCOMPARE(ShkjDB::updateShkjCheckInfos(
        SqlTest::rowMap({record("L1", "2", "first"), record("L1", "2", "second")}), "alice"), 0);

    QCOMPARE(SqlTest::value("select count(*) from user.SHXZ_SHKJ").toInt(), 1);
    QCOMPARE(ShkjDB::getShkjCheckInfos("alice").value("detail"), QString("second"));
}

void tst_ShkjDB::downloadedRecordKeepsItsCacheAcrossMerges()
{
    QCOMPARE(ShkjDB::updateShkjCheckInfos(SqlTest::rowMap({record("L1", "2")}), "alice"), 0);
    // Once the path is stored, the record answers the "3" filter.
    QCOMPARE(ShkjDB::updateShkjCachePath("L1", "/cache/L1.txt"), 0);
    QCOMPARE(ShkjDB::getShkjCheckInfos("alice", "3").value("ltfid"), QString("L1"));
    QCOMPARE(ShkjDB::getShkjCachePath("L1"), QString("/cache/L1.txt"));

    // The merge writes the server's status 2 and the new detail back, and the stored path is kept.
    QCOMPARE(ShkjDB::updateShkjCheckInfos(SqlTest::rowMap({record("L1", "2", "new detail")}), "alice"), 0);

    QCOMPARE(ShkjDB::getShkjCheckInfos("alice").value("dealstatus"), QString("2"));
    QCOMPARE(ShkjDB::getShkjCheckInfos("alice").value("detail"), QString("new detail"));
    QCOMPARE(ShkjDB::getShkjCachePath("L1"), QString("/cache/L1.txt"));
}

void tst_ShkjDB::hiddenFinishedRecordStaysHidden()
{
    QCOMPARE(ShkjDB::updateShkjCheckInfos(SqlTest::rowMap({record("L1", "2"), record("L2", "3")}), "alice"), 0);
    // Deleting only marks the row ISDEL='Y'; both rows stay in the table.
    QCOMPARE(ShkjDB::delShkjByID("L1"), 0);
    QCOMPARE(ShkjDB::delShkjByID("L2"), 0);
    QVERIFY(ShkjDB::getShkjCheckInfos("alice").isEmpty());

    // Non-running records are updated in place with their mark kept, so both stay hidden, even
    // under the "2" filter.
    QCOMPARE(ShkjDB::updateShkjCheckInfos(SqlTest::rowMap({record("L1", "2"), record("L2", "2")}), "alice"), 0);

    QVERIFY(ShkjDB::getShkjCheckInfos("alice").isEmpty());
    QVERIFY(ShkjDB::getShkjCheckInfos("alice", "2").isEmpty());
    QCOMPARE(SqlTest::value("select count(*) from user.SHXZ_SHKJ where ISDEL='Y'").toInt(), 2);
}

void tst_ShkjDB::hiddenRunningRecordReturnsWithTheServerList()
{
    QCOMPARE(ShkjDB::updateShkjCheckInfos(SqlTest::rowMap({record("L1", "1")}), "alice"), 0);
    // The running record is hidden here and comes back when it is listed again, as the existing
    // comment below explains.
    QCOMPARE(ShkjDB::delShkjByID("L1"), 0);
    QVERIFY(ShkjDB::getShkjCheckInfos("alice").isEmpty());

    // Running records are taken anew from every list, deletion mark included.
    QCOMPARE(ShkjDB::updateShkjCheckInfos(SqlTest::rowMap({record("L1", "1")}), "alice"), 0);

    QCOMPARE(ltfIds(ShkjDB::getShkjCheckInfos("alice")), QStringList({"L1"}));
}

void tst_ShkjDB::statusFilter_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("expected");

    // Lx is hidden and bob's B0 belongs to another user; Lm, marked '' with status 4, appears only
    // in the unfiltered read.
    QTest::newRow("all") << "" << QStringList({"L0", "L2", "L3", "Lm", "Ln"});
    QTest::newRow("running") << "0" << QStringList({"L0"});
    // L3 has left status 2 through its cache path, so only L2 and Ln match here.
    QTest::newRow("not downloaded") << "2" << QStringList({"L2", "Ln"});
    QTest::newRow("downloaded") << "3" << QStringList({"L3"});
    // A status that no row holds gives an empty list.
    QTest::newRow("unknown") << "9" << QStringList();
}

void tst_ShkjDB::statusFilter()
{
    QFETCH(QString, status);
    QFETCH(QStringList, expected);

    // Every merge drops the running records of all users: bob's list goes first.
    QCOMPARE(ShkjDB::updateShkjCheckInfos(SqlTest::rowMap({record("B0", "0")}), "bob"), 0);
    QCOMPARE(ShkjDB::updateShkjCheckInfos(
        SqlTest::rowMap({record("L0", "0"), record("L2", "2"), record("L3", "2"),
                         record("Lm", "2"), record("Ln", "2"), record("Lx", "2")}),
        "alice"), 0);
    QCOMPARE(ShkjDB::updateShkjCachePath("L3", "/cache/L3"), 0);
    QCOMPARE(ShkjDB::delShkjByID("Lx"), 0);
    // Visible are rows marked 'N', NULL or empty; the merge leaves the mark NULL.
    QVERIFY(SqlTest::exec("update user.SHXZ_SHKJ set ISDEL='N' where LTF_ID='Ln'"));
    QVERIFY(SqlTest::exec("update user.SHXZ_SHKJ set ISDEL='', DEAL_STATUS='4' where LTF_ID='Lm'"));

    QCOMPARE(ltfIds(ShkjDB::getShkjCheckInfos("alice", status)), expected);
    // An empty filter reads the same rows as the default argument.
    if (status.isEmpty())
        QCOMPARE(ShkjDB::getShkjCheckInfos("alice", ""), ShkjDB::getShkjCheckInfos("alice"));
}

void tst_ShkjDB::cacheWritesOnUnknownIdChangeNothing()
{
    QCOMPARE(ShkjDB::updateShkjCheckInfos(SqlTest::rowMap({record("L1", "2")}), "alice"), 0);

    // An unknown id stores no path and reports -1, while deleting an unknown id still reports 0.
    QCOMPARE(ShkjDB::updateShkjCachePath("nope", "/cache/x"), -1);
    QCOMPARE(ShkjDB::delShkjByID("nope"), 0);

    QCOMPARE(SqlTest::value("select count(*) from user.SHXZ_SHKJ").toInt(), 1);
    QCOMPARE(ShkjDB::getShkjCheckInfos("alice").value("dealstatus"), QString("2"));
    // L1 never had a path written, so its path reads back empty.
    QCOMPARE(ShkjDB::getShkjCachePath("L1"), QString());
    QCOMPARE(ShkjDB::getShkjCachePath("nope"), QString());
}

void tst_ShkjDB::olderMergeKeepsCachedRecord()
{
    // R1 is running and is missing from the second list, so that merge drops it.
    QCOMPARE(KOVDataBase::updateShkjCheckInfos(
        SqlTest::rowMap({olderRecord("C1", "2"), olderRecord("C2", "2"), olderRecord("R1", "1")}),
        "alice"), 0);
    // Storing a path makes C1 count as downloaded: the next merge keeps its row, status 3 and old
    // detail included.
    QCOMPARE(KOVDataBase::updateShkjCachePath("C1", "/cache/C1"), 0);
    // A bzjc upload row: the older merge deletes it all the same, so uploadFids ends up empty.
    addUpload("bzjc", "C2");

    Row changed = olderRecord("C1", "2");
    changed["detail"] = "server changed it";
    Row replaced = olderRecord("C2", "3");
    replaced["detail"] = "replaced";
    // C1's changed detail is ignored because it is cached, while uncached C2 takes the server's
    // status 3 and detail.
    QCOMPARE(KOVDataBase::updateShkjCheckInfos(SqlTest::rowMap({changed, replaced}), "alice"), 0);

    const QMap<QString, Row> rows = SqlTest::rowsBy(KOVDataBase::getShkjCheckInfos("alice"), "ltfid");
    QCOMPARE(rows.keys(), QStringList({"C1", "C2"}));
    QCOMPARE(rows["C1"]["dealstatus"], QString("3"));
    QCOMPARE(rows["C1"]["detail"], QString("file.txt"));
    QCOMPARE(KOVDataBase::getShkjCachePath("C1"), QString("/cache/C1"));
    QCOMPARE(rows["C2"]["dealstatus"], QString("3"));
    QCOMPARE(rows["C2"]["detail"], QString("replaced"));
    QVERIFY(uploadFids().isEmpty());

    // Neither remaining row is running, so an empty list leaves both in place.
    QCOMPARE(KOVDataBase::updateShkjCheckInfos({}, "alice"), 0);
    QCOMPARE(RowMapReader::rowCount(KOVDataBase::getShkjCheckInfos("alice")), 2);
}

void tst_ShkjDB::olderFamilyReadsElevenKeys()
{
    QCOMPARE(KOVDataBase::updateShkjCheckInfos(
        SqlTest::rowMap({olderRecord("C1", "2"), olderRecord("C0", "0")}), "alice"), 0);

    const QMultiMap<QString, QString> all = KOVDataBase::getShkjCheckInfos("alice");
    QCOMPARE(all.uniqueKeys().size(), 11);
    QVERIFY(!all.contains("memo"));
    QCOMPARE(ltfIds(all), QStringList({"C0", "C1"}));
    // An empty filter reads the same rows as the default argument in this family too.
    QCOMPARE(KOVDataBase::getShkjCheckInfos("alice", ""), all);
    QCOMPARE(ltfIds(KOVDataBase::getShkjCheckInfos("alice", "2")), QStringList({"C1"}));
    QCOMPARE(KOVDataBase::getShkjCheckInfos("alice", "2").value("hmzs"), QString("120"));
}

void tst_ShkjDB::olderToDownCountsStatusTwo()
{
    QCOMPARE(KOVDataBase::updateShkjCheckInfos(
        SqlTest::rowMap({olderRecord("C0", "0"), olderRecord("C1", "1"), olderRecord("C2", "2"),
                         olderRecord("C3", "2"), olderRecord("C4", "3")}),
        "alice"), 0);
    QCOMPARE(KOVDataBase::updateShkjCheckInfos(SqlTest::rowMap({olderRecord("D2", "2")}), "bob"), 0);

    // Counts each user's status-2 rows: alice has C2 and C3, bob has D2, and an unknown user has
    // none.
    QCOMPARE(KOVDataBase::getShkjToDown("alice"), 2);
    QCOMPARE(KOVDataBase::getShkjToDown("bob"), 1);
    QCOMPARE(KOVDataBase::getShkjToDown("nobody"), 0);
}

void tst_ShkjDB::olderDeleteRemovesRow()
{
    QCOMPARE(KOVDataBase::updateShkjCheckInfos(SqlTest::rowMap({olderRecord("C1", "2")}), "alice"), 0);

    // Unlike ShkjDB::delShkjByID, this removes the row from the table.
    QCOMPARE(KOVDataBase::delShkjByID("C1"), 0);

    QCOMPARE(SqlTest::value("select count(*) from user.SHKJ_CHECK").toInt(), 0);
}

QTEST_GUILESS_MAIN(tst_ShkjDB)
#include "tst_ShkjDB.moc"
