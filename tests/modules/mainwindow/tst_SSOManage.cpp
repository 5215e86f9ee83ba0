/*
 * Exercises SSOManage, a thread started with a user's hash: it asks GetUserSSO which provider
 * systems the user has, fetches GetSysAccount for each system code it knows, and emits
 * accountInfoUpdated once with two account maps, or emits message instead when the list is
 * refused. Each test gets a fresh server from init, starts the object and joins its thread with
 * KOV_WAIT_THREAD before reading the signal spies. An abort during a stalled call must end the
 * thread with neither signal.
 */
#include <mainwindow/SSOManage_p.h>

#include "MainTestHelpers.h"

#include <DbTestFixture.h>
#include <SoapTestServer.h>
#include <TestBound.h>

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace MainTest;

using AccountMap = QMap<QString, QString>;

class tst_SSOManage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void fetchesTheListedProviderAccounts_data();
    void fetchesTheListedProviderAccounts();
    void refusedServiceListGivesNoAccounts();
    void abortEndsAStalledCallSilently();

private:
    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_SSOManage::initTestCase()
{
    qRegisterMetaType<AccountMap>("QMap<QString,QString>");
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_SSOManage::init()
{
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(pointServicesAt(*m_server));
    // GetSysAccount is answered by the value of its sysCode argument, so each system gets its own
    // account.
    m_server->answerReturn(QStringLiteral("GetSysAccount"), QStringLiteral("sysCode"), QStringLiteral("1"),
                           reply(1, QStringLiteral(",\"userCode\":\"t-user\",\"userPwd\":\"t-pw\"")));
    m_server->answerReturn(QStringLiteral("GetSysAccount"), QStringLiteral("sysCode"), QStringLiteral("2"),
                           reply(1, QStringLiteral(",\"userCode\":\"d-user\",\"userPwd\":\"d-pw\"")));
}

void tst_SSOManage::fetchesTheListedProviderAccounts_data()
{
    QTest::addColumn<QString>("systems"); // the rows of GetUserSSO
    QTest::addColumn<AccountMap>("tessaly");
    QTest::addColumn<AccountMap>("dunmere");

    const AccountMap first = {{"usercode", "t-user"}, {"userpwd", "t-pw"}};
    const AccountMap second = {{"usercode", "d-user"}, {"userpwd", "d-pw"}};
    QTest::newRow("first only") << ",\"0\":{\"sysCode\":\"1\"}" << first << AccountMap();
    // The rows list system 2 before system 1, yet the first map still holds system 1's account:
    // the signal's argument order follows the system code, not the order of the rows.
    QTest::newRow("both") << ",\"0\":{\"sysCode\":\"2\"},\"1\":{\"sysCode\":\"1\"}" << first << second;
    // An unknown code or an empty list still emits once, with two maps that hold only the hash.
    QTest::newRow("other system") << ",\"0\":{\"sysCode\":\"5\"}" << AccountMap() << AccountMap();
    QTest::newRow("none") << "" << AccountMap() << AccountMap();
}

void tst_SSOManage::fetchesTheListedProviderAccounts()
{
    QFETCH(QString, systems);
    QFETCH(AccountMap, tessaly);
    QFETCH(AccountMap, dunmere);
    m_server->answerReturn(QStringLiteral("GetUserSSO"), reply(1, systems));

    SSOManage manage(QStringLiteral("hash-A"));
    QSignalSpy updated(&manage, &SSOManage::accountInfoUpdated);
    manage.start();
    KOV_WAIT_THREAD(manage);
    QCOMPARE(updated.size(), 1);
    // The hash is added to both expected maps, empty ones included, so an unlisted system's map is
    // exactly {ssohash}.
    tessaly.insert(QStringLiteral("ssohash"), QStringLiteral("hash-A"));
    dunmere.insert(QStringLiteral("ssohash"), QStringLiteral("hash-A"));
    QCOMPARE(updated.at(0).at(0).value<AccountMap>(), tessaly);
    QCOMPARE(updated.at(0).at(1).value<AccountMap>(), dunmere);
    // Exactly one GetUserSSO request went out, and its only argument was the hash.
    QCOMPARE(sent(*m_server, QStringLiteral("GetUserSSO")), QVector<QStringList>{{"hash-A"}});
}

void tst_SSOManage::refusedServiceListGivesNoAccounts()
{
    m_server->answerReturn(QStringLiteral("GetUserSSO"), reply(0));
    SSOManage manage(QStringLiteral("hash-A"));
    QSignalSpy updated(&manage, &SSOManage::accountInfoUpdated);
    QSignalSpy message(&manage, &SSOManage::message);
    manage.start();
    KOV_WAIT_THREAD(manage);
    // A refused list emits no accounts, only the message text compared below.
    QCOMPARE(updated.size(), 0);
    QCOMPARE(message.size(), 1);
    QCOMPARE(message.at(0).at(0).toString(), QStringLiteral("获取登录信息失败!"));
}

void tst_SSOManage::abortEndsAStalledCallSilently()
{
    m_server->answerStall(QStringLiteral("GetUserSSO"));
    SSOManage manage(QStringLiteral("hash-A"));
    QSignalSpy updated(&manage, &SSOManage::accountInfoUpdated);
    QSignalSpy message(&manage, &SSOManage::message);
    manage.start();
    // Waiting for the request to arrive makes the abort land while the call is stalled rather than
    // before it starts.
    QVERIFY(m_server->waitForRequests(1));
    manage.abort();
    KOV_WAIT_THREAD(manage);
    QCOMPARE(updated.size() + message.size(), 0);
}

QTEST_GUILESS_MAIN(tst_SSOManage)
#include "tst_SSOManage.moc"
