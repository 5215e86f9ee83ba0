/*
 * Exercises ZxshDB against the test database opened by DbTestFixture. The areas covered are task
 * rows in SHKJ_ZXSH_TASK, per-user pack records in SHKJ_ZXSH_TASK_PACKNO, and pack and segment
 * statistics loaded from CSV files. Both task tables are emptied before each test, but the loaded
 * pack statistics persist, so the loader tests rely on each load replacing the last. Statistics
 * files are written into the private temp folder, where the loader deletes them after reading. The
 * older KOVDataBase task calls are checked alongside.
 */
#include "DbTestFixture.h"
#include "SqlTestHelpers.h"

#include <database/KOVDataBase.h>
#include <database/RowMapReader.h>
#include <database/TempFolder.h>
#include <database/ZxshDB.h>

#include <QtTest>

#include <memory>

using Row = QMap<QString, QString>;

// Self-selected orders, tasks and pack records; the pack and segment statistics.
class tst_ZxshDB : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    // Statistics before any load come first: the in-memory tables live for the process.
    void readersBeforeAnyLoad();

    void orderWritesTaskAndPacks();
    void orderReplacesOwnPackRecordOnly();
    void orderNamingPackTwiceKeepsBoth();
    void mergeUpdatesOnlyServerFields();
    void mergeInsertsUnknownTasks();
    void mergeKeepsDeletedTaskHidden();
    void emptyMergeChangesNothing();
    void taskFilter_data();
    void taskFilter();
    void ssidWritesReachEveryUser();
    void packSeeding();
    void packSelection();

    void olderTaskOperations();

    void packLoaderReadsAndDeletesFile();
    void packLoaderKeepsFileOutsideTempFolder();
    void packLoaderSkipsShortLines();
    void packLoadReplacesEarlierLoad();
    void packAgeClasses_data();
    void packAgeClasses();
    void packCarriers_data();
    void packCarriers();
    void packStates_data();
    void packStates();
    void packOrderedByTwoUsersListedOnce();
    void packSameAgeComesInRandomOrder();
    void segmentStatistics();

private:
    static Row task(const QString &ssid, const QString &status, const QString &rpnum,
                    const QString &time);
    static QStringList packRecords(const QString &where = QString(),
                                   const QVariantList &values = QVariantList());
    static QString writeFile(const QString &path, const QByteArray &content);
    static QString tempFile(const QString &name, const QByteArray &content);
    static void loadPacks(const QList<QByteArray> &lines);
    static QStringList fields(const QStringList &rows, int field);

    // Created once in initTestCase and kept open for the whole run.
    std::unique_ptr<DbTestFixture> m_fixture;
    // A folder outside TempFolder, for files the loader must read but not delete.
    QTemporaryDir m_outside;
};

void tst_ZxshDB::initTestCase()
{
    m_fixture = std::make_unique<DbTestFixture>();
    QVERIFY(m_fixture->isOpen());
    QVERIFY(m_outside.isValid());
    QVERIFY(!TempFolder::path().isEmpty());
}

void tst_ZxshDB::init()
{
    // Only the task tables are reset here; the loaded pack statistics stay from earlier tests.
    QVERIFY(SqlTest::exec("delete from user.SHKJ_ZXSH_TASK"));
    QVERIFY(SqlTest::exec("delete from user.SHKJ_ZXSH_TASK_PACKNO"));
}

Row tst_ZxshDB::task(const QString &ssid, const QString &status, const QString &rpnum,
                     const QString &time)
{
    // Province, city, updatedays, isp and neednum are fixed server values, so a merge shows which
    // fields it copied. finishtime is the time plus " done", so it can be told apart from
    // inserttime.
    return Row{{"ssid", ssid},         {"dealstatus", status},   {"province", "server province"},
               {"city", "server city"}, {"updatedays", "90"},    {"isp", "2"},
               {"neednum", "999"},     {"rpnum", rpnum},         {"inserttime", time},
               {"finishtime", time + " done"}};
}

QStringList tst_ZxshDB::packRecords(const QString &where, const QVariantList &values)
{
    QStringList records;
    QSqlQuery query(QSqlDatabase::database());
    // The where text is spliced in before the ordering and values bind to its placeholders in
    // order. Sorting by usercode then packno makes the list independent of insertion order. A
    // failed query yields an empty list.
    query.prepare("select usercode || ':' || packno from user.SHKJ_ZXSH_TASK_PACKNO " + where
                  + " order by usercode, packno");
    for (const QVariant &value : values)
        query.addBindValue(value);
    query.exec();
    while (query.next())
        records.append(query.value(0).toString());
    return records;
}

QString tst_ZxshDB::writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // An empty return hands the loader an empty path, which the caller's check then exposes.
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(content);
    return path;
}

// A statistics file where the self-selected module unpacks them: in the private temp folder.
QString tst_ZxshDB::tempFile(const QString &name, const QByteArray &content)
{
    // Name pattern tst_ZxshDB_<pid>_<name> inside TempFolder.
    return writeFile(QStringLiteral("%1/tst_ZxshDB_%2_%3")
                         .arg(TempFolder::path())
                         .arg(QCoreApplication::applicationPid())
                         .arg(name),
                     content);
}

void tst_ZxshDB::loadPacks(const QList<QByteArray> &lines)
{
    QByteArray content;
    for (const QByteArray &line : lines)
        content += line + "\r\n";
    // The loader is given a file inside TempFolder, so it deletes the file after reading.
    QVERIFY(ZxshDB::updatePackRealPnum("1", "city", tempFile("packs.csv", content)));
}

QStringList tst_ZxshDB::fields(const QStringList &rows, int field)
{
    QStringList result;
    for (const QString &row : rows)
        result.append(row.split(',').value(field));
    return result;
}

void tst_ZxshDB::readersBeforeAnyLoad()
{
    // Deleting with nothing loaded still succeeds, and both readers return empty lists.
    QVERIFY(ZxshDB::deletePackRealPnum());
    QVERIFY(ZxshDB::getShkjZxshPackRealPnum(7, "0", "", "alice", "0").isEmpty());
    QVERIFY(ZxshDB::getShkjZxshSegRealPnum(0, "0", "any city").isEmpty());
}

void tst_ZxshDB::orderWritesTaskAndPacks()
{
    // Arguments in order: ssid, usercode, province, city, inserttime, finishtime, updatedays, isp,
    // slttype, packnolist, seglist, neednum, rpnum. The trailing "end" in the pack list is a
    // terminator, not a pack (see the records checked below).
    QCOMPARE(ZxshDB::addShkjZxshTask("S1", "alice", "广东", "深圳", "2021-05-06 07:08:09", "", 30, "1", "1",
                                     "P1,P2,end", "", 500, 0), 0);

    const QMultiMap<QString, QString> tasks = ZxshDB::getShkjZxshTasksByUser("alice", "0");
    QCOMPARE(RowMapReader::rowCount(tasks), 1);
    // The order writes 16 columns; the expected row checks 15 of them, including dealstatus "0"
    // and isdel "N", which the call sets itself.
    QCOMPARE(tasks.uniqueKeys().size(), 16);
    const Row expected{{"ssid", "S1"},          {"usercode", "alice"},  {"province", "广东"},
                       {"city", "深圳"},        {"inserttime", "2021-05-06 07:08:09"},
                       {"finishtime", ""},      {"updatedays", "30"},   {"isp", "1"},
                       {"slttype", "1"},        {"packnolist", "P1,P2,end"},
                       {"seglist", ""},         {"neednum", "500"},     {"rpnum", "0"},
                       {"dealstatus", "0"},     {"isdel", "N"}};
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(tasks.value(it.key()), it.value());

    QCOMPARE(packRecords(), QStringList({"alice:P1", "alice:P2"}));
    // All pack records of one order share a single inserttime taken from the clock, not the task's
    // inserttime, so it must lie within a minute of now.
    QCOMPARE(SqlTest::value("select count(distinct inserttime) from user.SHKJ_ZXSH_TASK_PACKNO")
                 .toInt(),
             1);
    const QDateTime stamp = QDateTime::fromString(
        SqlTest::value("select inserttime from user.SHKJ_ZXSH_TASK_PACKNO").toString(),
        "yyyy-MM-dd HH:mm:ss");
    QVERIFY(stamp.isValid());
    QVERIFY(qAbs(stamp.secsTo(QDateTime::currentDateTime())) < 60);
    // Pack records copy the province and city of their order.
    QCOMPARE(SqlTest::value("select province || city from user.SHKJ_ZXSH_TASK_PACKNO").toString(),
             QString("广东深圳"));
}

void tst_ZxshDB::orderReplacesOwnPackRecordOnly()
{
    QCOMPARE(ZxshDB::addShkjZxshTask("S1", "alice", "p", "c", "t", "", 7, "1", "1", "P1,end", "", 1, 0), 0);
    QCOMPARE(ZxshDB::addShkjZxshTask("S2", "bob", "p", "c", "t", "", 7, "1", "1", "P1,end", "", 1, 0), 0);
    // Marking every record 'old' shows afterwards which ones the next order rewrote.
    QVERIFY(SqlTest::exec("update user.SHKJ_ZXSH_TASK_PACKNO set city='old'"));

    // Alice's new order drops all her earlier pack records and writes P1 and P3 afresh with city
    // "new". Bob's P1 keeps city 'old'.
    QCOMPARE(ZxshDB::addShkjZxshTask("S3", "alice", "p", "new", "t", "", 7, "1", "1", "P1,P3,end", "", 1, 0), 0);

    QCOMPARE(packRecords(), QStringList({"alice:P1", "alice:P3", "bob:P1"}));
    QCOMPARE(packRecords("where city='old'"), QStringList({"bob:P1"}));
}

void tst_ZxshDB::orderNamingPackTwiceKeepsBoth()
{
    // A pack named twice yields two records; duplicates are not collapsed.
    QCOMPARE(ZxshDB::addShkjZxshTask("S1", "alice", "p", "c", "t", "", 7, "1", "1", "P1,P1,end", "", 1, 0), 0);

    QCOMPARE(packRecords(), QStringList({"alice:P1", "alice:P1"}));
}

void tst_ZxshDB::mergeUpdatesOnlyServerFields()
{
    QCOMPARE(ZxshDB::addShkjZxshTask("S1", "alice", "广东", "深圳", "local time", "", 30, "1", "1",
                                     "P1,end", "", 500, 0), 0);

    // The merge takes dealstatus, rpnum, inserttime and finishtime from the server row. Province,
    // city, updatedays, isp, neednum, packnolist and slttype keep the values of the local order.
    QCOMPARE(ZxshDB::updateShkjZxshTaskInfos(SqlTest::rowMap({task("S1", "2", "480", "server time")}),
                                             "alice"), 0);

    const QMultiMap<QString, QString> tasks = ZxshDB::getShkjZxshTasksByUser("alice", "0");
    QCOMPARE(RowMapReader::rowCount(tasks), 1);
    const Row expected{{"dealstatus", "2"},       {"rpnum", "480"},
                       {"inserttime", "server time"}, {"finishtime", "server time done"},
                       {"province", "广东"},       {"city", "深圳"},
                       {"updatedays", "30"},      {"isp", "1"},
                       {"neednum", "500"},        {"packnolist", "P1,end"},
                       {"slttype", "1"},          {"isdel", "N"}};
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(tasks.value(it.key()), it.value());
}

void tst_ZxshDB::mergeInsertsUnknownTasks()
{
    QCOMPARE(ZxshDB::addShkjZxshTask("S1", "bob", "p", "c", "t", "", 7, "1", "1", "P1,end", "", 1, 0), 0);

    // S1 is bob's; for alice it is a task of her own.
    QCOMPARE(ZxshDB::updateShkjZxshTaskInfos(
        SqlTest::rowMap({task("S1", "1", "5", "t1"), task("S2", "2", "6", "t2")}), "alice"), 0);

    const QMap<QString, Row> rows =
        SqlTest::rowsBy(ZxshDB::getShkjZxshTasksByUser("alice", "0"), "ssid");
    QCOMPARE(rows.keys(), QStringList({"S1", "S2"}));
    // Inserted rows take the server's province and neednum and get isdel "N". Fields the server
    // row lacks, such as slttype and packnolist, stay empty.
    QCOMPARE(rows["S2"]["province"], QString("server province"));
    QCOMPARE(rows["S2"]["neednum"], QString("999"));
    QCOMPARE(rows["S2"]["isdel"], QString("N"));
    QCOMPARE(rows["S2"]["slttype"], QString());
    QCOMPARE(rows["S2"]["packnolist"], QString());
    // Bob's row of the same ssid is untouched.
    QCOMPARE(ZxshDB::getShkjZxshTasksByUser("bob", "0").value("dealstatus"), QString("0"));
}

void tst_ZxshDB::mergeKeepsDeletedTaskHidden()
{
    QCOMPARE(ZxshDB::addShkjZxshTask("S1", "alice", "p", "c", "t", "", 7, "1", "1", "P1,end", "", 1, 0), 0);
    // Deletion only hides the row: the merge still updates its dealstatus to 2, but the reader
    // keeps skipping it.
    QVERIFY(ZxshDB::delShkjZxshTaskByID("S1"));

    QCOMPARE(ZxshDB::updateShkjZxshTaskInfos(SqlTest::rowMap({task("S1", "2", "1", "t")}), "alice"), 0);

    QVERIFY(ZxshDB::getShkjZxshTasksByUser("alice", "0").isEmpty());
    QCOMPARE(SqlTest::value("select dealstatus from user.SHKJ_ZXSH_TASK").toString(), QString("2"));
}

void tst_ZxshDB::emptyMergeChangesNothing()
{
    QCOMPARE(ZxshDB::addShkjZxshTask("S1", "alice", "p", "c", "t", "", 7, "1", "1", "P1,end", "", 1, 0), 0);
    const QMultiMap<QString, QString> before = ZxshDB::getShkjZxshTasksByUser("alice", "0");

    // An empty map returns 0 and leaves the user's rows exactly as they were.
    QCOMPARE(ZxshDB::updateShkjZxshTaskInfos({}, "alice"), 0);

    QCOMPARE(ZxshDB::getShkjZxshTasksByUser("alice", "0"), before);
}

void tst_ZxshDB::taskFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");

    // Filter "0", empty or unknown text lists every visible task. "1" lists only dealstatus 3. "2"
    // lists dealstatus 0, 1, 2 or empty, but not NULL. The hidden Sgone and bob's B3 never appear.
    const QStringList all{"S0", "S1", "S2", "S3", "S4", "S5", "Sempty", "Snull"};
    QTest::newRow("all") << "0" << all;
    QTest::newRow("empty filter") << "" << all;
    QTest::newRow("other text") << "x" << all;
    QTest::newRow("downloaded") << "1" << QStringList({"S3"});
    QTest::newRow("up to processed") << "2" << QStringList({"S0", "S1", "S2", "Sempty"});
}

void tst_ZxshDB::taskFilter()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);

    QList<Row> list;
    // Rows S0 to S5 carry their own number as dealstatus, and Sempty carries an empty one.
    for (const QString &state : {"0", "1", "2", "3", "4", "5", ""})
        list.append(task(state.isEmpty() ? QString("Sempty") : "S" + state, state, "0", "t"));
    list.append(task("Snull", "", "0", "t"));
    list.append(task("Sgone", "3", "0", "t"));
    QCOMPARE(ZxshDB::updateShkjZxshTaskInfos(SqlTest::rowMap(list), "alice"), 0);
    // The merge stores an empty string, so NULL has to be set by hand afterwards.
    QVERIFY(SqlTest::exec("update user.SHKJ_ZXSH_TASK set dealstatus=NULL where ssid='Snull'"));
    QVERIFY(ZxshDB::delShkjZxshTaskByID("Sgone"));
    QCOMPARE(ZxshDB::updateShkjZxshTaskInfos(SqlTest::rowMap({task("B3", "3", "0", "t")}), "bob"), 0);

    QStringList ssids = ZxshDB::getShkjZxshTasksByUser("alice", filter).values("ssid");
    ssids.sort();
    QCOMPARE(ssids, expected);
}

void tst_ZxshDB::ssidWritesReachEveryUser()
{
    QCOMPARE(ZxshDB::addShkjZxshTask("S1", "alice", "p", "c", "t", "", 7, "1", "1", "P1,end", "", 1, 0), 0);
    QCOMPARE(ZxshDB::addShkjZxshTask("S1", "bob", "p", "c", "t", "", 7, "1", "1", "P2,end", "", 1, 0), 0);
    QCOMPARE(ZxshDB::addShkjZxshTask("S2", "bob", "p", "c", "t", "", 7, "1", "1", "P3,end", "", 1, 0), 0);

    // A status update by ssid reaches every user's row with that ssid; filter "1" then lists it
    // for both users.
    QCOMPARE(ZxshDB::updateZxshDealStatus("S1", "3"), 0);
    QCOMPARE(ZxshDB::getShkjZxshTasksByUser("alice", "1").values("ssid"), QStringList({"S1"}));
    QCOMPARE(ZxshDB::getShkjZxshTasksByUser("bob", "1").values("ssid"), QStringList({"S1"}));

    // Deletion by ssid hides every user's row with that ssid, yet all three rows stay in the
    // table.
    QVERIFY(ZxshDB::delShkjZxshTaskByID("S1"));
    QVERIFY(ZxshDB::getShkjZxshTasksByUser("alice", "0").isEmpty());
    QCOMPARE(ZxshDB::getShkjZxshTasksByUser("bob", "0").values("ssid"), QStringList({"S2"}));
    QCOMPARE(SqlTest::value("select count(*) from user.SHKJ_ZXSH_TASK").toInt(), 3);
}

void tst_ZxshDB::packSeeding()
{
    QVERIFY(!ZxshDB::validateExistUserPackno("alice"));
    QCOMPARE(ZxshDB::addShkjZxshTask("S1", "alice", "p", "c", "t", "", 7, "1", "1", "P1,end", "", 1, 0), 0);
    QCOMPARE(ZxshDB::addShkjZxshTask("S2", "bob", "p", "c", "t", "", 7, "1", "1", "P1,end", "", 1, 0), 0);

    // Alice ends with a single P1 record carrying the server's city and inserttime, plus the
    // server's P2; bob's P1 is untouched.
    QCOMPARE(ZxshDB::updateShkjZxshSltPacknos(
        SqlTest::rowMap({Row{{"province", "广东"}, {"city", "深圳"}, {"packno", "P1"},
                             {"inserttime", "server 1"}},
                         Row{{"province", "广东"}, {"city", "广州"}, {"packno", "P2"},
                             {"inserttime", "server 2"}}}),
        "alice"), 0);
    // An empty map writes nothing, so carol still has no records.
    QCOMPARE(ZxshDB::updateShkjZxshSltPacknos({}, "carol"), 0);

    QVERIFY(ZxshDB::validateExistUserPackno("alice"));
    QVERIFY(!ZxshDB::validateExistUserPackno("carol"));
    QCOMPARE(packRecords(), QStringList({"alice:P1", "alice:P2", "bob:P1"}));
    QCOMPARE(SqlTest::value("select city || inserttime from user.SHKJ_ZXSH_TASK_PACKNO "
                            "where usercode='alice' and packno='P1'")
                 .toString(),
             QString("深圳server 1"));
}

void tst_ZxshDB::packSelection()
{
    QCOMPARE(ZxshDB::addShkjZxshTask("S1", "bob", "p", "c", "t", "", 7, "1", "1", "P1,end", "", 1, 0), 0);

    // A pack counts as selected when any user holds a record of it, whatever user is asked about;
    // only an empty user code gives false.
    QVERIFY(ZxshDB::validatePacknoSelected("P1", "alice"));
    QVERIFY(ZxshDB::validatePacknoSelected("P1", "bob"));
    QVERIFY(!ZxshDB::validatePacknoSelected("P1", ""));
    QVERIFY(!ZxshDB::validatePacknoSelected("P2", "bob"));
}

void tst_ZxshDB::olderTaskOperations()
{
    // init() does not clear this table, so it is emptied here.
    QVERIFY(SqlTest::exec("delete from user.SHKJ_ZXSH_TASK_SERVER"));
    QCOMPARE(KOVDataBase::updateZxshTaskInfos(
        SqlTest::rowMap({task("S1", "1", "5", "t1"), task("S2", "2", "6", "t2")}), "alice"), 0);
    QCOMPARE(KOVDataBase::updateZxshTaskInfos(SqlTest::rowMap({task("S3", "1", "7", "t3")}), "bob"), 0);

    const QMap<QString, Row> rows =
        SqlTest::rowsBy(KOVDataBase::getShkjZxshTasksByUser("alice"), "ssid");
    QCOMPARE(rows.keys(), QStringList({"S1", "S2"}));
    // The older reader returns 12 columns, with rpnum as realnum, the user's code filled in and
    // seg empty.
    QCOMPARE(rows["S2"]["realnum"], QString("6"));
    QCOMPARE(rows["S2"]["neednum"], QString("999"));
    QCOMPARE(rows["S2"]["usercode"], QString("alice"));
    QCOMPARE(rows["S2"]["seg"], QString());
    QCOMPARE(rows["S2"].size(), 12);

    // Unlike the ZxshDB merge, an empty map here removes all of alice's rows while bob's stay.
    QCOMPARE(KOVDataBase::updateZxshTaskInfos({}, "alice"), 0);
    QVERIFY(KOVDataBase::getShkjZxshTasksByUser("alice").isEmpty());
    QCOMPARE(KOVDataBase::getShkjZxshTasksByUser("bob").value("ssid"), QString("S3"));

    // The earlier column layout of the task table is gone: these read and write nothing.
    QCOMPARE(KOVDataBase::addShkjZxshTask("S9", "alice", "p", "c", "t", "30", "1", "", 10), -1);
    QCOMPARE(SqlTest::value("select count(*) from user.SHKJ_ZXSH_TASK").toInt(), 0);
    QCOMPARE(ZxshDB::addShkjZxshTask("S1", "alice", "p", "c", "t", "", 7, "1", "1", "", "", 1, 0), 0);
    // Even with a task present, the older reader finds nothing for either filter.
    QVERIFY(KOVDataBase::getShkjZxshTasks("alice", "").isEmpty());
    QVERIFY(KOVDataBase::getShkjZxshTasks("alice", "0").isEmpty());
}

void tst_ZxshDB::packLoaderReadsAndDeletesFile()
{
    // The file is GBK-encoded, so the loader must decode GBK for the pack names to compare equal.
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    const QString path = tempFile("packs.csv", gbk->fromUnicode("包A,100,1,3,9+\r\n"
                                                                "包B,200,2,5,4\r\n"));
    QVERIFY(QFile::exists(path));

    QVERIFY(ZxshDB::updatePackRealPnum("1", "city", path));

    QVERIFY(!QFile::exists(path));
    QStringList rows = ZxshDB::getShkjZxshPackRealPnum(7, "0", "", "", "0");
    // Rows come back as name, two fields, age in days, count, and a sixth field that is empty when
    // no one has ordered the pack. The count written as "9+" is read back as 10 and stored as an
    // integer.
    QCOMPARE(rows, QStringList({"包A,100,1,3,10,", "包B,200,2,5,4,"}));
    QCOMPARE(SqlTest::value("select typeof(dlcount) from Pack_RealNum_tmp where packid='包A'")
                 .toString(),
             QString("integer"));
}

void tst_ZxshDB::packLoaderKeepsFileOutsideTempFolder()
{
    // The loader reads a file outside TempFolder but leaves it in place.
    const QString outside = writeFile(m_outside.filePath("packs.csv"), "X1,1,1,2,3\r\n");
    QVERIFY(ZxshDB::updatePackRealPnum("1", "city", outside));
    QVERIFY(QFile::exists(outside));
    QCOMPARE(ZxshDB::getShkjZxshPackRealPnum(7, "0", "", "", "0"), QStringList({"X1,1,1,2,3,"}));

    // A link placed in the temporary folder does not extend it to the file it points at.
    const QString link = QStringLiteral("%1/tst_ZxshDB_%2_link.csv")
                             .arg(TempFolder::path())
                             .arg(QCoreApplication::applicationPid());
    QFile::remove(link);
    QVERIFY(QFile::link(outside, link));
    // Loading through the link must not delete the file it points at; the link is removed by the
    // test itself.
    QVERIFY(ZxshDB::updatePackRealPnum("1", "city", link));
    QVERIFY(QFile::exists(outside));
    QFile::remove(link);
}

void tst_ZxshDB::packLoaderSkipsShortLines()
{
    // The empty line and the three-field line are skipped; fields past the fifth are ignored.
    loadPacks({"A,1,1,1,3", "", "B,1,1", "C,1,1,2,3,extra"});

    QCOMPARE(ZxshDB::getShkjZxshPackRealPnum(7, "0", "", "", "0"),
             QStringList({"A,1,1,1,3,", "C,1,1,2,3,"}));
}

void tst_ZxshDB::packLoadReplacesEarlierLoad()
{
    loadPacks({"A,1,1,2,3", "B,1,1,2,3"});
    // A second load replaces the first instead of adding to it.
    loadPacks({"C,1,1,2,3"});
    QCOMPARE(fields(ZxshDB::getShkjZxshPackRealPnum(7, "0", "", "", "0"), 0), QStringList({"C"}));

    // An empty file leaves no rows at all.
    QVERIFY(ZxshDB::updatePackRealPnum("1", "city", tempFile("empty.csv", QByteArray())));
    QVERIFY(ZxshDB::getShkjZxshPackRealPnum(7, "0", "", "", "0").isEmpty());

    loadPacks({"D,1,1,2,3"});
    QVERIFY(ZxshDB::deletePackRealPnum());
    QVERIFY(ZxshDB::getShkjZxshPackRealPnum(7, "0", "", "", "0").isEmpty());

    // A file that cannot be opened still leaves a fresh, empty table.
    loadPacks({"E,1,1,2,3"});
    QVERIFY(ZxshDB::updatePackRealPnum("1", "city", m_outside.filePath("missing.csv")));
    QVERIFY(ZxshDB::getShkjZxshPackRealPnum(7, "0", "", "", "0").isEmpty());
}

void tst_ZxshDB::packAgeClasses_data()
{
    QTest::addColumn<int>("age");
    QTest::addColumn<QStringList>("days");

    // Age 7 lists days 0 to 7, age 30 days 8 to 30, age 90 days 31 to 90, and age 180 anything
    // above 90. Any other age, including 0, falls back to days 1 to 7, which leaves out day 0.
    const QStringList week{"1", "5", "7"};
    QTest::newRow("7") << 7 << QStringList({"0", "1", "5", "7"});
    QTest::newRow("30") << 30 << QStringList({"8", "30"});
    QTest::newRow("90") << 90 << QStringList({"31", "90"});
    QTest::newRow("180") << 180 << QStringList({"91", "400"});
    QTest::newRow("1") << 1 << week;
    QTest::newRow("6") << 6 << week;
    QTest::newRow("none chosen") << 0 << week;
    QTest::newRow("other") << 45 << week;
}

void tst_ZxshDB::packAgeClasses()
{
    QFETCH(int, age);
    QFETCH(QStringList, days);

    QList<QByteArray> lines;
    // Each pack is named after its age and has carrier 1. The lines are loaded out of order so the
    // ascending sort is visible.
    for (const char *day : {"400", "0", "1", "5", "7", "8", "30", "31", "90", "91"})
        lines.append(QByteArray("P") + day + ",10,1," + day + ",0");
    loadPacks(lines);

    // Ascending by age.
    QCOMPARE(fields(ZxshDB::getShkjZxshPackRealPnum(age, "0", "", "", "0"), 3), days);
}

void tst_ZxshDB::packCarriers_data()
{
    QTest::addColumn<QString>("carrier");
    QTest::addColumn<QStringList>("packs");

    // Codes 1, 2, 3 and 6 filter on the carrier field. Code 0, a name, or text with quotes matches
    // no code, so no carrier condition applies.
    const QStringList all{"P1", "P2", "P3", "P6"};
    QTest::newRow("mobile") << "1" << QStringList({"P1"});
    QTest::newRow("unicom") << "2" << QStringList({"P2"});
    QTest::newRow("telecom") << "3" << QStringList({"P3"});
    QTest::newRow("virtual") << "6" << QStringList({"P6"});
    QTest::newRow("all carriers") << "0" << all;
    QTest::newRow("carrier name") << "CMCC" << all;
    QTest::newRow("quote") << "1' or '1'='1" << all;
}

void tst_ZxshDB::packCarriers()
{
    QFETCH(QString, carrier);
    QFETCH(QStringList, packs);

    loadPacks({"P1,10,1,1,0", "P2,10,2,2,0", "P3,10,3,3,0", "P6,10,6,4,0"});

    QCOMPARE(fields(ZxshDB::getShkjZxshPackRealPnum(7, carrier, "", "alice", "0"), 0), packs);
}

void tst_ZxshDB::packStates_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("rows");

    // For alice, state "1" lists ordered packs, "2" unordered ones, and anything else all of them.
    // With no user, state "1" lists nothing and "2" lists every pack, ordered or not. The sixth
    // field shows A as ordered whoever asks.
    const QStringList all{"A,10,1,1,0,A", "B,10,1,2,0,"};
    QTest::newRow("all") << "alice" << "0" << all;
    QTest::newRow("ordered") << "alice" << "1" << QStringList({"A,10,1,1,0,A"});
    QTest::newRow("not ordered") << "alice" << "2" << QStringList({"B,10,1,2,0,"});
    QTest::newRow("other state") << "alice" << "x" << all;
    QTest::newRow("ordered, signed out") << "" << "1" << QStringList();
    QTest::newRow("not ordered, signed out") << "" << "2" << all;
    QTest::newRow("all, signed out") << "" << "0" << all;
}

void tst_ZxshDB::packStates()
{
    QFETCH(QString, user);
    QFETCH(QString, state);
    QFETCH(QStringList, rows);

    loadPacks({"A,10,1,1,0", "B,10,1,2,0"});
    // Any user's order marks a pack as ordered.
    QCOMPARE(ZxshDB::addShkjZxshTask("S1", "bob", "p", "c", "t", "", 7, "1", "1", "A,end", "", 1, 0), 0);

    // The city argument does not narrow the pack rows.
    QCOMPARE(ZxshDB::getShkjZxshPackRealPnum(7, "1", "any city", user, state), rows);
}

void tst_ZxshDB::packOrderedByTwoUsersListedOnce()
{
    loadPacks({"A,10,1,1,0", "B,10,1,2,0"});
    QCOMPARE(ZxshDB::addShkjZxshTask("S1", "alice", "p", "c", "t", "", 7, "1", "1", "A,end", "", 1, 0), 0);
    QCOMPARE(ZxshDB::addShkjZxshTask("S2", "bob", "p", "c", "t", "", 7, "1", "1", "A,end", "", 1, 0), 0);

    // A pack ordered by two users still gives one row.
    QCOMPARE(ZxshDB::getShkjZxshPackRealPnum(7, "0", "", "alice", "0"),
             QStringList({"A,10,1,1,0,A", "B,10,1,2,0,"}));
    QCOMPARE(ZxshDB::getShkjZxshPackRealPnum(7, "0", "", "alice", "1"),
             QStringList({"A,10,1,1,0,A"}));
    // Carol has no order of her own, but others' orders make A selected.
    QVERIFY(ZxshDB::validatePacknoSelected("A", "carol"));
}

void tst_ZxshDB::packSameAgeComesInRandomOrder()
{
    // Thirty packs share age 2 between "first" at age 1 and "old" at age 6. Ties come back
    // shuffled, so five more reads almost surely give a different order.
    QList<QByteArray> lines{"old,1,1,6,0"};
    for (int i = 0; i < 30; ++i)
        lines.append("P" + QByteArray::number(i) + ",1,1,2,0");
    lines.append("first,1,1,1,0");
    loadPacks(lines);

    const QStringList once = ZxshDB::getShkjZxshPackRealPnum(7, "0", "", "", "0");
    // 32 rows: the thirty packs plus "first" and "old".
    QCOMPARE(once.size(), 32);
    QCOMPARE(fields(once, 0).first(), QString("first"));
    QCOMPARE(fields(once, 0).last(), QString("old"));
    bool differs = false;
    for (int i = 0; i < 5 && !differs; ++i)
        differs = ZxshDB::getShkjZxshPackRealPnum(7, "0", "", "", "0") != once;
    QVERIFY(differs);
}

void tst_ZxshDB::segmentStatistics()
{
    // A city of our own in the private copies of the segment and system databases.
    const QString city = QStringLiteral("测试市");
    for (const char *seg : {"1349000", "1340000", "1300000", "1330000", "1500000"}) {
        // Each segment is replaced in the segment table so the rows carry this test's province and
        // city.
        QVERIFY(SqlTest::exec("delete from num.mseg where seg=?", {seg}));
        QVERIFY(SqlTest::exec("insert into num.mseg(seg,province,city,areacode) values(?,?,?,?)",
                              {seg, "测试省", city, "0000"}));
    }
    QVERIFY(SqlTest::exec("delete from sys.corp_prefix"));
    // Each carrier row holds a quoted, comma-separated list of prefixes: 134 and 150, then 130,
    // then 133.
    QVERIFY(SqlTest::exec("insert into sys.corp_prefix values('CMCC', ?), ('CUTC', ?), ('CTCC', ?)",
                          {"'134','150'", "'130'", "'133'"}));

    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    // The "1300000,1,1" line is too short and is skipped.
    const QString path = tempFile("segs.csv", gbk->fromUnicode("1349000,1,0,0,0,0,0,0,0,0,0\r\n"
                                                               "1340000,0,0,0,0,0,0,0,2,0,0\r\n"
                                                               "1330000,0,0,0,0,0,0,0,0,0,5\r\n"
                                                               "1300000,1,1\r\n"));
    QVERIFY(ZxshDB::updateSegRealPnum("1", city, path));
    QVERIFY(!QFile::exists(path));

    QStringList all = ZxshDB::getShkjZxshSegRealPnum(0, "0", city);
    all.sort();
    // Every segment of the city is listed. 1300000, skipped in the file, and 1500000, absent from
    // it, come back with ten empty count fields.
    QCOMPARE(all, QStringList({"1300000,,,,,,,,,,", "1330000,0,0,0,0,0,0,0,0,0,5",
                               "1340000,0,0,0,0,0,0,0,2,0,0", "1349000,1,0,0,0,0,0,0,0,0,0",
                               "1500000,,,,,,,,,,"}));

    // Each age picks rows by its own count field. With this data, 1 matches 1349000, 30 matches
    // 1340000 and 180 matches 1330000, while 2 and 90 match none.
    QCOMPARE(ZxshDB::getShkjZxshSegRealPnum(1, "0", city),
             QStringList({"1349000,1,0,0,0,0,0,0,0,0,0"}));
    QCOMPARE(fields(ZxshDB::getShkjZxshSegRealPnum(30, "0", city), 0), QStringList({"1340000"}));
    QCOMPARE(fields(ZxshDB::getShkjZxshSegRealPnum(180, "0", city), 0), QStringList({"1330000"}));
    QVERIFY(ZxshDB::getShkjZxshSegRealPnum(2, "0", city).isEmpty());
    QVERIFY(ZxshDB::getShkjZxshSegRealPnum(90, "0", city).isEmpty());

    // 1349 belongs to China Telecom, never to China Mobile.
    QStringList mobile = fields(ZxshDB::getShkjZxshSegRealPnum(0, "1", city), 0);
    mobile.sort();
    // Carrier 1 covers the prefixes 134 and 150 but not 1349000, which carrier 3 claims ahead of
    // the shorter 134 prefix.
    QCOMPARE(mobile, QStringList({"1340000", "1500000"}));
    QStringList telecom = fields(ZxshDB::getShkjZxshSegRealPnum(0, "3", city), 0);
    telecom.sort();
    QCOMPARE(telecom, QStringList({"1330000", "1349000"}));
    QCOMPARE(fields(ZxshDB::getShkjZxshSegRealPnum(0, "2", city), 0), QStringList({"1300000"}));
    // Age and carrier conditions combine.
    QCOMPARE(ZxshDB::getShkjZxshSegRealPnum(1, "3", city),
             QStringList({"1349000,1,0,0,0,0,0,0,0,0,0"}));
    // The carrier names are not this reader's codes: no carrier condition.
    QCOMPARE(ZxshDB::getShkjZxshSegRealPnum(0, "CMCC", city).size(), 5);
    // A city with no segments yields an empty list.
    QVERIFY(ZxshDB::getShkjZxshSegRealPnum(0, "0", "no such city").isEmpty());
}

QTEST_GUILESS_MAIN(tst_ZxshDB)
#include "tst_ZxshDB.moc"
