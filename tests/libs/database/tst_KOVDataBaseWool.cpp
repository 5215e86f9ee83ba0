/*
 * Exercises KOVDataBase's wool task functions: running tasks in user.WOOL_CHECK_DEALING, finished
 * tasks in user.WOOL_CHECK_FINISHED, and their effect on user.FILE_UPLOAD. init empties all three
 * tables before every test function and data row. Tasks are built as row maps by task and
 * finishedTask, packed with SqlTest::rowMap and passed to the merge functions, then read back
 * through the get functions, finishedIds or plain SQL. DebugCapture collects the debug lines a
 * call writes, and verifyLines checks their time form and text, one line per merged row in these
 * cases.
 */
#include "DbTestFixture.h"
#include "DebugCapture.h"
#include "SqlTestHelpers.h"

#include <database/KOVDataBase.h>
#include <database/RowMapReader.h>

#include <QRegularExpression>
#include <QtTest>

#include <memory>

using Row = QMap<QString, QString>;

class tst_KOVDataBaseWool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void runningMerge();
    void emptyRunningMapClearsAllUsers();
    void repeatedRunningTaskKeepsFirst();
    void countsReadAsNumbers_data();
    void countsReadAsNumbers();
    void quotedTaskId();
    void finishedMerge();
    void finishedMergeKeepsCachedTask_data();
    void finishedMergeKeepsCachedTask();
    void emptyFinishedMapChangesNothing();
    void prune_data();
    void prune();
    void finishedFilter();
    void toDownCountsAll();
    void cachePath();
    void deleteById();

private:
    static Row task(const QString &id);
    static Row finishedTask(const QString &id, const QString &isDeliver = QStringLiteral("0"));
    static QStringList finishedIds();
    static void verifyLines(const QStringList &lines, const QStringList &texts);

    // Created once in initTestCase and kept for the whole run; finishedIds queries the default
    // connection through QSqlDatabase::database().
    std::unique_ptr<DbTestFixture> m_fixture;
};

void tst_KOVDataBaseWool::initTestCase()
{
    m_fixture = std::make_unique<DbTestFixture>();
    QVERIFY(m_fixture->isOpen());
}

void tst_KOVDataBaseWool::init()
{
    QVERIFY(SqlTest::exec("delete from user.WOOL_CHECK_DEALING"));
    QVERIFY(SqlTest::exec("delete from user.WOOL_CHECK_FINISHED"));
    QVERIFY(SqlTest::exec("delete from user.FILE_UPLOAD"));
}

// A running task with fixed values except taskid and origfilename ("n" plus the id);
// getWoolCheckDealingInfos reads back 12 of these 16 keys, without finishtime, serialnum, usercode
// and price.
Row tst_KOVDataBaseWool::task(const QString &id)
{
    return Row{{"taskid", id},          {"pnumfiletype", "1"},     {"origfilename", "n" + id},
               {"hmzs", "100"},         {"feecount", "90"},        {"createtime", "c"},
               {"state", "4"},          {"statestr", "检测中"},    {"duefee", "1.5"},
               {"settlefee", "1"},      {"giftfee", "0.5"},        {"memo", "m"},
               {"finishtime", "f"},     {"serialnum", "1"},        {"usercode", "x"},
               {"price", "0.01"}};
}

// Adds the finished-only fields to a task; the counts 70, 20 and 10 sum to the hmzs of 100. Read
// back, the row has 18 keys, since serialnum, usercode and price are dropped.
Row tst_KOVDataBaseWool::finishedTask(const QString &id, const QString &isDeliver)
{
    Row row = task(id);
    row.insert("state", "5");
    row.insert("zcsl", "70");
    row.insert("ycsl", "20");
    row.insert("wzsl", "10");
    row.insert("isdeliver", isDeliver);
    row.insert("delivertime", "dt");
    return row;
}

// Lists the task ids of every user, sorted; unlike getWoolCheckFinishInfos it does not filter by
// user. A failed query leaves the list empty, because next() then returns false.
QStringList tst_KOVDataBaseWool::finishedIds()
{
    QSqlQuery query(QSqlDatabase::database());
    query.exec("select TASKID from user.WOOL_CHECK_FINISHED");
    QStringList ids;
    while (query.next())
        ids.append(query.value(0).toString());
    ids.sort();
    return ids;
}

// Each line is the system's form: the time in double quotes, a blank, the text.
void tst_KOVDataBaseWool::verifyLines(const QStringList &lines, const QStringList &texts)
{
    QCOMPARE(lines.size(), texts.size());
    // Capture 1 is the time and capture 2 the text; the texts expected in these tests each end
    // with a blank.
    const QRegularExpression form(
        QStringLiteral("^\"(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)\" (.*)$"));
    for (int i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch match = form.match(lines.at(i));
        QVERIFY2(match.hasMatch(), qPrintable(lines.at(i)));
        // The pattern accepts any digits, so the time is also parsed to reject values such as
        // month 13.
        QVERIFY(QDateTime::fromString(match.captured(1), "yyyy-MM-dd HH:mm:ss").isValid());
        QCOMPARE(match.captured(2), texts.at(i));
    }
}

void tst_KOVDataBaseWool::runningMerge()
{
    // Gives user u2 a running task, so the merge for u1 below can show that it clears other users'
    // running tasks too.
    QCOMPARE(KOVDataBase::updateWoolCheckDealInfos(SqlTest::rowMap({task("1")}), "u2"), 0);
    // Four wool uploads of u1 with server ids 10, 11, 12 and 10; the upload with id 11 is then
    // moved to module bzjc and the last one (the second 10) to user u3.
    for (const char *fid : {"10", "11", "12", "10"}) {
        QCOMPARE(KOVDataBase::addFileUpload("wool", "", "u1", fid, "/f", "1", "1", ""), 0);
        const int id = SqlTest::value("select max(FILE_ID) from user.FILE_UPLOAD").toInt();
        QCOMPARE(KOVDataBase::updateFileUploadSrvInfo(id, fid, "t"), 0);
    }
    QVERIFY(SqlTest::exec("update user.FILE_UPLOAD set MODULE_ID = 'bzjc' where SERVER_FID = '11'"));
    QVERIFY(SqlTest::exec("update user.FILE_UPLOAD set USER_CODE = 'u3' where FILE_ID = "
                          "(select max(FILE_ID) from user.FILE_UPLOAD)"));

    DebugCapture capture;
    // Merging tasks 10 and 11 for u1 writes one success line per task.
    QCOMPARE(KOVDataBase::updateWoolCheckDealInfos(SqlTest::rowMap({task("10"), task("11")}), "u1"), 0);
    verifyLines(capture.lines(), {"KOVDataBase::updateWoolCheckDealInfos() success ",
                                  "KOVDataBase::updateWoolCheckDealInfos() success "});

    // Every user's running tasks were replaced; the user's own anti-abuse uploads of the listed
    // tasks gave way, another module's batch and another user's upload of the same id stayed.
    QVERIFY(KOVDataBase::getWoolCheckDealingInfos("u2").isEmpty());
    const auto rows = SqlTest::rowsBy(KOVDataBase::getWoolCheckDealingInfos("u1"), "taskid");
    QCOMPARE(rows.keys(), (QStringList{"10", "11"}));
    const Row expected{{"taskid", "10"},     {"pnumfiletype", "1"}, {"origfilename", "n10"},
                       {"hmzs", "100"},      {"feecount", "90"},    {"createtime", "c"},
                       {"state", "4"},       {"statestr", "检测中"}, {"duefee", "1.5"},
                       {"settlefee", "1"},   {"giftfee", "0.5"},    {"memo", "m"}};
    QCOMPARE(rows.value("10"), expected);
    // Traced in FILE_ID order: the first "10" (wool, u1, listed) is deleted; 11 stays (module
    // bzjc), 12 stays (not listed), and the last 10 stays (user u3), giving "11,12,10".
    QCOMPARE(SqlTest::value("select group_concat(SERVER_FID) from (select SERVER_FID from "
                            "user.FILE_UPLOAD order by FILE_ID)").toString(),
             QStringLiteral("11,12,10"));
}

void tst_KOVDataBaseWool::emptyRunningMapClearsAllUsers()
{
    QCOMPARE(KOVDataBase::updateWoolCheckDealInfos(SqlTest::rowMap({task("1")}), "u1"), 0);
    DebugCapture capture;
    // An empty map still deletes every running row, including u1's although the call names u2, and
    // writes no line.
    QCOMPARE(KOVDataBase::updateWoolCheckDealInfos({}, "u2"), 0);
    QCOMPARE(SqlTest::value("select count(*) from user.WOOL_CHECK_DEALING").toInt(), 0);
    QVERIFY(capture.lines().isEmpty());
}

void tst_KOVDataBaseWool::repeatedRunningTaskKeepsFirst()
{
    Row again = task("1");
    again.insert("memo", "again");
    DebugCapture capture;
    // The second row with task id 1 fails to insert and logs "return false", yet the call returns
    // 0; the first row's memo "m" is kept.
    QCOMPARE(KOVDataBase::updateWoolCheckDealInfos(SqlTest::rowMap({task("1"), again, task("2")}), "u1"), 0);
    verifyLines(capture.lines(), {"KOVDataBase::updateWoolCheckDealInfos() success ",
                                  "KOVDataBase::updateWoolCheckDealInfos() return false ",
                                  "KOVDataBase::updateWoolCheckDealInfos() success "});
    const auto rows = SqlTest::rowsBy(KOVDataBase::getWoolCheckDealingInfos("u1"), "taskid");
    QCOMPARE(rows.keys(), (QStringList{"1", "2"}));
    QCOMPARE(rows.value("1").value("memo"), QStringLiteral("m"));
}

// Counts are read as 32-bit integers; anything that is not a whole number in that range reads as
// 0, for example "1.5", "12a", an empty text, or 2147483648, one past the largest int.
void tst_KOVDataBaseWool::countsReadAsNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QTest::newRow("number") << "42" << "42";
    QTest::newRow("negative") << "-3" << "-3";
    QTest::newRow("empty") << "" << "0";
    QTest::newRow("fraction") << "1.5" << "0";
    QTest::newRow("letters") << "12a" << "0";
    QTest::newRow("out of range") << "2147483648" << "0";
}

void tst_KOVDataBaseWool::countsReadAsNumbers()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);

    Row row = task("1");
    row.insert("hmzs", text);
    row.insert("feecount", text);
    QCOMPARE(KOVDataBase::updateWoolCheckDealInfos(SqlTest::rowMap({row}), "u1"), 0);
    const QMultiMap<QString, QString> running = KOVDataBase::getWoolCheckDealingInfos("u1");
    QCOMPARE(running.value("hmzs"), stored);
    QCOMPARE(running.value("feecount"), stored);

    Row done = finishedTask("1");
    // The finished table's five count fields follow the same rule.
    for (const char *key : {"hmzs", "zcsl", "ycsl", "wzsl", "feecount"})
        done.insert(key, text);
    QCOMPARE(KOVDataBase::updateWoolCheckFinishInfos(SqlTest::rowMap({done}), "u1"), 0);
    const QMultiMap<QString, QString> finished = KOVDataBase::getWoolCheckFinishInfos("u1", "");
    for (const char *key : {"hmzs", "zcsl", "ycsl", "wzsl", "feecount"})
        QCOMPARE(finished.value(key), stored);
}

void tst_KOVDataBaseWool::quotedTaskId()
{
    // A task id holding quotes must be treated as a plain value by every function below.
    const QString id = QStringLiteral("7' or '1'='1");
    QCOMPARE(KOVDataBase::addFileUpload("wool", "", "u1", "q", "/f", "1", "1", ""), 0);
    QCOMPARE(KOVDataBase::addFileUpload("wool", "", "u1", "other", "/f", "1", "1", ""), 0);
    // Bound as a value, so the quote is stored in SERVER_FID unchanged.
    QVERIFY(SqlTest::exec("update user.FILE_UPLOAD set SERVER_FID = ? where FILE_NAME = 'q'",
                          {id}));
    QVERIFY(SqlTest::exec("update user.FILE_UPLOAD set SERVER_FID = '8' "
                          "where FILE_NAME = 'other'"));

    QCOMPARE(KOVDataBase::updateWoolCheckDealInfos(SqlTest::rowMap({task(id)}), "u1"), 0);
    QCOMPARE(SqlTest::rowsBy(KOVDataBase::getWoolCheckDealingInfos("u1"), "taskid").keys(),
             QStringList{id});
    // The merge deleted only the wool upload whose server id equals the quoted id; the upload with
    // id 8 stays.
    QCOMPARE(SqlTest::value("select group_concat(FILE_NAME) from user.FILE_UPLOAD").toString(),
             QStringLiteral("other"));

    QCOMPARE(KOVDataBase::updateWoolCheckFinishInfos(SqlTest::rowMap({finishedTask(id),
                                                             finishedTask("8")}),
                                            "u1"), 0);
    QCOMPARE(KOVDataBase::updateWoolCachePath(id, "/cache/q"), 0);
    QCOMPARE(KOVDataBase::getWoolCachePath(id), QStringLiteral("/cache/q"));
    // Only the quoted id's row took the path.
    QCOMPARE(KOVDataBase::getWoolCachePath("8"), QString());
    QCOMPARE(KOVDataBase::deleteWoolFinishExceptSrvIDs("u1", {id}), 0);
    QCOMPARE(finishedIds(), QStringList{id});
    QCOMPARE(KOVDataBase::delWoolByID(id), 0);
    QVERIFY(finishedIds().isEmpty());
}

void tst_KOVDataBaseWool::finishedMerge()
{
    QCOMPARE(KOVDataBase::addFileUpload("wool", "", "u1", "f", "/f", "1", "1", ""), 0);
    QVERIFY(SqlTest::exec("update user.FILE_UPLOAD set SERVER_FID = '1'"));

    DebugCapture capture;
    QCOMPARE(KOVDataBase::updateWoolCheckFinishInfos(SqlTest::rowMap({finishedTask("1"),
                                                             finishedTask("2", "1")}),
                                            "u1"), 0);
    verifyLines(capture.lines(), {"KOVDataBase::updateWoolCheckFinishInfos() success ",
                                  "KOVDataBase::updateWoolCheckFinishInfos() success "});

    const auto rows = SqlTest::rowsBy(KOVDataBase::getWoolCheckFinishInfos("u1", ""), "taskid");
    QCOMPARE(rows.keys(), (QStringList{"1", "2"}));
    const Row expected{{"taskid", "1"},      {"pnumfiletype", "1"}, {"origfilename", "n1"},
                       {"hmzs", "100"},      {"zcsl", "70"},        {"ycsl", "20"},
                       {"wzsl", "10"},       {"feecount", "90"},    {"createtime", "c"},
                       {"finishtime", "f"},  {"state", "5"},        {"statestr", "检测中"},
                       {"duefee", "1.5"},    {"settlefee", "1"},    {"giftfee", "0.5"},
                       {"memo", "m"},        {"isdeliver", "0"},    {"delivertime", "dt"}};
    QCOMPARE(rows.value("1"), expected);
    QCOMPARE(rows.value("2").value("isdeliver"), QStringLiteral("1"));
    // The finished list leaves the upload queue alone.
    QCOMPARE(SqlTest::value("select count(*) from user.FILE_UPLOAD").toInt(), 1);
}

void tst_KOVDataBaseWool::finishedMergeKeepsCachedTask_data()
{
    // The path column is set to a real path, an empty string or SQL NULL; only a non-empty path
    // keeps the task when it is merged again.
    QTest::addColumn<QVariant>("storedPath");
    QTest::addColumn<bool>("kept");
    QTest::newRow("cached") << QVariant("/cache/1.txt") << true;
    QTest::newRow("empty path") << QVariant("") << false;
    QTest::newRow("no path") << QVariant(QVariant::String) << false;
}

void tst_KOVDataBaseWool::finishedMergeKeepsCachedTask()
{
    QFETCH(QVariant, storedPath);
    QFETCH(bool, kept);

    QCOMPARE(KOVDataBase::updateWoolCheckFinishInfos(SqlTest::rowMap({finishedTask("1")}), "u1"), 0);
    // Setting a path also sets isdeliver to "1"; the statement below then replaces only the path
    // column, so isdeliver stays "1" in every data row.
    QCOMPARE(KOVDataBase::updateWoolCachePath("1", "placeholder"), 0);
    QVERIFY(SqlTest::exec("update user.WOOL_CHECK_FINISHED set CACHE_LOCAL_PATH = ?",
                          {storedPath}));
    const QMultiMap<QString, QString> before = KOVDataBase::getWoolCheckFinishInfos("u1", "");

    Row changed = finishedTask("1", "0");
    changed.insert("memo", "changed");
    DebugCapture capture;
    // The changed task 1 comes under user u2 along with a new task 2.
    QCOMPARE(KOVDataBase::updateWoolCheckFinishInfos(SqlTest::rowMap({changed, finishedTask("2")}), "u2"), 0);

    // A cached task is skipped: one success line, for task 2, and task 1 keeps u1, its old memo,
    // isdeliver "1" and its path.
    if (kept) {
        verifyLines(capture.lines(), {"KOVDataBase::updateWoolCheckFinishInfos() success "});
        QCOMPARE(KOVDataBase::getWoolCheckFinishInfos("u1", ""), before);
        QCOMPARE(before.value("isdeliver"), QStringLiteral("1"));
        QCOMPARE(KOVDataBase::getWoolCachePath("1"), storedPath.toString());
    } else {
        verifyLines(capture.lines(), {"KOVDataBase::updateWoolCheckFinishInfos() success ",
                                      "KOVDataBase::updateWoolCheckFinishInfos() success "});
        QVERIFY(KOVDataBase::getWoolCheckFinishInfos("u1", "").isEmpty());
        const Row row =
            SqlTest::rowsBy(KOVDataBase::getWoolCheckFinishInfos("u2", ""), "taskid").value("1");
        QCOMPARE(row.value("memo"), QStringLiteral("changed"));
        QCOMPARE(row.value("isdeliver"), QStringLiteral("0"));
        QCOMPARE(KOVDataBase::getWoolCachePath("1"), QString());
    }
}

void tst_KOVDataBaseWool::emptyFinishedMapChangesNothing()
{
    QCOMPARE(KOVDataBase::updateWoolCheckFinishInfos(SqlTest::rowMap({finishedTask("1")}), "u1"), 0);
    DebugCapture capture;
    // Unlike the running merge, an empty finished map deletes nothing and writes no line.
    QCOMPARE(KOVDataBase::updateWoolCheckFinishInfos({}, "u1"), 0);
    QCOMPARE(finishedIds(), QStringList{"1"});
    QVERIFY(capture.lines().isEmpty());
}

void tst_KOVDataBaseWool::prune_data()
{
    // Before each row, u1 holds finished tasks 101, 102 (with a cached path) and 103, and u2 holds
    // task 9. Only u1's rows that are not listed are deleted, so task 9 always remains and an
    // empty list removes all three of u1.
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("remaining");

    QTest::newRow("empty list") << QStringList{} << QStringList{"9"};
    QTest::newRow("list") << QStringList{"101", "102"} << QStringList{"101", "102", "9"};
    // A downloaded task goes too once the server no longer lists it.
    QTest::newRow("cached task unlisted") << QStringList{"101"} << QStringList{"101", "9"};

    QStringList many;
    for (int i = 0; i < 1500; ++i)
        many.append(QString::number(500000 + i));
    many.append("103");
    QTest::newRow("1,500 ids") << many << QStringList{"103", "9"};

    QTest::newRow("quoted id") << QStringList{"101", "0') or ('1'='1"}
                               << QStringList{"101", "9"};
}

void tst_KOVDataBaseWool::prune()
{
    QFETCH(QStringList, listed);
    QFETCH(QStringList, remaining);

    QCOMPARE(KOVDataBase::updateWoolCheckFinishInfos(
        SqlTest::rowMap({finishedTask("101"), finishedTask("102"), finishedTask("103")}), "u1"), 0);
    QCOMPARE(KOVDataBase::updateWoolCachePath("102", "/cache/102"), 0);
    QCOMPARE(KOVDataBase::updateWoolCheckFinishInfos(SqlTest::rowMap({finishedTask("9")}), "u2"), 0);

    QCOMPARE(KOVDataBase::deleteWoolFinishExceptSrvIDs("u1", listed), 0);
    QCOMPARE(finishedIds(), remaining);
}

void tst_KOVDataBaseWool::finishedFilter()
{
    QCOMPARE(KOVDataBase::updateWoolCheckFinishInfos(
        SqlTest::rowMap({finishedTask("a", "0"), finishedTask("b", "1"), finishedTask("c", "2"),
                         finishedTask("d")}),
        "u1"), 0);
    // Set directly so that a NULL mark is tested.
    QVERIFY(SqlTest::exec("update user.WOOL_CHECK_FINISHED set ISDELIVER = NULL "
                          "where TASKID = 'd'"));
    QCOMPARE(KOVDataBase::updateWoolCheckFinishInfos(SqlTest::rowMap({finishedTask("other")}), "u2"), 0);
    const auto ids = [](const QString &mark) {
        return SqlTest::rowsBy(KOVDataBase::getWoolCheckFinishInfos("u1", mark), "taskid").keys();
    };
    // An empty mark returns all of the user's rows, including mark "2" and NULL; "0" and "1" match
    // only rows with that exact mark, and u2's row never appears.
    QCOMPARE(ids(""), (QStringList{"a", "b", "c", "d"}));
    QCOMPARE(ids("0"), QStringList{"a"});
    QCOMPARE(ids("1"), QStringList{"b"});
    QCOMPARE(KOVDataBase::getWoolCheckFinishInfos("u1", "").uniqueKeys().size(), 18);
}

void tst_KOVDataBaseWool::toDownCountsAll()
{
    QCOMPARE(KOVDataBase::updateWoolCheckFinishInfos(
        SqlTest::rowMap({finishedTask("a", "0"), finishedTask("b", "1")}), "u1"), 0);
    QCOMPARE(KOVDataBase::updateWoolCachePath("a", "/cache/a"), 0);
    QCOMPARE(KOVDataBase::updateWoolCheckFinishInfos(SqlTest::rowMap({finishedTask("c")}), "u2"), 0);
    // Counts every finished row of the user whatever its mark or path: a (cached, so marked "1")
    // and b give 2; c belongs to u2, and an unknown user gives 0.
    QCOMPARE(KOVDataBase::getWoolToDown("u1"), 2);
    QCOMPARE(KOVDataBase::getWoolToDown("nobody"), 0);
}

void tst_KOVDataBaseWool::cachePath()
{
    QCOMPARE(KOVDataBase::getWoolCachePath("none"), QString());
    QCOMPARE(KOVDataBase::updateWoolCheckFinishInfos(SqlTest::rowMap({finishedTask("1")}), "u1"), 0);
    // A new finished row has no path, which reads as an empty string, as for an unknown id.
    QCOMPARE(KOVDataBase::getWoolCachePath("1"), QString());
    QCOMPARE(KOVDataBase::updateWoolCachePath("1", "/缓存/1.txt"), 0);
    QCOMPARE(KOVDataBase::getWoolCachePath("1"), QStringLiteral("/缓存/1.txt"));
    // Storing a path also marks the task as delivered.
    QCOMPARE(KOVDataBase::getWoolCheckFinishInfos("u1", "1").value("isdeliver"),
             QStringLiteral("1"));
    // No row took the path: not reported as stored.
    QCOMPARE(KOVDataBase::updateWoolCachePath("none", "/x"), -1);
    QCOMPARE(finishedIds(), QStringList{"1"});
}

void tst_KOVDataBaseWool::deleteById()
{
    QCOMPARE(KOVDataBase::updateWoolCheckFinishInfos(SqlTest::rowMap({finishedTask("1"),
                                                             finishedTask("2")}),
                                            "u1"), 0);
    QCOMPARE(KOVDataBase::delWoolByID("1"), 0);
    // An unknown id still returns 0, unlike updateWoolCachePath, which returns -1 when no row
    // takes the path.
    QCOMPARE(KOVDataBase::delWoolByID("none"), 0);
    QCOMPARE(finishedIds(), QStringList{"2"});
}

// Builds a QCoreApplication without a GUI and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_KOVDataBaseWool)
#include "tst_KOVDataBaseWool.moc"
