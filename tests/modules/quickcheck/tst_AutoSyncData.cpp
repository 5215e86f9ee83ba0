/*
 * Drives AutoSyncData passes against a SOAP server and checks what each pass calls, stores and
 * signals. A pass that calls sends GetShkjInfo with type 3 and the account's sso hash. It stores
 * the records of replies with rtnCode 0 or 1 into SHXZ_SHKJ, emits dataSync, and deletes the
 * submitted shkj FILE_UPLOAD row of the same user once that row's record arrives. After the first
 * pass, a later pass calls only while an unfinished record or a submitted row is outstanding, or
 * after the account was set again. init empties both tables and points the service hosts at a
 * fresh server before each slot builds its thread.
 */
#include <quickcheck/AutoSyncData.h>

#include "RiddleService.h"

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <SqlTestHelpers.h>
#include <TestBound.h>

#include <database/ShkjDB.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using Row = QMap<QString, QString>;

namespace {

const QString UserCode = QStringLiteral("u1");
const QString SsoHash = QStringLiteral("S-5ec2e7");
// The account carries only usercode and ssohash. SsoHash is also searched for in captured log
// text, to check that the hash does not reach the log.
const Row Account{{"usercode", UserCode}, {"ssohash", SsoHash}};

// Builds one GetShkjInfo record keyed by ltfId, with the other fields fixed. Only dealStatus
// varies between rows, and fields such as ltf_list are read back after storing.
QJsonObject record(const QString &ltfId, const QString &dealStatus)
{
    return {{"uqrycode", "Q-" + ltfId}, {"detail", "文件：a.txt"}, {"hmzs", "1000"}, {"ltf_tj", "1,2,3"},
            {"ltf_list", "1000,700,300"}, {"forecast_tj", ""}, {"forecast_list", "100,50,50,800"},
            {"inserttime", "2026-12-12 10:00:00"}, {"finishtime", "2026-12-12 10:02:05"},
            {"dealstatus", dealStatus}, {"ltfid", ltfId}, {"memo", ""}};
}

// Wraps the records in the reply envelope: rtnCode, rtnMemo, rsCount taken from the array size,
// and rs. The JSON is compact so it travels as a single return value. reply(1) with no records is
// the default answer that init sets.
QString reply(int code, const QJsonArray &records = {})
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"rtnCode", code}, {"rtnMemo", "m"},
                                                       {"rsCount", records.size()}, {"rs", records}})
                                 .toJson(QJsonDocument::Compact));
}

} // namespace

class tst_AutoSyncData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstPassCallsThenOnlyWhileSomethingIsOutstanding();
    void submittedRowGivesWayToItsRecordAndPassesStop();
    void replyCodes_data();
    void replyCodes();
    void pausedOrSignedOutPassCallsNothing();
    void abortJustAfterStartMakesNoCall();
    void replacedAccountKeepsRunningPassOnItsValues();
    void destructorLogs();

private:
    static int queueSubmitted(const QString &module, const QString &userCode, const QString &ltfId);
    bool runPass(AutoSyncData &thread);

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
    QVERIFY(SqlTest::exec("delete from user.SHXZ_SHKJ"));
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(RiddleService::pointAt(*m_server));
    m_server->answerReturn("GetShkjInfo", reply(1));
}

void tst_AutoSyncData::cleanup()
{
    m_server.reset();
}

// Stores a FILE_UPLOAD row as a finished upload (state 3) that has server id ltfId. qFail marks
// the slot failed but does not return, so the id is returned either way.
int tst_AutoSyncData::queueSubmitted(const QString &module, const QString &userCode, const QString &ltfId)
{
    if (KOVDataBase::addFileUpload(module, "", userCode, "a.txt", "/x/a.txt", "1", "1", "") != 0)
        QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    // Takes the newest row's id as the largest FILE_ID in the table.
    const int id = SqlTest::value("select max(FILE_ID) from user.FILE_UPLOAD").toInt();
    if (KOVDataBase::updateFileUploadState(id, 3, "上传成功，号码全部接收。", "") != 0)
        QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    if (KOVDataBase::updateFileUploadSrvInfo(id, ltfId, "t") != 0)
        QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    return id;
}

// Starts one pass and waits for the thread under TestBound's limit. A false result means the pass
// did not end in time.
bool tst_AutoSyncData::runPass(AutoSyncData &thread)
{
    thread.startPass();
    return TestBound::waitForThread(thread, QStringLiteral("the pass"));
}

void tst_AutoSyncData::firstPassCallsThenOnlyWhileSomethingIsOutstanding()
{
    AutoSyncData thread;
    thread.setAccountInfo(Account);
    QSignalSpy synced(&thread, &AutoSyncData::dataSync);
    DebugCapture capture;
    QVERIFY(runPass(thread));
    // The first pass calls even with nothing stored. Its arguments are type 3, the sso hash as
    // userHash, and src.
    QCOMPARE(RiddleService::methods(*m_server), QStringList{"GetShkjInfo"});
    QCOMPARE(RiddleService::arguments(m_server->requests().first()),
             (Row{{"type", "3"}, {"userHash", SsoHash}, {"src", "hv-7.8.6"}}));
    // An empty reply with code 1 still emits dataSync once.
    QCOMPARE(synced.size(), 1);
    // With no records and no queued rows, this pass makes no call, so the request count stays at
    // 1.
    QVERIFY(runPass(thread));
    QCOMPARE(m_server->requests().size(), 1);

    // An unfinished record keeps passes calling until the server reports it finished.
    m_server->answerReturn("GetShkjInfo", reply(1, {record("L-1", "1")}));
    // Setting the account again lets the next pass call although nothing is outstanding. The
    // unfinished record it receives (dealstatus 1) then keeps the following pass calling, so
    // requests reach 3.
    thread.setAccountInfo(Account);
    QVERIFY(runPass(thread));
    QVERIFY(runPass(thread));
    QCOMPARE(m_server->requests().size(), 3);
    m_server->answerReturn("GetShkjInfo", reply(1, {record("L-1", "2")}));
    // Once the record comes back with dealstatus 2, this pass calls (request 4) and stores it. The
    // next pass finds nothing outstanding and makes no call.
    QVERIFY(runPass(thread));
    QVERIFY(runPass(thread));
    QCOMPARE(m_server->requests().size(), 4);
    QCOMPARE(ShkjDB::getShkjCheckInfos(UserCode).value("dealstatus"), QString("2"));
    // No log line written during these passes may contain the sso hash.
    QVERIFY(!capture.text().contains(SsoHash));
}

void tst_AutoSyncData::submittedRowGivesWayToItsRecordAndPassesStop()
{
    // All three rows share ltfid L-7, but only the first matches both module shkj and the
    // account's user. The other two check that the deletion keeps to that module and user.
    const int own = queueSubmitted("shkj", UserCode, "L-7");
    const int otherModule = queueSubmitted("bzjc", UserCode, "L-7");
    const int otherUser = queueSubmitted("shkj", "u2", "L-7");
    AutoSyncData thread;
    thread.setAccountInfo(Account);
    QSignalSpy synced(&thread, &AutoSyncData::dataSync);
    QVERIFY(runPass(thread));
    // The submitted row keeps the passes calling.
    QVERIFY(runPass(thread));
    // The reply holds no L-7 record yet, so both passes call.
    QCOMPARE(m_server->requests().size(), 2);

    m_server->answerReturn("GetShkjInfo", reply(1, {record("L-7", "2")}));
    QVERIFY(runPass(thread));
    // Three dataSync signals, one per pass, including the two passes whose reply held no records.
    QCOMPARE(synced.size(), 3);
    const Row stored = SqlTest::rowsBy(ShkjDB::getShkjCheckInfos(UserCode), "ltfid").value("L-7");
    QCOMPARE(stored.value("dealstatus"), QString("2"));
    QCOMPARE(stored.value("ltf_list"), QString("1000,700,300"));
    // The row of this module and user is deleted once its record arrived; the other module's row
    // and the other user's row stay.
    QVERIFY(SqlTest::value("select count(*) from user.FILE_UPLOAD where FILE_ID=?", {own}).toInt() == 0);
    QCOMPARE(SqlTest::value("select count(*) from user.FILE_UPLOAD where FILE_ID in (?,?)", {otherModule, otherUser})
                 .toInt(),
             2);
    // With the record finished and the row gone, the next pass neither calls nor signals.
    QVERIFY(runPass(thread));
    QCOMPARE(m_server->requests().size(), 3);
    QCOMPARE(synced.size(), 3);
}

void tst_AutoSyncData::replyCodes_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("signalCount");
    // Codes 0 and 1 both store the record and signal. A negative code or a SOAP fault stores
    // nothing and emits no dataSync, though the single call is still made.
    QTest::newRow("code 1") << reply(1, {record("L-1", "3")}) << 1 << 1;
    QTest::newRow("code 0 stored like 1") << reply(0, {record("L-1", "3")}) << 1 << 1;
    QTest::newRow("negative code") << reply(-1, {record("L-1", "3")}) << 0 << 0;
    QTest::newRow("fault") << "fault" << 0 << 0;
}

void tst_AutoSyncData::replyCodes()
{
    QFETCH(QString, answer);
    QFETCH(int, records);
    QFETCH(int, signalCount);
    // The fault row is picked by its sentinel answer text, not by a reply.
    if (answer == "fault")
        m_server->answerFault("GetShkjInfo", "Server", "busy");
    else
        m_server->answerReturn("GetShkjInfo", answer);
    AutoSyncData thread;
    thread.setAccountInfo(Account);
    QSignalSpy synced(&thread, &AutoSyncData::dataSync);
    QVERIFY(runPass(thread));
    QCOMPARE(m_server->requests().size(), 1);
    // Counting every SHXZ_SHKJ row works because init empties the table before each data row.
    QCOMPARE(SqlTest::value("select count(*) from user.SHXZ_SHKJ").toInt(), records);
    QCOMPARE(synced.size(), signalCount);
}

void tst_AutoSyncData::pausedOrSignedOutPassCallsNothing()
{
    AutoSyncData thread;
    thread.setAccountInfo(Account);
    // A paused thread's pass ends without calling.
    thread.setPaused(true);
    QVERIFY(runPass(thread));
    QVERIFY(m_server->requests().isEmpty());
    thread.setPaused(false);

    // Signed out, the force flag waits for the next sign-in.
    thread.setAccountInfo({});
    QVERIFY(runPass(thread));
    // A user code without an sso hash still counts as signed out, so this pass also calls nothing.
    thread.setAccountInfo({{"usercode", UserCode}});
    QVERIFY(runPass(thread));
    QVERIFY(m_server->requests().isEmpty());
    // Only with both usercode and ssohash does the waiting pass make its one call.
    thread.setAccountInfo(Account);
    QVERIFY(runPass(thread));
    QCOMPARE(m_server->requests().size(), 1);
}

void tst_AutoSyncData::abortJustAfterStartMakesNoCall()
{
    AutoSyncData thread;
    thread.setAccountInfo(Account);
    QSignalSpy synced(&thread, &AutoSyncData::dataSync);
    // The abort comes right after startPass, before the pass reaches its call, so there is no
    // request and no dataSync.
    thread.startPass();
    thread.abort();
    KOV_WAIT_THREAD(thread);
    QVERIFY(m_server->requests().isEmpty());
    QCOMPARE(synced.size(), 0);

    // A stalled call ends at once when aborted.
    m_server->answerStall("GetShkjInfo");
    thread.setAccountInfo(Account);
    thread.startPass();
    // Waits until the request reaches the server, so the abort hits a call that is in flight.
    QVERIFY(m_server->waitForRequests(1));
    DebugCapture capture;
    QElapsedTimer clock;
    clock.start();
    thread.abort();
    KOV_WAIT_THREAD(thread);
    // The time is logged for reading and not asserted.
    qInfo("the pass ended %lld ms after the abort", clock.elapsed());
    // The abort ended the call: no deadline or watchdog did.
    QCOMPARE(DebugCapture::countTransportFaults(capture.lines()), 0);
    QCOMPARE(synced.size(), 0);
}

void tst_AutoSyncData::replacedAccountKeepsRunningPassOnItsValues()
{
    m_server->answerStall("GetShkjInfo");
    AutoSyncData thread;
    thread.setAccountInfo(Account);
    thread.startPass();
    // Replaced before the pass may have reached its call, and again while the call waits.
    thread.setAccountInfo({});
    QVERIFY(m_server->waitForRequests(1));
    // A second replacement during the call also leaves the running pass's values alone. The single
    // request still carries the first SsoHash.
    thread.setAccountInfo({{"usercode", "u9"}, {"ssohash", "other"}});
    thread.abort();
    KOV_WAIT_THREAD(thread);
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(RiddleService::arguments(m_server->requests().first()).value("userHash"), SsoHash);

    // Signed off at the start, a pass takes nothing, though the page signs on again before it runs.
    thread.setAccountInfo({});
    thread.startPass();
    thread.setAccountInfo(Account);
    // The request count stays at 1 from the first half.
    KOV_WAIT_THREAD(thread);
    QCOMPARE(m_server->requests().size(), 1);
}

void tst_AutoSyncData::destructorLogs()
{
    DebugCapture capture;
    // Constructed and deleted without a pass; the destructor writes one system line with the
    // checked text.
    delete new AutoSyncData;
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "FormRiddle.AutoSyncData Destroyed."), 1);
}

QTEST_GUILESS_MAIN(tst_AutoSyncData)
#include "tst_AutoSyncData.moc"
