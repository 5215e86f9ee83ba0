/*
 * Tests two ZxshSyncThread workers, each of which runs one pass on startPass(): AutoSyncZxshData
 * calls GetZxshTaskInfo and stores tasks in user.SHKJ_ZXSH_TASK, and AutoSyncZxshSltPackno calls
 * GetUsrSlfSltPackSltInfo and stores the user's selected pack. pass() counts dataSync() signals
 * over one pass and waits for the thread to end. init() empties both task tables and points
 * ZxshService at a fresh server, so every test starts with no local tasks. The tests pin down when
 * a pass calls at all: after a new account, after takeAsNewAccount(), or while a local task has
 * status 0 or 1; and never without a user, without the needed account field, or while paused.
 */
#include <selfselect/AutoSyncZxshData_p.h>
#include <selfselect/AutoSyncZxshSltPackno_p.h>

#include "ZxshService.h"

#include <database/ZxshDB.h>

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <SqlTestHelpers.h>
#include <StorageFault.h>
#include <TestBound.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <optional>

using ZxshService::Row;

namespace {

const QString UserCode = QStringLiteral("u1");
const QString UserHash = QStringLiteral("HASH-7d1e");
// The task worker needs the hash and the pack worker the user code; the test rows drop one or the
// other.
const Row Account{{"usercode", UserCode}, {"ssohash", UserHash}, {"username", "张三"}};

Row task(const QString &ssid, const QString &status)
{
    // A server task record; only ssid and dealstatus vary between tests.
    return {{"ssid", ssid},        {"dealstatus", status}, {"province", "广东"},
            {"city", "深圳"},      {"updatedays", "30"},   {"isp", "1"},
            {"neednum", "1000"},   {"rpnum", "900"},       {"inserttime", "2026-12-01 10:00:00"},
            {"finishtime", ""}};
}

void storeLocalTask(const QString &ssid, const QString &status)
{
    // Stores a local task for UserCode with fixed region and counts, then sets its status; both
    // calls return 0 on success.
    QCOMPARE(ZxshDB::addShkjZxshTask(ssid, UserCode, "广东", "深圳", "2026-12-01 10:00:00", "", 30, "1", "1",
                                     "P1,end", "", 1000, 900), 0);
    QCOMPARE(ZxshDB::updateZxshDealStatus(ssid, status), 0);
}

QString storedStatus(const QString &ssid)
{
    // Bound values; a missing row gives an invalid value, whose text is empty, so "not stored"
    // reads as QString().
    return SqlTest::value("select DEALSTATUS from user.SHKJ_ZXSH_TASK where SSID = ? and USERCODE = ?",
                          {ssid, UserCode})
        .toString();
}

// One pass; how often dataSync() came, -1 when the pass did not end.
int pass(ZxshSyncThread &worker)
{
    // The spy is set before the pass starts, so an early dataSync() is counted.
    QSignalSpy synced(&worker, &ZxshSyncThread::dataSync);
    worker.startPass();
    // -1 when TestBound gives up waiting for the thread.
    return TestBound::waitForThread(worker, QStringLiteral("the pass")) ? synced.size() : -1;
}

} // namespace

class tst_ZxshSyncThread : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void taskPasses_data();
    void taskPasses();
    void unfinishedTaskKeepsPassesCallingUntilItMovesOn();
    void aPassTakenAsANewAccountsCallsWhateverTheTasksHold();
    void passWithoutAUserOrPausedDoesNothing_data();
    void passWithoutAUserOrPausedDoesNothing();
    void packPasses_data();
    void packPasses();
    void abortEndsABlockedPass_data();
    void abortEndsABlockedPass();
    void destructorsWriteTheirLines();

private:
    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_ZxshSyncThread::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_ZxshSyncThread::init()
{
    QVERIFY(SqlTest::exec("delete from user.SHKJ_ZXSH_TASK"));
    QVERIFY(SqlTest::exec("delete from user.SHKJ_ZXSH_TASK_PACKNO"));
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(ZxshService::pointAt(*m_server));
}

void tst_ZxshSyncThread::cleanup()
{
    m_server.reset();
}

void tst_ZxshSyncThread::taskPasses_data()
{
    QTest::addColumn<QString>("localStatus"); // "" for no local task
    QTest::addColumn<QString>("reply");        // "ok" or a memo of a refusal
    QTest::addColumn<bool>("laterPassCalls");
    // The list is not stored: the pass fails as a refused call does.
    QTest::addColumn<bool>("readOnly");
    // Local statuses 2 to 5 stop later passes from calling; status 0 keeps them calling.
    QTest::newRow("no local task") << "" << "ok" << false << false;
    QTest::newRow("processed task") << "2" << "ok" << false << false;
    QTest::newRow("downloaded task") << "3" << "ok" << false << false;
    QTest::newRow("failed task") << "4" << "ok" << false << false;
    QTest::newRow("task without data") << "5" << "ok" << false << false;
    QTest::newRow("unprocessed task") << "0" << "ok" << true << false;
    QTest::newRow("refused") << "" << "会话已过期" << false << false;
    QTest::newRow("not stored") << "" << "ok" << false << true;
}

void tst_ZxshSyncThread::taskPasses()
{
    QFETCH(QString, localStatus);
    QFETCH(QString, reply);
    QFETCH(bool, laterPassCalls);
    QFETCH(bool, readOnly);
    if (!localStatus.isEmpty())
        storeLocalTask("S-local", localStatus);
    // "ok" is the only non-refusal value of the reply column.
    const bool refused = reply != "ok";
    m_server->answerReturn("GetZxshTaskInfo", refused ? ZxshService::failure(reply)
                                                      : ZxshService::records({task("S-9", "2")}));

    AutoSyncZxshData worker;
    worker.setAccountInfo(Account);
    DebugCapture capture;
    // Optional, so the fault covers only the first pass; it is reset before the second pass, which
    // must be able to write again.
    std::optional<StorageFault> fault;
    if (readOnly) {
        fault.emplace(StorageFault::ReadOnly);
        QVERIFY(fault->isActive());
    }
    // One dataSync() comes even when the call is refused or the list is not stored.
    QCOMPARE(pass(worker), 1);
    fault.reset();
    QCOMPARE(ZxshService::methods(*m_server), QStringList{"GetZxshTaskInfo"});
    // Three call values, with the hash in second place.
    QCOMPARE(ZxshService::values(m_server->requests().at(0)), (QStringList{"3", UserHash, "hv7.8.6"}));
    // S-9 is stored, with its server status, only when the call succeeded and the database
    // accepted writes.
    QCOMPARE(storedStatus("S-9"), refused || readOnly ? QString() : QString("2"));
    // A failed pass writes exactly one prefixed line and a successful one none.
    QCOMPARE(capture.lines().filter("AutoSyncZxshData:").size(), refused || readOnly ? 1 : 0);
    if (refused)
        QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "AutoSyncZxshData: \"" + reply + "\""), 1);
    if (readOnly)
        QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "AutoSyncZxshData: the tasks are not stored"), 1);
    QVERIFY(!capture.text().contains(UserHash));

    // Only an unprocessed local task makes the second pass call and signal again; in the "no local
    // task" case S-9 was stored with status 2, which stops it.
    QCOMPARE(pass(worker), laterPassCalls ? 1 : 0);
    QCOMPARE(m_server->requests().size(), laterPassCalls ? 2 : 1);
}

void tst_ZxshSyncThread::unfinishedTaskKeepsPassesCallingUntilItMovesOn()
{
    // Local status 1, and the server keeps reporting 1, so every pass calls and signals.
    storeLocalTask("S-1", "1");
    m_server->answerReturn("GetZxshTaskInfo", ZxshService::records({task("S-1", "1")}));
    AutoSyncZxshData worker;
    worker.setAccountInfo(Account);
    for (int i = 1; i <= 3; ++i) {
        QCOMPARE(pass(worker), 1);
        QCOMPARE(m_server->requests().size(), i);
    }
    m_server->answerReturn("GetZxshTaskInfo", ZxshService::records({task("S-1", "2")}));
    // The server now reports status 2: this pass stores it, and the next one makes no call.
    QCOMPARE(pass(worker), 1);
    QCOMPARE(storedStatus("S-1"), QString("2"));
    QCOMPARE(pass(worker), 0);
    QCOMPARE(m_server->requests().size(), 4);
}

// As after an order whose record was not stored: the next pass fetches the list, which brings it.
void tst_ZxshSyncThread::aPassTakenAsANewAccountsCallsWhateverTheTasksHold()
{
    AutoSyncZxshData worker;
    worker.setAccountInfo(Account);
    m_server->answerReturn("GetZxshTaskInfo", ZxshService::records({}));
    // A fresh account's first pass calls even when no tasks exist; the second does not.
    QCOMPARE(pass(worker), 1);
    QCOMPARE(pass(worker), 0);
    QCOMPARE(m_server->requests().size(), 1);

    m_server->answerReturn("GetZxshTaskInfo", ZxshService::records({task("S-9", "0")}));
    // Makes the next pass call again, as a first pass for a new account would.
    worker.takeAsNewAccount();
    QCOMPARE(pass(worker), 1);
    QCOMPARE(m_server->requests().size(), 2);
    QCOMPARE(storedStatus("S-9"), QString("0"));
}

void tst_ZxshSyncThread::passWithoutAUserOrPausedDoesNothing_data()
{
    QTest::addColumn<bool>("packThread");
    QTest::addColumn<Row>("account");
    QTest::addColumn<bool>("paused");
    // Rows cover no account, an account without the field the worker needs, and a paused worker,
    // for each worker kind.
    QTest::newRow("tasks, signed off") << false << Row() << false;
    QTest::newRow("tasks, no hash") << false << Row{{"usercode", UserCode}} << false;
    QTest::newRow("tasks, paused") << false << Account << true;
    QTest::newRow("packs, signed off") << true << Row() << false;
    QTest::newRow("packs, no user code") << true << Row{{"ssohash", UserHash}} << false;
    QTest::newRow("packs, paused") << true << Account << true;
}

void tst_ZxshSyncThread::passWithoutAUserOrPausedDoesNothing()
{
    QFETCH(bool, packThread);
    QFETCH(Row, account);
    QFETCH(bool, paused);
    m_server->answerReturn("GetZxshTaskInfo", ZxshService::records({}));
    m_server->answerReturn("GetUsrSlfSltPackSltInfo", ZxshService::records({}));
    std::unique_ptr<ZxshSyncThread> worker;
    if (packThread)
        worker = std::make_unique<AutoSyncZxshSltPackno>();
    else
        worker = std::make_unique<AutoSyncZxshData>();
    worker->setAccountInfo(account);
    worker->setPause(paused);
    DebugCapture capture;
    // Nothing at all: no signal, no request, no debug line.
    QCOMPARE(pass(*worker), 0);
    QCOMPARE(m_server->requests().size(), 0);
    QVERIFY(capture.lines().isEmpty());

    // Resumed with a user, the pass flag still holds.
    worker->setPause(false);
    // Rows with an incomplete account get the full one.
    if (account != Account)
        worker->setAccountInfo(Account);
    pass(*worker);
    QCOMPARE(m_server->requests().size(), 1);
}

void tst_ZxshSyncThread::packPasses_data()
{
    QTest::addColumn<bool>("localPack");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("callsPerMap");
    // callsPerMap is the number of calls over three passes with one account map: one when the user
    // has no pack, none when a local task already exists.
    QTest::newRow("no pack of the user") << false << false << 1;
    QTest::newRow("a pack of the user") << true << false << 0;
    QTest::newRow("refused") << false << true << 1;
}

void tst_ZxshSyncThread::packPasses()
{
    QFETCH(bool, localPack);
    QFETCH(bool, refused);
    QFETCH(int, callsPerMap);
    if (localPack)
        storeLocalTask("S-0", "3");
    // The pack record the server returns; P-77 is what validatePacknoSelected() looks for.
    const Row pack{{"province", "广东"}, {"city", "深圳"}, {"packno", "P-77"}, {"inserttime", "2026-12-01 09:00:00"}};
    m_server->answerReturn("GetUsrSlfSltPackSltInfo",
                           refused ? ZxshService::failure("服务忙") : ZxshService::records({pack}));

    AutoSyncZxshSltPackno worker;
    worker.setAccountInfo(Account);
    DebugCapture capture;
    QSignalSpy synced(&worker, &ZxshSyncThread::dataSync);
    // The pack worker never emits dataSync().
    for (int i = 0; i < 3; ++i)
        QCOMPARE(pass(worker), 0);
    QCOMPARE(m_server->requests().size(), callsPerMap);
    if (callsPerMap)
        QCOMPARE(ZxshService::values(m_server->requests().at(0)), QStringList{UserHash});
    // P-77 is stored only after a successful call for a user without a local task.
    const bool stored = ZxshDB::validatePacknoSelected("P-77", UserCode);
    QCOMPARE(stored, !localPack && !refused);
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "AutoSyncZxshSltPackno: \"服务忙\""),
             refused ? 1 : 0);
    QVERIFY(!capture.text().contains(UserHash));

    // A new map allows one more call while the user still has no pack.
    worker.setAccountInfo(Account);
    pass(worker);
    // Worked cases: "no pack" stays at 1 because P-77 was stored in the first pass, and "refused"
    // goes from 1 to 2.
    QCOMPARE(m_server->requests().size(), callsPerMap + (refused ? 1 : 0));
    QCOMPARE(synced.size(), 0);
}

void tst_ZxshSyncThread::abortEndsABlockedPass_data()
{
    QTest::addColumn<bool>("packThread");
    QTest::newRow("tasks") << false;
    QTest::newRow("packs") << true;
}

void tst_ZxshSyncThread::abortEndsABlockedPass()
{
    QFETCH(bool, packThread);
    // Both methods stall, so either worker's pass blocks in its call.
    m_server->answerStall("GetZxshTaskInfo");
    m_server->answerStall("GetUsrSlfSltPackSltInfo");
    std::unique_ptr<ZxshSyncThread> worker;
    if (packThread)
        worker = std::make_unique<AutoSyncZxshSltPackno>();
    else
        worker = std::make_unique<AutoSyncZxshData>();
    worker->setAccountInfo(Account);
    worker->startPass();
    // The call is in flight before the abort.
    QVERIFY(m_server->waitForRequests(1));
    DebugCapture capture;
    QElapsedTimer clock;
    clock.start();
    // Abort has to end the blocked call so the thread finishes.
    worker->abort();
    KOV_WAIT_THREAD(*worker);
    // The delay is logged for information only and is not checked.
    qInfo("the pass ended %lld ms after the abort", clock.elapsed());
    // The abort ended the call: no deadline or watchdog did.
    QCOMPARE(DebugCapture::countTransportFaults(capture.lines()), 0);
    // Nothing was stored by the aborted pass.
    QCOMPARE(SqlTest::value("select count(*) from user.SHKJ_ZXSH_TASK").toInt(), 0);
}


void tst_ZxshSyncThread::destructorsWriteTheirLines()
{
    DebugCapture capture;
    {
        AutoSyncZxshData tasks;
        AutoSyncZxshSltPackno packs;
    }
    // Each worker writes its destruction line exactly once as it goes out of scope.
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "FormRiddle.AutoSyncZxshSltPackno Destroyed."), 1);
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "FormRiddle.AutoSyncZxshData Destroyed."), 1);
}

QTEST_GUILESS_MAIN(tst_ZxshSyncThread)
#include "tst_ZxshSyncThread.moc"
