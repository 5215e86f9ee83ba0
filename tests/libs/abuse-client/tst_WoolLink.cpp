/*
 * Tests WoolLink against a local SOAP test server that init starts fresh for each test. Each test
 * makes WoolLink calls, then checks the returned text, what was logged, and the method and ordered
 * named arguments the server received. Data rows pair an Operation lambda with the expected
 * method, argument names and values. Other tests check that user values are escaped inside the
 * JSON "params" argument, and that failures return empty text and log only the fault string. The
 * abort tests check that abort ends every call waiting on the link, from any thread, with the
 * reply "ABORT", and leaves later calls alone.
 */
#include <abuse-client/RespGetFhymHt.h>
#include <abuse-client/WoolLink.h>

#include <DebugCapture.h>
#include <FileTestHelpers.h>
#include <HeavyLists.h>
#include <ReplyTestHelpers.h>
#include <ScopedEnvironment.h>
#include <ServiceTestHelpers.h>
#include <SoapTestServer.h>
#include <TestBound.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

using namespace wool;

using Operation = std::function<QString(WoolLink &)>;
Q_DECLARE_METATYPE(Operation)

namespace {

// Sent as the userHash argument, the last argument of every call except GetSysParam.
const QString UserHash = QStringLiteral("sso-5b2e7c");
// Content of the test packs and files, its Base64 text and that text's MD5.
const QByteArray PackContent = "13800000000\r\n13800000001\r\n";
const QString PackBase64 = QStringLiteral("MTM4MDAwMDAwMDANCjEzODAwMDAwMDAxDQo=");
const QString PackBase64Md5 = QStringLiteral("c505a8aeaea5c8eae97a9cf06ae7e2d3");
// The packMD5 PackTran is expected to send when the pack file is missing and packContent is empty.
const QString EmptyMd5 = QStringLiteral("d41d8cd98f00b204e9800998ecf8427e");
// Used as the fourth underscore part of pack file names, and expected back as PackMerge's fileMD5.
const QString FileMd5 = QStringLiteral("a0e0f05e63bf5899cc965f79df683e33");
// The argument names, in the order the server must receive them; the rows' value lists line up
// with these.
const QStringList PackTranNames = {"fileName", "packKey", "packNo", "packContent", "packMD5", "userHash"};
const QStringList PackMergeNames = {"fileName", "packKey", "packCount", "fileMD5", "userHash"};

// The "params" argument of the last request.
QString sentParams(const SoapTestServer &server)
{
    // Requests come in arrival order, and each request's arguments are (name, value) pairs, so
    // value(0).second is the first argument's value, which is "params" for SubmitfhymFile and
    // GetChargeInfo; with no request the result is empty and any JSON parse of it fails.
    const QVector<SoapTestServer::Request> seen = server.requests();
    return seen.isEmpty() ? QString() : seen.last().arguments.value(0).second;
}

QString submissionText(const QString &fileName, const QString &content, const QString &encodeType,
                       const QString &fileType, const QString &memo)
{
    // Builds the exact expected params text, with keys in this order, a space after each comma,
    // and src "1" and dealstate "0" fixed, so the comparison checks the format and not just JSON
    // equality.
    return QStringLiteral(R"({"fileName":")") + fileName + R"(", "fileContent":")" + content
        + R"(", "fcEncodeType":")" + encodeType + R"(", "fileType":")" + fileType + R"(", "memo":")"
        + memo + R"(", "src":"1", "dealstate":"0"})";
}

} // namespace

class tst_WoolLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void operationsSendMethodAndArgumentsInOrder_data();
    void operationsSendMethodAndArgumentsInOrder();
    void packPathsGiveThePackValues_data();
    void packPathsGiveThePackValues();
    void paramsValuesCannotBreakTheJson_data();
    void paramsValuesCannotBreakTheJson();
    void dateRangeValuesCannotBreakTheJson();
    void failureGivesEmptyTextAndLogsOnlyTheFaultString_data();
    void failureGivesEmptyTextAndLogsOnlyTheFaultString();
    void abortFromTheMainThreadEndsAWorkerCallPromptly();
    void abortEndsEveryCallWaitingOnTheFacade();
    void abortWithNothingWaitingAffectsNoLaterCall();
    void heavyUsersFinishedTasksComeWhole();

private:
    // Holds the pack and whole files the tests write; it is removed when the test object is
    // destroyed.
    QTemporaryDir m_files;
    QString m_wholeFilePath;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_WoolLink::initTestCase()
{
    QVERIFY(m_files.isValid());
    // A non-ASCII file name; the whole-file row expects only "名单.txt" as fileName, not the
    // directory part.
    m_wholeFilePath = m_files.path() + "/名单.txt";
    FileTest::writeText(m_wholeFilePath, PackContent);
    // Set once, before any link exists, so every WoolLink connects to the local test server.
    qputenv("KOV_WOOL_HOST", "127.0.0.1");
}

void tst_WoolLink::init()
{
    // The port text "80" means the service port, which the setting points at the test server.
    m_server = ServiceTest::startServer();
}

void tst_WoolLink::cleanup()
{
    // Dropping the server between tests means each test sees only its own requests and answers.
    m_server.reset();
}

void tst_WoolLink::operationsSendMethodAndArgumentsInOrder_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("values");

    const QString h = UserHash;
    // Pack names split after the file name into key, count, number and MD5: here fileName "a.txt",
    // packKey "123456", packCount "3", and packNo "7" with its leading zeros dropped.
    const QString pack = m_files.path() + "/a.txt.123456_3_0000000007_" + FileMd5;
    FileTest::writeText(pack, PackContent);
    const QString whole = m_wholeFilePath;
    const QString missing = m_files.path() + "/missing.txt";

    QTest::newRow("UserServiceVerify")
        << Operation([h](WoolLink &l) { return l.UserServiceVerify("SubmitfhymFile", "5000", h); })
        << "UserServiceVerify" << QStringList{"funcName", "paraList", "userHash"}
        << QStringList{"SubmitfhymFile", "5000", h};
    QTest::newRow("PackTran")
        << Operation([pack, h](WoolLink &l) { return l.PackTran(pack, h); })
        << "PackTran" << PackTranNames << QStringList{"a.txt", "123456", "7", PackBase64, PackBase64Md5, h};
    QTest::newRow("PackMerge")
        << Operation([pack, h](WoolLink &l) { return l.PackMerge(pack, h); })
        << "PackMerge" << PackMergeNames << QStringList{"a.txt", "123456", "3", FileMd5, h};
    // With content given, fileName is sent as passed, whole path included, and fcEncodeType is
    // "PackMerge".
    QTest::newRow("SubmitfhymFile, merged")
        << Operation([h](WoolLink &l) { return l.SubmitfhymFile("/tmp/名单.txt", "fh9", "1", "第一批", h); })
        << "SubmitfhymFile" << QStringList{"params", "userHash"}
        << QStringList{submissionText("/tmp/名单.txt", "fh9", "PackMerge", "1", "第一批"), h};
    // The four-argument form reads the file itself: fileName becomes just the name, content is the
    // file's Base64, and fcEncodeType is "BASE64".
    QTest::newRow("SubmitfhymFile, whole file")
        << Operation([whole, h](WoolLink &l) { return l.SubmitfhymFile(whole, "2", "m", h); })
        << "SubmitfhymFile" << QStringList{"params", "userHash"}
        << QStringList{submissionText("名单.txt", PackBase64, "BASE64", "2", "m"), h};
    // A missing file still sends a request, with empty content, rather than failing.
    QTest::newRow("SubmitfhymFile, missing file")
        << Operation([missing, h](WoolLink &l) { return l.SubmitfhymFile(missing, "2", "m", h); })
        << "SubmitfhymFile" << QStringList{"params", "userHash"}
        << QStringList{submissionText("missing.txt", "", "BASE64", "2", "m"), h};
    QTest::newRow("GetfhymTask")
        << Operation([h](WoolLink &l) { return l.GetfhymTask(h); })
        << "GetfhymTask" << QStringList{"userHash"} << QStringList{h};
    QTest::newRow("GetfhymHt, 3 days")
        << Operation([h](WoolLink &l) { return l.GetfhymHt(3, h); })
        << "GetfhymHt" << QStringList{"params", "userHash"} << QStringList{R"({"indate":"3"})", h};
    // A negative day count is sent as its text unchanged.
    QTest::newRow("GetfhymHt, -2 days")
        << Operation([h](WoolLink &l) { return l.GetfhymHt(-2, h); })
        << "GetfhymHt" << QStringList{"params", "userHash"} << QStringList{R"({"indate":"-2"})", h};
    QTest::newRow("DlfhymResultFile")
        << Operation([h](WoolLink &l) { return l.DlfhymResultFile("T42", h); })
        << "DlfhymResultFile" << QStringList{"taskid", "userHash"} << QStringList{"T42", h};
    QTest::newRow("GetUserBalance")
        << Operation([h](WoolLink &l) { return l.GetUserBalance(h); })
        << "GetUserBalance" << QStringList{"userHash"} << QStringList{h};
    QTest::newRow("GetCostInfo")
        << Operation([h](WoolLink &l) { return l.GetCostInfo("2024/1/1", "2024/1/31", h); })
        << "GetCostInfo" << QStringList{"params", "userHash"}
        << QStringList{R"({"dateStart":"2024/1/1", "dateEnd":"2024/1/31"})", h};
    QTest::newRow("GetChargeInfo")
        << Operation([h](WoolLink &l) { return l.GetChargeInfo("2024/2/1", "2024/2/29", h); })
        << "GetChargeInfo" << QStringList{"params", "userHash"}
        << QStringList{R"({"dateStart":"2024/2/1", "dateEnd":"2024/2/29"})", h};
    // The only call here without a user hash.
    QTest::newRow("GetSysParam")
        << Operation([](WoolLink &l) { return l.GetSysParam("hv-7.8.6", "ac1"); })
        << "GetSysParam" << QStringList{"src", "authCode"} << QStringList{"hv-7.8.6", "ac1"};
}

// Also: a successful call writes nothing to the debug output.
void tst_WoolLink::operationsSendMethodAndArgumentsInOrder()
{
    QFETCH(Operation, operation);
    QFETCH(QString, method);
    QFETCH(QStringList, names);
    QFETCH(QStringList, values);

    // Whatever the server returns is handed back unchanged as the call's result.
    const QString reply = QStringLiteral(R"({"rtnCode":1,"rtnMemo":"成功"})");
    m_server->answerReturn(method, reply);
    WoolLink link;
    // Captures debug output from here on, so an empty text means the successful call logged
    // nothing.
    DebugCapture log;
    QCOMPARE(operation(link), reply);
    QCOMPARE(log.text(), QString());

    // The server must have received this method with these argument names and values in this
    // order.
    QVERIFY(ServiceTest::receivedOnly(*m_server, method, names, values));
}

void tst_WoolLink::packPathsGiveThePackValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QStringList>("tranValues");
    QTest::addColumn<QStringList>("mergeValues");

    const QString h = UserHash;
    QTest::newRow("four parts")
        << "a.txt.123456_3_0000000007_" + FileMd5 << true
        << QStringList{"a.txt", "123456", "7", PackBase64, PackBase64Md5, h}
        << QStringList{"a.txt", "123456", "3", FileMd5, h};
    // With three or five underscore parts, packKey, packNo, packCount and fileMD5 all go empty,
    // though the pack content is still read and sent.
    QTest::newRow("three parts")
        << "a.txt.123456_3_0000000007" << true
        << QStringList{"a.txt", "", "", PackBase64, PackBase64Md5, h}
        << QStringList{"a.txt", "", "", "", h};
    QTest::newRow("five parts")
        << "a.txt.123456_3_0000000007_" + FileMd5 + "_x" << true
        << QStringList{"a.txt", "", "", PackBase64, PackBase64Md5, h}
        << QStringList{"a.txt", "", "", "", h};
    // "k__x_m" splits into "k", "", "x", "m": packCount is the empty part, the non-numeric packNo
    // "x" becomes "0" for PackTran, and PackMerge sends packCount "" and fileMD5 "m".
    QTest::newRow("empty part, number no number")
        << "b.k__x_m" << true
        << QStringList{"b", "k", "0", PackBase64, PackBase64Md5, h}
        << QStringList{"b", "k", "", "m", h};
    // With no pack file, PackTran sends empty content and EmptyMd5, while PackMerge, which reads
    // no file, sends its usual values.
    QTest::newRow("missing pack")
        << "gone.txt.123456_3_0000000002_" + FileMd5 << false
        << QStringList{"gone.txt", "123456", "2", "", EmptyMd5, h}
        << QStringList{"gone.txt", "123456", "3", FileMd5, h};
}

void tst_WoolLink::packPathsGiveThePackValues()
{
    QFETCH(QString, name);
    QFETCH(bool, exists);
    QFETCH(QStringList, tranValues);
    QFETCH(QStringList, mergeValues);

    const QString path = m_files.path() + "/" + name;
    if (exists)
        FileTest::writeText(path, PackContent);
    // Both methods get answers so that both calls complete and each leaves exactly one request.
    m_server->answerReturn("PackTran", "{}");
    m_server->answerReturn("PackMerge", "{}");
    WoolLink link;
    link.PackTran(path, UserHash);
    link.PackMerge(path, UserHash);

    const QVector<SoapTestServer::Request> seen = m_server->requests();
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.at(0).arguments, SoapTestServer::arguments(PackTranNames, tranValues));
    QCOMPARE(seen.at(1).arguments, SoapTestServer::arguments(PackMergeNames, mergeValues));
}

void tst_WoolLink::paramsValuesCannotBreakTheJson_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("fileType");
    QTest::addColumn<QString>("memo");

    // Each row puts characters into the values that would end a JSON string, add keys or insert
    // control characters if copied raw.
    QTest::newRow("memo with quote, backslash, line break") << "a.txt" << "1" << "a\"b\\c\r\nd";
    QTest::newRow("memo adding keys") << "a.txt" << "1" << R"(x", "src":"2", "dealstate":"9)";
    QTest::newRow("file name and type with quotes") << R"(C:\名单"1".txt)" << "1\"" << "m";
    QTest::newRow("control characters") << QString("a\tb") + QChar(1) << "1" << QString("\b\f") + QChar(0x1f);
    // QString::arg-style placeholders must reach the server literally, not be replaced by other
    // values.
    QTest::newRow("placeholders in values") << "%5%7.txt" << "%2" << "%1%6";
}

void tst_WoolLink::paramsValuesCannotBreakTheJson()
{
    QFETCH(QString, fileName);
    QFETCH(QString, fileType);
    QFETCH(QString, memo);

    m_server->answerReturn("SubmitfhymFile", "{}");
    WoolLink link;
    // The content also holds a quote; with content given, fcEncodeType is "PackMerge".
    link.SubmitfhymFile(fileName, "fh\"9", fileType, memo, UserHash);

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(sentParams(*m_server).toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(document.isObject());
    const QJsonObject params = document.object();
    // Exactly seven keys shows that no value injected extra keys such as a second src or
    // dealstate.
    QCOMPARE(params.size(), 7);
    QCOMPARE(params.value("fileName").toString(), fileName);
    QCOMPARE(params.value("fileContent").toString(), QString("fh\"9"));
    QCOMPARE(params.value("fcEncodeType").toString(), QString("PackMerge"));
    QCOMPARE(params.value("fileType").toString(), fileType);
    QCOMPARE(params.value("memo").toString(), memo);
    QCOMPARE(params.value("src").toString(), QString("1"));
    QCOMPARE(params.value("dealstate").toString(), QString("0"));
}

void tst_WoolLink::dateRangeValuesCannotBreakTheJson()
{
    m_server->answerReturn("GetChargeInfo", "{}");
    WoolLink link;
    // dateStart tries to close its string and add a key "x"; dateEnd holds a backslash and a
    // placeholder.
    link.GetChargeInfo(R"(2024", "x":"1)", "2024\\1%1", UserHash);

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(sentParams(*m_server).toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject params = document.object();
    // QJsonObject::keys returns keys in sorted order, hence dateEnd before dateStart.
    QCOMPARE(params.keys(), QStringList({"dateEnd", "dateStart"}));
    QCOMPARE(params.value("dateStart").toString(), QString(R"(2024", "x":"1)"));
    QCOMPARE(params.value("dateEnd").toString(), QString("2024\\1%1"));
}

void tst_WoolLink::failureGivesEmptyTextAndLogsOnlyTheFaultString_data()
{
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("faultString");

    // The log holds the fault string in quotes, the way qDebug prints a QString.
    QTest::newRow("SOAP fault") << false << "\"用户未登录\"";
    QTest::newRow("refused port") << true << "\"Network transport error (1): Connection refused\"";
}

void tst_WoolLink::failureGivesEmptyTextAndLogsOnlyTheFaultString()
{
    QFETCH(bool, refused);
    QFETCH(QString, faultString);

    // Held in an optional so the port override exists only for the refused row and is restored
    // when the test ends.
    std::optional<ScopedEnvironment> port;
    if (refused) {
        // The port is bound only for this block; once the server is destroyed nothing listens
        // there, so connecting to it is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        port.emplace("KOV_SERVICE_PORT", QByteArray::number(closed.serverPort()));
    } else {
        m_server->answerFault("GetCostInfo", "Server", "用户未登录");
    }
    WoolLink link;
    DebugCapture log;
    // A failed call, whether a SOAP fault or a transport error, gives an empty string.
    QCOMPARE(link.GetCostInfo("2024/1/1", "2024/1/31", UserHash), QString(""));
    QCOMPARE(log.text(), faultString);
}

void tst_WoolLink::abortFromTheMainThreadEndsAWorkerCallPromptly()
{
    // The server holds GetfhymTask without answering, so the call can end only by abort or a
    // deadline.
    m_server->answerStall("GetfhymTask");
    WoolLink link;
    QElapsedTimer clock;
    clock.start();
    // Atomic because the worker writes it and the main thread reads it; -1 means the call has not
    // returned.
    std::atomic<qint64> returnedAt{-1};
    QString reply;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        reply = link.GetfhymTask(UserHash);
        returnedAt = clock.elapsed();
    }));
    worker->start();
    // Aborting only after the request has reached the server guarantees that the call is already
    // waiting.
    QVERIFY(m_server->waitForRequests(1));
    const qint64 abortedAt = clock.elapsed();
    link.abort();
    KOV_WAIT_THREAD(*worker);

    // The reply tells that the abort ended the call, not a deadline.
    QCOMPARE(reply, QString("ABORT"));
    // Only logged, not asserted, so a slow machine cannot fail the test on timing.
    qInfo("the call returned %lld ms after the abort", returnedAt - abortedAt);
}

void tst_WoolLink::abortEndsEveryCallWaitingOnTheFacade()
{
    m_server->answerStall("GetfhymTask");
    m_server->answerStall("GetfhymHt");
    m_server->answerStall("GetCostInfo");
    WoolLink link;

    QString workerReply;
    std::unique_ptr<QThread> worker(QThread::create([&] { workerReply = link.GetfhymTask(UserHash); }));
    worker->start();

    // While the main thread waits on the facade, a second call nests in its loop; once all
    // three calls are at the server, the main thread aborts from inside the nested loop.
    QString nestedReply;
    // Runs in the event loop the main thread spins while GetCostInfo waits, so GetfhymHt nests
    // inside the outer call.
    QTimer::singleShot(0, [&] { nestedReply = link.GetfhymHt(3, UserHash); });
    QTimer poll;
    // Polls every 5 ms until all three stalled requests have arrived, then aborts once; stopping
    // the timer first keeps it from aborting again.
    connect(&poll, &QTimer::timeout, this, [&] {
        if (m_server->requests().size() == 3) {
            poll.stop();
            link.abort();
        }
    });
    poll.start(5);
    // Blocks here, running the loop that starts the nested call and the poll, until the abort ends
    // it.
    const QString outerReply = link.GetCostInfo("2024/1/1", "2024/1/31", UserHash);
    KOV_WAIT_THREAD(*worker);

    // Still three requests: the abort made no call retry or send again.
    QCOMPARE(m_server->requests().size(), 3);
    QCOMPARE(outerReply, QString("ABORT"));
    QCOMPARE(nestedReply, QString("ABORT"));
    QCOMPARE(workerReply, QString("ABORT"));
}

void tst_WoolLink::abortWithNothingWaitingAffectsNoLaterCall()
{
    m_server->answerReturn("GetUserBalance", R"({"rtnCode":1})");
    WoolLink link;
    // An abort with no call waiting must not carry over, so the next call returns the server's
    // reply.
    link.abort();
    QCOMPARE(link.GetUserBalance(UserHash), QString(R"({"rtnCode":1})"));
}

// A heavy user's finished tasks come whole through a call: every task gives every key. (The
// lists of 20,000 and 80,000 tasks are the benchmark's whole-call rows.)
void tst_WoolLink::heavyUsersFinishedTasksComeWhole()
{
    // 2000 tasks keep this test short while still passing a large reply through a call.
    const int count = 2000;
    m_server->answerReturn("GetfhymHt", QString::fromUtf8(HeavyLists::reply(HeavyLists::AbuseFinished, count)));
    WoolLink link;
    const RespGetFhymHt finished(link.GetfhymHt(3, UserHash));
    QCOMPARE(finished.getRtnCode(), 1);
    // Empty text means every one of the count rows has every listed key, and that row 0 and the
    // last row carry the expected taskid values, so both ends and the order came through.
    const QString lack = ReplyTest::rowsLack(
        finished.getRs(),
        {"serialnum", "taskid", "usercode", "pnumfiletype", "origfilename", "hmzs", "zcsl", "ycsl", "wzsl", "feecount",
         "createtime", "finishtime", "state", "statestr", "price", "duefee", "settlefee", "giftfee", "memo",
         "isdeliver", "delivertime"},
        count, "taskid", {{0, "20261999"}, {count - 1, "20260000"}});
    QVERIFY2(lack.isEmpty(), qPrintable(lack));
}

// Runs under QCoreApplication, which gives the event loop the timers and nested calls need, with
// no GUI.
QTEST_GUILESS_MAIN(tst_WoolLink)
#include "tst_WoolLink.moc"
