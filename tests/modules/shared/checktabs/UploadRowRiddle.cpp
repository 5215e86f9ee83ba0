/*
 * Supplies the quick check's side of the shared upload tests. The account is only a user code and
 * the sign-on key, there is no client id, and the submit reply carries the server id as ltfid.
 * answerAll clears the result-note folder before each test. checkAccepted then looks for the note
 * ShkjFiles keeps for each user and server id, and for nothing at all when the id holds a slash.
 */
#include "UploadRow.h"

#include "../../quickcheck/RiddleService.h"

#include <quickcheck/AutoUploadFile.h>
#include <quickcheck/ShkjFiles_p.h>

#include <ServiceTestHelpers.h>

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QtTest>

// The quick check: no client ids, the sign-on's login key, number files sent as their
// archive; a partly taken file keeps the service's memo in a result note of its task.
namespace UploadRow {

const QString ModuleId = QStringLiteral("shkj");
// Empty, so every queued file and every lookup in UploadTest uses an empty client id.
const QString ClientId = QLatin1String("");
const QString OtherClientId;
const QString OtherModuleId = QStringLiteral("bzjc");
const QString UserCode = QStringLiteral("u1");
const QString LoginKey = QStringLiteral("S-5ec2e7");
const QString FeeMethod = QStringLiteral("UserServiceVerify");
const QString SubmitMethod = QStringLiteral("SubmitShkjFile");
const QString Memo = QStringLiteral("四月名单");
const QString DestroyedLine = QStringLiteral("FormRiddle.AutoUpload Destroyed.");

namespace {

QString rtnFolder()
{
    // The folder of the note path that ShkjFiles gives for server id "x". That is the folder notes
    // go to, and the one answerAll and checkAccepted inspect.
    return QFileInfo(ShkjFiles::rtnFilePath(UserCode, "x")).absolutePath();
}

// Numbers that 7z cannot squeeze much: their archive takes four packs.
QString numberFile(const QString &folder, int count)
{
    // A fixed seed writes the same numbers on each run, so main's expected count of 4 packs holds
    // from run to run.
    QRandomGenerator random(20261212);
    QStringList numbers;
    for (int i = 0; i < count; ++i)
        numbers << QString::number(13000000000LL + random.bounded(999999999));
    // The name is numbers.txt whatever the count, which is why checkSubmission expects
    // numbers.zip.
    return textFile(folder, QStringLiteral("numbers.txt"), numbers);
}

} // namespace

Row account()
{
    // Here the login key is the ssohash, and the account has no userhash at all.
    return {{"usercode", UserCode}, {"ssohash", LoginKey}};
}

QList<Incomplete> incompleteAccounts()
{
    // Each case drops one of the account's two keys.
    return {{"no sso hash", {{"usercode", UserCode}}, ClientId}, {"no user code", {{"ssohash", LoginKey}}, ClientId}};
}

bool answerAll(SoapTestServer &server, const QString &serverId)
{
    // Notes left by earlier tests are removed before answers are registered, so checkAccepted only
    // sees notes from this test.
    QDir(rtnFolder()).removeRecursively();
    server.answerReturn("UserServiceVerify", R"({"rtnCode":1,"rtnMemo":"ok"})");
    server.answerReturn("PackTran", R"({"rtnCode":1})");
    server.answerReturn("PackMerge", R"({"rtnCode":1,"fileHash":"FH-4"})");
    server.answerReturn(SubmitMethod, submitReply(2, QStringLiteral("共8000个"), serverId));
    // pointAt's result is returned, so init fails when the stub cannot be pointed at this server.
    return RiddleService::pointAt(server);
}

QString submitReply(int code, const QString &memo, const QString &serverId)
{
    // Same shape as the other modules, but the server id goes under ltfid and the time under
    // insertTime.
    return QStringLiteral(R"({"rtnCode":%1,"rtnMemo":"%2","ltfid":"%3","insertTime":"2026-12-12 10:00:00"})")
        .arg(code)
        .arg(memo, serverId);
}

UploadWorker *makeWorker(const Row &account, const QString &, std::function<void()> beforeSubmit)
{
    // Only the account is set; the client id argument never reaches the worker.
    auto *worker = new HookedWorker<AutoUploadFile>(std::move(beforeSubmit));
    worker->setAccountInfo(account);
    return worker;
}

File file(const QString &kind, const QString &folder)
{
    // A number file of 6400 numbers. Its 4 packs match the packCount "4" that checkMerge requires.
    if (kind == "main")
        return {numberFile(folder, 6400), "1", 4};
    if (kind == "three")
        return {segmentFile(folder, "segments3.txt", 24790), "2", 3};
    if (kind == "five")
        return {segmentFile(folder, "segments.txt", 45000), "2", 5};
    if (kind == "small")
        return {textFile(folder, "small.txt", {"1390001"}), "2", 1};
    // A path in the folder that is never written, so preparing the file fails.
    if (kind == "missing")
        return {QDir(folder).filePath("gone.txt"), "1", 0};
    return {};
}

Row feeArguments()
{
    // funcArgs is main's number count of 6400, passed as text.
    return {{"funcName", SubmitMethod}, {"funcArgs", "6400"}, {"userHash", LoginKey}};
}

void checkMerge(const SoapTestServer::Request &merge, const SoapTestServer::Request &lastPack)
{
    const Row last = ServiceTest::arguments(lastPack);
    Row arguments = ServiceTest::arguments(merge);
    // The MD5 only has to be present, because its value depends on the archive. take removes it,
    // so the comparison below covers the remaining arguments exactly.
    QVERIFY(!arguments.take("fileMD5").isEmpty());
    // The merge must repeat the last pack's fileName and packKey, count all 4 packs and carry the
    // login key.
    QCOMPARE(arguments, (Row{{"fileName", last.value("fileName")}, {"packKey", last.value("packKey")},
                             {"packCount", "4"}, {"userHash", LoginKey}}));
}

void checkSubmission(const SoapTestServer::Request &request, const File &)
{
    // The archive of numbers.txt goes up as numbers.zip with number file type "1".
    QCOMPARE(ServiceTest::arguments(request),
             (Row{{"fileName", "numbers.zip"}, {"fileContent", "FH-4"}, {"fcEncodeType", "PackMerge"},
                  {"fileType", "1"}, {"memo", Memo}, {"userHash", LoginKey}}));
}

void checkAccepted(const QString &serverId, bool partly, const QString &memo)
{
    if (serverId.contains(QLatin1Char('/'))) {
        // A server id that is no plain name writes no note anywhere.
        const QString program = QCoreApplication::applicationDirPath();
        // These three paths lie under the program's Data folder for user u1. None of them may have
        // been created.
        for (const QString &path : {program + "/../Data/u1/cache/shkj/x.rtn", program + "/../Data/u1/cache/x.rtn",
                                    program + "/../Data/u1/x.rtn"})
            QVERIFY2(!QFile::exists(path), qPrintable(path));
        // The note folder may be missing or empty, but it must hold nothing.
        QVERIFY(!QDir(rtnFolder()).exists() || QDir(rtnFolder()).isEmpty());
        return;
    }
    // Otherwise a note exists exactly when the file was only partly taken, and it holds the
    // service's memo.
    QCOMPARE(QFile::exists(ShkjFiles::rtnFilePath(UserCode, serverId)), partly);
    if (partly)
        QCOMPARE(ShkjFiles::readRtn(UserCode, serverId), memo);
}

void addFailureRows()
{
    const QStringList verifyOnly{FeeMethod};
    QTest::newRow("missing file") << "" << "" << "missing" << "-1" << "<prepare>" << "" << "" << QStringList() << 1
                                  << -1 << Sent();
    // Failure rows use the five-pack segment file.
    QTest::newRow("verify code 0") << FeeMethod << R"({"rtnCode":0,"rtnMemo":"余额不足"})" << "five" << "-4"
                                   << "余额不足" << "" << "" << verifyOnly << 1 << -1 << Sent();
    QTest::newRow("verify fault") << FeeMethod << "fault" << "five" << "-2" << "网络连接不可用" << "" << ""
                                  << verifyOnly << 1 << -1 << Sent();
    QTest::newRow("pack refused") << "PackTran" << R"({"rtnCode":0,"rtnMemo":"包校验失败"})" << "five" << "-4"
                                  << "包校验失败" << "" << "" << QStringList{FeeMethod, "PackTran"} << 1 << -1 << Sent();
}

void addOutcomeRows()
{
    QTest::newRow("submission refused") << SubmitMethod << R"({"rtnCode":0,"rtnMemo":"重复提交"})" << "five" << "-4"
                                        << "重复提交" << "" << "" << QStringList{"<all>"} << 1 << -1 << Sent();
    // Code 1 with ltfid "../../x" is expected to end in state 3 with the partly-taken message and
    // memo 无效3个. checkAccepted then takes the slash branch.
    QTest::newRow("server id that is no plain name")
        << SubmitMethod << R"({"rtnCode":1,"rtnMemo":"无效3个","ltfid":"../../x","insertTime":"t"})" << "five" << "3"
        << "上传成功，文件中含有部分非法数据。" << "无效3个" << "../../x" << QStringList{"<all>"} << 0 << -1 << Sent();
}

} // namespace UploadRow
