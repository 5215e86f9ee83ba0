/*
 * Tests a worker whose passes check the local tables for outstanding work and fetch the running
 * (GetfhymTask) and finished (GetfhymHt) task lists into WOOL_CHECK_DEALING and
 * WOOL_CHECK_FINISHED. Each test starts with cleared tables and a fresh SOAP test server that
 * answers both methods with Empty. It seeds rows through KOVDataBase, gives the worker an account
 * map, and runs passes with startPass and wait. It then counts dataSync signals and recorded
 * requests. Abort tests fix when the abort lands by stalling a reply or by holding the database
 * exclusively. Log capture checks that the sso hash is not printed.
 */
#include <abuse/AutoSyncData.h>

#include "WoolService.h"

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <SqlTestHelpers.h>

#include <database/KOVDataBase.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using Row = QMap<QString, QString>;

namespace {

const QString UserCode = QStringLiteral("u1");
const QString SsoHash = QStringLiteral("S-31");
// A full account. Passes call only when both usercode and ssohash are set, and ssohash is what
// goes out as userHash.
const Row Account{{"usercode", UserCode}, {"ssohash", SsoHash}, {"userhash", "H"}};
// Success code with no records; the default reply for both list methods.
const QString Empty = QStringLiteral(R"({"rtnCode":1,"rsCount":0})");
// The log line of a pass that made no call because nothing was outstanding. Tests count it to tell
// quiet passes from fetching ones.
const QString QuietLine = QStringLiteral("AutoSyncData::checkSynCondition() return false ");

// Every task id becomes one record made of fields plus taskid. For example, listReply({"9"},
// {{"isdeliver","0"}}) gives one record {isdeliver:0, taskid:9}, all with code 1.
QString listReply(const QStringList &taskIds, const Row &fields = {})
{
    QList<Row> records;
    for (const QString &taskId : taskIds) {
        Row record = fields;
        record.insert("taskid", taskId);
        records << record;
    }
    return WoolService::listReply(1, records);
}

// Seeds a running row in WOOL_CHECK_DEALING for the given user.
void addRunning(const QString &taskId, const QString &userCode = UserCode)
{
    KOVDataBase::updateWoolCheckDealInfos(SqlTest::rowMap({{{"taskid", taskId}}}), userCode);
}

// Seeds a finished row with memo "old", so a test can tell a kept local row from one rewritten
// with the service's memo.
void addFinished(const QString &taskId, const QString &isDeliver, const QString &userCode = UserCode)
{
    KOVDataBase::updateWoolCheckFinishInfos(
        SqlTest::rowMap({{{"taskid", taskId}, {"isdeliver", isDeliver}, {"memo", "old"}}}), userCode);
}

// Takes the newest FILE_ID as the row just added, then gives the row a server id and state 3. For
// the wool module this row counts as outstanding work.
int addUploaded(const QString &serverId, const QString &userCode = UserCode,
                const QString &module = QStringLiteral("wool"))
{
    KOVDataBase::addFileUpload(module, "", userCode, "f.txt", "/f.txt", "1", "1", "");
    const int id = SqlTest::value("select max(FILE_ID) from user.FILE_UPLOAD").toInt();
    KOVDataBase::updateFileUploadSrvInfo(id, serverId, "t");
    KOVDataBase::updateFileUploadState(id, 3, "", "");
    return id;
}

// The TASKIDs of one user in a table, sorted so that comparisons don't depend on insert order. The
// table name is pasted into the SQL.
QStringList ids(const QString &table, const QString &userCode = UserCode)
{
    QStringList found;
    QSqlQuery query(QSqlDatabase::database());
    query.prepare("select TASKID from user." + table + " where USERCODE = ? order by TASKID");
    query.addBindValue(userCode);
    query.exec();
    while (query.next())
        found << query.value(0).toString();
    return found;
}

QString finishedMemo(const QString &taskId)
{
    return SqlTest::value("select MEMO from user.WOOL_CHECK_FINISHED where TASKID = ?", {taskId}).toString();
}

} // namespace

class tst_AutoSyncData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstPassAfterAnAccountFetchesThenTheTablesDecide();
    void outstandingWorkMakesPassesCall_data();
    void outstandingWorkMakesPassesCall();
    void listedTaskTakesOnlyThisUsersQueueRow();
    void finishedListPrunesAndKeepsCachedTasks();
    void replies_data();
    void replies();
    void abortDuringTheRunningFetchStoresNothing();
    void abortDuringTheFinishedFetchStoresTheRunningList();
    void abortJustAfterStartCallsNothing();
    void passWithoutAccountKeepsTheForce();
    void pausedPassCallsNothing();
    void accountEmptiedDuringPassesNeverCrashes();
    void destructorLogs();

private:
    // One pass; how often dataSync() came.
    static int pass(AutoSyncData &worker);
    // Requests recorded since init created the server; each fetching pass adds two.
    int calls() const { return m_server->requests().size(); }

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_AutoSyncData::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_AutoSyncData::init()
{
    QVERIFY(SqlTest::exec("delete from user.FILE_UPLOAD"));
    QVERIFY(SqlTest::exec("delete from user.WOOL_CHECK_DEALING"));
    QVERIFY(SqlTest::exec("delete from user.WOOL_CHECK_FINISHED"));
    // A fresh server per test, so the request counts start at zero.
    m_server = std::make_unique<SoapTestServer>();
    WoolService::pointAt(*m_server);
    m_server->answerReturn("GetfhymTask", Empty);
    m_server->answerReturn("GetfhymHt", Empty);
}

void tst_AutoSyncData::cleanup()
{
    m_server.reset();
}

int tst_AutoSyncData::pass(AutoSyncData &worker)
{
    // The spy exists before startPass, so no emission is missed. A pass that doesn't finish within
    // 60 s returns -1.
    QSignalSpy synced(&worker, &AutoSyncData::dataSync);
    worker.startPass();
    return worker.wait(60000) ? synced.size() : -1;
}

void tst_AutoSyncData::firstPassAfterAnAccountFetchesThenTheTablesDecide()
{
    AutoSyncData worker;
    worker.setAccountInfo(Account);
    DebugCapture capture;
    // The first pass after setAccountInfo fetches both lists even though every table is empty.
    QCOMPARE(pass(worker), 1);
    QVERIFY(!capture.text().contains(SsoHash));
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), QuietLine), 0);
    QCOMPARE(WoolService::methods(*m_server), (QStringList{"GetfhymTask", "GetfhymHt"}));
    // GetfhymTask carries only the hash; GetfhymHt also sends params with indate 3.
    QCOMPARE(WoolService::arguments(m_server->requests().at(0)), (Row{{"userHash", SsoHash}}));
    QCOMPARE(WoolService::arguments(m_server->requests().at(1)),
             (Row{{"params", R"({"indate":"3"})"}, {"userHash", SsoHash}}));

    // Nothing outstanding: no call, no signal, the quiet line.
    QCOMPARE(pass(worker), 0);
    // Still only the two requests of the first pass.
    QCOMPARE(calls(), 2);
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), QuietLine), 1);
    // Every new map forces the next pass.
    worker.setAccountInfo(Account);
    QCOMPARE(pass(worker), 1);
    // Two more requests, because the new map made this pass fetch both lists again.
    QCOMPARE(calls(), 4);
}

// local names the row seeded before the second pass: a kind, then an optional user, module or
// isdeliver value. calls tells whether that pass fetches.
void tst_AutoSyncData::outstandingWorkMakesPassesCall_data()
{
    QTest::addColumn<QString>("local");
    QTest::addColumn<bool>("calls");
    QTest::newRow("uploaded row") << "uploaded" << true;
    QTest::newRow("other user's uploaded row") << "uploaded u2" << false;
    QTest::newRow("number-check uploaded row") << "uploaded bzjc" << false;
    QTest::newRow("queued row") << "queued" << false;
    QTest::newRow("running task") << "running" << true;
    QTest::newRow("other user's running task") << "running u2" << false;
    QTest::newRow("finished, isdeliver 0") << "finished 0" << true;
    QTest::newRow("finished, isdeliver empty") << "finished " << true;
    QTest::newRow("finished, isdeliver x") << "finished x" << true;
    QTest::newRow("finished, isdeliver 1") << "finished 1" << false;
}

void tst_AutoSyncData::outstandingWorkMakesPassesCall()
{
    QFETCH(QString, local);
    QFETCH(bool, calls);
    AutoSyncData worker;
    worker.setAccountInfo(Account);
    pass(worker); // the forced one
    // A " u2" suffix seeds the row for another user, and those rows must not make u1 fetch.
    const QString user = local.endsWith(" u2") ? QStringLiteral("u2") : UserCode;
    if (local.startsWith("uploaded")) {
        addUploaded("T-9", user, local.endsWith("bzjc") ? "bzjc" : "wool");
    } else if (local == "queued") {
        // A queued row has no server id and hasn't been moved to state 3, so it doesn't count as
        // outstanding.
        KOVDataBase::addFileUpload("wool", "", UserCode, "f", "/f", "1", "1", "");
    } else if (local.startsWith("running")) {
        addRunning("9", user);
    } else {
        // The rest of the row name is the isdeliver value, possibly empty. Only "1" stops the
        // fetch.
        addFinished("9", local.mid(QStringLiteral("finished ").size()));
    }
    // The service lists the same.
    m_server->answerReturn("GetfhymTask", local.startsWith("running") ? listReply({"9"}) : Empty);
    m_server->answerReturn("GetfhymHt",
                           local.startsWith("finished") ? listReply({"9"}, {{"isdeliver", local.mid(9)}}) : Empty);

    DebugCapture capture;
    pass(worker);
    // The forced pass made 2 calls; a pass with outstanding work adds 2 more.
    QCOMPARE(this->calls(), calls ? 4 : 2);
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), QuietLine), calls ? 0 : 1);
}

void tst_AutoSyncData::listedTaskTakesOnlyThisUsersQueueRow()
{
    const int own = addUploaded("77");
    const int numberCheck = addUploaded("77", UserCode, "bzjc");
    const int otherUser = addUploaded("77", "u2");
    const int unlisted = addUploaded("78");
    m_server->answerReturn("GetfhymTask", listReply({"77"}, {{"statestr", "检测中"}}));
    AutoSyncData worker;
    worker.setAccountInfo(Account);
    QCOMPARE(pass(worker), 1);

    const auto exists = [](int fileId) {
        return SqlTest::value("select count(*) from user.FILE_UPLOAD where FILE_ID = ?", {fileId}).toInt() == 1;
    };
    // Listing task 77 removes only u1's wool upload row with server id 77. It also stores the
    // running record with its statestr.
    QVERIFY(!exists(own));
    QVERIFY(exists(numberCheck));
    QVERIFY(exists(otherUser));
    QVERIFY(exists(unlisted));
    QCOMPARE(ids("WOOL_CHECK_DEALING"), QStringList{"77"});
    QCOMPARE(SqlTest::value("select STATESTR from user.WOOL_CHECK_DEALING where TASKID = '77'").toString(),
             QString("检测中"));
}

void tst_AutoSyncData::finishedListPrunesAndKeepsCachedTasks()
{
    addFinished("1", "1");
    KOVDataBase::updateWoolCachePath("1", "/cache/1_r.txt");
    addFinished("2", "1");
    addFinished("5", "1", "u2");
    // The service lists 1 and 4 for u1. Local task 2 is pruned, task 1 (which has a cache path)
    // keeps memo "old", task 4 arrives with memo "new", and u2's task 5 is untouched.
    m_server->answerReturn("GetfhymHt", listReply({"1", "4"}, {{"isdeliver", "0"}, {"memo", "new"}}));
    AutoSyncData worker;
    worker.setAccountInfo(Account);
    QCOMPARE(pass(worker), 1);

    QCOMPARE(ids("WOOL_CHECK_FINISHED"), (QStringList{"1", "4"}));
    QCOMPARE(finishedMemo("1"), QString("old"));
    QCOMPARE(finishedMemo("4"), QString("new"));
    QCOMPARE(ids("WOOL_CHECK_FINISHED", "u2"), QStringList{"5"});
}

void tst_AutoSyncData::replies_data()
{
    QTest::addColumn<QString>("running"); // "fault" or the reply
    QTest::addColumn<QString>("finished");
    QTest::addColumn<QStringList>("runningIds");
    QTest::addColumn<QStringList>("finishedIds");
    QTest::addColumn<int>("synced");

    // Both tables hold task 100 before each case.
    const QStringList before{"100"};
    QTest::newRow("both listed") << listReply({"7"}) << listReply({"8"}) << QStringList{"7"} << QStringList{"8"} << 1;
    QTest::newRow("code 0 without rows clears") << R"({"rtnCode":0})" << R"({"rtnCode":0})" << QStringList()
                                                << QStringList() << 1;
    // One list fetched is enough for a dataSync signal; the failed list leaves its table as it
    // was.
    QTest::newRow("running list only") << R"({"rtnCode":0})" << "fault" << QStringList() << before << 1;
    QTest::newRow("running fails") << "fault" << listReply({"8"}) << before << QStringList{"8"} << 1;
    // "<x/>" is not JSON and fails like a fault. With neither list stored, no signal comes.
    QTest::newRow("both fail") << "fault" << "<x/>" << before << before << 0;
    // Negative codes count as failures, unlike code 0, which clears the table.
    QTest::newRow("negative codes") << R"({"rtnCode":-1})" << R"({"rtnCode":-3})" << before << before << 0;
}

void tst_AutoSyncData::replies()
{
    QFETCH(QString, running);
    QFETCH(QString, finished);
    QFETCH(QStringList, runningIds);
    QFETCH(QStringList, finishedIds);
    QFETCH(int, synced);
    // Task 100 in both tables shows, in each case, whether that list replaced the table.
    addRunning("100");
    addFinished("100", "1");
    for (const auto &answer : {qMakePair(QString("GetfhymTask"), running), qMakePair(QString("GetfhymHt"), finished)}) {
        if (answer.second == "fault")
            m_server->answerFault(answer.first, "Server", "busy");
        else
            m_server->answerReturn(answer.first, answer.second);
    }
    AutoSyncData worker;
    worker.setAccountInfo(Account);
    QCOMPARE(pass(worker), synced);
    QCOMPARE(ids("WOOL_CHECK_DEALING"), runningIds);
    QCOMPARE(ids("WOOL_CHECK_FINISHED"), finishedIds);
}

void tst_AutoSyncData::abortDuringTheRunningFetchStoresNothing()
{
    addRunning("100");
    addFinished("100", "1");
    // The running fetch never answers, so only the abort ends the pass.
    m_server->answerStall("GetfhymTask");
    AutoSyncData worker;
    worker.setAccountInfo(Account);
    QSignalSpy synced(&worker, &AutoSyncData::dataSync);
    worker.startPass();
    QVERIFY(m_server->waitForRequests(1, 20000));
    worker.abort();
    QVERIFY(worker.wait(60000));
    // The finished list was never asked for, and both tables keep task 100.
    QCOMPARE(WoolService::methods(*m_server), QStringList{"GetfhymTask"});
    QCOMPARE(ids("WOOL_CHECK_DEALING"), QStringList{"100"});
    QCOMPARE(ids("WOOL_CHECK_FINISHED"), QStringList{"100"});
    QCOMPARE(synced.size(), 0);
}

void tst_AutoSyncData::abortDuringTheFinishedFetchStoresTheRunningList()
{
    addFinished("100", "1");
    m_server->answerReturn("GetfhymTask", listReply({"7"}));
    m_server->answerStall("GetfhymHt");
    AutoSyncData worker;
    worker.setAccountInfo(Account);
    QSignalSpy synced(&worker, &AutoSyncData::dataSync);
    worker.startPass();
    // Both requests have arrived, so the running list was answered and stored before the finished
    // fetch stalled.
    QVERIFY(m_server->waitForRequests(2, 20000));
    worker.abort();
    QVERIFY(worker.wait(60000));
    QCOMPARE(ids("WOOL_CHECK_DEALING"), QStringList{"7"});
    QCOMPARE(ids("WOOL_CHECK_FINISHED"), QStringList{"100"});
    // Storing the running list alone is enough for one dataSync.
    QCOMPARE(synced.size(), 1);
}

void tst_AutoSyncData::abortJustAfterStartCallsNothing()
{
    // A running task makes every later pass fetch, so only the abort keeps the request count at 2.
    addRunning("100");
    AutoSyncData worker;
    worker.setAccountInfo(Account);
    pass(worker); // the forced one
    QCOMPARE(calls(), 2);
    QSignalSpy synced(&worker, &AutoSyncData::dataSync);
    // The pass reads the tables first: holding the database makes the abort come before it
    // could call, however the threads are scheduled.
    KOVDataBase::runExclusive([&worker] {
        worker.startPass();
        worker.abort();
        return true;
    });
    QVERIFY(worker.wait(60000));
    QCOMPARE(calls(), 2);
    QCOMPARE(synced.size(), 0);
}

void tst_AutoSyncData::passWithoutAccountKeepsTheForce()
{
    AutoSyncData worker;
    DebugCapture capture;
    // A map without ssohash, one without usercode and an empty map each give a pass with no call
    // and no quiet line.
    for (const Row &account : {Row{{"usercode", UserCode}, {"userhash", "H"}}, Row{{"ssohash", SsoHash}}, Row()}) {
        worker.setAccountInfo(account);
        QCOMPARE(pass(worker), 0);
    }
    QCOMPARE(calls(), 0);
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), QuietLine), 0);
    // The tables are empty, and still the first pass with a sign-on fetches both lists.
    worker.setAccountInfo(Account);
    QCOMPARE(pass(worker), 1);
    QCOMPARE(calls(), 2);
}

void tst_AutoSyncData::pausedPassCallsNothing()
{
    AutoSyncData worker;
    worker.setAccountInfo(Account);
    // While paused, the forced fetch waits until the pause is lifted.
    worker.setPause(true);
    QCOMPARE(pass(worker), 0);
    QCOMPARE(calls(), 0);
    worker.setPause(false);
    QCOMPARE(pass(worker), 1);
    QCOMPARE(calls(), 2);
}

void tst_AutoSyncData::accountEmptiedDuringPassesNeverCrashes()
{
    // Slowed replies keep the pass running long enough for many account swaps.
    m_server->answerTrickle("GetfhymTask", Empty, 20);
    m_server->answerTrickle("GetfhymHt", Empty, 20);
    AutoSyncData worker;
    worker.setAccountInfo(Account);
    DebugCapture capture;
    worker.startPass();
    // The pass has taken its account once its first call arrived.
    QVERIFY(m_server->waitForRequests(1, 20000));
    int round = 0;
    while (!worker.wait(5)) {
        // Alternates an empty map with another user's map. Every request must still carry the hash
        // the pass took at its start.
        worker.setAccountInfo(round % 2 ? Row{} : Row{{"usercode", "u9"}, {"ssohash", "other"}});
        ++round;
    }
    QVERIFY(round > 0);
    QCOMPARE(calls(), 2);
    for (const auto &request : m_server->requests())
        QCOMPARE(WoolService::arguments(request).value("userHash"), SsoHash);
    QVERIFY(!capture.text().contains(SsoHash));
}

void tst_AutoSyncData::destructorLogs()
{
    DebugCapture capture;
    // Creating and deleting at once isolates the destructor's log line.
    delete new AutoSyncData;
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "FormWool.AutoSyncData Destroyed."), 1);
}

QTEST_GUILESS_MAIN(tst_AutoSyncData)
#include "tst_AutoSyncData.moc"
