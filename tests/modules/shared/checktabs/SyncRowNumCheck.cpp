/*
 * Supplies the number check's side of the shared sync pass test. It gives the worker's account,
 * the calls and replies the test expects, and helpers that write and read the BZJC dealing,
 * finished and upload tables. Rows are owned by a client id, and ownerOf maps an empty owner to
 * ClientId, so each helper defaults to this worker's rows. reset runs first: it repoints the
 * service, answers both lists empty and empties both task tables. The add helpers then arrange
 * rows, and the read helpers query them back by batch id.
 */
#include "SyncRow.h"

#include "../../numcheck/NumCheckService.h"

#include <numcheck/AutoSyncData.h>

#include <SqlTestHelpers.h>


// The number check: a provider's batches, kept per client id.
namespace SyncRow {

const QString UserCode = QStringLiteral("u1");
// Taken from the service helper, so the worker and the stored rows share one client id.
const QString ClientId = NumCheckService::ClientId;
const QString LoginKey = QStringLiteral("H-31");
const QString RunningMethod = QStringLiteral("GetDealInfo");
const QString FinishedMethod = QStringLiteral("GetFinishedInfo");
const QString FinishedTable = QStringLiteral("user.BZJC_CHECK_FINISHED");
const QString OtherOwner = QStringLiteral("dukh");
const QString OtherModuleId = QStringLiteral("shkj");
const QString DeliveredField = QStringLiteral("ispass");
const QString DealingTextField = QStringLiteral("detail");
const QString FinishedTextField = QStringLiteral("detail");
const QString QuietLine;
const QString RefusalLine;
const QString DestroyedLine = QStringLiteral("FormNumchk.AutoSyncData Destroyed.");
const bool ReportsRunningListOnAbort = false;

namespace {

// For example, ownerOf("") gives ClientId, while ownerOf("dukh") stays "dukh".
QString ownerOf(const QString &owner)
{
    return owner.isEmpty() ? ClientId : owner;
}

// Returns one table's batch ids for an owner, sorted; table is a bare name that gets the "user."
// prefix.
QStringList ids(const QString &table, const QString &owner)
{
    return firstColumn("select BATCH_ID from user." + table + " where CLIENT_ID = ? order by BATCH_ID",
                       ownerOf(owner));
}

} // namespace

Row account()
{
    // Here the user hash is the login key; the sso hash carries a fixed "S".
    return {{"usercode", UserCode}, {"userhash", LoginKey}, {"ssohash", "S"}};
}

Row runningArguments()
{
    return {{"userHash", LoginKey}};
}

Row finishedArguments()
{
    return {{"indate", "3"}, {"userHash", LoginKey}};
}

QList<Incomplete> incompleteInputs()
{
    // Each entry drops one thing the pass needs: the client id, the user hash, the user code, or
    // the whole account.
    return {{"no client id", account(), QString()},
            {"no user hash", {{"usercode", UserCode}, {"ssohash", "S"}}, ClientId},
            {"no user code", {{"userhash", LoginKey}}, ClientId},
            {"signed off", {}, ClientId}};
}

bool reset(SoapTestServer &server)
{
    // The answers make both lists come back empty until a case answers otherwise. reset is false
    // if either delete fails.
    NumCheckService::pointAt(server);
    server.answerReturn(RunningMethod, emptyReply());
    server.answerReturn(FinishedMethod, emptyReply());
    return SqlTest::exec("delete from user.BZJC_CHECK_DEALING")
           && SqlTest::exec("delete from user.BZJC_CHECK_FINISHED");
}

SyncWorker *makeWorker(const Row &account)
{
    auto *worker = new AutoSyncData;
    worker->setClientID(ClientId);
    worker->setHost(NumCheckService::host(), NumCheckService::port());
    worker->setAccountInfo(account);
    return worker;
}

void setClientId(SyncWorker &worker, const QString &clientId)
{
    static_cast<AutoSyncData &>(worker).setClientID(clientId);
}

QString listReply(const QStringList &taskIds, const Row &fields)
{
    // Builds one record per id, keyed by its index. For example, ids {"a","b"} with fields {x:"1"}
    // give {"rtnCode":1,"rsCount":2,"0":{"batchid":"a","x":"1"},"1":{"batchid":"b","x":"1"}}.
    QStringList records;
    for (int i = 0; i < taskIds.size(); ++i) {
        QStringList members{QStringLiteral(R"("batchid":"%1")").arg(taskIds.at(i))};
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            members << QStringLiteral(R"("%1":"%2")").arg(it.key(), it.value());
        records << QStringLiteral(R"("%1":{%2})").arg(i).arg(members.join(','));
    }
    // The comma before the records is added only when there are any, so an empty id list gives
    // exactly emptyReply's text.
    return QStringLiteral(R"({"rtnCode":1,"rsCount":%1%2})")
        .arg(taskIds.size())
        .arg(records.isEmpty() ? QString() : "," + records.join(','));
}

QString emptyReply()
{
    return QStringLiteral(R"({"rtnCode":1,"rsCount":0})");
}

void addRunning(const QString &taskId, const QString &owner)
{
    QCOMPARE(KOVDataBase::updateBzjcCheckDealInfos(SqlTest::rowMap({{{"batchid", taskId}}}), UserCode, ownerOf(owner)), 0);
}

void addFinished(const QString &taskId, const QString &delivered, const QString &owner)
{
    // The detail starts as "old", so a pass that rewrites it shows up in finishedText.
    QCOMPARE(KOVDataBase::updateBzjcCheckFinishInfos(
        SqlTest::rowMap({{{"batchid", taskId}, {"ispass", delivered}, {"detail", "old"}}}), UserCode, ownerOf(owner)), 0);
}

int addUploaded(const QString &serverId, const QString &owner, const QString &module)
{
    // Queues an upload for the module (bzjc by default) and the owner, then gives it the server id
    // and state 3. A failing step records a test failure, but the remaining steps still run and an
    // id is returned.
    if (KOVDataBase::addFileUpload(module.isEmpty() ? QStringLiteral("bzjc") : module, ownerOf(owner), UserCode, "f.txt",
                                   "/f.txt", "1", "1", "") != 0)
        QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    // The new row is taken to be the one with the largest FILE_ID, which holds only while nothing
    // else inserts in between.
    const int id = SqlTest::value("select max(FILE_ID) from user.FILE_UPLOAD").toInt();
    if (KOVDataBase::updateFileUploadSrvInfo(id, serverId, "t") != 0)
        QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    if (KOVDataBase::updateFileUploadState(id, 3) != 0)
        QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    return id;
}

int addQueued()
{
    // Unlike addUploaded, this row gets no server id and keeps the state it was added with.
    if (KOVDataBase::addFileUpload("bzjc", ClientId, UserCode, "f", "/f", "1", "1", "") != 0)
        QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    return SqlTest::value("select max(FILE_ID) from user.FILE_UPLOAD").toInt();
}

void setCachePath(const QString &taskId, const QString &path)
{
    QCOMPARE(KOVDataBase::updateBzjcCachePath(ClientId, taskId, path), 0);
}

QStringList runningIds(const QString &owner)
{
    return ids("BZJC_CHECK_DEALING", owner);
}

QStringList finishedIds(const QString &owner)
{
    return ids("BZJC_CHECK_FINISHED", owner);
}

QString dealingText(const QString &taskId)
{
    // Looks up by batch id alone, with no client id filter.
    return SqlTest::value("select DETAIL from user.BZJC_CHECK_DEALING where BATCH_ID = ?", {taskId}).toString();
}

QString finishedText(const QString &taskId)
{
    return SqlTest::value("select DETAIL from user.BZJC_CHECK_FINISHED where BATCH_ID = ?", {taskId}).toString();
}

} // namespace SyncRow
