#include <numchk-client/NumChkLink.h>

#include <DbTestFixture.h>
#include <SoapTestServer.h>

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>

using namespace numchk;

namespace {

// Waits until the server has received count requests (the calls are then blocked in it).
bool waitForRequests(const SoapTestServer &server, int count)
{
    QElapsedTimer clock;
    clock.start();
    while (server.requests().size() < count) {
        if (clock.elapsed() > 10000)
            return false;
        QThread::msleep(5);
    }
    return true;
}

} // namespace

class tst_NumChkLink : public QObject
{
    Q_OBJECT

private slots:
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

private:
    SoapTestServer *m_server = nullptr;
};

void tst_NumChkLink::init()
{
    // The port text "80" means the service port, which the setting points at the test server.
    m_server = new SoapTestServer;
    qputenv("KOV_SERVICE_PORT", QByteArray::number(m_server->port()));
}

void tst_NumChkLink::cleanup()
{
    delete m_server;
    m_server = nullptr;
}

void tst_NumChkLink::sendsMethodNamespaceAndArgumentsInOrder()
{
    m_server->answerReturn("GetCostInfo", R"({"rtnCode":1,"rsCount":0})");
    NumChkLink link("127.0.0.1", "80");
    QCOMPARE(link.getCostInfo("2024/1/1", "2024/1/31", "hash"), QString(R"({"rtnCode":1,"rsCount":0})"));

    const SoapTestServer::Request seen = m_server->requests().first();
    QCOMPARE(seen.method, QString("GetCostInfo"));
    QCOMPARE(seen.methodNamespace, QString("http://127.0.0.1/wsdl"));
    const QVector<QPair<QString, QString>> arguments{{"dateStart", "2024/1/1"}, {"dateEnd", "2024/1/31"}, {"userHash", "hash"}};
    QCOMPARE(seen.arguments, arguments);
}

void tst_NumChkLink::faultGivesEmptyTextAndLogsFaultString()
{
    m_server->answerFault("GetCostInfo", "Server", "用户未登录");
    NumChkLink link("127.0.0.1", "80");
    QTest::ignoreMessage(QtDebugMsg, "\"用户未登录\"");
    QCOMPARE(link.getCostInfo("a", "b", "c"), QString(""));
}

void tst_NumChkLink::abortFromAnotherThreadReturnsPromptly()
{
    m_server->answerStall("GetCostInfo");
    NumChkLink link("127.0.0.1", "80");
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> abortedAt{-1};
    QThread *aborter = QThread::create([&] {
        if (waitForRequests(*m_server, 1)) {
            abortedAt = clock.elapsed();
            link.abort();
        }
    });
    aborter->start();
    const QString reply = link.getCostInfo("a", "b", "c");
    const qint64 returnedAt = clock.elapsed();
    aborter->wait();
    delete aborter;

    QCOMPARE(reply, QString("ABORT"));
    QVERIFY(abortedAt >= 0);
    QVERIFY2(returnedAt - abortedAt < 200, qPrintable(QString::number(returnedAt - abortedAt)));
}

void tst_NumChkLink::abortEndsEveryCallOfTheFacade()
{
    m_server->answerStall("GetCostInfo");
    NumChkLink link("127.0.0.1", "80");
    QStringList replies = {"", ""};
    QVector<QThread *> workers;
    for (int i = 0; i < 2; ++i) {
        workers << QThread::create([&link, &replies, i] { replies[i] = link.getCostInfo("a", "b", "c"); });
        workers.last()->start();
    }
    QVERIFY(waitForRequests(*m_server, 2));
    link.abort();
    for (QThread *worker : workers) {
        QVERIFY(worker->wait(5000));
        delete worker;
    }
    QCOMPARE(replies, QStringList({"ABORT", "ABORT"}));
}

void tst_NumChkLink::abortInsideTheWaitingLoop()
{
    m_server->answerStall("GetCostInfo");
    NumChkLink link("127.0.0.1", "80");
    QTimer::singleShot(100, [&link] { link.abort(); });
    QCOMPARE(link.getCostInfo("a", "b", "c"), QString("ABORT"));
}

void tst_NumChkLink::abortWithoutCallAffectsNoLaterCall()
{
    m_server->answerReturn("GetCostInfo", "{\"rtnCode\":1}");
    NumChkLink link("127.0.0.1", "80");
    link.abort();
    QCOMPARE(link.getCostInfo("a", "b", "c"), QString("{\"rtnCode\":1}"));
}

void tst_NumChkLink::setHostAppliesToLaterCalls()
{
    m_server->answerReturn("GetCostInfo", "{\"rtnCode\":1}");
    NumChkLink link("127.0.0.1", "12345"); // the port rule sends five digits to port 80
    link.setHost("127.0.0.1", "86");
    QCOMPARE(link.getCostInfo("a", "b", "c"), QString("{\"rtnCode\":1}"));
}

void tst_NumChkLink::emptyTextsTakeTheDatabaseDefaults()
{
    static DbTestFixture database;
    QVERIFY(database.isOpen());
    KOVDataBase::updateClientConfig({}, "127.0.0.1", "8080");
    m_server->answerReturn("GetCostInfo", "{\"rtnCode\":1}");
    NumChkLink link("", "");
    QCOMPARE(link.getCostInfo("a", "b", "c"), QString("{\"rtnCode\":1}"));
    QCOMPARE(m_server->requests().first().methodNamespace, QString("http://127.0.0.1/wsdl"));
}

QTEST_GUILESS_MAIN(tst_NumChkLink)
#include "tst_NumChkLink.moc"
