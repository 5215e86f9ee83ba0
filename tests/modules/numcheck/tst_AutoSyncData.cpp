/*
 * Tests AutoSyncData, a worker whose pass fetches the running list (GetDealInfo) and then the
 * finished list (GetFinishedInfo) from a SOAP test server, and mirrors them into
 * BZJC_CHECK_DEALING and BZJC_CHECK_FINISHED. The database fixture lives for the whole test case.
 * init empties FILE_UPLOAD and both check tables and starts a fresh server that answers both
 * methods with an empty list. Each test then configures a worker through prepare and runs passes
 * through pass, which starts one pass and waits for it. The tests cover when a pass calls at all
 * (forced after setAccountInfo, otherwise only with outstanding local rows), how replies replace
 * or keep rows, and how abort and pause stop a pass.
 */
#include <numcheck/AutoSyncData.h>

#include "NumCheckService.h"

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <SqlTestHelpers.h>

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using Row = QMap<QString, QString>;

namespace {

const QString UserCode = QStringLiteral("u1");
// The userhash value "H-31" is also checked to stay out of the debug output.
const Row Account{{"usercode", UserCode}, {"userhash", "H-31"}, {"ssohash", "S"}};
// A successful reply with zero records; listReply({}) builds this same text.
const QString Empty = QStringLiteral(R"({"rtnCode":1,"rsCount":0})");

// A list reply of the service: one record per batch id, with fields.
QString listReply(const QStringList &batchIds, const Row &fields = {})
{
    // Each record is keyed by its index, so listReply({"X"}, {{"detail","d"}}) gives
    // {"rtnCode":1,"rsCount":1,"0":{"batchid":"X","detail":"d"}}.
    QStringList records;
    for (int i = 0; i < batchIds.size(); ++i) {
        QStringList members{QStringLiteral(R"("batchid":"%1")").arg(batchIds.at(i))};
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            members << QStringLiteral(R"("%1":"%2")").arg(it.key(), it.value());
        records << QStringLiteral(R"("%1":{%2})").arg(i).arg(members.join(','));
    }
    // The comma before the records is added only when there are records, so an empty id list
    // yields exactly Empty.
    return QStringLiteral(R"({"rtnCode":1,"rsCount":%1%2})")
        .arg(batchIds.size())
        .arg(records.isEmpty() ? QString() : "," + records.join(','));
}

void addRunning(const QString &batchId, const QString &clientId = NumCheckService::ClientId)
{
    // Seeds one running batch for UserCode and the given client, which defaults to this worker's
    // client.
    KOVDataBase::updateBzjcCheckDealInfos(SqlTest::rowMap({{{"batchid", batchId}}}), UserCode, clientId);
}

void addFinished(const QString &batchId, const QString &isPass, const QString &clientId = NumCheckService::ClientId)
{
    // DETAIL "old" lets a test see whether a later listing overwrote the row.
    KOVDataBase::updateBzjcCheckFinishInfos(
        SqlTest::rowMap({{{"batchid", batchId}, {"ispass", isPass}, {"detail", "old"}}}), UserCode, clientId);
}

// Adds an upload row in state 3 carrying serverId as the service's id, the kind of row a listed
// batch id can remove.
int addUploaded(const QString &serverId, const QString &clientId = NumCheckService::ClientId)
{
    KOVDataBase::addFileUpload("bzjc", clientId, UserCode, "f.txt", "/f.txt", "1", "1", "");
    // Takes the highest FILE_ID as the row just added; init empties the table before each test.
    const int id = SqlTest::value("select max(FILE_ID) from user.FILE_UPLOAD").toInt();
    KOVDataBase::updateFileUploadSrvInfo(id, serverId, "t");
    KOVDataBase::updateFileUploadState(id, 3);
    return id;
}

// Batch ids of one client in one table, sorted so that comparisons with QStringList do not depend
// on insertion order.
QStringList ids(const QString &table, const QString &clientId = NumCheckService::ClientId)
{
    QStringList found;
    QSqlQuery query(QSqlDatabase::database());
    query.prepare("select BATCH_ID from user." + table + " where CLIENT_ID = ? order by BATCH_ID");
    query.addBindValue(clientId);
    query.exec();
    while (query.next())
        found << query.value(0).toString();
    return found;
}

QString finishedDetail(const QString &batchId)
{
    return SqlTest::value("select DETAIL from user.BZJC_CHECK_FINISHED where BATCH_ID = ?", {batchId}).toString();
}

} // namespace

// Each slot runs between init and cleanup, so every test and every data row starts with empty
// tables and a server with no recorded requests.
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
    void listedBatchTakesOnlyThisClientsQueueRow();
    void finishedListPrunesAndKeepsCachedBatches();
    void replies_data();
    void replies();
    void abortDuringTheRunningFetchStoresNothing();
    void abortAfterTheRunningFetchStoresOnlyIt();
    void abortJustAfterStartCallsNothing();
    void passWithoutInputsKeepsTheForce();
    void pausedPassCallsNothing();
    void destructorLogs();

private:
    void prepare(AutoSyncData &worker);
    // One pass; how often dataSync() came.
    static int pass(AutoSyncData &worker);
    // Counts every request the server got since init, across all passes of the current test.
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
    // The tables persist across tests in the one fixture, so they are emptied here rather than in
    // initTestCase.
    QVERIFY(SqlTest::exec("delete from user.FILE_UPLOAD"));
    QVERIFY(SqlTest::exec("delete from user.BZJC_CHECK_DEALING"));
    QVERIFY(SqlTest::exec("delete from user.BZJC_CHECK_FINISHED"));
    m_server = std::make_unique<SoapTestServer>();
    NumCheckService::pointAt(*m_server);
    // Default replies: both lists empty, which leaves empty tables empty.
    m_server->answerReturn("GetDealInfo", Empty);
    m_server->answerReturn("GetFinishedInfo", Empty);
}

void tst_AutoSyncData::cleanup()
{
    m_server.reset();
}

void tst_AutoSyncData::prepare(AutoSyncData &worker)
{
    worker.setClientID(NumCheckService::ClientId);
    worker.setHost(NumCheckService::host(), NumCheckService::port());
    worker.setAccountInfo(Account);
}

int tst_AutoSyncData::pass(AutoSyncData &worker)
{
    QSignalSpy synced(&worker, &AutoSyncData::dataSync);
    worker.startPass();
    // A timed-out wait returns -1, so a QCOMPARE against any signal count fails instead of reading
    // a spy from an unfinished pass.
    return worker.wait(60000) ? synced.size() : -1;
}

void tst_AutoSyncData::firstPassAfterAnAccountFetchesThenTheTablesDecide()
{
    AutoSyncData worker;
    prepare(worker);
    DebugCapture capture;
    // The first pass after setAccountInfo calls even though every table is empty, and emits
    // dataSync once.
    QCOMPARE(pass(worker), 1);
    QVERIFY(!capture.text().contains("H-31"));
    QCOMPARE(NumCheckService::methods(*m_server), (QStringList{"GetDealInfo", "GetFinishedInfo"}));
    QCOMPARE(NumCheckService::arguments(m_server->requests().at(0)), (Row{{"userHash", "H-31"}}));
    // Only the finished request carries indate, with the value "3".
    QCOMPARE(NumCheckService::arguments(m_server->requests().at(1)), (Row{{"indate", "3"}, {"userHash", "H-31"}}));

    // Nothing outstanding: no call, no signal.
    QCOMPARE(pass(worker), 0);
    // Still the two requests of the first pass.
    QCOMPARE(calls(), 2);
    // Every new map forces the next pass.
    worker.setAccountInfo(Account);
    // Setting the same map again forces another pass, which adds two more requests.
    QCOMPARE(pass(worker), 1);
    QCOMPARE(calls(), 4);
}

void tst_AutoSyncData::outstandingWorkMakesPassesCall_data()
{
    // Names what to seed: a kind, an optional " dukh" for another client, or for finished rows the
    // ispass value after "finished ".
    QTest::addColumn<QString>("local");
    QTest::addColumn<bool>("calls");
    QTest::newRow("uploaded row") << "uploaded" << true;
    QTest::newRow("other client's uploaded row") << "uploaded dukh" << false;
    // An upload row left in its initial state does not count as outstanding work.
    QTest::newRow("queued row") << "queued" << false;
    QTest::newRow("running batch") << "running" << true;
    QTest::newRow("other client's running batch") << "running dukh" << false;
    QTest::newRow("finished, ispass 0") << "finished 0" << true;
    QTest::newRow("finished, ispass empty") << "finished " << true;
    QTest::newRow("finished, ispass x") << "finished x" << true;
    // Only ispass "1" ends a finished batch's outstanding work; "0", empty and "x" all keep passes
    // calling.
    QTest::newRow("finished, ispass 1") << "finished 1" << false;
}

void tst_AutoSyncData::outstandingWorkMakesPassesCall()
{
    QFETCH(QString, local);
    QFETCH(bool, calls);
    AutoSyncData worker;
    prepare(worker);
    // Uses up the forced first pass on empty tables, so later calls come only from the seeded row.
    pass(worker); // the forced one
    const QString clientId = local.endsWith(" dukh") ? QStringLiteral("dukh") : NumCheckService::ClientId;
    if (local.startsWith("uploaded")) {
        addUploaded("B-9", clientId);
    } else if (local == "queued") {
        KOVDataBase::addFileUpload("bzjc", NumCheckService::ClientId, UserCode, "f", "/f", "1", "1", "");
    } else if (local.startsWith("running")) {
        addRunning("B-9", clientId);
    } else {
        // Strips "finished ", leaving "" for the "finished " row; finished rows always use this
        // client.
        addFinished("B-9", local.mid(QStringLiteral("finished ").size()));
    }
    // Keeps what it has: the service lists the same.
    m_server->answerReturn("GetDealInfo", local.startsWith("running") ? listReply({"B-9"}) : Empty);
    // "finished " is nine characters, so mid(9) echoes the seeded ispass and the row keeps its
    // outstanding state.
    m_server->answerReturn("GetFinishedInfo",
                           local.startsWith("finished") ? listReply({"B-9"}, {{"ispass", local.mid(9)}}) : Empty);

    for (int i = 0; i < 2; ++i) {
        pass(worker);
        // With outstanding work the count grows by two per pass: 4 after the first loop pass, 6
        // after the second; otherwise it stays at the forced pass's 2.
        QCOMPARE(this->calls(), calls ? 2 + 2 * (i + 1) : 2);
    }
}

void tst_AutoSyncData::listedBatchTakesOnlyThisClientsQueueRow()
{
    const int own = addUploaded("X");
    const int otherClient = addUploaded("X", "dukh");
    const int unlisted = addUploaded("Y");
    // Listing X removes only this client's upload row with server id X; another client's X row and
    // the unlisted Y row stay.
    m_server->answerReturn("GetDealInfo", listReply({"X"}, {{"detail", "在检"}}));
    AutoSyncData worker;
    prepare(worker);
    QCOMPARE(pass(worker), 1);

    const auto exists = [](int fileId) {
        return SqlTest::value("select count(*) from user.FILE_UPLOAD where FILE_ID = ?", {fileId}).toInt() == 1;
    };
    QVERIFY(!exists(own));
    QVERIFY(exists(otherClient));
    QVERIFY(exists(unlisted));
    QCOMPARE(ids("BZJC_CHECK_DEALING"), QStringList{"X"});
    // The running row takes its detail from the listed record.
    QCOMPARE(SqlTest::value("select DETAIL from user.BZJC_CHECK_DEALING where BATCH_ID = 'X'").toString(),
             QString("在检"));
}

void tst_AutoSyncData::finishedListPrunesAndKeepsCachedBatches()
{
    addFinished("F1", "1");
    KOVDataBase::updateBzjcCachePath(NumCheckService::ClientId, "F1", "/cache/F1.zip");
    addFinished("F2", "1");
    addFinished("F5", "1", "dukh");
    // The reply lists F1 and F4, dropping F2, and sends ispass "0" with detail "new" for both.
    m_server->answerReturn("GetFinishedInfo", listReply({"F1", "F4"}, {{"ispass", "0"}, {"detail", "new"}}));
    AutoSyncData worker;
    prepare(worker);
    QCOMPARE(pass(worker), 1);

    QCOMPARE(ids("BZJC_CHECK_FINISHED"), (QStringList{"F1", "F4"}));
    // F1, which has a cache path, keeps its stored detail "old" despite the listed "new"; the
    // added F4 takes "new".
    QCOMPARE(finishedDetail("F1"), QString("old"));
    QCOMPARE(finishedDetail("F4"), QString("new"));
    // The other client's F5 is neither pruned nor touched.
    QCOMPARE(ids("BZJC_CHECK_FINISHED", "dukh"), QStringList{"F5"});
}

void tst_AutoSyncData::replies_data()
{
    QTest::addColumn<QString>("running");  // "fault" or the reply
    QTest::addColumn<QString>("finished");
    QTest::addColumn<QStringList>("runningIds");
    QTest::addColumn<QStringList>("finishedIds");
    QTest::addColumn<int>("synced");

    // The rows replies() seeds in both tables before the pass.
    const QStringList before{"OLD"};
    QTest::newRow("both listed") << listReply({"R1"}) << listReply({"F1"}) << QStringList{"R1"} << QStringList{"F1"} << 1;
    // rtnCode 0 with no records counts as a success that empties both tables and still emits
    // dataSync.
    QTest::newRow("code 0 without records clears") << R"({"rtnCode":0})" << R"({"rtnCode":0})"
                                                   << QStringList() << QStringList() << 1;
    // A fault on one fetch keeps that table as it was while the other table is replaced, and one
    // success is enough for dataSync.
    QTest::newRow("running fails") << "fault" << listReply({"F1"}) << before << QStringList{"F1"} << 1;
    QTest::newRow("finished fails") << listReply({"R1"}) << "fault" << QStringList{"R1"} << before << 1;
    // A reply that is not JSON is handled like a fault, so with both failing nothing changes and
    // no signal comes.
    QTest::newRow("both fail") << "fault" << "<x/>" << before << before << 0;
    QTest::newRow("negative codes") << R"({"rtnCode":-1})" << R"({"rtnCode":-3})" << before << before << 0;
}

void tst_AutoSyncData::replies()
{
    QFETCH(QString, running);
    QFETCH(QString, finished);
    QFETCH(QStringList, runningIds);
    QFETCH(QStringList, finishedIds);
    QFETCH(int, synced);
    // Seeds OLD in both tables so each case shows whether a table was replaced or kept.
    addRunning("OLD");
    addFinished("OLD", "1");
    for (const auto &answer : {qMakePair(QString("GetDealInfo"), running), qMakePair(QString("GetFinishedInfo"), finished)}) {
        if (answer.second == "fault")
            m_server->answerFault(answer.first, "Server", "busy");
        else
            m_server->answerReturn(answer.first, answer.second);
    }
    AutoSyncData worker;
    prepare(worker);
    QCOMPARE(pass(worker), synced);
    QCOMPARE(ids("BZJC_CHECK_DEALING"), runningIds);
    QCOMPARE(ids("BZJC_CHECK_FINISHED"), finishedIds);
}

void tst_AutoSyncData::abortDuringTheRunningFetchStoresNothing()
{
    addRunning("OLD");
    addFinished("OLD", "1");
    m_server->answerStall("GetDealInfo");
    AutoSyncData worker;
    prepare(worker);
    QSignalSpy synced(&worker, &AutoSyncData::dataSync);
    worker.startPass();
    // Waits until the stalled running request has arrived, so the abort lands during that fetch.
    QVERIFY(NumCheckService::waitForRequests(*m_server, 1));
    worker.abort();
    QVERIFY(worker.wait(60000));
    // The finished list is never requested after the abort.
    QCOMPARE(NumCheckService::methods(*m_server), QStringList{"GetDealInfo"});
    QCOMPARE(ids("BZJC_CHECK_DEALING"), QStringList{"OLD"});
    QCOMPARE(ids("BZJC_CHECK_FINISHED"), QStringList{"OLD"});
    QCOMPARE(synced.size(), 0);
}

void tst_AutoSyncData::abortAfterTheRunningFetchStoresOnlyIt()
{
    addFinished("OLD", "1");
    m_server->answerReturn("GetDealInfo", listReply({"R1"}));
    // Should the finished fetch begin before the abort, it waits for it.
    m_server->answerStall("GetFinishedInfo");
    AutoSyncData worker;
    prepare(worker);
    QSignalSpy synced(&worker, &AutoSyncData::dataSync);
    worker.startPass();
    QElapsedTimer clock;
    clock.start();
    // Polls, for at most 20 seconds, until the running list has been stored, then aborts while the
    // finished fetch is still outstanding.
    while (ids("BZJC_CHECK_DEALING").isEmpty() && clock.elapsed() < 20000)
        QThread::msleep(1);
    worker.abort();
    QVERIFY(worker.wait(60000));
    QCOMPARE(ids("BZJC_CHECK_DEALING"), QStringList{"R1"});
    // The stored running list stays while the finished table keeps OLD, and a pass cut short emits
    // no dataSync.
    QCOMPARE(ids("BZJC_CHECK_FINISHED"), QStringList{"OLD"});
    QCOMPARE(synced.size(), 0);
}

void tst_AutoSyncData::abortJustAfterStartCallsNothing()
{
    AutoSyncData worker;
    prepare(worker);
    QSignalSpy synced(&worker, &AutoSyncData::dataSync);
    worker.startPass();
    worker.abort();
    QVERIFY(worker.wait(60000));
    // Aborting straight after startPass ends the pass before any request is sent.
    QCOMPARE(calls(), 0);
    QCOMPARE(synced.size(), 0);
}

void tst_AutoSyncData::passWithoutInputsKeepsTheForce()
{
    AutoSyncData worker;
    prepare(worker);
    // An empty client id makes the pass do nothing, yet the force from setAccountInfo survives to
    // the next pass.
    worker.setClientID(QString());
    QCOMPARE(pass(worker), 0);
    QCOMPARE(calls(), 0);
    // The tables are empty, and still the first pass with every input fetches both lists.
    worker.setClientID(NumCheckService::ClientId);
    QCOMPARE(pass(worker), 1);
    QCOMPARE(calls(), 2);

    // Maps without userhash, without usercode, or empty: none makes a pass call, even though each
    // setAccountInfo would otherwise force one.
    for (const Row &account : {Row{{"usercode", UserCode}, {"ssohash", "S"}}, Row{{"userhash", "H-31"}}, Row()}) {
        worker.setAccountInfo(account);
        QCOMPARE(pass(worker), 0);
    }
    QCOMPARE(calls(), 2);
}

void tst_AutoSyncData::pausedPassCallsNothing()
{
    AutoSyncData worker;
    prepare(worker);
    // A paused pass calls nothing and leaves the force for the first unpaused pass.
    worker.setPause(true);
    QCOMPARE(pass(worker), 0);
    QCOMPARE(calls(), 0);
    worker.setPause(false);
    QCOMPARE(pass(worker), 1);
    QCOMPARE(calls(), 2);
}

void tst_AutoSyncData::destructorLogs()
{
    DebugCapture capture;
    delete new AutoSyncData;
    // Exactly one matching log line comes from destroying a worker that never ran a pass.
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "FormNumchk.AutoSyncData Destroyed."), 1);
}

QTEST_GUILESS_MAIN(tst_AutoSyncData)
#include "tst_AutoSyncData.moc"
