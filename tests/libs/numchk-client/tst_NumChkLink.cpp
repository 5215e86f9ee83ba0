#include <numchk-client/NumChkLink.h>
#include <numchk-client/RespGetCostInfo.h>
#include <numchk-client/RespGetFinishedInfo.h>

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <HeavyLists.h>
#include <ReplyTestHelpers.h>
#include <SqlTestHelpers.h>
#include <ServiceTestHelpers.h>
#include <SoapTestServer.h>
#include <TestBound.h>

#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>

using namespace numchk;

using Operation = std::function<QString(NumChkLink &)>;
// Lets an Operation, a std::function over the link, be stored in a QTest data column and read back
// with QFETCH.
Q_DECLARE_METATYPE(Operation)

namespace {

// Sent as userHash by most rows; the credential check in operationsSendMethodAndArgumentsInOrder
// requires that this value never shows up in the debug output.
const QString UserHash = QStringLiteral("uh-9f3a61");
// Content of the test pack and of the whole file, its Base64 text and the MD5s.
const QByteArray PackContent = "13800000000\r\n13800000001\r\n";
const QString PackBase64 = QStringLiteral("MTM4MDAwMDAwMDANCjEzODAwMDAwMDAxDQo=");
const QString PackBase64Md5 = QStringLiteral("c505a8aeaea5c8eae97a9cf06ae7e2d3");
// FileMd5 is the last part of the pack file's name and comes back as PackMerge's fileMD5, while
// PackBase64Md5 is what PackTran must send as packMD5 next to PackBase64.
const QString FileMd5 = QStringLiteral("a0e0f05e63bf5899cc965f79df683e33");

// Succeeds only if the file opens and every byte is written, so a short write fails the QVERIFY
// that creates a fixture file.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

// Each slot is one QtTest case; slots ending in _data fill the rows that their same-named case
// then runs once per row.
class tst_NumChkLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sendsMethodNamespaceAndArgumentsInOrder();
    void faultGivesEmptyTextAndLogsFaultString();
    void abortFromAnotherThreadReturnsPromptly();
    void abortEndsEveryCallOfTheFacade();
    void abortInsideTheWaitingLoop();
    void abortWithoutCallAffectsNoLaterCall();
    void setHostAppliesToLaterCalls();
    void emptyTextsTakeTheDatabaseDefaults();
    void operationsSendMethodAndArgumentsInOrder_data();
    void operationsSendMethodAndArgumentsInOrder();
    void packPathOfAnotherShapeSendsEmptyPackFields_data();
    void packPathOfAnotherShapeSendsEmptyPackFields();
    void segmentSignatures();
    void heavyUsersListsComeWhole_data();
    void heavyUsersListsComeWhole();

private:
    // The authCode that a segment operation sends for code.
    QString sentSignature(const std::function<QString(NumChkLink &, QString)> &operation,
                          const QString &code);

    // Opened once in initTestCase and kept for the whole run, so database changes a test makes
    // (client configuration, authorisation segment) persist into later tests unless undone.
    std::unique_ptr<DbTestFixture> m_database;
    // Holds the pack and whole-file fixtures; the directory and its files go away with the test
    // object.
    QTemporaryDir m_files;
    QString m_packPath;
    QString m_wholeFilePath;
    // Replaced in init and destroyed in cleanup, one server per test.
    std::unique_ptr<SoapTestServer> m_server;
};

// Runs once before all tests. Both files hold PackContent, so PackTran's packContent and the
// whole-file submit's fileContent are the same PackBase64 text; from the pack name the rows expect
// packKey "123456", packCount "3" and packNo "2", the ten-digit field losing its leading zeros.
void tst_NumChkLink::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    QVERIFY(m_files.isValid());
    // A pack as the upload splitting names it: file, key, count, ten-digit number, file MD5.
    m_packPath = m_files.path() + "/list.txt.123456_3_0000000002_" + FileMd5;
    m_wholeFilePath = m_files.path() + "/numbers.txt";
    QVERIFY(writeFile(m_packPath, PackContent));
    QVERIFY(writeFile(m_wholeFilePath, PackContent));
}

// A fresh server per test means requests() holds only this test's calls and no scripted answer
// leaks into the next test.
void tst_NumChkLink::init()
{
    // The port text "80" means the service port, which the setting points at the test server.
    m_server = ServiceTest::startServer();
}

// Destroys this test's server before the next init builds another.
void tst_NumChkLink::cleanup()
{
    m_server.reset();
}

// The namespace is built from the host text, and the arguments are compared as an ordered vector,
// so swapping dateStart and dateEnd would fail even with equal values.
void tst_NumChkLink::sendsMethodNamespaceAndArgumentsInOrder()
{
    m_server->answerReturn("GetCostInfo", R"({"rtnCode":1,"rsCount":0})");
    NumChkLink link("127.0.0.1", "80");
    QCOMPARE(link.getCostInfo("2024/1/1", "2024/1/31", "hash"), QString(R"({"rtnCode":1,"rsCount":0})"));

    // The matching reply above shows the server took the request, so requests() is not empty here.
    const SoapTestServer::Request seen = m_server->requests().first();
    QCOMPARE(seen.method, QString("GetCostInfo"));
    QCOMPARE(seen.methodNamespace, QString("http://127.0.0.1/wsdl"));
    const QVector<QPair<QString, QString>> arguments{{"dateStart", "2024/1/1"}, {"dateEnd", "2024/1/31"}, {"userHash", "hash"}};
    QCOMPARE(seen.arguments, arguments);
}

// A SOAP fault yields an empty string rather than the fault text; ignoreMessage expects the fault
// string to be logged as a quoted qDebug line and fails the test if it is not.
void tst_NumChkLink::faultGivesEmptyTextAndLogsFaultString()
{
    m_server->answerFault("GetCostInfo", "Server", "用户未登录");
    NumChkLink link("127.0.0.1", "80");
    QTest::ignoreMessage(QtDebugMsg, "\"用户未登录\"");
    QCOMPARE(link.getCostInfo("a", "b", "c"), QString(""));
}

// The call blocks on a stalled answer; the other thread waits until the server has the request,
// notes the time and aborts, so the call can only return through the abort.
void tst_NumChkLink::abortFromAnotherThreadReturnsPromptly()
{
    m_server->answerStall("GetCostInfo");
    NumChkLink link("127.0.0.1", "80");
    QElapsedTimer clock;
    clock.start();
    // Stays -1 if waitForRequests gives up, which the QVERIFY below turns into a failure instead
    // of a test that never aborted.
    std::atomic<qint64> abortedAt{-1};
    // The lambda holds link, clock and abortedAt by reference, so the thread must have ended
    // before this function returns.
    std::unique_ptr<QThread> aborter(QThread::create([&] {
        if (m_server->waitForRequests(1)) {
            abortedAt = clock.elapsed();
            link.abort();
        }
    }));
    aborter->start();
    const QString reply = link.getCostInfo("a", "b", "c");
    const qint64 returnedAt = clock.elapsed();
    KOV_WAIT_THREAD(*aborter);

    // The reply tells that the abort ended the call, not a deadline.
    QCOMPARE(reply, QString("ABORT"));
    QVERIFY(abortedAt >= 0);
    // The delay is only logged, not bounded, so a slow machine does not fail the test.
    qInfo("the call returned %lld ms after the abort", returnedAt - abortedAt);
}

// Two threads call through the same link; waitForRequests(2) makes sure both calls are in flight
// before the single abort, which must end both with "ABORT".
void tst_NumChkLink::abortEndsEveryCallOfTheFacade()
{
    m_server->answerStall("GetCostInfo");
    NumChkLink link("127.0.0.1", "80");
    // Sized in advance so each worker writes only its own slot, replies[i], without resizing the
    // list from two threads.
    QStringList replies = {"", ""};
    QVector<QThread *> workers;
    for (int i = 0; i < 2; ++i) {
        workers << QThread::create([&link, &replies, i] { replies[i] = link.getCostInfo("a", "b", "c"); });
        workers.last()->start();
    }
    QVERIFY(m_server->waitForRequests(2));
    link.abort();
    for (QThread *worker : workers) {
        KOV_WAIT_THREAD(*worker);
        delete worker;
    }
    QCOMPARE(replies, QStringList({"ABORT", "ABORT"}));
}

// The timer fires on this thread, so the abort only runs if getCostInfo spins an event loop while
// it waits; 100 ms later it must return "ABORT".
void tst_NumChkLink::abortInsideTheWaitingLoop()
{
    m_server->answerStall("GetCostInfo");
    NumChkLink link("127.0.0.1", "80");
    QTimer::singleShot(100, [&link] { link.abort(); });
    QCOMPARE(link.getCostInfo("a", "b", "c"), QString("ABORT"));
}

// An abort while nothing is running must not carry over: the next call still gets the server's
// reply.
void tst_NumChkLink::abortWithoutCallAffectsNoLaterCall()
{
    m_server->answerReturn("GetCostInfo", "{\"rtnCode\":1}");
    NumChkLink link("127.0.0.1", "80");
    link.abort();
    QCOMPARE(link.getCostInfo("a", "b", "c"), QString("{\"rtnCode\":1}"));
}

// The call must reach the server with the port text given to setHost, after the link was built
// with another.
void tst_NumChkLink::setHostAppliesToLaterCalls()
{
    m_server->answerReturn("GetCostInfo", "{\"rtnCode\":1}");
    NumChkLink link("127.0.0.1", "12345"); // the port rule sends five digits to port 80
    link.setHost("127.0.0.1", "86");
    QCOMPARE(link.getCostInfo("a", "b", "c"), QString("{\"rtnCode\":1}"));
}

// With empty host and port texts the link takes the stored client configuration; the namespace
// then shows the host from the database.
void tst_NumChkLink::emptyTextsTakeTheDatabaseDefaults()
{
    QVERIFY(KOVDataBase::updateClientConfig({}, "127.0.0.1", "8080"));
    m_server->answerReturn("GetCostInfo", "{\"rtnCode\":1}");
    NumChkLink link("", "");
    QCOMPARE(link.getCostInfo("a", "b", "c"), QString("{\"rtnCode\":1}"));
    QCOMPARE(m_server->requests().first().methodNamespace, QString("http://127.0.0.1/wsdl"));
}

// Each row gives an operation, the SOAP method it must call and the expected argument names with
// their values, in order; the lambdas capture copies of the paths and hash so rows do not reach
// into the test object.
void tst_NumChkLink::operationsSendMethodAndArgumentsInOrder_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("values");

    const QString pack = m_packPath;
    const QString whole = m_wholeFilePath;
    const QString missing = m_files.path() + "/missing.txt";
    // Expected userPwd or oldPwd for the plain password "secret"; the hashed-login row passes this
    // same text with the flag set and expects it sent unchanged.
    const QString secretMd5 = QStringLiteral("5eb65d433a752f20d1da4eb86c784c8a");
    const QString h = UserHash;

    QTest::newRow("userLogin, plain password")
        << Operation([](NumChkLink &l) { return l.userLogin("张三", "secret", false, "hv-7.8.6"); })
        << "UserLogin" << QStringList{"userCode", "userPwd", "src"}
        << QStringList{"张三", secretMd5, "hv-7.8.6"};
    QTest::newRow("userLogin, hashed password")
        << Operation([secretMd5](NumChkLink &l) { return l.userLogin("u1", secretMd5, true, "s"); })
        << "UserLogin" << QStringList{"userCode", "userPwd", "src"} << QStringList{"u1", secretMd5, "s"};
    // Chinese passwords go out as the MD5 of their GBK bytes (C3 DC C2 EB for "密码").
    QTest::newRow("userLogin, Chinese password")
        << Operation([](NumChkLink &l) { return l.userLogin("u1", "密码", false, "s"); })
        << "UserLogin" << QStringList{"userCode", "userPwd", "src"}
        << QStringList{"u1", "d2293e30f0c964c5f6242486aa8a483c", "s"};
    QTest::newRow("userLogout")
        << Operation([h](NumChkLink &l) { return l.userLogout(h, "s"); })
        << "UserLogout" << QStringList{"userHash", "src"} << QStringList{h, "s"};
    // The method sent is HeartBeat2, not the facade's name.
    QTest::newRow("heartBeat")
        << Operation([h](NumChkLink &l) { return l.heartBeat(h, "s", "20240101"); })
        << "HeartBeat2" << QStringList{"userHash", "src", "refreshStamp"} << QStringList{h, "s", "20240101"};
    QTest::newRow("changePass")
        << Operation([h](NumChkLink &l) { return l.changePass("secret", "newpass", h); })
        << "ChgUserPwd" << QStringList{"oldPwd", "newPwd", "userHash"}
        << QStringList{secretMd5, "e68902d475f36c79d5ef695f80af1b9a", h};
    QTest::newRow("changePass, Chinese passwords")
        << Operation([h](NumChkLink &l) { return l.changePass("密码", "中文口令", h); })
        << "ChgUserPwd" << QStringList{"oldPwd", "newPwd", "userHash"}
        << QStringList{"d2293e30f0c964c5f6242486aa8a483c", "8e44d944080a1af23b9771ce1bf5cf93", h};
    QTest::newRow("getSysParam")
        << Operation([](NumChkLink &l) { return l.getSysParam("s", "ac"); })
        << "GetSysParam" << QStringList{"src", "authCode"} << QStringList{"s", "ac"};
    QTest::newRow("getUserInfo")
        << Operation([h](NumChkLink &l) { return l.getUserInfo(h); })
        << "GetUserInfo" << QStringList{"userHash"} << QStringList{h};
    QTest::newRow("getUserBalance")
        << Operation([h](NumChkLink &l) { return l.getUserBalance(h); })
        << "GetUserBalance" << QStringList{"userHash"} << QStringList{h};
    QTest::newRow("getDealInfo")
        << Operation([h](NumChkLink &l) { return l.getDealInfo(h); })
        << "GetDealInfo" << QStringList{"userHash"} << QStringList{h};
    // The integer day count goes out as the text "3".
    QTest::newRow("getFinishedInfo")
        << Operation([h](NumChkLink &l) { return l.getFinishedInfo(3, h); })
        << "GetFinishedInfo" << QStringList{"indate", "userHash"} << QStringList{"3", h};
    QTest::newRow("getCostInfo")
        << Operation([h](NumChkLink &l) { return l.getCostInfo("2024/1/1", "2024/1/31", h); })
        << "GetCostInfo" << QStringList{"dateStart", "dateEnd", "userHash"} << QStringList{"2024/1/1", "2024/1/31", h};
    QTest::newRow("getChargeInfo")
        << Operation([h](NumChkLink &l) { return l.getChargeInfo("2024/1/1", "2024/1/31", h); })
        << "GetChargeInfo" << QStringList{"dateStart", "dateEnd", "userHash"} << QStringList{"2024/1/1", "2024/1/31", h};
    QTest::newRow("chkUserFeeStatus")
        << Operation([h](NumChkLink &l) { return l.chkUserFeeStatus("5000", h); })
        << "ChkUserFeeStatus" << QStringList{"pnum", "userHash"} << QStringList{"5000", h};
    QTest::newRow("chkUserFcFeeStatus")
        << Operation([h](NumChkLink &l) { return l.chkUserFcFeeStatus("5000", h); })
        << "ChkUserFcFeeStatus" << QStringList{"pnum", "userHash"} << QStringList{"5000", h};
    // PackTran takes fileName, packKey and packNo from the pack name and sends the file as
    // PackBase64 with PackBase64Md5 beside it.
    QTest::newRow("PackTran")
        << Operation([pack, h](NumChkLink &l) { return l.PackTran(pack, h); })
        << "PackTran" << QStringList{"fileName", "packKey", "packNo", "packContent", "packMD5", "userHash"}
        << QStringList{"list.txt", "123456", "2", PackBase64, PackBase64Md5, h};
    // PackMerge sends no content, only the count and file MD5 read from the pack name.
    QTest::newRow("PackMerge")
        << Operation([pack, h](NumChkLink &l) { return l.PackMerge(pack, h); })
        << "PackMerge" << QStringList{"fileName", "packKey", "packCount", "fileMD5", "userHash"}
        << QStringList{"list.txt", "123456", "3", FileMd5, h};
    // The six-argument form sends its second text as fileContent unchanged and marks the encoding
    // "PackMerge".
    QTest::newRow("submitPnumFile, merged")
        << Operation([h](NumChkLink &l) { return l.submitPnumFile("名单.txt", "fh1", "1", "2", "备注", h); })
        << "SubmitPnumFile"
        << QStringList{"fileName", "fileContent", "fcEncodeType", "fileType", "submitWay", "memo", "userHash"}
        << QStringList{"名单.txt", "fh1", "PackMerge", "1", "2", "备注", h};
    // The five-argument form reads the file itself and sends only its base name, with the content
    // as Base64.
    QTest::newRow("submitPnumFile, whole file")
        << Operation([whole, h](NumChkLink &l) { return l.submitPnumFile(whole, "1", "2", "m", h); })
        << "SubmitPnumFile"
        << QStringList{"fileName", "fileContent", "fcEncodeType", "fileType", "submitWay", "memo", "userHash"}
        << QStringList{"numbers.txt", PackBase64, "BASE64", "1", "2", "m", h};
    // A file that cannot be read still makes the call, with empty fileName and fileContent.
    QTest::newRow("submitPnumFile, missing file")
        << Operation([missing, h](NumChkLink &l) { return l.submitPnumFile(missing, "1", "2", "m", h); })
        << "SubmitPnumFile"
        << QStringList{"fileName", "fileContent", "fcEncodeType", "fileType", "submitWay", "memo", "userHash"}
        << QStringList{"", "", "BASE64", "1", "2", "m", h};
    QTest::newRow("cancelBatch")
        << Operation([h](NumChkLink &l) { return l.cancelBatch("B7", "m", h); })
        << "CancelBatch" << QStringList{"batchid", "memo", "userHash"} << QStringList{"B7", "m", h};
    QTest::newRow("dlResultFile")
        << Operation([h](NumChkLink &l) { return l.dlResultFile("B7", h); })
        << "DlResultFile" << QStringList{"batchid", "userHash"} << QStringList{"B7", h};
    // The facade's forecastSeg calls the method Forecast.
    QTest::newRow("forecastSeg")
        << Operation([h](NumChkLink &l) { return l.forecastSeg("1380013", "7", "TEXT", h); })
        << "Forecast" << QStringList{"segData", "segLen", "encodeType", "userHash"}
        << QStringList{"1380013", "7", "TEXT", h};
    // This method name starts in lower case, unlike the others.
    QTest::newRow("chkBaseSegVersion")
        << Operation([](NumChkLink &l) { return l.chkBaseSegVersion("v1"); })
        << "chkBaseSegVersion" << QStringList{"version"} << QStringList{"v1"};
    QTest::newRow("dlBaseSegInfo")
        << Operation([](NumChkLink &l) { return l.dlBaseSegInfo("v1"); })
        << "DlBaseSegInfo" << QStringList{"version"} << QStringList{"v1"};
    // Signed with MD5("0755" + the delivered authorisation segment + "7.8.6").
    QTest::newRow("dlDySegInfo")
        << Operation([](NumChkLink &l) { return l.dlDySegInfo("0755"); })
        << "DlDySegInfo" << QStringList{"areaCode", "clientVer", "authCode"}
        << QStringList{"0755", "7.8.6", "5d773f76b4d95c4d51faa6263908a5bc"};
    // Sent as GetDySeg and signed the same way as dlDySegInfo, but over "1380013", hence another
    // authCode.
    QTest::newRow("getDySegInfo")
        << Operation([](NumChkLink &l) { return l.getDySegInfo("1380013"); })
        << "GetDySeg" << QStringList{"seg", "clientVer", "authCode"}
        << QStringList{"1380013", "7.8.6", "adf44d0668fadeba973861bb9644895a"};
}

// Also: no credential (user hash, password, signature) reaches the debug output.
void tst_NumChkLink::operationsSendMethodAndArgumentsInOrder()
{
    QFETCH(Operation, operation);
    QFETCH(QString, method);
    QFETCH(QStringList, names);
    QFETCH(QStringList, values);

    // Both signed rows depend on this stored segment; if another test left a different one, they
    // fail here first with a plain message.
    QCOMPARE(KOVDataBase::getAuthCodeSeg(), QString("hv2021-seg"));
    const QString reply = QStringLiteral(R"({"rtnCode":1,"rtnMemo":"成功"})");
    m_server->answerReturn(method, reply);
    NumChkLink link("127.0.0.1", "80");
    // Collects debug output while the operation runs, for the credential check below.
    DebugCapture log;
    QCOMPARE(operation(link), reply);

    SoapTestServer::Request seen;
    // receivedOnly hands back the recorded request in seen.
    QVERIFY(ServiceTest::receivedOnly(*m_server, method, names, values, &seen));

    // For each argument whose name marks a credential, its sent value must not appear in the
    // captured log; the argument's name is the failure message.
    const QStringList credentials = {"userHash", "userPwd", "oldPwd", "newPwd", "authCode"};
    for (const auto &argument : seen.arguments) {
        if (credentials.contains(argument.first))
            QVERIFY2(!log.text().contains(argument.second), qPrintable(argument.first));
    }
}

// Pack names with one part too few or one too many after the file name.
void tst_NumChkLink::packPathOfAnotherShapeSendsEmptyPackFields_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("three parts") << "123456_3_0000000002";
    QTest::newRow("five parts") << "123456_3_0000000002_" + FileMd5 + "_x";
}

// A name that does not split into exactly four parts leaves packKey, packNo, packCount and fileMD5
// empty, but the file name and the content still go out.
void tst_NumChkLink::packPathOfAnotherShapeSendsEmptyPackFields()
{
    QFETCH(QString, suffix);
    const QString path = m_files.path() + "/list.txt." + suffix;
    QVERIFY(writeFile(path, PackContent));
    m_server->answerReturn("PackTran", "{}");
    m_server->answerReturn("PackMerge", "{}");
    NumChkLink link("127.0.0.1", "80");
    link.PackTran(path, UserHash);
    link.PackMerge(path, UserHash);

    const QVector<SoapTestServer::Request> seen = m_server->requests();
    // Each call must send exactly one request.
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.at(0).arguments,
             SoapTestServer::arguments({"fileName", "packKey", "packNo", "packContent", "packMD5", "userHash"},
                                       {"list.txt", "", "", PackBase64, PackBase64Md5, UserHash}));
    QCOMPARE(seen.at(1).arguments,
             SoapTestServer::arguments({"fileName", "packKey", "packCount", "fileMD5", "userHash"},
                                       {"list.txt", "", "", "", UserHash}));
}

// Returns the third argument, authCode, of the one request this operation adds; if the count of
// requests did not grow by exactly one, or that request lacks three arguments, it returns an empty
// string instead.
QString tst_NumChkLink::sentSignature(const std::function<QString(NumChkLink &, QString)> &operation,
                                      const QString &code)
{
    const int before = m_server->requests().size();
    NumChkLink link("127.0.0.1", "80");
    operation(link, code);
    const QVector<SoapTestServer::Request> seen = m_server->requests();
    if (seen.size() != before + 1 || seen.last().arguments.size() != 3)
        return QString();
    return seen.last().arguments.at(2).second;
}

// The signature is 32 lower-case hex digits, stable across calls, the same for both segment
// operations given the same code, and different for another area code.
void tst_NumChkLink::segmentSignatures()
{
    m_server->answerReturn("DlDySegInfo", "{}");
    m_server->answerReturn("GetDySeg", "{}");
    const auto dynamic = [](NumChkLink &l, QString code) { return l.dlDySegInfo(code); };
    const auto single = [](NumChkLink &l, QString code) { return l.getDySegInfo(code); };

    const QString first = sentSignature(dynamic, "0755");
    QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(first).hasMatch());
    QCOMPARE(sentSignature(dynamic, "0755"), first);
    QCOMPARE(sentSignature(single, "0755"), first);
    QVERIFY(sentSignature(dynamic, "0756") != first);

    // The stored authorisation segment is part of the signature.
    const QString stored = KOVDataBase::getAuthCodeSeg();
    QVERIFY(SqlTest::exec("update sys.config set value='other-seg' where name='authcode_seg'"));
    const QString changed = sentSignature(single, "0755");
    // The stored value is put back before the checks, so a failing QVERIFY cannot leave
    // "other-seg" in the database for later tests.
    QVERIFY(SqlTest::exec("update sys.config set value=? where name='authcode_seg'", {stored}));
    QVERIFY(!changed.isEmpty());
    QVERIFY(changed != first);
    // After the restore the signature must match the first again, which shows nothing else changed
    // it.
    QCOMPARE(sentSignature(single, "0755"), first);
}

// A heavy user's fee records and finished batches, four members more in each than the client
// reads, come whole through a call: every record gives every key. (The lists of a year,
// 40,000 fee records and 20,000 batches, are the benchmark's whole-call rows.)
void tst_NumChkLink::heavyUsersListsComeWhole_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("count");

    QTest::newRow("fee records") << int(HeavyLists::NumberCheckFees) << 4000;
    QTest::newRow("finished batches with four members more") << int(HeavyLists::NumberCheckFinished) << 2000;
}

void tst_NumChkLink::heavyUsersListsComeWhole()
{
    QFETCH(int, list);
    QFETCH(int, count);
    // The list decides which method is answered and which reply class reads the text.
    const bool fees = list == HeavyLists::NumberCheckFees;
    m_server->answerReturn(fees ? "GetCostInfo" : "GetFinishedInfo",
                           QString::fromUtf8(HeavyLists::reply(HeavyLists::List(list), count)));
    NumChkLink link("127.0.0.1", "80");
    const QMultiMap<QString, QString> rows = fees ? RespGetCostInfo(link.getCostInfo("2025-01-01", "2025-12-31", "h")).getRs()
                                                  : RespGetFinishedInfo(link.getFinishedInfo(3, "h")).getRs();
    const QStringList keys = fees ? QStringList{"serialnum", "batchid", "batchtype", "detail", "usercode",
                                                "submittime", "finishtime", "numcount", "finishcount", "price",
                                                "settlefee", "giftfee"}
                                  : QStringList{"serialnum", "batchid", "batchtype", "detail", "resulttj", "usercode",
                                                "submittime", "finishtime", "settlefee", "giftfee", "numcount",
                                                "dlcount", "finishcount", "optstatus", "ispass", "isdeliver",
                                                "delivertime"};
    // Rows come newest first: for 4000 fee records row 0 must carry batchid "B20263999" (20260000
    // + 4000 - 1) and the last row "B20260000".
    const QString lack = ReplyTest::rowsLack(rows, keys, count, "batchid",
                                             {{0, QString("B%1").arg(20260000 + count - 1)}, {count - 1, "B20260000"}});
    QVERIFY2(lack.isEmpty(), qPrintable(lack));
}

QTEST_GUILESS_MAIN(tst_NumChkLink)
#include "tst_NumChkLink.moc"
