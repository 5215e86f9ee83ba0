#include <vorn-client/RespGetUserSHKJServiceInfo.h>
#include <vorn-client/VornLink.h>
#include <vorn-client/VornLink2.h>

#include <core/engine/FileSplitter.h>
#include <numchk-client/NumChkLink.h>

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <FileTestHelpers.h>
#include <SqlTestHelpers.h>
#include <ServiceTestHelpers.h>
#include <SoapTestServer.h>
#include <TestBound.h>

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

using namespace vorn;

// Makes the client with the host and the port text, makes one call and returns its reply.
using Call = std::function<QString(const QString &host, const QString &port)>;
// Registers Call with the meta-type system so it can be a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(Call)

namespace {

// Sent as the userHash argument of the calls; operationsSendMethodAndArgumentsInOrder searches the
// captured debug output for it, so it has to be a text no log would hold by chance.
const QString Hash = QStringLiteral("sso-4b1d7e");
// Sent as authCode by both getSysParam rows and, like Hash, checked to be absent from the debug
// output.
const QString Signature = QStringLiteral("0cc175b9c0f1b6a831c399e269772661");
// A pack as the upload splitting names it, its Base64 text and the MD5s.
const QByteArray PackContent = "13800000000\r\n13800000001\r\n";
const QString PackBase64 = QStringLiteral("MTM4MDAwMDAwMDANCjEzODAwMDAwMDAxDQo=");
const QString PackBase64Md5 = QStringLiteral("c505a8aeaea5c8eae97a9cf06ae7e2d3");
// The packMerge row expects this as fileMD5, and it appears only as the last field of the pack's
// file name.
const QString FileMd5 = QStringLiteral("a0e0f05e63bf5899cc965f79df683e33");

} // namespace

class tst_VornLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void operationsSendMethodAndArgumentsInOrder_data();
    void operationsSendMethodAndArgumentsInOrder();
    void faultReadsAsNoNetwork();
    void abortEndsTheCallsOfWorkersAndNoLaterOne();
    void packsGoOutAsTheNumberCheckServiceReceivesThem();

private:
    // Kept open for the whole run so the vorn_host row written in initTestCase stays in force for
    // every test.
    std::unique_ptr<DbTestFixture> m_database;
    // The pack file lives here and is removed together with the directory when the test object is
    // destroyed.
    QTemporaryDir m_files;
    QString m_packPath;
    // Replaced by init before every test and reset by cleanup, so stalls and answers set by one
    // test never reach the next.
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_VornLink::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    // Every facade in these tests is built from getVornHost(), so this row routes all calls to the
    // local server; the QCOMPARE confirms the getter reads the updated row.
    QVERIFY(SqlTest::exec("update sys.config set value='127.0.0.1' where name='vorn_host'"));
    QCOMPARE(KOVDataBase::getVornHost(), QString("127.0.0.1"));
    // File, key, count, ten-digit number, file MD5.
    m_packPath = m_files.path() + "/list.txt.123456_3_0000000002_" + FileMd5;
    // From this name the packTran row expects fileName list.txt, packKey 123456 and packNo 2 (the
    // leading zeros gone), and the packMerge row expects packCount 3.
    FileTest::writeText(m_packPath, PackContent);
}

void tst_VornLink::init()
{
    // Every port text of one to four digits means the service port, which the setting points
    // at the test server.
    m_server = ServiceTest::startServer();
}

void tst_VornLink::cleanup()
{
    // Stops this test's server before init starts the next one.
    m_server.reset();
}

// Each row gives a call, the port text its client is built with, and the method, argument names
// and argument values the server must record.
void tst_VornLink::operationsSendMethodAndArgumentsInOrder_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("values");

    // Local copies so that each lambda captures plain values, not this, and stays valid whenever
    // the row runs.
    const QString h = Hash;
    const QString s = Signature;
    const QString pack = m_packPath;
    using L2 = VornLink2;

    // The quick check and the recommendation build their clients with "80", the
    // self-selected numbers and the configuration refresh with "86".
    QTest::newRow("getShkjInfo")
        << Call([h](QString a, QString p) { return L2(a, p).getShkjInfo("3", h, "hv-7.8.6"); })
        << "80" << "GetShkjInfo" << QStringList{"type", "userHash", "src"}
        << QStringList{"3", h, "hv-7.8.6"};
    QTest::newRow("userServiceVerify")
        << Call([h](QString a, QString p) { return L2(a, p).userServiceVerify("SubmitShkjFile", "3500", h); })
        << "80" << "UserServiceVerify" << QStringList{"funcName", "funcArgs", "userHash"}
        << QStringList{"SubmitShkjFile", "3500", h};
    // The facade reads the pack file at this path; PackBase64 and PackBase64Md5 are expected for
    // its two-line content.
    QTest::newRow("packTran")
        << Call([pack, h](QString a, QString p) { return L2(a, p).packTran(pack, h); })
        << "80" << "PackTran"
        << QStringList{"fileName", "packKey", "packNo", "packContent", "packMD5", "userHash"}
        << QStringList{"list.txt", "123456", "2", PackBase64, PackBase64Md5, h};
    // packCount and fileMD5 both come from the pack's file name, since the file on disk holds only
    // one pack.
    QTest::newRow("packMerge")
        << Call([pack, h](QString a, QString p) { return L2(a, p).packMerge(pack, h); })
        << "80" << "PackMerge" << QStringList{"fileName", "packKey", "packCount", "fileMD5", "userHash"}
        << QStringList{"list.txt", "123456", "3", FileMd5, h};
    QTest::newRow("submitShkjFile")
        << Call([h](QString a, QString p) {
               return L2(a, p).submitShkjFile("名单.zip", "fh-81", "PackMerge", "1", "一键提交", h);
           })
        << "80" << "SubmitShkjFile"
        << QStringList{"fileName", "fileContent", "fcEncodeType", "fileType", "memo", "userHash"}
        << QStringList{"名单.zip", "fh-81", "PackMerge", "1", "一键提交", h};
    // Only the base name of a local path may go out as fileName; the directories are dropped.
    QTest::newRow("submitShkjFile, local path")
        << Call([h](QString a, QString p) {
               return L2(a, p).submitShkjFile("/tmp/halvane-u/KOVUnzipFile/shkj/m/名单.zip", "fh-81",
                                              "PackMerge", "2", "", h);
           })
        << "80" << "SubmitShkjFile"
        << QStringList{"fileName", "fileContent", "fcEncodeType", "fileType", "memo", "userHash"}
        << QStringList{"名单.zip", "fh-81", "PackMerge", "2", "", h};
    QTest::newRow("dlShkjResultFile")
        << Call([h](QString a, QString p) { return L2(a, p).dlShkjResultFile("L77", h); })
        << "80" << "DlShkjResultFile" << QStringList{"ltfid", "userHash"} << QStringList{"L77", h};
    QTest::newRow("getUserSHKJServiceInfo")
        << Call([h](QString a, QString p) { return L2(a, p).getUserSHKJServiceInfo(h); })
        << "80" << "GetUserSHKJServiceInfo" << QStringList{"userHash"} << QStringList{h};
    QTest::newRow("getUserSHXZServiceInfo")
        << Call([h](QString a, QString p) { return L2(a, p).getUserSHXZServiceInfo(h); })
        << "80" << "GetUserSHXZServiceInfo" << QStringList{"userHash"} << QStringList{h};
    QTest::newRow("getZxshTaskInfo")
        << Call([h](QString a, QString p) { return L2(a, p).getZxshTaskInfo("3", h, "hv7.8.6"); })
        << "86" << "GetZxshTaskInfo" << QStringList{"type", "userHash", "src"}
        << QStringList{"3", h, "hv7.8.6"};
    QTest::newRow("getUsrSlfSltPackSltInfo")
        << Call([h](QString a, QString p) { return L2(a, p).getUsrSlfSltPackSltInfo(h); })
        << "86" << "GetUsrSlfSltPackSltInfo" << QStringList{"userHash"} << QStringList{h};
    QTest::newRow("getPackRealPnumInfo")
        << Call([h](QString a, QString p) { return L2(a, p).getPackRealPnumInfo("广东", "深圳", h); })
        << "86" << "GetPackRealPnumInfo" << QStringList{"province", "city", "userHash"}
        << QStringList{"广东", "深圳", h};
    QTest::newRow("getSegRealPnumInfo")
        << Call([h](QString a, QString p) { return L2(a, p).getSegRealPnumInfo("广东", "广州", h); })
        << "86" << "GetSegRealPnumInfo" << QStringList{"province", "city", "userHash"}
        << QStringList{"广东", "广州", h};
    QTest::newRow("submitZxshTask")
        << Call([h](QString a, QString p) {
               // An empty segList and a packnoList with its trailing "end" must pass through
               // unchanged.
               return L2(a, p).submitZxshTask("广东", "深圳", "30", "1", "1", "P1,P2,end", "", "5000", h);
           })
        << "86" << "SubmitZxshTask"
        << QStringList{"province", "city", "updateDays", "isp", "sltType", "packnoList", "segList",
                       "needNum", "userHash"}
        << QStringList{"广东", "深圳", "30", "1", "1", "P1,P2,end", "", "5000", h};
    QTest::newRow("dlZxshResultFile")
        << Call([h](QString a, QString p) { return L2(a, p).dlZxshResultFile("S9", h); })
        << "86" << "DlZxshResultFile" << QStringList{"ssid", "userHash"} << QStringList{"S9", h};
    QTest::newRow("submitHmyy")
        << Call([h](QString a, QString p) { return L2(a, p).submitHmyy("北京", "北京", "2", h); })
        << "86" << "SubmitHmyy" << QStringList{"province", "city", "isp", "userHash"}
        << QStringList{"北京", "北京", "2", h};
    QTest::newRow("getMyHmyyInfo")
        << Call([h](QString a, QString p) { return L2(a, p).getMyHmyyInfo(h); })
        << "86" << "GetMyHmyyInfo" << QStringList{"userHash"} << QStringList{h};
    QTest::newRow("delHmyy")
        << Call([h](QString a, QString p) { return L2(a, p).delHmyy("O12", h); })
        << "86" << "DelHmyy" << QStringList{"ordid", "userHash"} << QStringList{"O12", h};
    QTest::newRow("getHotAreaUpdateInfo")
        << Call([h](QString a, QString p) { return L2(a, p).getHotAreaUpdateInfo(h); })
        << "86" << "GetHotAreaUpdateInfo" << QStringList{"userHash"} << QStringList{h};
    QTest::newRow("getUserZXSHServiceInfo")
        << Call([h](QString a, QString p) { return L2(a, p).getUserZXSHServiceInfo(h); })
        << "86" << "GetUserZXSHServiceInfo" << QStringList{"userHash"} << QStringList{h};
    // The same operation exists on both facades; this row and the last one expect identical
    // argument names, sent on "86" here and on "80" by VornLink.
    QTest::newRow("VornLink2 getSysParam")
        << Call([s](QString a, QString p) { return L2(a, p).getSysParam("hv-7.8.6", s); })
        << "86" << "GetSysParam" << QStringList{"src", "authCode"} << QStringList{"hv-7.8.6", s};
    QTest::newRow("getRecommendSeg")
        << Call([h](QString a, QString p) { return VornLink(a, p).getRecommendSeg("7.8.6", "app-5e", h, "", ""); })
        << "80" << "GetRecommendSeg"
        << QStringList{"clientVer", "mcode", "userHash", "option1", "option2"}
        << QStringList{"7.8.6", "app-5e", h, "", ""};
    QTest::newRow("getUserJSJCServiceInfo")
        << Call([h](QString a, QString p) { return VornLink(a, p).getUserJSJCServiceInfo(h); })
        << "80" << "GetUserJSJCServiceInfo" << QStringList{"userHash"} << QStringList{h};
    QTest::newRow("VornLink getSysParam")
        << Call([s](QString a, QString p) { return VornLink(a, p).getSysParam("hv-7.8.6", s); })
        << "80" << "GetSysParam" << QStringList{"src", "authCode"} << QStringList{"hv-7.8.6", s};
}

// Also: neither the sign-on hash nor the signature reaches the debug output.
void tst_VornLink::operationsSendMethodAndArgumentsInOrder()
{
    QFETCH(Call, call);
    QFETCH(QString, port);
    QFETCH(QString, method);
    QFETCH(QStringList, names);
    QFETCH(QStringList, values);

    // The server answers with this text, and the facade must return it unchanged, as the QCOMPARE
    // below checks.
    const QString reply = QStringLiteral(R"({"rtnCode":1,"rtnMemo":"成功"})");
    m_server->answerReturn(method, reply);
    // Collects debug output from here on, so anything logged while the call runs is searched.
    DebugCapture log;
    QCOMPARE(call(KOVDataBase::getVornHost(), port), reply);

    // Compares the request the server recorded with the expected method, names and values, in that
    // order.
    QVERIFY(ServiceTest::receivedOnly(*m_server, method, names, values));
    QVERIFY(!log.text().contains(Hash));
    QVERIFY(!log.text().contains(Signature));
}

// A SOAP fault gives the empty text, which every reply class reads as no network.
void tst_VornLink::faultReadsAsNoNetwork()
{
    // Answers with a SOAP fault whose fault string the facade prints with qDebug.
    m_server->answerFault("GetUserSHKJServiceInfo", "Server", "服务维护中");
    // qDebug quotes a QString, hence the quotes; the test fails if this message is never printed.
    QTest::ignoreMessage(QtDebugMsg, "\"服务维护中\"");
    const QString reply = VornLink2(KOVDataBase::getVornHost(), "80").getUserSHKJServiceInfo(Hash);
    QCOMPARE(reply, QString());
    // The reply class reads the empty text as -10000 with its no-network memo, as every class does
    // in tst_VornReplies::conventions.
    const RespGetUserSHKJServiceInfo quota(reply);
    QCOMPARE(quota.getRtnCode(), -10000);
    QCOMPARE(quota.getRtnMemo(), QString("网络连接不可用"));
}

// The calls block in workers while the graphical thread aborts them through the facade that
// it made; the facade then serves the next call as usual.
void tst_VornLink::abortEndsTheCallsOfWorkersAndNoLaterOne()
{
    // Stalled methods get no answer, so each call blocks until its facade aborts it.
    m_server->answerStall("GetShkjInfo");
    m_server->answerStall("GetUserSHKJServiceInfo");
    m_server->answerStall("GetRecommendSeg");
    const QString later = QStringLiteral(R"({"rtnCode":0,"rsCount":0,"rs":[]})");
    // Only a GetShkjInfo request whose type argument is "4" gets this answer; the type "3" call
    // below still stalls.
    m_server->answerReturn("GetShkjInfo", "type", "4", later);
    VornLink2 link2(KOVDataBase::getVornHost(), "80");
    VornLink link(KOVDataBase::getVornHost(), "80");

    // Each worker writes only its own slot, and every slot is read only after its thread has been
    // waited for.
    QStringList replies = {"", "", ""};
    std::vector<std::unique_ptr<QThread>> workers;
    // The lambdas capture by reference; replies, link2 and link all outlive the threads, which are
    // waited for before the function returns.
    workers.emplace_back(QThread::create([&] { replies[0] = link2.getShkjInfo("3", Hash, "hv-7.8.6"); }));
    workers.emplace_back(QThread::create([&] { replies[1] = link2.getUserSHKJServiceInfo(Hash); }));
    workers.emplace_back(QThread::create([&] { replies[2] = link.getRecommendSeg("7.8.6", "a", Hash, "", ""); }));
    for (const auto &worker : workers)
        worker->start();
    // Waits until all three requests have arrived, so the aborts hit calls that are in flight and
    // not calls not yet sent.
    QVERIFY(m_server->waitForRequests(3));

    // Times only how long the aborted calls take to return; the value is logged, not checked.
    QElapsedTimer clock;
    clock.start();
    // Aborts link2 only: its two calls must return while link's GetRecommendSeg keeps blocking.
    link2.abort();
    for (int i = 0; i < 2; ++i)
        KOV_WAIT_THREAD(*workers[i]);
    qInfo("the aborted calls returned in %lld ms", clock.elapsed());
    // Their reply tells that the abort ended them, not a deadline.
    QCOMPARE(replies.mid(0, 2), QStringList({"ABORT", "ABORT"}));
    // Another facade's call goes on until its own abort().
    QVERIFY(!workers[2]->wait(50));
    // Only now does the VornLink call end, and it also returns "ABORT".
    link.abort();
    KOV_WAIT_THREAD(*workers[2]);
    QCOMPARE(replies[2], QString("ABORT"));

    // A call made after abort() on the same facade goes through; with type "4" it gets the answer
    // set above.
    workers[0].reset(QThread::create([&] { replies[0] = link2.getShkjInfo("4", Hash, "hv-7.8.6"); }));
    workers[0]->start();
    KOV_WAIT_THREAD(*workers[0]);
    QCOMPARE(replies[0], later);
}

void tst_VornLink::packsGoOutAsTheNumberCheckServiceReceivesThem()
{
    // 2.5 packs of numbers, split as the upload worker splits them.
    QTemporaryDir files;
    // A non-ASCII file name, which the first PackTran must send back unchanged as fileName.
    const QString path = files.path() + "/名单.txt";
    QByteArray content;
    // Each line is an 11-digit number and CRLF, 13 bytes; the loop stops at 1,970 lines, 25,610
    // bytes.
    for (int i = 0; content.size() < 25600; ++i)
        content += QByteArray::number(13800000000LL + i) + "\r\n";
    FileTest::writeText(path, content);
    // With 10240-byte parts, 25,610 bytes split into two full packs and a half one, hence three.
    FileSplitter splitter(path, "31", 10240);
    const QStringList packs = splitter.getSplitResult();
    QCOMPARE(packs.size(), 3);

    for (const QString &method : {"PackTran", "PackMerge"})
        m_server->answerReturn(method, R"({"rtnCode":1})");
    VornLink2 vornLink(KOVDataBase::getVornHost(), "80");
    // Built with the same host and port, so both clients' requests land on the same server one
    // after the other.
    numchk::NumChkLink numChkLink(KOVDataBase::getVornHost(), "80");
    QByteArray sent;
    for (const QString &pack : packs) {
        vornLink.packTran(pack, Hash);
        numChkLink.PackTran(pack, Hash);
        const QVector<SoapTestServer::Request> seen = m_server->requests();
        // The last two recorded requests are VornLink2's and NumChkLink's for the same pack; their
        // arguments must be identical.
        QCOMPARE(seen.at(seen.size() - 2).arguments, seen.last().arguments);
        // Argument 3 is packContent in the order checked by the packTran row; decoding it must
        // give the pack's bytes.
        const QByteArray decoded = QByteArray::fromBase64(seen.last().arguments.at(3).second.toLatin1());
        QCOMPARE(decoded, FileTest::content(pack));
        sent += decoded;
    }
    // The decoded packs joined in order give back the whole file, so no byte is lost or repeated
    // at a pack boundary.
    QCOMPARE(sent, content);
    const SoapTestServer::Request firstPack = m_server->requests().first();
    // The first pack carries the original file name, and its packNo (argument 2) is "1", so
    // numbering starts at one.
    QCOMPARE(firstPack.arguments.at(0).second, QString("名单.txt"));
    QCOMPARE(firstPack.arguments.at(2).second, QString("1"));

    // PackMerge is sent with the last pack; both clients must again send identical arguments.
    vornLink.packMerge(packs.last(), Hash);
    numChkLink.PackMerge(packs.last(), Hash);
    const QVector<SoapTestServer::Request> seen = m_server->requests();
    QCOMPARE(seen.at(seen.size() - 2).method, QString("PackMerge"));
    QCOMPARE(seen.at(seen.size() - 2).arguments, seen.last().arguments);
    // Argument 2 of PackMerge is packCount, which must equal the three packs.
    QCOMPARE(seen.last().arguments.at(2).second, QString("3"));
    splitter.cleanup();
}

// Runs the test with a QCoreApplication; no GUI is created.
QTEST_GUILESS_MAIN(tst_VornLink)
#include "tst_VornLink.moc"
