/*
 * Exercises KOVDataBase's storage of number-check batches against the database opened by
 * DbTestFixture. It covers running batches, finished batches, and the upload queue that a running
 * merge trims. Each case builds row maps from the running and finished helpers and writes them
 * through KOVDataBase. It reads them back through the getters, or by direct SQL through SqlTest
 * where a column is not returned. initTestCase opens the fixture once for the whole run, and init
 * empties the three tables before every case, so no case sees another's rows. The cases show that
 * both kinds of merge are scoped by client id and that the stored user comes from the call's
 * argument.
 */
#include "DbTestFixture.h"
#include "SqlTestHelpers.h"

#include <database/KOVDataBase.h>
#include <database/RowMapReader.h>

#include <QtTest>

#include <memory>

using Row = QMap<QString, QString>;

class tst_KOVDataBaseBzjc : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void runningMergeReplacesClientRows();
    void emptyRunningMapClearsClient();
    void runningMergeDropsListedUploads();
    void runningCounts_data();
    void runningCounts();
    void repeatedRunningBatchKeepsFirst();
    void sameRunningBatchIdOfTwoClientsIsKeptForEach();
    void clientIdWithQuote();
    void finishedMergeKeepsCachedBatch_data();
    void finishedMergeKeepsCachedBatch();
    void repeatedFinishedBatchTakesLast();
    void sameFinishedBatchIdOfTwoClientsIsKeptForEach();
    void emptyFinishedMapChangesNothing();
    void prune_data();
    void prune();
    void finishedFilter();
    void toDownCountsOnlyZero();
    void cachePath();
    void deleteById();

private:
    // Builds one running-batch row with fixed field values and the given count. Its usercode never
    // matches a user passed to a merge, so the stored USER_CODE shows which value the merge used.
    static Row running(const QString &id, const QString &numCount = QStringLiteral("10"));
    // Builds one finished-batch row with optstatus 9 and the given delivery flag, which
    // getBzjcCheckFinishInfos filters on and getBzjcToDown counts.
    static Row finished(const QString &id, const QString &isDeliver = QStringLiteral("0"));
    // Stores a single finished batch for the client and user, comparing the merge's result with 0.
    static void addFinished(const QString &id, const QString &client, const QString &user);
    // Sorted, so comparisons do not depend on the order the database returns rows in.
    static QStringList finishedIds(const QString &where = QString());

    // Created in initTestCase and kept for the whole run, so every case shares the one open
    // database.
    std::unique_ptr<DbTestFixture> m_fixture;
};

void tst_KOVDataBaseBzjc::initTestCase()
{
    m_fixture = std::make_unique<DbTestFixture>();
    // A failed check in initTestCase makes QtTest skip every case, so no case runs against a
    // closed database.
    QVERIFY(m_fixture->isOpen());
}

void tst_KOVDataBaseBzjc::init()
{
    // Deleting every row of the three tables here, not per case, lets counts and id lists be
    // compared with exact values.
    QVERIFY(SqlTest::exec("delete from user.BZJC_CHECK_DEALING"));
    QVERIFY(SqlTest::exec("delete from user.BZJC_CHECK_FINISHED"));
    QVERIFY(SqlTest::exec("delete from user.FILE_UPLOAD"));
}

Row tst_KOVDataBaseBzjc::running(const QString &id, const QString &numCount)
{
    return Row{{"batchid", id},        {"batchtype", "1"},         {"detail", "d" + id},
               {"resulttj", "tj"},     {"submittime", "2021-01-02 03:04:05"},
               {"tftime", "tf"},       {"vftime", "vf"},           {"isverify", "1"},
               {"settlefee", "2.5"},   {"giftfee", "0.5"},         {"numcount", numCount},
               {"dlcount", "3"},       {"finishcount", "4"},       {"optstatus", "2"},
               {"serialnum", "1"},     {"usercode", "someone else"}, {"price", "0.01"}};
}

Row tst_KOVDataBaseBzjc::finished(const QString &id, const QString &isDeliver)
{
    return Row{{"batchid", id},       {"batchtype", "1"},      {"detail", "d" + id},
               {"resulttj", "tj"},    {"submittime", "s"},     {"finishtime", "f"},
               {"settlefee", "2.5"},  {"giftfee", "0.5"},      {"numcount", "10"},
               {"dlcount", "3"},      {"finishcount", "4"},    {"optstatus", "9"},
               {"ispass", "1"},       {"isdeliver", isDeliver}, {"delivertime", "dt"},
               {"serialnum", "1"},    {"usercode", "someone else"}};
}

void tst_KOVDataBaseBzjc::addFinished(const QString &id, const QString &client,
                                      const QString &user)
{
    QCOMPARE(KOVDataBase::updateBzjcCheckFinishInfos(SqlTest::rowMap({finished(id)}), user, client), 0);
}

QStringList tst_KOVDataBaseBzjc::finishedIds(const QString &where)
{
    QSqlQuery query(QSqlDatabase::database());
    // The where text is appended as it stands, after a space, and the query runs on the default
    // connection.
    query.exec("select BATCH_ID from user.BZJC_CHECK_FINISHED " + where);
    QStringList ids;
    while (query.next())
        ids.append(query.value(0).toString());
    ids.sort();
    return ids;
}

void tst_KOVDataBaseBzjc::runningMergeReplacesClientRows()
{
    QCOMPARE(KOVDataBase::updateBzjcCheckDealInfos(SqlTest::rowMap({running("1"), running("2")}), "u1",
                                                   "c1"), 0);
    // A merge for user u2 on client c1 replaces every c1 row, including those stored for u1.
    QCOMPARE(KOVDataBase::updateBzjcCheckDealInfos(SqlTest::rowMap({running("3")}), "u2", "c1"), 0);
    // The c2 merge shows that a merge touches only its own client id.
    QCOMPARE(KOVDataBase::updateBzjcCheckDealInfos(SqlTest::rowMap({running("9")}), "u1", "c2"), 0);

    // The merge of u2 took u1's batches of the same client id with it.
    QVERIFY(KOVDataBase::getBzjcCheckDealingInfos("u1", "c1").isEmpty());
    const auto rows = SqlTest::rowsBy(KOVDataBase::getBzjcCheckDealingInfos("u2", "c1"),
                                      "batchid");
    QCOMPARE(rows.keys(), QStringList{"3"});
    // The getter returns only these 13 keys. The row's vftime, serialnum, usercode and price are
    // not part of its output, which is why VF_TIME and USER_CODE are read by SQL below.
    const Row expected{{"batchid", "3"},      {"batchtype", "1"},    {"detail", "d3"},
                       {"resulttj", "tj"},    {"submittime", "2021-01-02 03:04:05"},
                       {"settlefee", "2.5"},  {"giftfee", "0.5"},    {"numcount", "10"},
                       {"dlcount", "3"},      {"finishcount", "4"},  {"optstatus", "2"},
                       {"isverify", "1"},     {"tftime", "tf"}};
    QCOMPARE(rows.value("3"), expected);
    QCOMPARE(SqlTest::value("select VF_TIME from user.BZJC_CHECK_DEALING where BATCH_ID = '3'")
                 .toString(),
             QStringLiteral("vf"));
    // The stored user is the merge's argument u2, not the row's "someone else".
    QCOMPARE(SqlTest::value("select USER_CODE from user.BZJC_CHECK_DEALING where BATCH_ID = '3'")
                 .toString(),
             QStringLiteral("u2"));
    QCOMPARE(SqlTest::rowsBy(KOVDataBase::getBzjcCheckDealingInfos("u1", "c2"), "batchid").keys(),
             QStringList{"9"});
}

void tst_KOVDataBaseBzjc::emptyRunningMapClearsClient()
{
    QCOMPARE(KOVDataBase::updateBzjcCheckDealInfos(SqlTest::rowMap({running("1")}), "u1", "c1"), 0);
    QCOMPARE(KOVDataBase::updateBzjcCheckDealInfos(SqlTest::rowMap({running("2")}), "u2", "c1"), 0);
    QCOMPARE(KOVDataBase::updateBzjcCheckDealInfos(SqlTest::rowMap({running("9")}), "u1", "c2"), 0);

    // An empty map deletes the c1 rows of both users, so only the c2 row is left and the total
    // count is 1.
    QCOMPARE(KOVDataBase::updateBzjcCheckDealInfos({}, "u1", "c1"), 0);
    QCOMPARE(SqlTest::value("select count(*) from user.BZJC_CHECK_DEALING where CLIENT_ID = 'c1'")
                 .toInt(),
             0);
    QCOMPARE(SqlTest::value("select count(*) from user.BZJC_CHECK_DEALING").toInt(), 1);
}

void tst_KOVDataBaseBzjc::runningMergeDropsListedUploads()
{
    // Queues one upload and takes the newest FILE_ID as the row just added. It then sets its
    // server id and moves it to state 3.
    const auto queue = [](const QString &module, const QString &client, const QString &user,
                          const QString &serverId) {
        QCOMPARE(KOVDataBase::addFileUpload(module, client, user, serverId, "/f", "1", "1", ""), 0);
        const int id =
            SqlTest::value("select max(FILE_ID) from user.FILE_UPLOAD").toInt();
        QCOMPARE(KOVDataBase::updateFileUploadSrvInfo(id, serverId, "t"), 0);
        QCOMPARE(KOVDataBase::updateFileUploadState(id, 3), 0);
    };
    // Five uploads share server id 1, or differ only in client or server id, so each one tests a
    // single part of the match.
    queue("bzjc", "c1", "u1", "1");
    queue("shkj", "", "other user", "1");
    queue("wool", "", "u1", "1");
    queue("bzjc", "c2", "u1", "1");
    queue("bzjc", "c1", "u1", "4");

    // Only the client's own number-check row of a listed batch leaves the queue: the other
    // provider's and the other modules' ids may coincide.
    QCOMPARE(KOVDataBase::updateBzjcCheckDealInfos(SqlTest::rowMap({running("1"), running("2")}), "u1",
                                                   "c1"), 0);
    // group_concat over the FILE_ID-ordered subquery prints MODULE:CLIENT:SERVER in queue order.
    // An empty client gives "::", as in "shkj::1". Of the five uploads only bzjc:c1:1 is gone:
    // c1:4 was not listed, c2 is another client, and shkj and wool are other modules.
    QCOMPARE(SqlTest::value("select group_concat(MODULE_ID || ':' || CLIENT_ID || ':' || "
                            "SERVER_FID, ' ') from (select * from user.FILE_UPLOAD order by FILE_ID)")
                 .toString(),
             QStringLiteral("shkj::1 wool::1 bzjc:c2:1 bzjc:c1:4"));
}

void tst_KOVDataBaseBzjc::runningCounts_data()
{
    QTest::addColumn<QString>("numCount");
    QTest::addColumn<QString>("runningValue");
    QTest::addColumn<QString>("finishedValue");
    QTest::newRow("number") << "12" << "12" << "12";
    QTest::newRow("letters") << "abc" << "0" << "abc";
    QTest::newRow("empty") << "" << "0" << "";
    // A fraction reads back as 0 from the running table, not as a truncated 1, while the finished
    // table keeps "1.5".
    QTest::newRow("fraction") << "1.5" << "0" << "1.5";
}

// Running batches store their counts as numbers, finished ones as the service's texts.
void tst_KOVDataBaseBzjc::runningCounts()
{
    QFETCH(QString, numCount);
    QFETCH(QString, runningValue);
    QFETCH(QString, finishedValue);

    QCOMPARE(KOVDataBase::updateBzjcCheckDealInfos(SqlTest::rowMap({running("1", numCount)}), "u1", "c1"), 0);
    // With one batch stored, value() on the returned multimap gives that batch's field.
    QCOMPARE(KOVDataBase::getBzjcCheckDealingInfos("u1", "c1").value("numcount"), runningValue);

    Row row = finished("1");
    row.insert("numcount", numCount);
    QCOMPARE(KOVDataBase::updateBzjcCheckFinishInfos(SqlTest::rowMap({row}), "u1", "c1"), 0);
    QCOMPARE(KOVDataBase::getBzjcCheckFinishInfos("u1", "c1", "").value("numcount"),
             finishedValue);
}

void tst_KOVDataBaseBzjc::repeatedRunningBatchKeepsFirst()
{
    Row second = running("1");
    second.insert("detail", "second");
    // Batch "1" appears twice in one map. The first copy is stored, so detail stays "d1", and the
    // batches before and after it are stored too.
    QCOMPARE(KOVDataBase::updateBzjcCheckDealInfos(
        SqlTest::rowMap({running("0"), running("1"), second, running("2")}), "u1", "c1"), 0);
    const auto rows = SqlTest::rowsBy(KOVDataBase::getBzjcCheckDealingInfos("u1", "c1"),
                                      "batchid");
    QCOMPARE(rows.keys(), (QStringList{"0", "1", "2"}));
    QCOMPARE(rows.value("1").value("detail"), QStringLiteral("d1"));
}

void tst_KOVDataBaseBzjc::sameRunningBatchIdOfTwoClientsIsKeptForEach()
{
    QCOMPARE(KOVDataBase::updateBzjcCheckDealInfos(SqlTest::rowMap({running("1")}), "u1", "c2"), 0);
    // Merging c1 must not delete c2's batch "1", even though the batch id is the same.
    QCOMPARE(KOVDataBase::updateBzjcCheckDealInfos(SqlTest::rowMap({running("1"), running("2")}), "u1",
                                                   "c1"), 0);
    QCOMPARE(SqlTest::rowsBy(KOVDataBase::getBzjcCheckDealingInfos("u1", "c1"), "batchid").keys(),
             (QStringList{"1", "2"}));
    QCOMPARE(SqlTest::rowsBy(KOVDataBase::getBzjcCheckDealingInfos("u1", "c2"), "batchid").keys(),
             QStringList{"1"});
}

void tst_KOVDataBaseBzjc::clientIdWithQuote()
{
    // The client id carries quotes and SQL text. The two merges with it must replace each other as
    // one client and leave c1 alone.
    const QString quoted = QStringLiteral("c' or '1'='1");
    QCOMPARE(KOVDataBase::updateBzjcCheckDealInfos(SqlTest::rowMap({running("1")}), "u1", "c1"), 0);
    QCOMPARE(KOVDataBase::updateBzjcCheckDealInfos(SqlTest::rowMap({running("2")}), "u1", quoted), 0);
    QCOMPARE(KOVDataBase::updateBzjcCheckDealInfos(SqlTest::rowMap({running("3")}), "u1", quoted), 0);

    QCOMPARE(SqlTest::rowsBy(KOVDataBase::getBzjcCheckDealingInfos("u1", "c1"), "batchid").keys(),
             QStringList{"1"});
    // Only "3" is left because the second merge under the quoted id replaced "2".
    QCOMPARE(SqlTest::rowsBy(KOVDataBase::getBzjcCheckDealingInfos("u1", quoted), "batchid")
                 .keys(),
             QStringList{"3"});
}

// Three stored path states: a real path, an empty string, and SQL NULL (the invalid QVariant).
// Only the non-empty path keeps the row through a merge.
void tst_KOVDataBaseBzjc::finishedMergeKeepsCachedBatch_data()
{
    QTest::addColumn<QVariant>("storedPath");
    QTest::addColumn<bool>("kept");
    QTest::newRow("cached") << QVariant("/cache/1.zip") << true;
    QTest::newRow("empty path") << QVariant("") << false;
    QTest::newRow("no path") << QVariant() << false;
}

void tst_KOVDataBaseBzjc::finishedMergeKeepsCachedBatch()
{
    QFETCH(QVariant, storedPath);
    QFETCH(bool, kept);

    addFinished("1", "c1", "u1");
    // updateBzjcCachePath also sets isdeliver to 1, as checked below. The direct update then
    // replaces only the path, so isdeliver stays 1 in every row of the case.
    QCOMPARE(KOVDataBase::updateBzjcCachePath("c1", "1", "placeholder"), 0);
    QVERIFY(SqlTest::exec("update user.BZJC_CHECK_FINISHED set CACHE_LOCAL_PATH = ?",
                          {storedPath.isValid() ? storedPath : QVariant(QVariant::String)}));
    const QMultiMap<QString, QString> before = KOVDataBase::getBzjcCheckFinishInfos("u1", "c1",
                                                                                   "");
    QCOMPARE(before.value("isdeliver"), QStringLiteral("1"));

    Row changed = finished("1", "0");
    changed.insert("detail", "changed");
    changed.insert("ispass", "0");
    // This merge changes detail, ispass and isdeliver, and comes from another user.
    QCOMPARE(KOVDataBase::updateBzjcCheckFinishInfos(SqlTest::rowMap({changed}), "u2", "c1"), 0);

    if (kept) {
        // A cached batch is left entirely as it was, still under u1 and with its old values and
        // path.
        QCOMPARE(KOVDataBase::getBzjcCheckFinishInfos("u1", "c1", ""), before);
        QCOMPARE(KOVDataBase::getBzjcCachePath("c1", "1"), storedPath.toString());
    } else {
        // Without a usable path the row moves to u2 and takes the incoming values. Even an empty
        // stored path comes back NULL, so the old path is not carried over.
        QVERIFY(KOVDataBase::getBzjcCheckFinishInfos("u1", "c1", "").isEmpty());
        const Row row = SqlTest::rowsBy(KOVDataBase::getBzjcCheckFinishInfos("u2", "c1", ""),
                                        "batchid")
                            .value("1");
        QCOMPARE(row.value("detail"), QStringLiteral("changed"));
        QCOMPARE(row.value("isdeliver"), QStringLiteral("0"));
        QCOMPARE(row.value("ispass"), QStringLiteral("0"));
        QVERIFY(SqlTest::value("select CACHE_LOCAL_PATH from user.BZJC_CHECK_FINISHED").isNull());
    }
}

void tst_KOVDataBaseBzjc::repeatedFinishedBatchTakesLast()
{
    Row first = finished("1");
    first.insert("detail", "first");
    Row last = finished("1");
    last.insert("detail", "last");
    // The opposite of running batches: here the last copy of a repeated id is stored.
    QCOMPARE(KOVDataBase::updateBzjcCheckFinishInfos(SqlTest::rowMap({first, finished("2"), last}), "u1",
                                                     "c1"), 0);
    const auto rows = SqlTest::rowsBy(KOVDataBase::getBzjcCheckFinishInfos("u1", "c1", ""),
                                      "batchid");
    QCOMPARE(rows.keys(), (QStringList{"1", "2"}));
    QCOMPARE(rows.value("1").value("detail"), QStringLiteral("last"));
}

void tst_KOVDataBaseBzjc::sameFinishedBatchIdOfTwoClientsIsKeptForEach()
{
    Row ofA = finished("1001", "0");
    ofA.insert("detail", "A");
    Row ofB = finished("1001", "0");
    ofB.insert("detail", "B");
    QCOMPARE(KOVDataBase::updateBzjcCheckFinishInfos(SqlTest::rowMap({ofA}), "u1", "cA"), 0);
    QCOMPARE(KOVDataBase::updateBzjcCheckFinishInfos(SqlTest::rowMap({ofB}), "u1", "cB"), 0);
    QCOMPARE(KOVDataBase::updateBzjcCachePath("cA", "1001", "/cache/A.zip"), 0);
    // A later sync of each provider leaves the other's row as it is.
    QCOMPARE(KOVDataBase::updateBzjcCheckFinishInfos(SqlTest::rowMap({ofB}), "u1", "cB"), 0);
    QCOMPARE(KOVDataBase::updateBzjcCheckFinishInfos(SqlTest::rowMap({ofA}), "u1", "cA"), 0);

    QCOMPARE(KOVDataBase::getBzjcCheckFinishInfos("u1", "cA", "").value("detail"), QStringLiteral("A"));
    // cA stays delivered through its cache path, while cB keeps the "0" from its own row.
    QCOMPARE(KOVDataBase::getBzjcCheckFinishInfos("u1", "cA", "").value("isdeliver"), QStringLiteral("1"));
    QCOMPARE(KOVDataBase::getBzjcCheckFinishInfos("u1", "cB", "").value("detail"), QStringLiteral("B"));
    QCOMPARE(KOVDataBase::getBzjcCheckFinishInfos("u1", "cB", "").value("isdeliver"), QStringLiteral("0"));
    QCOMPARE(KOVDataBase::getBzjcCachePath("cA", "1001"), QStringLiteral("/cache/A.zip"));
    // A batch with no path reads back as a null QString.
    QCOMPARE(KOVDataBase::getBzjcCachePath("cB", "1001"), QString());
    // Deleting cB's batch 1001 must leave cA's row with the same id.
    QCOMPARE(KOVDataBase::delBzjcByID("cB", "1001"), 0);
    QCOMPARE(KOVDataBase::getBzjcCheckFinishInfos("u1", "cA", "").value("detail"), QStringLiteral("A"));
}

void tst_KOVDataBaseBzjc::emptyFinishedMapChangesNothing()
{
    addFinished("1", "c1", "u1");
    // Unlike the running table, an empty finished map deletes nothing.
    QCOMPARE(KOVDataBase::updateBzjcCheckFinishInfos({}, "u1", "c1"), 0);
    QCOMPARE(finishedIds(), QStringList{"1"});
}

// deleteBzjcFinishExceptSrvIDs deletes the c1/u1 rows whose ids are not listed. The other client's
// and other user's rows remain in every case, and an empty list deletes every c1/u1 row.
void tst_KOVDataBaseBzjc::prune_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("remaining");

    const QStringList others{"other client", "other user"};
    QTest::newRow("empty list") << QStringList{} << others;
    QTest::newRow("list") << QStringList{"1", "3"} << QStringList{"1", "3"} + others;
    QTest::newRow("unknown ids") << QStringList{"7"} << others;

    QStringList many;
    for (int i = 0; i < 1500; ++i)
        many.append(QString::number(900000 + i));
    many.append("2");
    // 1,501 ids, of which only "2" exists, so "2" alone is kept from c1/u1.
    QTest::newRow("1,500 ids") << many << QStringList{"2"} + others;

    // The quoted id is matched as one literal id, matches no row, and so keeps only "1".
    QTest::newRow("quoted id") << QStringList{"1", "0') or ('1'='1"}
                               << QStringList{"1"} + others;
}

void tst_KOVDataBaseBzjc::prune()
{
    QFETCH(QStringList, listed);
    QFETCH(QStringList, remaining);

    addFinished("1", "c1", "u1");
    addFinished("2", "c1", "u1");
    addFinished("3", "c1", "u1");
    QCOMPARE(KOVDataBase::updateBzjcCachePath("c1", "3", "/cache/3"), 0); // downloaded ones go too
    addFinished("other client", "c2", "u1");
    addFinished("other user", "c1", "u2");

    QCOMPARE(KOVDataBase::deleteBzjcFinishExceptSrvIDs("c1", "u1", listed), 0);
    // Sorted to match finishedIds, which sorts its result.
    remaining.sort();
    QCOMPARE(finishedIds(), remaining);
}

void tst_KOVDataBaseBzjc::finishedFilter()
{
    QCOMPARE(KOVDataBase::updateBzjcCheckFinishInfos(
        SqlTest::rowMap({finished("a", "0"), finished("b", "1"), finished("c", "0"),
                         finished("d", "")}),
        "u1", "c1"), 0);
    addFinished("other", "c2", "u1");
    const auto ids = [](const QString &filter) {
        return SqlTest::rowsBy(KOVDataBase::getBzjcCheckFinishInfos("u1", "c1", filter),
                               "batchid")
            .keys();
    };
    // An empty filter returns every batch. "d", with an empty isdeliver, matches neither "0" nor
    // "1".
    QCOMPARE(ids(""), (QStringList{"a", "b", "c", "d"}));
    QCOMPARE(ids("0"), (QStringList{"a", "c"}));
    QCOMPARE(ids("1"), QStringList{"b"});
    // uniqueKeys counts the distinct field names returned: 15 of the 17 fields each finished row
    // is given.
    QCOMPARE(KOVDataBase::getBzjcCheckFinishInfos("u1", "c1", "").uniqueKeys().size(), 15);
}

void tst_KOVDataBaseBzjc::toDownCountsOnlyZero()
{
    QCOMPARE(KOVDataBase::updateBzjcCheckFinishInfos(
        SqlTest::rowMap({finished("a", "0"), finished("b", "1"), finished("c", "0"),
                         finished("d", ""), finished("e", "0")}),
        "u1", "c1"), 0);
    // A NULL delivery flag is set directly, since a row map can carry only text.
    QVERIFY(SqlTest::exec("update user.BZJC_CHECK_FINISHED set ISDELIVER = NULL "
                          "where BATCH_ID = 'e'"));
    addFinished("other client", "c2", "u1");
    addFinished("other user", "c1", "u2");
    // Only "a" and "c" have isdeliver exactly "0". An empty flag, NULL, "1", another client and
    // another user are not counted.
    QCOMPARE(KOVDataBase::getBzjcToDown("u1", "c1"), 2);
    QCOMPARE(KOVDataBase::getBzjcToDown("nobody", "c1"), 0);
}

void tst_KOVDataBaseBzjc::cachePath()
{
    QCOMPARE(KOVDataBase::getBzjcCachePath("c1", "none"), QString());
    addFinished("1", "c1", "u1");
    QCOMPARE(KOVDataBase::getBzjcCachePath("c1", "1"), QString());
    // The non-ASCII path is stored and read back unchanged.
    QCOMPARE(KOVDataBase::updateBzjcCachePath("c1", "1", "/cache/结果.zip"), 0);
    QCOMPARE(KOVDataBase::getBzjcCachePath("c1", "1"), QStringLiteral("/cache/结果.zip"));
    QCOMPARE(KOVDataBase::getBzjcCheckFinishInfos("u1", "c1", "1").value("isdeliver"),
             QStringLiteral("1"));
    // No row took the path: not reported as stored.
    QCOMPARE(KOVDataBase::updateBzjcCachePath("c1", "none", "/x"), -1);
    QCOMPARE(finishedIds(), QStringList{"1"});
}

void tst_KOVDataBaseBzjc::deleteById()
{
    addFinished("1", "c1", "u1");
    addFinished("2", "c2", "u2");
    addFinished("2", "c1", "u1");
    // Deletion matches client and batch id without a user. An unknown id still returns 0, and c2's
    // batch "2" stays.
    QCOMPARE(KOVDataBase::delBzjcByID("c1", "1"), 0);
    QCOMPARE(KOVDataBase::delBzjcByID("c1", "none"), 0);
    QCOMPARE(KOVDataBase::delBzjcByID("c1", "2"), 0);
    QCOMPARE(finishedIds(), QStringList{"2"});
}

QTEST_GUILESS_MAIN(tst_KOVDataBaseBzjc)
#include "tst_KOVDataBaseBzjc.moc"
