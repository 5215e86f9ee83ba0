/*
 * Tests the AutoHeartBeat thread against a SOAP test server. Each test queues HeartBeat2 answers,
 * sets the account map and runs one heartbeat through beat(). It then checks the requests received
 * and how often userStateChanged() was emitted. A fresh server per test, pointed at by the client
 * configuration, keeps queued answers and recorded requests from leaking between tests. One thread
 * object is reused across several beats to show the refresh stamp it carries from run to run.
 */
#include <numcheck/AutoHeartBeat.h>

#include "NumCheckService.h"

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <TestBound.h>

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using Account = QMap<QString, QString>;

class tst_AutoHeartBeat : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void noCallWithoutUserHash_data();
    void noCallWithoutUserHash();
    void stampOfTheLastSuccessGoesWithTheNext();
    void userStateChangesOnlyOnRefreshParamOne_data();
    void userStateChangesOnlyOnRefreshParamOne();
    void destructorLogs();

private:
    // One heartbeat; how often userStateChanged() came.
    int beat(AutoHeartBeat &thread);
    // The refreshStamp argument of the latest request; callers only use it after at least one
    // request was sent.
    QString lastStamp() const;

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_AutoHeartBeat::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_AutoHeartBeat::init()
{
    m_server = std::make_unique<SoapTestServer>();
    NumCheckService::pointAt(*m_server);
}

void tst_AutoHeartBeat::cleanup()
{
    m_server.reset();
}

int tst_AutoHeartBeat::beat(AutoHeartBeat &thread)
{
    // The host and port are read back from the client configuration that pointAt() stored.
    thread.setHost(NumCheckService::host(), NumCheckService::port());
    // The spy is attached before start() so an emission early in the run is not missed.
    QSignalSpy changed(&thread, &AutoHeartBeat::userStateChanged);
    thread.start();
    // -1 marks a thread that outlived the test bound, so it can never equal an expected count of
    // 0.
    if (!TestBound::waitForThread(thread, QStringLiteral("the heartbeat")))
        return -1;
    return changed.size();
}

QString tst_AutoHeartBeat::lastStamp() const
{
    return NumCheckService::argument(m_server->requests().last(), "refreshStamp");
}

void tst_AutoHeartBeat::noCallWithoutUserHash_data()
{
    QTest::addColumn<Account>("account");
    QTest::newRow("logged out") << Account();
    // The three rows lack a usable userhash: no keys at all, no userhash key, and an empty
    // userhash value.
    QTest::newRow("service login failed") << Account{{"usercode", "u"}, {"ssohash", "S"}};
    QTest::newRow("empty hash") << Account{{"usercode", "u"}, {"userhash", ""}};
}

void tst_AutoHeartBeat::noCallWithoutUserHash()
{
    QFETCH(Account, account);
    m_server->answerReturn("HeartBeat2", R"({"rtnCode":1,"refreshStamp":"s1","refreshParam":"1"})");
    AutoHeartBeat thread;
    thread.setAccountInfo(account);
    QCOMPARE(beat(thread), 0);
    QVERIFY(m_server->requests().isEmpty());
}

void tst_AutoHeartBeat::stampOfTheLastSuccessGoesWithTheNext()
{
    AutoHeartBeat thread;
    thread.setAccountInfo({{"userhash", "H1"}});
    m_server->answerReturn("HeartBeat2", R"({"rtnCode":1,"refreshStamp":"s1","refreshParam":"0"})");
    beat(thread);
    const SoapTestServer::Request first = m_server->requests().first();
    // The first heartbeat sends an empty refreshStamp and src "KOV-7.8.6".
    QCOMPARE(NumCheckService::arguments(first),
             (Account{{"userHash", "H1"}, {"src", "KOV-7.8.6"}, {"refreshStamp", ""}}));

    // A failed heartbeat keeps the stamp.
    m_server->answerReturn("HeartBeat2", R"({"rtnCode":0,"refreshStamp":"bad"})");
    // The rtnCode 0 reply carries "bad", yet the next request still sends "s1".
    beat(thread);
    QCOMPARE(lastStamp(), QString("s1"));
    m_server->answerFault("HeartBeat2", "Server", "down");
    beat(thread);
    QCOMPARE(lastStamp(), QString("s1"));

    // A logout and a new login keep it too.
    thread.setAccountInfo({});
    beat(thread);
    // Still three requests: with an empty account the beat sends nothing.
    QCOMPARE(m_server->requests().size(), 3);
    thread.setAccountInfo({{"userhash", "H2"}});
    m_server->answerReturn("HeartBeat2", R"({"rtnCode":1,"refreshStamp":"s2"})");
    beat(thread);
    // A new userhash does not reset the stamp; "s1" goes out, and "s2" from this reply appears
    // only in the following request.
    QCOMPARE(lastStamp(), QString("s1"));
    QCOMPARE(NumCheckService::argument(m_server->requests().last(), "userHash"), QString("H2"));
    beat(thread);
    QCOMPARE(lastStamp(), QString("s2"));
}

void tst_AutoHeartBeat::userStateChangesOnlyOnRefreshParamOne_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("changes");
    // "10" emits once and "01" does not, so the leading character decides, not the numeric value
    // or an exact match. At most one emission occurs per beat.
    QTest::newRow("1") << R"({"rtnCode":1,"refreshStamp":"s","refreshParam":"1"})" << 1;
    QTest::newRow("1 and more") << R"({"rtnCode":1,"refreshStamp":"s","refreshParam":"10"})" << 1;
    QTest::newRow("0") << R"({"rtnCode":1,"refreshStamp":"s","refreshParam":"01"})" << 0;
    QTest::newRow("empty") << R"({"rtnCode":1,"refreshStamp":"s","refreshParam":""})" << 0;
    QTest::newRow("absent") << R"({"rtnCode":1,"refreshStamp":"s"})" << 0;
    // A failed heartbeat never emits, even with refreshParam "1".
    QTest::newRow("failed heartbeat") << R"({"rtnCode":0,"refreshStamp":"s","refreshParam":"1"})" << 0;
}

void tst_AutoHeartBeat::userStateChangesOnlyOnRefreshParamOne()
{
    QFETCH(QString, reply);
    QFETCH(int, changes);
    m_server->answerReturn("HeartBeat2", reply);
    AutoHeartBeat thread;
    thread.setAccountInfo({{"userhash", "H"}});
    QCOMPARE(beat(thread), changes);
}

void tst_AutoHeartBeat::destructorLogs()
{
    DebugCapture capture;
    // The thread is created and destroyed without being started; the destructor must write exactly
    // one system line.
    delete new AutoHeartBeat;
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "FormNumchk.AutoHeartBeat Destroyed."), 1);
}

QTEST_GUILESS_MAIN(tst_AutoHeartBeat)
#include "tst_AutoHeartBeat.moc"
