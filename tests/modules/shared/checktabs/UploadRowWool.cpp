/*
 * Supplies the anti-abuse check's side of the shared upload tests. The login key is the ssohash,
 * there is no client id, and number files go up as a prepared archive. The submission carries its
 * fields as one JSON string in params, which checkSubmission parses field by field. answerAll
 * points the stub at the server before answering every step, and file builds number files large
 * enough to need three or five packs.
 */
#include "UploadRow.h"

#include "../../abuse/WoolService.h"

#include <abuse/AutoUploadFile.h>

#include <ServiceTestHelpers.h>

#include <database/TempFolder.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// The anti-abuse check: no client ids, the sign-on's login key, number files sent as their
// prepared archive and submitted with a JSON of parameters.
namespace UploadRow {

const QString ModuleId = QStringLiteral("wool");
const QString ClientId = QLatin1String("");
const QString OtherClientId;
const QString OtherModuleId = QStringLiteral("bzjc");
const QString UserCode = QStringLiteral("u1");
const QString LoginKey = QStringLiteral("S-5c3e");
const QString FeeMethod = QStringLiteral("UserServiceVerify");
const QString SubmitMethod = QStringLiteral("SubmitfhymFile");
const QString Memo = QStringLiteral("双十一名单");
const QString DestroyedLine = QStringLiteral("FormWool.AutoUpload Destroyed.");

namespace {

// Numbers of a file whose archive needs three packs, and one of five.
constexpr int ThreePackNumbers = 5200;
// main uses ThreePackNumbers, and feeArguments expects the same count.
constexpr int FivePackNumbers = 9000;

// Numbers spread so that their archive keeps its size.
QString numberFile(const QString &folder, int count)
{
    QStringList numbers;
    // A fixed seed writes the same numbers on every run, so the pack counts stay as stated.
    quint64 seed = 12345;
    for (int i = 0; i < count; ++i) {
        // The arithmetic is on quint64, so the product wraps modulo 2^64 and never overflows.
        seed = (seed * 6364136223846793005ULL + 1442695040888963407ULL);
        // Dropping the low 20 bits and taking the result modulo 900000000 places each number
        // between 13000000000 and 13899999999.
        numbers << QString::number(13000000000LL + qint64((seed >> 20) % 900000000LL));
    }
    // The name carries the count, for example numbers5200.txt, so the three- and five-pack files
    // never overwrite each other.
    return textFile(folder, QStringLiteral("numbers%1.txt").arg(count), numbers);
}

} // namespace

Row account()
{
    // userhash "H" is present but is not the login key; the expected userHash is the ssohash.
    return {{"usercode", UserCode}, {"ssohash", LoginKey}, {"userhash", "H"}};
}

QList<Incomplete> incompleteAccounts()
{
    // "no sso hash" keeps the userhash, so the case tests the missing ssohash even when a userhash
    // is present.
    return {{"no sso hash", {{"usercode", UserCode}, {"userhash", "H"}}, ClientId},
            {"no user code", {{"ssohash", LoginKey}}, ClientId}};
}

bool answerAll(SoapTestServer &server, const QString &serverId)
{
    // pointAt's result is not checked; answerAll always returns true.
    WoolService::pointAt(server);
    server.answerReturn("UserServiceVerify", R"({"rtnCode":1,"rtnMemo":"ok"})");
    server.answerReturn("PackTran", R"({"rtnCode":1})");
    server.answerReturn("PackMerge", R"({"rtnCode":1,"fileHash":"FH-9"})");
    server.answerReturn(SubmitMethod, submitReply(2, QStringLiteral("共5200个"), serverId));
    return true;
}

QString submitReply(int code, const QString &memo, const QString &serverId)
{
    // Here the server id goes under taskid and the time under inserttime.
    return QStringLiteral(R"({"rtnCode":%1,"rtnMemo":"%2","taskid":"%3","inserttime":"2026-12-12 10:00:00"})")
        .arg(code)
        .arg(memo, serverId);
}

UploadWorker *makeWorker(const Row &account, const QString &, std::function<void()> beforeSubmit)
{
    // Only the account is set; the client id argument is not passed on.
    auto *worker = new HookedWorker<AutoUploadFile>(std::move(beforeSubmit));
    worker->setAccountInfo(account);
    return worker;
}

File file(const QString &kind, const QString &folder)
{
    // "main" and "three" share the 5200-number file of 3 packs; "five" uses 9000 numbers for 5
    // packs.
    if (kind == "main" || kind == "three")
        return {numberFile(folder, ThreePackNumbers), "1", 3};
    if (kind == "five")
        return {numberFile(folder, FivePackNumbers), "1", 5};
    if (kind == "small")
        return {textFile(folder, "small.txt", {"1390001"}), "2", 1};
    if (kind == "missing")
        return {QDir(folder).filePath("gone.txt"), "1", 0};
    return {};
}

Row feeArguments()
{
    // paraList is ThreePackNumbers as text, "5200".
    return {{"funcName", SubmitMethod}, {"paraList", QString::number(ThreePackNumbers)}, {"userHash", LoginKey}};
}

// The merge's arguments are not checked for this module.
void checkMerge(const SoapTestServer::Request &, const SoapTestServer::Request &)
{
}

void checkSubmission(const SoapTestServer::Request &request, const File &)
{
    const Row submit = ServiceTest::arguments(request);
    QCOMPARE(submit.value("userHash"), LoginKey);
    // params is a JSON text argument; if it does not parse, object() is empty and every comparison
    // below fails.
    const QJsonObject params = QJsonDocument::fromJson(submit.value("params").toUtf8()).object();
    // The prepared archive, by its path in this user's work folder.
    const QString archive = params.value("fileName").toString();
    // The archive is named by its full path, which must lie under the temp folder's
    // KOVUnzipFile/wool/.
    QVERIFY2(archive.startsWith(TempFolder::path() + "/KOVUnzipFile/wool/"), qPrintable(archive));
    QCOMPARE(params.value("fileContent").toString(), QString("FH-9"));
    QCOMPARE(params.value("fcEncodeType").toString(), QString("PackMerge"));
    QCOMPARE(params.value("fileType").toString(), QString("1"));
    QCOMPARE(params.value("memo").toString(), Memo);
    // src and dealstate must be sent as the strings "1" and "0".
    QCOMPARE(params.value("src").toString(), QString("1"));
    QCOMPARE(params.value("dealstate").toString(), QString("0"));
}

void checkAccepted(const QString &, bool, const QString &)
{
}

void addFailureRows()
{
    const QStringList verifyOnly{FeeMethod};
    QTest::newRow("missing file") << "" << "" << "missing" << "-1" << "<prepare>" << "" << "" << QStringList() << 1
                                  << -1 << Sent();
    QTest::newRow("permission code 0") << FeeMethod << R"({"rtnCode":0,"rtnMemo":"余额不足"})" << "main" << "-4"
                                       << "余额不足" << "" << "" << verifyOnly << 1 << -1 << Sent();
    QTest::newRow("permission fault") << FeeMethod << "fault" << "main" << "-2" << "网络连接不可用" << "" << ""
                                      << verifyOnly << 1 << -1 << Sent();
    // rtnCode 3 from PackTran is expected to end in -4 like a refusal. This is the only row with 3
    // in the column that holds -1 everywhere else.
    QTest::newRow("pack code 3") << "PackTran" << R"({"rtnCode":3,"rtnMemo":"包校验失败"})" << "main" << "-4"
                                 << "包校验失败" << "" << "" << QStringList{FeeMethod, "PackTran"} << 1 << 3 << Sent();
    QTest::newRow("merge fault") << "PackMerge" << "fault" << "main" << "-2" << "网络连接不可用" << "" << ""
                                 << QStringList{FeeMethod, "PackTran", "PackTran", "PackTran", "PackMerge"} << 1 << -1
                                 << Sent();
}

void addOutcomeRows()
{
    // Codes -5 and -4 end in state -1. Unlike rtnCode 0 below, which ends in -4 with no memo or
    // id, these keep both the service's memo and its task id.
    QTest::newRow("submission -5") << SubmitMethod
                                   << R"({"rtnCode":-5,"rtnMemo":"号码不足","taskid":"78","inserttime":"t"})" << "main"
                                   << "-1" << "号码不足" << "号码不足" << "78" << QStringList{"<all>"} << 1 << -1
                                   << Sent();
    QTest::newRow("submission -4") << SubmitMethod
                                   << R"({"rtnCode":-4,"rtnMemo":"格式错误","taskid":"79","inserttime":"t"})" << "main"
                                   << "-1" << "格式错误" << "格式错误" << "79" << QStringList{"<all>"} << 1 << -1
                                   << Sent();
    QTest::newRow("submission 0") << SubmitMethod << R"({"rtnCode":0,"rtnMemo":"拒绝","taskid":"80","inserttime":"t"})"
                                  << "main" << "-4" << "拒绝" << "" << "" << QStringList{"<all>"} << 1 << -1 << Sent();
}

} // namespace UploadRow
