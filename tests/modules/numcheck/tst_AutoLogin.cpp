/*
 * Tests the AutoLogin thread. On a run it sends UserLogin when the account has a user code or
 * password, and adds the returned userhash to the map it reports through loginFinished(). It then
 * refreshes the server parameters with GetSysParam and stores them under the client id. init
 * points the client configuration at a fresh SOAP test server, clears that client's stored
 * parameters and queues Params as the GetSysParam answer, so each test only has to add its
 * UserLogin answer. prepare() must set account, client id and host before login() starts the
 * thread and collects the emitted maps.
 */
#include <numcheck/AutoLogin.h>

#include "NumCheckService.h"

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <SqlTestHelpers.h>
#include <TestBound.h>

#include <base/GbkMd5.h>

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using Account = QMap<QString, QString>;

namespace {

// Every field except rtnCode is expected to be stored, which is why StoredParams below omits it.
const QString Params = QStringLiteral(
    R"({"rtnCode":1,"srvStatus":"1","heartBeatTime":"30","pnumMinSize":"10","pnumMaxSize":"90"})");
const Account StoredParams{{"srvStatus", "1"}, {"heartBeatTime", "30"}, {"pnumMinSize", "10"},
                           {"pnumMaxSize", "90"}};

} // namespace

class tst_AutoLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loginAddsUserHashOnlyOnCodeOne_data();
    void loginAddsUserHashOnlyOnCodeOne();
    void refreshStoresParametersUnderTheClientId();
    void refreshIsSkippedWhenPausedOrWithoutClient_data();
    void refreshIsSkippedWhenPausedOrWithoutClient();
    void refreshWithoutParametersKeepsTheStoredOnes_data();
    void refreshWithoutParametersKeepsTheStoredOnes();
    void abortEndsAStalledLoginPromptly();
    void secretsStayOutOfTheDebugOutput();

private:
    // One run; the maps loginFinished() sent.
    QList<Account> login(AutoLogin &thread);
    void prepare(AutoLogin &thread, const Account &account, const QString &clientId = NumCheckService::ClientId);

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_AutoLogin::initTestCase()
{
    // The map is registered under the name used in the signal's signature so QSignalSpy can record
    // loginFinished() arguments.
    qRegisterMetaType<Account>("QMap<QString,QString>");
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_AutoLogin::init()
{
    m_server = std::make_unique<SoapTestServer>();
    NumCheckService::pointAt(*m_server);
    // Emptying the group first lets a skipped refresh show as an empty map.
    QVERIFY(KOVDataBase::updateSrvParam(NumCheckService::ClientId, {}));
    m_server->answerReturn("GetSysParam", Params);
}

void tst_AutoLogin::cleanup()
{
    m_server.reset();
}

void tst_AutoLogin::prepare(AutoLogin &thread, const Account &account, const QString &clientId)
{
    thread.setAccountInfo(account);
    thread.setClientID(clientId);
    thread.setHost(NumCheckService::host(), NumCheckService::port());
}

// Returns an empty list if the thread did not finish within the bound, so size checks fail instead
// of hanging.
QList<Account> tst_AutoLogin::login(AutoLogin &thread)
{
    QSignalSpy finished(&thread, &AutoLogin::loginFinished);
    thread.start();
    if (!TestBound::waitForThread(thread, QStringLiteral("the login")))
        return {};
    QList<Account> maps;
    // Each emission's first argument is the account map.
    for (const QList<QVariant> &arguments : finished)
        maps << arguments.at(0).value<Account>();
    return maps;
}

void tst_AutoLogin::loginAddsUserHashOnlyOnCodeOne_data()
{
    QTest::addColumn<QString>("answer"); // "fault" answers with a SOAP fault
    QTest::addColumn<Account>("account");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<Account>("result");

    // userpwd is the stored value, which must reach the server unchanged as userPwd.
    const Account account{{"usercode", "张三"}, {"userpwd", "5f4dcc3b"}, {"ssohash", "S"}};
    Account withHash = account;
    withHash.insert("userhash", "H");
    QTest::newRow("code 1") << R"({"rtnCode":1,"userHash":"H"})" << account
                            << QStringList{"UserLogin", "GetSysParam"} << withHash;
    Account stale = account;
    stale.insert("userhash", "old");
    // A userhash already in the input map is overwritten by the one returned.
    QTest::newRow("code 1 replaces a copied hash") << R"({"rtnCode":1,"userHash":"H"})" << stale
                                                   << QStringList{"UserLogin", "GetSysParam"} << withHash;
    // For code 0, a fault or non-JSON, the reported map equals the input and the refresh still
    // runs.
    QTest::newRow("code 0") << R"({"rtnCode":0,"userHash":"H"})" << account
                            << QStringList{"UserLogin", "GetSysParam"} << account;
    QTest::newRow("fault") << "fault" << account << QStringList{"UserLogin", "GetSysParam"} << account;
    QTest::newRow("no JSON") << "<html>" << account << QStringList{"UserLogin", "GetSysParam"} << account;
    const Account passwordOnly{{"userpwd", "5f4dcc3b"}};
    Account passwordOnlyHash = passwordOnly;
    passwordOnlyHash.insert("userhash", "H");
    // A password alone is enough to call UserLogin; userCode is then sent as an empty string.
    QTest::newRow("password without user code") << R"({"rtnCode":1,"userHash":"H"})" << passwordOnly
                                                << QStringList{"UserLogin", "GetSysParam"} << passwordOnlyHash;
    const Account nothing{{"ssohash", "S"}, {"usercode", ""}};
    // With an empty user code and no password, UserLogin is skipped and only the refresh runs.
    QTest::newRow("no user code and password") << R"({"rtnCode":1,"userHash":"H"})" << nothing
                                               << QStringList{"GetSysParam"} << nothing;
}

void tst_AutoLogin::loginAddsUserHashOnlyOnCodeOne()
{
    QFETCH(QString, answer);
    QFETCH(Account, account);
    QFETCH(QStringList, calls);
    QFETCH(Account, result);
    if (answer == "fault")
        m_server->answerFault("UserLogin", "Server", "busy");
    else
        m_server->answerReturn("UserLogin", answer);

    AutoLogin thread;
    prepare(thread, account);
    const QList<Account> maps = login(thread);
    // Exactly one loginFinished() per run, whatever the outcome.
    QCOMPARE(maps.size(), 1);
    QCOMPARE(maps.first(), result);
    QCOMPARE(NumCheckService::methods(*m_server), calls);
    // When UserLogin is called it is always the first request.
    if (calls.first() == "UserLogin") {
        const SoapTestServer::Request request = m_server->requests().first();
        // The stored password goes out unchanged.
        QCOMPARE(NumCheckService::arguments(request),
                 (Account{{"userCode", account.value("usercode")},
                          {"userPwd", account.value("userpwd")},
                          {"src", "KOV-7.8.6"}}));
    }
}

void tst_AutoLogin::refreshStoresParametersUnderTheClientId()
{
    m_server->answerReturn("UserLogin", R"({"rtnCode":1,"userHash":"H"})");
    // Another client's group, which the refresh must not touch.
    QVERIFY(KOVDataBase::updateSrvParam("dukh", {{"srvStatus", "other"}}));
    AutoLogin thread;
    prepare(thread, {{"usercode", "u"}, {"userpwd", "p"}});
    login(thread);

    const SoapTestServer::Request request = m_server->requests().last();
    QCOMPARE(request.method, QString("GetSysParam"));
    // GetSysParam is signed differently from UserLogin: src "hv-7.8.6", and authCode as the GBK
    // md5 hex of that version plus the seg auth code.
    QCOMPARE(NumCheckService::arguments(request),
             (Account{{"src", "hv-7.8.6"},
                      {"authCode", GbkMd5::hex("hv-7.8.6" + KOVDataBase::getAuthCodeSeg())}}));
    // Ensures the signature is not built from an empty auth code.
    QVERIFY(!KOVDataBase::getAuthCodeSeg().isEmpty());
    QCOMPARE(KOVDataBase::getSrvParam(NumCheckService::ClientId), StoredParams);
    QCOMPARE(KOVDataBase::getSrvParam("dukh"), (Account{{"srvStatus", "other"}}));
}

void tst_AutoLogin::refreshIsSkippedWhenPausedOrWithoutClient_data()
{
    QTest::addColumn<bool>("paused");
    QTest::addColumn<QString>("clientId");
    QTest::newRow("paused") << true << NumCheckService::ClientId;
    QTest::newRow("no client id") << false << QString();
}

// A paused thread or an empty client id skips the refresh, but the login still runs and reports.
void tst_AutoLogin::refreshIsSkippedWhenPausedOrWithoutClient()
{
    QFETCH(bool, paused);
    QFETCH(QString, clientId);
    m_server->answerReturn("UserLogin", R"({"rtnCode":1,"userHash":"H"})");
    AutoLogin thread;
    prepare(thread, {{"usercode", "u"}, {"userpwd", "p"}}, clientId);
    thread.setPause(paused);
    const QList<Account> maps = login(thread);

    // The login itself still runs and reports.
    QCOMPARE(maps.size(), 1);
    QCOMPARE(maps.first().value("userhash"), QString("H"));
    QCOMPARE(NumCheckService::methods(*m_server), QStringList{"UserLogin"});
    // Still empty as init left it, so no parameters were written.
    QVERIFY(KOVDataBase::getSrvParam(NumCheckService::ClientId).isEmpty());
}

void tst_AutoLogin::refreshWithoutParametersKeepsTheStoredOnes_data()
{
    QTest::addColumn<QString>("answer");
    // A refusal, a non-JSON answer or a fault must all leave the earlier parameters in place.
    QTest::newRow("refused") << R"({"rtnCode":0,"rtnMemo":"签名错误"})";
    QTest::newRow("no JSON") << "ABORT";
    QTest::newRow("fault") << "fault";
}

void tst_AutoLogin::refreshWithoutParametersKeepsTheStoredOnes()
{
    QFETCH(QString, answer);
    QVERIFY(KOVDataBase::updateSrvParam(NumCheckService::ClientId, StoredParams));
    if (answer == "fault")
        m_server->answerFault("GetSysParam", "Server", "busy");
    else
        m_server->answerReturn("GetSysParam", answer);
    AutoLogin thread;
    // An empty account sends no UserLogin, so only the refresh reaches the server.
    prepare(thread, {});
    login(thread);
    QCOMPARE(NumCheckService::methods(*m_server), QStringList{"GetSysParam"});
    QCOMPARE(KOVDataBase::getSrvParam(NumCheckService::ClientId), StoredParams);
}

void tst_AutoLogin::abortEndsAStalledLoginPromptly()
{
    // The server holds UserLogin open; waiting for its request ensures abort() hits a call already
    // in flight.
    m_server->answerStall("UserLogin");
    AutoLogin thread;
    prepare(thread, {{"usercode", "u"}, {"userpwd", "p"}});
    QSignalSpy finished(&thread, &AutoLogin::loginFinished);
    thread.start();
    QVERIFY(NumCheckService::waitForRequests(*m_server, 1));
    // Capturing starts after the call is under way, so only output from the abort onward is
    // counted.
    DebugCapture capture;
    thread.abort();
    KOV_WAIT_THREAD(thread);
    // The call ended on the abort: no deadline or watchdog ended it.
    QCOMPARE(DebugCapture::countTransportFaults(capture.lines()), 0);

    // The aborted login still reports once, without a userhash.
    QCOMPARE(finished.size(), 1);
    QVERIFY(!finished.first().at(0).value<Account>().contains("userhash"));
    // The refresh that follows makes its own call.
    QCOMPARE(NumCheckService::methods(*m_server), (QStringList{"UserLogin", "GetSysParam"}));
    // The follow-up refresh stored the default Params answer.
    QCOMPARE(KOVDataBase::getSrvParam(NumCheckService::ClientId), StoredParams);
}

void tst_AutoLogin::secretsStayOutOfTheDebugOutput()
{
    m_server->answerReturn("UserLogin", R"({"rtnCode":1,"userHash":"H"})");
    DebugCapture capture;
    {
        AutoLogin thread;
        prepare(thread, {{"usercode", "u"}, {"userpwd", "pw-5e1f3c"}});
        QCOMPARE(login(thread).value(0).value("userhash"), QString("H"));
    }
    const QString text = capture.text();
    QVERIFY(!text.contains("pw-5e1f3c"));
    // Word boundaries match the returned hash "H" only as a standalone token; the captured text is
    // printed on failure.
    QVERIFY2(!text.contains(QRegularExpression("\\bH\\b")), qPrintable(text));
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "FormNumchk.AutoLogin Destroyed."), 1);
}

QTEST_GUILESS_MAIN(tst_AutoLogin)
#include "tst_AutoLogin.moc"
