/*
 * Runs passes of a module's sync worker against a local SOAP test server and private copies of the
 * databases. The tests check which service calls a pass makes, what it stores in the running and
 * finished tables and in the upload queue, and what it logs. startPass runs a pass on the worker's
 * thread. pass() waits for that thread and counts dataSync. The first pass after setAccountInfo
 * fetches both lists; later passes call the service only when the tables hold outstanding work.
 * init empties the queue and gives every test a new server primed by SyncRow::reset, so request
 * counts start at zero.
 */
#include <shared/checktabs/SyncWorker.h>

#include "SyncRow.h"

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <HeldDatabase.h>
#include <ServiceTestHelpers.h>
#include <SqlTestHelpers.h>
#include <TestBound.h>

#include <database/KOVDataBase.h>

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using SyncRow::Row;

// The sync pass of a check module (SyncWorker and the module's AutoSyncData) against the SOAP
// test server, on private copies of the databases: one body, the module's row in SyncRow.
class tst_SyncWorker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstPassAfterAnAccountFetchesThenTheTablesDecide();
    void outstandingWorkMakesPassesCall_data();
    void outstandingWorkMakesPassesCall();
    void listedTaskTakesOnlyItsOwnersQueueRow();
    void finishedListPrunesAndKeepsCachedTasks();
    void replies_data();
    void replies();
    void aStoreThatFailsEndsThePass_data();
    void aStoreThatFailsEndsThePass();
    void abortDuringTheRunningFetchStoresNothing();
    void abortDuringTheFinishedFetchStoresTheRunningList();
    void abortJustAfterStartCallsNothing();
    void passWithoutInputsKeepsTheForce();
    void pausedPassCallsNothing();
    void accountEmptiedDuringPassesNeverCrashes();
    void destructorLogs();

private:
    // Makes a worker for the given account map, by default SyncRow's complete account.
    static std::unique_ptr<SyncWorker> worker(const Row &account = SyncRow::account())
    {
        return std::unique_ptr<SyncWorker>(SyncRow::makeWorker(account));
    }
    // One pass; how often dataSync() came.
    static int pass(SyncWorker &worker);
    // Counts every request since the server was made in init. The count is cumulative over a
    // test's passes, so the forced first pass already counts 2.
    int calls() const { return m_server->requests().size(); }
    // How often the pass said it found nothing to do; 0 for a module that does not say.
    static int quietLines(const DebugCapture &capture)
    {
        return SyncRow::QuietLine.isEmpty() ? 0 : DebugCapture::countSystemLines(capture.lines(), SyncRow::QuietLine);
    }
    // The text "fault" makes the server answer with a SOAP fault with code "Server". Any other
    // text is returned as the reply just as it is, even text that does not parse, such as "<x/>".
    static void answer(SoapTestServer &server, const QString &method, const QString &reply);

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_SyncWorker::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_SyncWorker::init()
{
    QVERIFY(SqlTest::exec("delete from user.FILE_UPLOAD"));
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(SyncRow::reset(*m_server));
}

void tst_SyncWorker::cleanup()
{
    // The server is dropped after each test, so every test starts with no requests recorded.
    m_server.reset();
}

int tst_SyncWorker::pass(SyncWorker &worker)
{
    QSignalSpy synced(&worker, &SyncWorker::dataSync);
    worker.startPass();
    // A result of -1 tells a pass that never ended apart from one that ended without dataSync.
    return TestBound::waitForThread(worker, QStringLiteral("the pass")) ? synced.size() : -1;
}

void tst_SyncWorker::answer(SoapTestServer &server, const QString &method, const QString &reply)
{
    if (reply == "fault")
        server.answerFault(method, "Server", "busy");
    else
        server.answerReturn(method, reply);
}

void tst_SyncWorker::firstPassAfterAnAccountFetchesThenTheTablesDecide()
{
    auto sync = worker();
    DebugCapture capture;
    // The first pass calls the running method, then the finished method, with SyncRow's expected
    // arguments. It sends the login key but never logs it.
    QCOMPARE(pass(*sync), 1);
    QVERIFY(!capture.text().contains(SyncRow::LoginKey));
    QCOMPARE(quietLines(capture), 0);
    QCOMPARE(ServiceTest::methods(*m_server), (QStringList{SyncRow::RunningMethod, SyncRow::FinishedMethod}));
    QCOMPARE(ServiceTest::arguments(m_server->requests().at(0)), SyncRow::runningArguments());
    QCOMPARE(ServiceTest::arguments(m_server->requests().at(1)), SyncRow::finishedArguments());

    // Nothing outstanding: no call, no signal, the quiet line.
    QCOMPARE(pass(*sync), 0);
    // The count is still 2: the second pass made no call of its own.
    QCOMPARE(calls(), 2);
    if (!SyncRow::QuietLine.isEmpty())
        QCOMPARE(quietLines(capture), 1);
    // Every new map forces the next pass.
    sync->setAccountInfo(SyncRow::account());
    QCOMPARE(pass(*sync), 1);
    QCOMPARE(calls(), 4);
}

void tst_SyncWorker::outstandingWorkMakesPassesCall_data()
{
    // The local text names what is added before the passes. The prefix gives the kind, a " other"
    // suffix gives another owner, a " module" suffix gives another module, and after "finished "
    // comes the delivered value.
    QTest::addColumn<QString>("local");
    QTest::addColumn<bool>("calls");
    QTest::newRow("uploaded row") << "uploaded" << true;
    QTest::newRow("other owner's uploaded row") << "uploaded other" << false;
    QTest::newRow("other module's uploaded row") << "uploaded module" << false;
    QTest::newRow("queued row") << "queued" << false;
    QTest::newRow("running task") << "running" << true;
    QTest::newRow("other owner's running task") << "running other" << false;
    QTest::newRow("finished, not delivered: 0") << "finished 0" << true;
    QTest::newRow("finished, not delivered: empty") << "finished " << true;
    QTest::newRow("finished, not delivered: x") << "finished x" << true;
    QTest::newRow("finished, delivered") << "finished 1" << false;
}

void tst_SyncWorker::outstandingWorkMakesPassesCall()
{
    QFETCH(QString, local);
    QFETCH(bool, calls);
    auto sync = worker();
    // The forced pass runs first, so the passes below show only the outstanding-work rule.
    pass(*sync); // the forced one
    const QString owner = local.endsWith(" other") ? SyncRow::OtherOwner : QString();
    // For example, "finished x" gives "x", "finished " gives "" and "finished 1" gives "1". Only
    // rows starting with "finished" use this value.
    const QString delivered = local.mid(QStringLiteral("finished ").size());
    if (local.startsWith("uploaded"))
        SyncRow::addUploaded("9", owner, local.endsWith(" module") ? SyncRow::OtherModuleId : QString());
    else if (local == "queued")
        SyncRow::addQueued();
    else if (local.startsWith("running"))
        SyncRow::addRunning("9", owner);
    else
        SyncRow::addFinished("9", delivered);
    // Keeps what it has: the service lists the same.
    m_server->answerReturn(SyncRow::RunningMethod,
                           local.startsWith("running") ? SyncRow::listReply({"9"}) : SyncRow::emptyReply());
    // The finished list repeats the row's delivered value, so the pass stores nothing new.
    const QString finished = local.startsWith("finished")
                                 ? SyncRow::listReply({"9"}, {{SyncRow::DeliveredField, delivered}})
                                 : SyncRow::emptyReply();
    m_server->answerReturn(SyncRow::FinishedMethod, finished);

    DebugCapture capture;
    for (int i = 0; i < 2; ++i) {
        pass(*sync);
        // With outstanding work every pass adds two calls, so the count goes 2, then 4, then 6.
        // Without it the count stays at the 2 of the forced pass.
        QCOMPARE(this->calls(), calls ? 2 + 2 * (i + 1) : 2);
    }
    if (!SyncRow::QuietLine.isEmpty())
        QCOMPARE(quietLines(capture), calls ? 0 : 2);
}

void tst_SyncWorker::listedTaskTakesOnlyItsOwnersQueueRow()
{
    // Four uploaded rows: task 77 of this module and owner, task 77 of another module, task 77 of
    // another owner, and task 78, which is not listed.
    const int own = SyncRow::addUploaded("77");
    const int otherModule = SyncRow::addUploaded("77", QString(), SyncRow::OtherModuleId);
    const int otherOwner = SyncRow::addUploaded("77", SyncRow::OtherOwner);
    const int unlisted = SyncRow::addUploaded("78");
    m_server->answerReturn(SyncRow::RunningMethod, SyncRow::listReply({"77"}, {{SyncRow::DealingTextField, "检测中"}}));
    auto sync = worker();
    QCOMPARE(pass(*sync), 1);

    const auto exists = [](int fileId) {
        return SqlTest::value("select count(*) from user.FILE_UPLOAD where FILE_ID = ?", {fileId}).toInt() == 1;
    };
    // Task 77 in the running list removes only this module's and owner's queue row; the other rows
    // stay.
    QVERIFY(!exists(own));
    QVERIFY(exists(otherModule));
    QVERIFY(exists(otherOwner));
    QVERIFY(exists(unlisted));
    // The running table then holds 77 with the dealing text from the reply.
    QCOMPARE(SyncRow::runningIds(), QStringList{"77"});
    QCOMPARE(SyncRow::dealingText("77"), QString("检测中"));
}

void tst_SyncWorker::finishedListPrunesAndKeepsCachedTasks()
{
    SyncRow::addFinished("1", "1");
    // Task 1 gets a cache path, which is what makes it keep its stored text below.
    SyncRow::setCachePath("1", "/cache/1_r.txt");
    SyncRow::addFinished("2", "1");
    SyncRow::addFinished("5", "1", SyncRow::OtherOwner);
    m_server->answerReturn(SyncRow::FinishedMethod,
                           SyncRow::listReply({"1", "4"}, {{SyncRow::DeliveredField, "0"},
                                                           {SyncRow::FinishedTextField, "new"}}));
    auto sync = worker();
    QCOMPARE(pass(*sync), 1);

    QCOMPARE(SyncRow::finishedIds(), (QStringList{"1", "4"}));
    // Task 2 is pruned, because it is no longer listed. Cached task 1 keeps its earlier text
    // rather than the listed "new", and the new task 4 takes "new".
    QCOMPARE(SyncRow::finishedText("1"), QString("old"));
    QCOMPARE(SyncRow::finishedText("4"), QString("new"));
    // Another owner's finished task 5 is never pruned by this owner's list.
    QCOMPARE(SyncRow::finishedIds(SyncRow::OtherOwner), QStringList{"5"});
}

void tst_SyncWorker::replies_data()
{
    QTest::addColumn<QString>("running"); // "fault" or the reply
    QTest::addColumn<QString>("finished");
    QTest::addColumn<QStringList>("runningIds");
    QTest::addColumn<QStringList>("finishedIds");
    QTest::addColumn<int>("synced");
    // The code and memo of each list not stored, "" for one stored.
    QTest::addColumn<QString>("runningRefusal");
    QTest::addColumn<QString>("finishedRefusal");

    // The id stored in both tables before the pass. A list that is not stored leaves it in place.
    const QStringList before{"100"};
    // The code and memo logged when a call ends in a fault. notValid is what is logged for a reply
    // that does not parse.
    const QString lost = "-10000 \"网络连接不可用\"";
    const QString notValid = "-10002 \"参数无效或非法的数据格式\"";
    QTest::newRow("both listed") << SyncRow::listReply({"7"}) << SyncRow::listReply({"8"}) << QStringList{"7"}
                                 << QStringList{"8"} << 1 << "" << "";
    QTest::newRow("code 0 without records clears") << R"({"rtnCode":0})" << R"({"rtnCode":0})" << QStringList()
                                                   << QStringList() << 1 << "" << "";
    QTest::newRow("running list only") << R"({"rtnCode":0})" << "fault" << QStringList() << before << 1 << "" << lost;
    QTest::newRow("finished fails") << SyncRow::listReply({"7"}) << "fault" << QStringList{"7"} << before << 1 << ""
                                    << lost;
    QTest::newRow("running fails") << "fault" << SyncRow::listReply({"8"}) << before << QStringList{"8"} << 1 << lost
                                   << "";
    // Neither list is stored, so dataSync never comes and synced is 0.
    QTest::newRow("both fail") << "fault" << "<x/>" << before << before << 0 << lost << notValid;
    // Code -1 with no memo is logged with the same memo as a reply that does not parse. Code -3
    // carries its own memo.
    QTest::newRow("negative codes") << R"({"rtnCode":-1})" << R"({"rtnCode":-3,"rtnMemo":"未登录"})" << before
                                    << before << 0 << "-1 \"参数无效或非法的数据格式\"" << "-3 \"未登录\"";
}

// A list of a code below 0 is not stored, and the module's debug line says so.
void tst_SyncWorker::replies()
{
    QFETCH(QString, running);
    QFETCH(QString, finished);
    QFETCH(QStringList, runningIds);
    QFETCH(QStringList, finishedIds);
    QFETCH(int, synced);
    QFETCH(QString, runningRefusal);
    QFETCH(QString, finishedRefusal);
    // Both tables start with "100", so a list that is refused shows as "100" still stored.
    SyncRow::addRunning("100");
    SyncRow::addFinished("100", "1");
    answer(*m_server, SyncRow::RunningMethod, running);
    answer(*m_server, SyncRow::FinishedMethod, finished);
    auto sync = worker();
    DebugCapture capture;
    QCOMPARE(pass(*sync), synced);
    QCOMPARE(SyncRow::runningIds(), runningIds);
    QCOMPARE(SyncRow::finishedIds(), finishedIds);
    // Modules without a refusal line skip the log checks.
    if (SyncRow::RefusalLine.isEmpty())
        return;
    const QStringList lines = capture.lines();
    for (const auto &[method, refusal] : {qMakePair(SyncRow::RunningMethod, runningRefusal),
                                          qMakePair(SyncRow::FinishedMethod, finishedRefusal)}) {
        // With an empty refusal the formatted line is a prefix of every refusal line of that
        // method, so the filter counts all of them. Then countSystemLines checks the exact code
        // and memo.
        QCOMPARE(lines.filter(SyncRow::RefusalLine.arg(method, QString())).size(), refusal.isEmpty() ? 0 : 1);
        if (!refusal.isEmpty())
            QCOMPARE(DebugCapture::countSystemLines(lines, SyncRow::RefusalLine.arg(method, refusal)), 1);
    }
}

void tst_SyncWorker::aStoreThatFailsEndsThePass_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("calls"); // of the pass that meets it
    // Holding user.db makes the first store fail, the store of the running list, so the finished
    // method is never called. A refused prune fails only after both calls.
    QTest::newRow("running list, user.db held") << "held" << QStringList{SyncRow::RunningMethod};
    QTest::newRow("prune refused") << "prune" << QStringList{SyncRow::RunningMethod, SyncRow::FinishedMethod};
}

// Another program holding user.db fails each store of a pass once the whole bound of its tries
// has passed: the first store that fails ends the pass, and the next pass writes everything.
void tst_SyncWorker::aStoreThatFailsEndsThePass()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, calls);
    SyncRow::addFinished("100", "1");
    m_server->answerReturn(SyncRow::RunningMethod, SyncRow::listReply({"7"}));
    m_server->answerReturn(SyncRow::FinishedMethod, SyncRow::listReply({"4"}, {{SyncRow::DeliveredField, "0"}}));
    auto sync = worker();
    if (fault == "held") {
        // HeldDatabase holds the file until the block ends, so only this pass meets the fault.
        const HeldDatabase held(m_database->userDir() + "/user.db");
        QVERIFY(held.isHeld());
        pass(*sync);
    } else {
        // The trigger aborts every delete from the finished table. It is dropped right after the
        // pass, so the next pass can prune.
        QVERIFY(SqlTest::exec("create trigger user.refuse_prune before delete on " + SyncRow::FinishedTable
                              + " begin select raise(abort, 'refused'); end"));
        pass(*sync);
        QVERIFY(SqlTest::exec("drop trigger user.refuse_prune"));
    }
    QCOMPARE(ServiceTest::methods(*m_server), calls);
    // The failed pass stored nothing in the finished table, so the earlier "100" is still there.
    QCOMPARE(SyncRow::finishedIds(), QStringList{"100"});

    // A new account map forces the next pass, which must now store both lists.
    sync->setAccountInfo(SyncRow::account());
    pass(*sync);
    QCOMPARE(SyncRow::runningIds(), QStringList{"7"});
    QCOMPARE(SyncRow::finishedIds(), QStringList{"4"});
}

void tst_SyncWorker::abortDuringTheRunningFetchStoresNothing()
{
    SyncRow::addRunning("100");
    SyncRow::addFinished("100", "1");
    // A stalled answer keeps the running call open. waitForRequests makes sure the abort comes
    // while that call is in flight.
    m_server->answerStall(SyncRow::RunningMethod);
    auto sync = worker();
    QSignalSpy synced(sync.get(), &SyncWorker::dataSync);
    sync->startPass();
    QVERIFY(m_server->waitForRequests(1));
    sync->abort();
    KOV_WAIT_THREAD(*sync);
    // After the abort no finished call follows, both tables keep "100", and no dataSync is sent.
    QCOMPARE(ServiceTest::methods(*m_server), QStringList{SyncRow::RunningMethod});
    QCOMPARE(SyncRow::runningIds(), QStringList{"100"});
    QCOMPARE(SyncRow::finishedIds(), QStringList{"100"});
    QCOMPARE(synced.size(), 0);
}

void tst_SyncWorker::abortDuringTheFinishedFetchStoresTheRunningList()
{
    SyncRow::addFinished("100", "1");
    m_server->answerReturn(SyncRow::RunningMethod, SyncRow::listReply({"7"}));
    // Here the running list is answered and only the finished call stalls, so the abort comes
    // after the running list was received.
    m_server->answerStall(SyncRow::FinishedMethod);
    auto sync = worker();
    QSignalSpy synced(sync.get(), &SyncWorker::dataSync);
    sync->startPass();
    QVERIFY(m_server->waitForRequests(2));
    sync->abort();
    KOV_WAIT_THREAD(*sync);
    QCOMPARE(SyncRow::runningIds(), QStringList{"7"});
    QCOMPARE(SyncRow::finishedIds(), QStringList{"100"});
    // The running list is stored either way. Whether it is also reported depends on the module's
    // ReportsRunningListOnAbort.
    QCOMPARE(synced.size(), SyncRow::ReportsRunningListOnAbort ? 1 : 0);
}

void tst_SyncWorker::abortJustAfterStartCallsNothing()
{
    SyncRow::addRunning("100");
    auto sync = worker();
    pass(*sync); // the forced one
    QCOMPARE(calls(), 2);
    QSignalSpy synced(sync.get(), &SyncWorker::dataSync);
    // The pass reads the tables first: holding the database makes the abort come before it
    // could call, however the threads are scheduled.
    SyncWorker *starting = sync.get();
    // runExclusive holds the database while startPass and abort both run, so the pass cannot read
    // its tables before the abort. Returning true leaves that run without failure.
    KOVDataBase::runExclusive([starting] {
        starting->startPass();
        starting->abort();
        return true;
    });
    KOV_WAIT_THREAD(*sync);
    // No call beyond the forced pass's two, and no dataSync.
    QCOMPARE(calls(), 2);
    QCOMPARE(synced.size(), 0);
}

void tst_SyncWorker::passWithoutInputsKeepsTheForce()
{
    // An empty account map; each incomplete input below must make no call and log no quiet line.
    auto sync = worker(Row());
    DebugCapture capture;
    for (const SyncRow::Incomplete &incomplete : SyncRow::incompleteInputs()) {
        sync->setAccountInfo(incomplete.account);
        SyncRow::setClientId(*sync, incomplete.clientId);
        QCOMPARE(pass(*sync), 0);
    }
    QCOMPARE(calls(), 0);
    QCOMPARE(quietLines(capture), 0);
    // The tables are empty, and still the first pass with every input fetches both lists.
    sync->setAccountInfo(SyncRow::account());
    SyncRow::setClientId(*sync, SyncRow::ClientId);
    QCOMPARE(pass(*sync), 1);
    QCOMPARE(calls(), 2);

    // After a complete pass, incomplete inputs again call nothing, and the count stays at 2.
    for (const SyncRow::Incomplete &incomplete : SyncRow::incompleteInputs()) {
        sync->setAccountInfo(incomplete.account);
        SyncRow::setClientId(*sync, incomplete.clientId);
        QCOMPARE(pass(*sync), 0);
    }
    QCOMPARE(calls(), 2);
}

void tst_SyncWorker::pausedPassCallsNothing()
{
    auto sync = worker();
    // A paused worker's pass calls nothing. Once unpaused, the forced pass it still owes makes
    // both calls.
    sync->setPause(true);
    QCOMPARE(pass(*sync), 0);
    QCOMPARE(calls(), 0);
    sync->setPause(false);
    QCOMPARE(pass(*sync), 1);
    QCOMPARE(calls(), 2);
}

void tst_SyncWorker::accountEmptiedDuringPassesNeverCrashes()
{
    // Each answer takes a few hundred milliseconds: time for many changes during the pass.
    m_server->answerTrickle(SyncRow::RunningMethod, SyncRow::emptyReply(), 4);
    m_server->answerTrickle(SyncRow::FinishedMethod, SyncRow::emptyReply(), 4);
    auto sync = worker();
    DebugCapture capture;
    sync->startPass();
    // The pass has taken its account once its first call arrived.
    QVERIFY(m_server->waitForRequests(1));
    int round = 0;
    // wait(5) returns once the thread has ended. Until then the account switches every few
    // milliseconds between another full map and an empty one, up to the test deadline.
    while (!sync->wait(5) && !TestBound::deadline().hasExpired()) {
        sync->setAccountInfo(round % 2 ? Row{} : Row{{"usercode", "u9"}, {"ssohash", "other"}, {"userhash", "other"}});
        ++round;
    }
    KOV_WAIT_THREAD(*sync);
    // At least one change must have come during the pass. Both calls must still carry the first
    // account's userHash, which is never logged.
    QVERIFY(round > 0);
    QCOMPARE(calls(), 2);
    for (const auto &request : m_server->requests())
        QCOMPARE(ServiceTest::arguments(request).value("userHash"), SyncRow::LoginKey);
    QVERIFY(!capture.text().contains(SyncRow::LoginKey));
}

void tst_SyncWorker::destructorLogs()
{
    DebugCapture capture;
    // The temporary worker is destroyed at once, and its destructor must log DestroyedLine exactly
    // once.
    worker().reset();
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), SyncRow::DestroyedLine), 1);
}

QTEST_GUILESS_MAIN(tst_SyncWorker)
#include "tst_SyncWorker.moc"
