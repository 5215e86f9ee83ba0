#include <sso-client/SignedLink.h>
#include <sso-client/SsoLink.h>

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <SqlTestHelpers.h>
#include <ServiceTestHelpers.h>
#include <SoapTestServer.h>

#include <QTimer>
#include <QtTest>

#include <memory>

using namespace sso;

namespace {

const QString UserHash = QStringLiteral("uh-5c1e07");
// Only the minutes reach the signature. The row comment fills %1 with "2026-12-12 16:40", dropping
// the seconds and milliseconds here.
const QString ServerTime = QStringLiteral("2026-12-12 16:40:33.125");

} // namespace

class tst_SignedLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void signsWithTimeAndEncryptedHash_data();
    void signsWithTimeAndEncryptedHash();
    void failedCallsLeaveTheirPartEmpty();
    void linkDestroyedDuringACallEndsTheBuild_data();
    void linkDestroyedDuringACallEndsTheBuild();
    void abortOfTheLinkEndsTheBuild();

private:
    // Opened once for the whole test case and kept until the object goes.
    std::unique_ptr<DbTestFixture> m_database;
    // Replaced before each test and destroyed after it.
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_SignedLink::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    QVERIFY(SqlTest::exec("update sys.config set value='127.0.0.1' where name='sso_host'"));
}

void tst_SignedLink::init()
{
    m_server = ServiceTest::startServer();
}

void tst_SignedLink::cleanup()
{
    m_server.reset();
}

// base picks the page and authCodeUrl becomes the authcode_url setting used as the signature
// template. pageKey is sent as p. u is the Encrypt answer "a+b/c=&d" percent-encoded as
// a%2Bb%2Fc%3D%26d, so its +, /, = and & cannot break the query.
void tst_SignedLink::signsWithTimeAndEncryptedHash_data()
{
    QTest::addColumn<int>("base");
    QTest::addColumn<QString>("authCodeUrl");
    QTest::addColumn<QString>("pageKey");
    QTest::addColumn<QString>("link");

    // r = MD5 of the template's GBK bytes with %1 = "2026-12-12 16:40".
    QTest::newRow("account page")
        << int(SignedLink::AccountPage) << "hv2021-url-%1" << "index"
        << "http://localhost/sso/account.html?s=hv&r=7d7c49b8c61403356b13186b870c60c5&u=a%2Bb%2Fc%3D%26d&p=index";
    QTest::newRow("pay page, Chinese template")
        << int(SignedLink::PayPage) << "签名-%1" << "fk_wool"
        << "http://localhost/sso/pay.html?s=hv&r=ea711ca57a1336ff628e8ae54461326d&u=a%2Bb%2Fc%3D%26d&p=fk_wool";
}

void tst_SignedLink::signsWithTimeAndEncryptedHash()
{
    QFETCH(int, base);
    QFETCH(QString, authCodeUrl);
    QFETCH(QString, pageKey);
    QFETCH(QString, link);

    // The delivered template is saved and written back before any QCOMPARE. A failed comparison
    // returns from the test at once and would otherwise leave the changed row for later tests.
    const QString delivered = KOVDataBase::getAuthCodeUrl();
    QVERIFY(SqlTest::exec("update sys.config set value=? where name='authcode_url'", {authCodeUrl}));
    m_server->answerReturn("Encrypt", R"({"rtnCode":1,"encryptData":"a+b/c=&d"})");
    m_server->answerReturn("GetServerTime", QString(R"({"rtnCode":1,"serverTime":"%1"})").arg(ServerTime));
    SsoLink sso;
    const QString built = SignedLink::build(sso, SignedLink::Base(base), UserHash, pageKey);
    QVERIFY(SqlTest::exec("update sys.config set value=? where name='authcode_url'", {delivered}));

    QCOMPARE(built, link);
    // Exactly two requests: Encrypt first with the user hash as its first argument, then
    // GetServerTime.
    const QVector<SoapTestServer::Request> seen = m_server->requests();
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.at(0).method, QString("Encrypt"));
    QCOMPARE(seen.at(0).arguments.value(0).second, UserHash);
    QCOMPARE(seen.at(1).method, QString("GetServerTime"));
}

// Both calls fault, and each fault string is logged as a quoted debug message. ignoreMessage
// expects both messages, so they are not flagged as unexpected output. u is empty because Encrypt
// failed.
void tst_SignedLink::failedCallsLeaveTheirPartEmpty()
{
    m_server->answerFault("Encrypt", "Server", "加密失败");
    m_server->answerFault("GetServerTime", "Server", "时间失败");
    QTest::ignoreMessage(QtDebugMsg, "\"加密失败\"");
    QTest::ignoreMessage(QtDebugMsg, "\"时间失败\"");
    SsoLink sso;
    // The template is filled with the empty time.
    QCOMPARE(SignedLink::build(sso, SignedLink::AccountPage, UserHash, "index"),
             QString("http://localhost/sso/account.html?s=hv&r=f3cb1170ae0bffd9e4f1e81547e96175&u=&p=index"));
}

void tst_SignedLink::linkDestroyedDuringACallEndsTheBuild_data()
{
    // stalled names the call the server never answers, and sent lists the requests expected both
    // at that point and in total.
    QTest::addColumn<QString>("stalled");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("first call") << "Encrypt" << QStringList{"Encrypt"};
    QTest::newRow("second call") << "GetServerTime" << QStringList{"Encrypt", "GetServerTime"};
}

// The owner of the link (a page, a panel) is deleted while the build waits.
void tst_SignedLink::linkDestroyedDuringACallEndsTheBuild()
{
    QFETCH(QString, stalled);
    QFETCH(QStringList, sent);
    m_server->answerReturn("Encrypt", R"({"rtnCode":1,"encryptData":"e"})");
    m_server->answerReturn("GetServerTime", QString(R"({"rtnCode":1,"serverTime":"%1"})").arg(ServerTime));
    m_server->answerStall(stalled);

    // A plain QObject parent, so deleting it destroys sso as its child, as a page would.
    auto *owner = new QObject;
    auto *sso = new SsoLink;
    sso->setParent(owner);
    QTimer poll;
    // The timer can only fire while build waits with the event loop running. It deletes the owner
    // once the stalled request has arrived, and nulls owner so the delete happens once.
    connect(&poll, &QTimer::timeout, this, [&] {
        if (owner && m_server->requests().size() == sent.size()) {
            delete owner;
            owner = nullptr;
        }
    });
    poll.start(10);
    DebugCapture log;
    // After this call sso points at a destroyed object and must not be used again.
    const QString built = SignedLink::build(*sso, SignedLink::AccountPage, UserHash, "index");
    // The owner's end aborted the call: no deadline or watchdog ended it.
    QCOMPARE(DebugCapture::countTransportFaults(log.lines()), 0);
    QVERIFY(!owner);
    QCOMPARE(built, QString());
    // Gives a build that wrongly went on after the destruction time to send another request, which
    // the method list would then show.
    QTest::qWait(100);
    QStringList methods;
    for (const SoapTestServer::Request &request : m_server->requests())
        methods << request.method;
    QCOMPARE(methods, sent);
}

void tst_SignedLink::abortOfTheLinkEndsTheBuild()
{
    // Both calls stall, so only the abort can end the build. The poll aborts as soon as the first
    // request arrives.
    m_server->answerStall("Encrypt");
    m_server->answerStall("GetServerTime");
    SsoLink sso;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        if (!m_server->requests().isEmpty())
            sso.abort();
    });
    poll.start(10);
    DebugCapture log;
    QCOMPARE(SignedLink::build(sso, SignedLink::AccountPage, UserHash, "index"), QString());
    // The abort ended the call: no deadline or watchdog did.
    QCOMPARE(DebugCapture::countTransportFaults(log.lines()), 0);
    QTest::qWait(100);
    // Only Encrypt was sent: the abort stopped build before GetServerTime.
    QCOMPARE(m_server->requests().size(), 1);
}

QTEST_GUILESS_MAIN(tst_SignedLink)
#include "tst_SignedLink.moc"
