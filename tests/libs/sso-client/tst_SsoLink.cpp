/*
 * Tests SsoLink, the facade whose methods each send one SOAP call to the configured service and
 * return the reply text, against a local SoapTestServer, with a test database holding the
 * settings. Each row of the operation table pairs a call with the method, argument names and
 * values the server must receive. sentArguments follows the same path to pick out one argument for
 * the password, authorisation-code and detail tests. Further tests cover faults, abort across
 * threads, the short deadline and keeping credentials out of the debug output. initTestCase
 * retargets sso_host once, and init gives each test a fresh server.
 */
#include <sso-client/SSO_p.h>
#include <sso-client/SsoLink.h>

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <SqlTestHelpers.h>
#include <ServiceTestHelpers.h>
#include <SoapTestServer.h>
#include <TestBound.h>

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>

using namespace sso;

using Operation = std::function<QString(SsoLink &)>;
// Registers the std::function type so it can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(Operation)

namespace {

const QString UserHash = QStringLiteral("uh-5c1e07");
const QString Md5Of123456 = QStringLiteral("e10adc3949ba59abbe56e057f20f883e");
// The MD5 of zero bytes, expected wherever the hashed input is empty.
const QString Md5OfEmpty = QStringLiteral("d41d8cd98f00b204e9800998ecf8427e");
// MD5 of the delivered "authcode_srvtime" and "authcode_encrypt" rows.
const QString SrvtimeCode = QStringLiteral("5ea4000451f6a33f2a0f3c3f76233cea");
// These follow the delivered rows, so changing either row means changing its constant.
const QString EncryptCode = QStringLiteral("60dd764173f526823a2e3d235df4bc69");

// The three operations that the facade does not offer, called as the facade calls the others.
QString callObject(const std::function<QString(SSO &)> &operation)
{
    // A fresh SSO on the host from the settings, so these calls reach the same test server as the
    // facade's.
    SSO sso(KOVDataBase::getSSOHost(), QStringLiteral("80"));
    return operation(sso);
}

} // namespace

class tst_SsoLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void operationsSendMethodNamespaceAndArguments_data();
    void operationsSendMethodNamespaceAndArguments();
    void passwordsGoOutAsGbkMd5_data();
    void passwordsGoOutAsGbkMd5();
    void authorisationCodesFollowTheRows();
    void detailsAreInsertedOnceAsTyped_data();
    void detailsAreInsertedOnceAsTyped();
    void faultGivesEmptyTextAndLogsOnlyTheFaultString();
    void abortEndsEveryCallOfTheFacadeOnly();
    void abortWithoutCallAffectsNoLaterCall();
    void shortDeadlineEndsATrickledCall();
    void credentialsNeverReachTheDebugOutput();

private:
    // The arguments of the one request that operation sends.
    QVector<QPair<QString, QString>> sentArguments(const QString &method, const Operation &operation);

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_SsoLink::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    // The fixture's delivered host is checked before every test is pointed at 127.0.0.1.
    QCOMPARE(KOVDataBase::getSSOHost(), QString("localhost"));
    QVERIFY(SqlTest::exec("update sys.config set value='127.0.0.1' where name='sso_host'"));
}

void tst_SsoLink::init()
{
    // The port text "80" means the service port, which the setting points at the test server.
    m_server = ServiceTest::startServer();
}

void tst_SsoLink::cleanup()
{
    m_server.reset();
}

// Answers method with "{}", runs operation on a new SsoLink and returns the arguments of the
// request it added. If not exactly one request for method was added, the result is empty.
// value(n).second then gives an empty text, so the comparison fails instead of reading some other
// request.
QVector<QPair<QString, QString>> tst_SsoLink::sentArguments(const QString &method,
                                                             const Operation &operation)
{
    m_server->answerReturn(method, "{}");
    const int before = m_server->requests().size();
    SsoLink link;
    operation(link);
    const QVector<SoapTestServer::Request> seen = m_server->requests();
    if (seen.size() != before + 1 || seen.last().method != method)
        return {};
    return seen.last().arguments;
}

// Passwords appear as MD5 digests, while every other argument, the user hash included, goes out
// unchanged. Some method names differ from the facade's: userEdit sends EditUserInfo, changePass
// sends ChgUserPwd, and getHVUserBalance sends GetHvUserBalance. encrypt and decrypt add the
// encrypt code and an empty key.
void tst_SsoLink::operationsSendMethodNamespaceAndArguments_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("values");

    const QString h = UserHash;
    QTest::newRow("userLogin")
        << Operation([](SsoLink &l) { return l.userLogin("张三", "123456", "hv-7.8.6", "mc1"); })
        << "UserLogin" << QStringList{"userCode", "userPwd", "src", "mcode"}
        << QStringList{"张三", Md5Of123456, "hv-7.8.6", "mc1"};
    QTest::newRow("userLogout")
        << Operation([h](SsoLink &l) { return l.userLogout(h, "s", "mc1"); })
        << "UserLogout" << QStringList{"userHash", "src", "mcode"} << QStringList{h, "s", "mc1"};
    QTest::newRow("heartBeat")
        << Operation([h](SsoLink &l) { return l.heartBeat(h, "s", "20240101", "mc1"); })
        << "HeartBeat" << QStringList{"userHash", "src", "refreshStamp", "mcode"}
        << QStringList{h, "s", "20240101", "mc1"};
    QTest::newRow("getServerTime")
        << Operation([](SsoLink &l) { return l.getServerTime(); })
        << "GetServerTime" << QStringList{"authCode"} << QStringList{SrvtimeCode};
    QTest::newRow("encrypt")
        << Operation([h](SsoLink &l) { return l.encrypt(h); })
        << "Encrypt" << QStringList{"data", "authCode", "key"} << QStringList{h, EncryptCode, ""};
    QTest::newRow("decrypt")
        << Operation([](SsoLink &l) { return l.decrypt("c2VjcmV0"); })
        << "Decrypt" << QStringList{"data", "authCode", "key"} << QStringList{"c2VjcmV0", EncryptCode, ""};
    QTest::newRow("regSysAccount")
        << Operation([h](SsoLink &l) { return l.regSysAccount("tessaly", h, "hv-7.8.6"); })
        << "RegSysAccount" << QStringList{"sysCode", "userHash", "regsrc"}
        << QStringList{"tessaly", h, "hv-7.8.6"};
    QTest::newRow("bindSysAccount")
        << Operation([h](SsoLink &l) { return l.bindSysAccount("tessaly", "u1", "123456", h); })
        << "BindSysAccount" << QStringList{"sysCode", "bindUserCode", "bindUserPwd", "userHash"}
        << QStringList{"tessaly", "u1", Md5Of123456, h};
    QTest::newRow("getSysAccount")
        << Operation([h](SsoLink &l) { return l.getSysAccount("tessaly", h); })
        << "GetSysAccount" << QStringList{"sysCode", "userHash"} << QStringList{"tessaly", h};
    QTest::newRow("getUserSSO")
        << Operation([h](SsoLink &l) { return l.getUserSSO(h); })
        << "GetUserSSO" << QStringList{"userHash"} << QStringList{h};
    QTest::newRow("getHvPayInfo")
        << Operation([h](SsoLink &l) { return l.getHvPayInfo("2024/1/1", "2024/1/31", h); })
        << "GetHvPayInfo" << QStringList{"dateStart", "dateEnd", "userHash"}
        << QStringList{"2024/1/1", "2024/1/31", h};
    QTest::newRow("getTransferInfo, call object only")
        << Operation([h](SsoLink &) {
               return callObject([h](SSO &s) { return s.getTransferInfo("2024/1/1", "2024/1/31", h); });
           })
        << "GetTransferInfo" << QStringList{"dateStart", "dateEnd", "userHash"}
        << QStringList{"2024/1/1", "2024/1/31", h};
    QTest::newRow("userTransfer, call object only")
        << Operation([h](SsoLink &) {
               return callObject([h](SSO &s) { return s.userTransfer("a", "b", "12.5", "备注", h); });
           })
        << "UserTransfer" << QStringList{"sndsyscode", "rcvsyscode", "trsfmoney", "trsfmemo", "userHash"}
        << QStringList{"a", "b", "12.5", "备注", h};
    QTest::newRow("hvUserPay")
        << Operation([h](SsoLink &l) { return l.hvUserPay("F1", h); })
        << "HvUserPay" << QStringList{"func", "userHash"} << QStringList{"F1", h};
    QTest::newRow("userReg")
        << Operation([](SsoLink &l) {
               // The seven details become one detailInfo argument, joined by commas and ended with
               // ",END", placed between the hashed password and src.
               return l.userReg("u2", "123456", "名", "公司", "12345", "ww", "a@b.c", "010", "北京",
                                "hv-7.8.6", "mc1", "ac1", "normal");
           })
        << "UserReg" << QStringList{"userCode", "userPwd", "detailInfo", "src", "mcode", "authCode", "regType"}
        << QStringList{"u2", Md5Of123456, "名,公司,12345,ww,a@b.c,010,北京,END", "hv-7.8.6", "mc1", "ac1", "normal"};
    QTest::newRow("userEdit")
        << Operation([h](SsoLink &l) { return l.userEdit("名", "公司", "12345", "ww", "a@b.c", "010", "北京", h); })
        << "EditUserInfo" << QStringList{"detailInfo", "userHash"}
        << QStringList{"名,公司,12345,ww,a@b.c,010,北京,END", h};
    QTest::newRow("getHVUserInfo")
        << Operation([h](SsoLink &l) { return l.getHVUserInfo(h); })
        << "GetHvUserInfo" << QStringList{"userHash"} << QStringList{h};
    QTest::newRow("getHVUserBalance, call object only")
        << Operation([h](SsoLink &) { return callObject([h](SSO &s) { return s.getHVUserBalance(h); }); })
        << "GetHvUserBalance" << QStringList{"userHash"} << QStringList{h};
    // Both the old and the new password are sent as digests.
    QTest::newRow("changePass")
        << Operation([h](SsoLink &l) { return l.changePass("secret", "newpass", h); })
        << "ChgUserPwd" << QStringList{"oldPwd", "newPwd", "userHash"}
        << QStringList{"5ebe2294ecd0e0f08eab7690d2a6ee69", "e6053eb8d35e02ae40beeeacef203c1a", h};
    QTest::newRow("getSysParam")
        << Operation([](SsoLink &l) { return l.getSysParam("hv-7.8.6", "ac1"); })
        << "GetSysParam" << QStringList{"src", "authCode"} << QStringList{"hv-7.8.6", "ac1"};
}

// The reply text must come back unchanged, and receivedOnly must find this method with exactly
// these argument names and values.
void tst_SsoLink::operationsSendMethodNamespaceAndArguments()
{
    QFETCH(Operation, operation);
    QFETCH(QString, method);
    QFETCH(QStringList, names);
    QFETCH(QStringList, values);

    const QString reply = QStringLiteral(R"({"rtnCode":1,"rtnMemo":"成功"})");
    m_server->answerReturn(method, reply);
    SsoLink link;
    QCOMPARE(operation(link), reply);

    QVERIFY(ServiceTest::receivedOnly(*m_server, method, names, values));
}

void tst_SsoLink::passwordsGoOutAsGbkMd5_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("sent");

    QTest::newRow("digits") << "123456" << Md5Of123456;
    QTest::newRow("empty") << "" << Md5OfEmpty;
    QTest::newRow("Chinese, GBK bytes") << "密码" << "d2293e30f0c964c5f6242486aa8a483c";
}

// Every password reaches the service hashed exactly once, the registration's included.
void tst_SsoLink::passwordsGoOutAsGbkMd5()
{
    QFETCH(QString, password);
    QFETCH(QString, sent);

    // The password is the second argument of UserLogin and UserReg and the third of
    // BindSysAccount. ChgUserPwd carries it as both its first and second argument.
    QCOMPARE(sentArguments("UserLogin", [&](SsoLink &l) { return l.userLogin("u", password, "s", "m"); })
                     .value(1).second, sent);
    QCOMPARE(sentArguments("BindSysAccount", [&](SsoLink &l) { return l.bindSysAccount("c", "u", password, "h"); })
                     .value(2).second, sent);
    const auto change = sentArguments("ChgUserPwd", [&](SsoLink &l) { return l.changePass(password, password, "h"); });
    QCOMPARE(change.value(0).second, sent);
    QCOMPARE(change.value(1).second, sent);
    QCOMPARE(sentArguments("UserReg", [&](SsoLink &l) {
                 return l.userReg("u", password, "", "", "", "", "", "", "", "s", "m", "a", "normal");
             }).value(1).second, sent);
}

// The codes are the MD5 of the rows as they are at the call; no row is the empty text.
void tst_SsoLink::authorisationCodesFollowTheRows()
{
    // Each lambda sends one call and returns its authCode, which is the first argument of
    // GetServerTime and the second of Encrypt.
    const auto timeCode = [this] {
        return sentArguments("GetServerTime", [](SsoLink &l) { return l.getServerTime(); }).value(0).second;
    };
    const auto encryptCode = [this] {
        return sentArguments("Encrypt", [](SsoLink &l) { return l.encrypt("d"); }).value(1).second;
    };
    QCOMPARE(timeCode(), SrvtimeCode);
    QCOMPARE(encryptCode(), EncryptCode);

    // The rows are saved, then deleted, and reinserted before any comparison. A failed QCOMPARE
    // returns at once and would otherwise leave later tests without them.
    const QString srvtime = KOVDataBase::getAuthCodeSrvtime();
    const QString encrypt = KOVDataBase::getAuthCodeEncrpt();
    QVERIFY(SqlTest::exec("delete from sys.config where name in ('authcode_srvtime','authcode_encrypt')"));
    const QString timeWithoutRow = timeCode();
    const QString encryptWithoutRow = encryptCode();
    QVERIFY(SqlTest::exec("insert into sys.config values('authcode_srvtime',?)", {srvtime}));
    QVERIFY(SqlTest::exec("insert into sys.config values('authcode_encrypt',?)", {encrypt}));
    QCOMPARE(timeWithoutRow, Md5OfEmpty);
    QCOMPARE(encryptWithoutRow, Md5OfEmpty);
}

void tst_SsoLink::detailsAreInsertedOnceAsTyped_data()
{
    QTest::addColumn<QStringList>("details");
    QTest::addColumn<QString>("detailInfo");

    // The details are joined in order with commas and ",END" is appended, with no escaping or
    // further substitution. "%5" stays as typed, and a comma inside a value adds one more
    // separator to the text.
    QTest::newRow("QQ and e-mail only") << QStringList{"", "", "12345", "", "a@b.c", "", ""}
                                        << ",,12345,,a@b.c,,,END";
    QTest::newRow("place marker in a value") << QStringList{"x%5y", "", "", "", "a@b.c", "", ""}
                                             << "x%5y,,,,a@b.c,,,END";
    QTest::newRow("comma sent as it is") << QStringList{"张,三", "", "", "", "", "", "北京"}
                                         << "张,三,,,,,,北京,END";
}

// detailInfo is the third argument of UserReg and the first of EditUserInfo.
void tst_SsoLink::detailsAreInsertedOnceAsTyped()
{
    QFETCH(QStringList, details);
    QFETCH(QString, detailInfo);

    const QStringList d = details;
    QCOMPARE(sentArguments("UserReg", [&d](SsoLink &l) {
                 return l.userReg("u", "p", d[0], d[1], d[2], d[3], d[4], d[5], d[6], "s", "m", "a", "normal");
             }).value(2).second, detailInfo);
    QCOMPARE(sentArguments("EditUserInfo", [&d](SsoLink &l) {
                 return l.userEdit(d[0], d[1], d[2], d[3], d[4], d[5], d[6], "h");
             }).value(0).second, detailInfo);
}

// A SOAP fault makes the call return the empty text. The debug output is only the quoted fault
// string, without the password or the request.
void tst_SsoLink::faultGivesEmptyTextAndLogsOnlyTheFaultString()
{
    m_server->answerFault("UserLogin", "Server", "用户名或密码错误");
    SsoLink link;
    DebugCapture log;
    QCOMPARE(link.userLogin("u", "secret", "s", "m"), QString(""));
    QCOMPARE(log.text(), QString("\"用户名或密码错误\""));
}

// Two threads block on link's stalled GetUserSSO while a third reads other's slowly sent
// GetHvUserInfo. Once all three requests have arrived, a fourth thread aborts link. Both of link's
// calls must return "ABORT", while other's call still gets its full reply. The abort therefore
// reaches every pending call of that SsoLink and no other.
void tst_SsoLink::abortEndsEveryCallOfTheFacadeOnly()
{
    m_server->answerStall("GetUserSSO");
    // The other facade's answer trickles out for about a second, well past the abort.
    m_server->answerTrickle("GetHvUserInfo", R"({"rtnCode":1})", 10);
    SsoLink link;
    SsoLink other;
    QElapsedTimer clock;
    clock.start();
    // Each slot is written by one thread only and read after every thread has been waited for.
    QStringList replies = {"", "", ""};
    // Only logged through qInfo, never compared, since the timing varies from run to run.
    qint64 returnedAt[2] = {-1, -1};
    QVector<QThread *> threads;
    for (int i = 0; i < 2; ++i) {
        threads << QThread::create([&, i] {
            replies[i] = link.getUserSSO(UserHash);
            returnedAt[i] = clock.elapsed();
        });
    }
    threads << QThread::create([&] { replies[2] = other.getHVUserInfo(UserHash); });
    for (QThread *thread : threads)
        thread->start();
    QVERIFY(m_server->waitForRequests(3));

    // Written from the aborter thread.
    std::atomic<qint64> abortedAt{-1};
    std::unique_ptr<QThread> aborter(QThread::create([&] {
        abortedAt = clock.elapsed();
        link.abort();
    }));
    aborter->start();
    KOV_WAIT_THREAD(*aborter);
    for (QThread *thread : threads) {
        KOV_WAIT_THREAD(*thread);
        delete thread;
    }

    // The replies tell that the abort ended the facade's calls, not a deadline.
    QCOMPARE(replies, QStringList({"ABORT", "ABORT", R"({"rtnCode":1})"}));
    for (qint64 at : returnedAt)
        qInfo("a call returned %lld ms after the abort", at - abortedAt);
}

void tst_SsoLink::abortWithoutCallAffectsNoLaterCall()
{
    // An abort with no call pending leaves no mark, so the next call still gets its reply.
    m_server->answerReturn("GetUserSSO", "{\"rtnCode\":1}");
    SsoLink link;
    link.abort();
    QCOMPARE(link.getUserSSO(UserHash), QString("{\"rtnCode\":1}"));
}

void tst_SsoLink::shortDeadlineEndsATrickledCall()
{
    // A reply that would take minutes, each piece well within the silence limit.
    m_server->answerTrickle("UserLogout", QString(4000, 'A'), 50);
    // Set before the link is made and the short deadline chosen, and cleared right after the call
    // so it cannot leak into later tests.
    qputenv("KOV_SOAP_SHORT_DEADLINE_MS", "500");
    SsoLink link;
    link.useShortDeadline();
    QElapsedTimer clock;
    clock.start();
    const QString reply = link.userLogout(UserHash, "s", "m");
    const qint64 elapsed = clock.elapsed();
    qunsetenv("KOV_SOAP_SHORT_DEADLINE_MS");
    // The call must give the empty text, no sooner than the 500 ms deadline.
    QCOMPARE(reply, QString());
    QVERIFY2(elapsed >= 500, qPrintable(QString::number(elapsed)));
    // The client cut the answer, which takes minutes to arrive whole.
    KOV_TRY_COMPARE(m_server->cutAnswers(), 1);
}

// Neither the calls nor their replies put a secret into the debug output.
void tst_SsoLink::credentialsNeverReachTheDebugOutput()
{
    m_server->answerReturn("UserLogin", QString(R"({"rtnCode":1,"userHash":"%1"})").arg(UserHash));
    m_server->answerReturn("GetSysAccount", R"({"rtnCode":1,"userCode":"p1","userPwd":"provider-pw"})");
    m_server->answerReturn("Encrypt", R"({"rtnCode":1,"encryptData":"ENC-9d2"})");
    SsoLink link;
    DebugCapture log;
    link.userLogin("u1", "login-pw", "s", "m");
    link.getSysAccount("tessaly", UserHash);
    link.encrypt(UserHash);

    // Each text is checked separately so a failure names the one that leaked. The list covers the
    // request arguments and the reply values of all three calls, including the member name
    // userPwd.
    const QStringList secrets = {"login-pw", "155c46f5880a46536a621cfd7e11e591", UserHash,
                                 "provider-pw", "userPwd", EncryptCode, "hv2021-encrypt", "ENC-9d2"};
    for (const QString &secret : secrets)
        QVERIFY2(!log.text().contains(secret), qPrintable(secret));
}

QTEST_GUILESS_MAIN(tst_SsoLink)
#include "tst_SsoLink.moc"
