/*
 * Supplies the number check's side of the shared upload tests: its module and client ids, the
 * account a worker signs on with, the replies the SOAP test server gives at each step, the files
 * to queue and the checks on what the worker sent. UploadTest::init calls answerAll on a fresh
 * server before each test. A test then builds a file with file, queues it, runs a worker from
 * makeWorker and compares the server's requests using checkMerge and checkSubmission. The quick
 * check and anti-abuse files define the same names in the same namespace, so a test program links
 * exactly one of the three.
 */
#include "UploadRow.h"

#include "../../numcheck/NumCheckService.h"

#include <numcheck/AutoUploadFile.h>

#include <ServiceTestHelpers.h>

#include <QtTest>

// The number check: a provider's client id and host, the provider's login key, files of
// segments or of at least 1,000 numbers.
namespace UploadRow {

const QString ModuleId = QStringLiteral("bzjc");
// Taken from the service stub, so the client id given to the worker and the one the queue is
// filtered by are the same value.
const QString ClientId = NumCheckService::ClientId;
// Ids that differ from ClientId and ModuleId, for queue entries that belong to another client or
// module.
const QString OtherClientId = QStringLiteral("dukh");
const QString OtherModuleId = QStringLiteral("shkj");
const QString UserCode = QStringLiteral("u1");
// Goes into the account as its userhash; feeArguments and checkSubmission expect it as userHash,
// so the worker must send the userhash and not the ssohash "S".
const QString LoginKey = QStringLiteral("H-77d1");
const QString FeeMethod = QStringLiteral("ChkUserFeeStatus");
const QString SubmitMethod = QStringLiteral("SubmitPnumFile");
const QString Memo = QStringLiteral("三月名单");
const QString DestroyedLine = QStringLiteral("FormNumChk.AutoUpload Destroyed.");

Row account()
{
    // A complete account: the user code, the login key and a sign-on key.
    return {{"usercode", UserCode}, {"userhash", LoginKey}, {"ssohash", "S"}};
}

QList<Incomplete> incompleteAccounts()
{
    // Each case has a name, an account row and a client id. The first two cases each lack one key
    // of account(); the third has the full account but an empty client id.
    return {{"no user hash", {{"usercode", UserCode}, {"ssohash", "S"}}, ClientId},
            {"no user code", {{"userhash", LoginKey}}, ClientId},
            {"no client id", account(), QString()}};
}

bool answerAll(SoapTestServer &server, const QString &serverId)
{
    // Returns false, which fails init's QVERIFY, unless the database's minimum numbers per file is
    // "1000". The numbers999 and numbers1000 files rest on that boundary.
    if (KOVDataBase::getJSJCpnumMinSize() != QLatin1String("1000"))
        return false;
    // The stub is pointed at this server before any answer is registered.
    NumCheckService::pointAt(server);
    server.answerReturn("ChkUserFeeStatus", R"({"rtnCode":1,"rtnMemo":"ok"})");
    server.answerReturn("PackTran", R"({"rtnCode":1})");
    server.answerReturn("PackMerge", R"({"rtnCode":1,"fileHash":"FH-9"})");
    // By default the submission is accepted with code 2, and serverId is returned as the batch id.
    server.answerReturn(SubmitMethod, submitReply(2, QStringLiteral("共50000个"), serverId));
    return true;
}

QString submitReply(int code, const QString &memo, const QString &serverId)
{
    // memo and serverId are filled by one arg call, so a "%3" inside the memo is not replaced
    // again. For example, submitReply(2, "共50000个", "T-1") yields
    // {"rtnCode":2,"rtnMemo":"共50000个","batchid":"T-1",...}.
    return QStringLiteral(R"({"rtnCode":%1,"rtnMemo":"%2","batchid":"%3","submittime":"2026-12-12 10:00:00"})")
        .arg(code)
        .arg(memo, serverId);
}

UploadWorker *makeWorker(const Row &account, const QString &clientId, std::function<void()> beforeSubmit)
{
    // The hook is handed on to the worker. The account, the client id and the stub's host and port
    // are all set before the worker is returned.
    auto *worker = new HookedWorker<AutoUploadFile>(std::move(beforeSubmit));
    worker->setAccountInfo(account);
    worker->setClientID(clientId);
    worker->setHost(NumCheckService::host(), NumCheckService::port());
    return worker;
}

namespace {

// Numbers are spaced 7919 apart, so none repeat. For count 1000 they run from 13800000000 to
// 13800000000 + 999 × 7919 = 13807911081, written to numbers1000.txt.
QString numberFile(const QString &folder, int count)
{
    QStringList numbers;
    for (int i = 0; i < count; ++i)
        numbers << QString::number(13800000000LL + i * 7919LL);
    return textFile(folder, QStringLiteral("numbers%1.txt").arg(count), numbers);
}

} // namespace

File file(const QString &kind, const QString &folder)
{
    // "main" and "three" share one segment file, so rows that name either one queue the same
    // content. Segment files have type "2" and number files type "1". The 3 for main matches the
    // three PackTran calls that the merge fault row expects.
    if (kind == "main" || kind == "three")
        return {segmentFile(folder, "segments.txt", 24790), "2", 3};
    if (kind == "five")
        return {segmentFile(folder, "segments5.txt", 45000), "2", 5};
    if (kind == "small")
        return {textFile(folder, "small.txt", {"1390001"}), "2", 1};
    if (kind == "numbers1000")
        return {numberFile(folder, 1000), "1", 1};
    if (kind == "numbers999")
        return {numberFile(folder, 999), "1", 0};
    // An unknown kind gives a default-constructed File.
    return {};
}

Row feeArguments()
{
    // The arguments expected on the fee check: a number count and the login key.
    return {{"pnum", "50000"}, {"userHash", LoginKey}};
}

void checkMerge(const SoapTestServer::Request &, const SoapTestServer::Request &lastPack)
{
    // Only the last pack is examined, and only for its fileName, which must be the name of main's
    // queued file.
    QCOMPARE(ServiceTest::arguments(lastPack).value("fileName"), QString("segments.txt"));
}

void checkSubmission(const SoapTestServer::Request &request, const File &)
{
    // The whole argument set must match exactly. fileContent is the fileHash "FH-9" from
    // answerAll's PackMerge answer, and fileType "2" is the segment file type.
    QCOMPARE(ServiceTest::arguments(request),
             (Row{{"fileName", "segments.txt"}, {"fileContent", "FH-9"}, {"fcEncodeType", "PackMerge"},
                  {"fileType", "2"}, {"submitWay", "1"}, {"memo", Memo}, {"userHash", LoginKey}}));
}

// This module keeps no note for an accepted file, so there is nothing to check.
void checkAccepted(const QString &, bool, const QString &)
{
}

void addFailureRows()
{
    // Each row names the method whose answer it replaces and that answer, the file kind, the
    // expected state and message, and the calls expected. feeOnly means that a failed fee check
    // stops the pass after its first call.
    const QStringList feeOnly{FeeMethod};
    const QString aborted = QStringLiteral("操作被系统中止或暂停");
    const QString down = QStringLiteral("网络连接不可用");
    const QString badFormat = QStringLiteral("参数无效或非法的数据格式");
    QTest::newRow("fee check fault") << FeeMethod << "fault" << "main" << "-2" << down << "" << "" << feeOnly << 1
                                     << -1 << Sent();
    QTest::newRow("fee check code 0") << FeeMethod << R"({"rtnCode":0,"rtnMemo":"余额不足"})" << "main" << "-4"
                                      << "余额不足" << "" << "" << feeOnly << 1 << -1 << Sent();
    QTest::newRow("fee check no JSON") << FeeMethod << "[1]" << "main" << "-4" << badFormat << "" << ""
                                       << feeOnly << 1 << -1 << Sent();
    QTest::newRow("fee check stalled and aborted") << FeeMethod << "stall" << "main" << "2" << aborted << "" << ""
                                                   << feeOnly << 0 << -1 << Sent();
    // No method is answered differently and no call is expected. The 999-number file is turned
    // away before any call, under the 1000 minimum that answerAll insists on.
    QTest::newRow("999 numbers") << "" << "" << "numbers999" << "-1"
                                 << "每个号码文件号码数量至少1000,号码总数最多500000" << "" << "" << QStringList() << 1
                                 << -1 << Sent();
    QTest::newRow("pack refused") << "PackTran" << R"({"rtnCode":0,"rtnMemo":"包校验失败"})" << "main" << "-4"
                                  << "包校验失败" << "" << "" << QStringList{FeeMethod, "PackTran"} << 1 << -1 << Sent();
    // The calls stop at PackMerge: one fee check, main's three packs, the merge, and no
    // submission.
    QTest::newRow("merge fault") << "PackMerge" << "fault" << "main" << "-2" << down << "" << ""
                                 << QStringList{FeeMethod, "PackTran", "PackTran", "PackTran", "PackMerge"} << 1 << -1
                                 << Sent();
    // The service may have taken it: held back, never sent again on its own.
    QTest::newRow("submission stalled and aborted") << SubmitMethod << "stall" << "main" << "-3" << HeldBackMessage
                                                    << "" << "" << QStringList{"<all>"} << 1 << -1 << Sent();
}

void addOutcomeRows()
{
    // The submit answer is replaced by a refusal with code 0. The pass ends in state -4 with the
    // service's memo, and no memo or batch id is kept.
    QTest::newRow("submission refused") << SubmitMethod << R"({"rtnCode":0,"rtnMemo":"文件重复","batchid":"B-4"})"
                                        << "main" << "-4" << "文件重复" << "" << "" << QStringList{"<all>"} << 1 << -1
                                        << Sent();
    // A reply that is not JSON ends in -4 with the invalid-format message.
    QTest::newRow("submission reply no JSON") << SubmitMethod << "oops" << "main" << "-4"
                                              << "参数无效或非法的数据格式" << "" << "" << QStringList{"<all>"} << 1
                                              << -1 << Sent();
    // The preparation's archive is what goes up, under its own name.
    QTest::newRow("number file packed by 7z")
        << SubmitMethod << R"({"rtnCode":2,"rtnMemo":"m","batchid":"B-5","submittime":"t"})" << "numbers1000" << "3"
        << "上传成功，号码全部接收。" << "m" << "B-5" << QStringList{"<all>"} << 0 << -1
        << Sent{{FeeMethod, {{"pnum", "1000"}}}, {SubmitMethod, {{"fileName", "numbers1000.zip"}, {"fileType", "1"}}}};
}

} // namespace UploadRow
