/*
 * Supplies the anti-abuse module's side of the shared sync pass test. Rows here are owned by a
 * user code instead of a client id, so ownerOf maps an empty owner to UserCode and setClientId
 * does nothing. reset repoints the service at the test server, answers both lists empty and
 * empties the WOOL dealing and finished tables. The add helpers then arrange rows, and the read
 * helpers query them back by task id.
 */
#include "SyncRow.h"

#include "../../abuse/WoolService.h"

#include <abuse/AutoSyncData.h>

#include <SqlTestHelpers.h>

#include <database/KOVDataBase.h>


// The anti-abuse check: the user's tasks, no client ids.
namespace SyncRow {

const QString UserCode = QStringLiteral("u1");
const QString ClientId;
const QString LoginKey = QStringLiteral("S-31");
const QString RunningMethod = QStringLiteral("GetfhymTask");
const QString FinishedMethod = QStringLiteral("GetfhymHt");
const QString FinishedTable = QStringLiteral("user.WOOL_CHECK_FINISHED");
const QString OtherOwner = QStringLiteral("u2");
const QString OtherModuleId = QStringLiteral("bzjc");
const QString DeliveredField = QStringLiteral("isdeliver");
const QString DealingTextField = QStringLiteral("statestr");
const QString FinishedTextField = QStringLiteral("memo");
// Both lines are set here, unlike the number check's, which are empty.
const QString QuietLine = QStringLiteral("AutoSyncData::checkSynCondition() return false ");
const QString RefusalLine = QStringLiteral("AutoSyncData: %1 not stored: %2");
const QString DestroyedLine = QStringLiteral("FormWool.AutoSyncData Destroyed.");
const bool ReportsRunningListOnAbort = true;

namespace {

// For example, ownerOf("") gives "u1", while ownerOf("u2") stays "u2".
QString ownerOf(const QString &owner)
{
    return owner.isEmpty() ? UserCode : owner;
}

QStringList ids(const QString &table, const QString &owner)
{
    return firstColumn("select TASKID from user." + table + " where USERCODE = ? order by TASKID",
                       ownerOf(owner));
}

} // namespace

Row account()
{
    // Here the sso hash is the login key; the user hash carries a fixed "H".
    return {{"usercode", UserCode}, {"ssohash", LoginKey}, {"userhash", "H"}};
}

Row runningArguments()
{
    return {{"userHash", LoginKey}};
}

Row finishedArguments()
{
    // The finished call wraps indate in a JSON params string instead of sending it as its own
    // argument.
    return {{"params", R"({"indate":"3"})"}, {"userHash", LoginKey}};
}

QList<Incomplete> incompleteInputs()
{
    // There is no missing-client-id case, since the module has no client ids.
    return {{"no sso hash", {{"usercode", UserCode}, {"userhash", "H"}}, ClientId},
            {"no user code", {{"ssohash", LoginKey}}, ClientId},
            {"signed off", {}, ClientId}};
}

bool reset(SoapTestServer &server)
{
    WoolService::pointAt(server);
    server.answerReturn(RunningMethod, emptyReply());
    server.answerReturn(FinishedMethod, emptyReply());
    return SqlTest::exec("delete from user.WOOL_CHECK_DEALING")
           && SqlTest::exec("delete from user.WOOL_CHECK_FINISHED");
}

SyncWorker *makeWorker(const Row &account)
{
    auto *worker = new AutoSyncData;
    // Only the account is set; no client id or host is given, and reset points the service through
    // WoolService.
    worker->setAccountInfo(account);
    return worker;
}

void setClientId(SyncWorker &, const QString &)
{
}

QString listReply(const QStringList &taskIds, const Row &fields)
{
    QList<Row> records;
    for (const QString &taskId : taskIds) {
        // Each record starts from the shared fields and then gets its own taskid, which overrides
        // any taskid in fields. WoolService::listReply then builds the reply with code 1.
        Row record = fields;
        record.insert("taskid", taskId);
        records << record;
    }
    return WoolService::listReply(1, records);
}

QString emptyReply()
{
    return QStringLiteral(R"({"rtnCode":1,"rsCount":0})");
}

void addRunning(const QString &taskId, const QString &owner)
{
    QCOMPARE(KOVDataBase::updateWoolCheckDealInfos(SqlTest::rowMap({{{"taskid", taskId}}}), ownerOf(owner)), 0);
}

void addFinished(const QString &taskId, const QString &delivered, const QString &owner)
{
    QCOMPARE(KOVDataBase::updateWoolCheckFinishInfos(
        SqlTest::rowMap({{{"taskid", taskId}, {"isdeliver", delivered}, {"memo", "old"}}}), ownerOf(owner)), 0);
}

int addUploaded(const QString &serverId, const QString &owner, const QString &module)
{
    // Stores an empty client id and puts the owner in the user code position; the module defaults
    // to wool.
    if (KOVDataBase::addFileUpload(module.isEmpty() ? QStringLiteral("wool") : module, "", ownerOf(owner), "f.txt",
                                   "/f.txt", "1", "1", "") != 0)
        QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    const int id = SqlTest::value("select max(FILE_ID) from user.FILE_UPLOAD").toInt();
    if (KOVDataBase::updateFileUploadSrvInfo(id, serverId, "t") != 0)
        QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    // State 3, with the two extra empty arguments this module's call takes.
    if (KOVDataBase::updateFileUploadState(id, 3, "", "") != 0)
        QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    return id;
}

int addQueued()
{
    if (KOVDataBase::addFileUpload("wool", "", UserCode, "f", "/f", "1", "1", "") != 0)
        QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    return SqlTest::value("select max(FILE_ID) from user.FILE_UPLOAD").toInt();
}

void setCachePath(const QString &taskId, const QString &path)
{
    // Keyed by task id alone, with no owner.
    QCOMPARE(KOVDataBase::updateWoolCachePath(taskId, path), 0);
}

QStringList runningIds(const QString &owner)
{
    return ids("WOOL_CHECK_DEALING", owner);
}

QStringList finishedIds(const QString &owner)
{
    return ids("WOOL_CHECK_FINISHED", owner);
}

QString dealingText(const QString &taskId)
{
    // The dealing text is the STATESTR column and the finished text the MEMO column, matching
    // DealingTextField and FinishedTextField.
    return SqlTest::value("select STATESTR from user.WOOL_CHECK_DEALING where TASKID = ?", {taskId}).toString();
}

QString finishedText(const QString &taskId)
{
    return SqlTest::value("select MEMO from user.WOOL_CHECK_FINISHED where TASKID = ?", {taskId}).toString();
}

} // namespace SyncRow
