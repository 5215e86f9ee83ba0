#include <soapcall/SoapCall.h>

#include <HostileBodies.h>
#include <ScopedEnvironment.h>
#include <SoapTestServer.h>
#include <TestBound.h>

#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <QtTest>

class tst_SoapCall : public QObject
{
    Q_OBJECT

private slots:
    void servicePort_data();
    void servicePort();
    void returnsTheReturnValue();
    void labelledPlainAnswerIsRead_data();
    void labelledPlainAnswerIsRead();
    void failuresGiveEmptyTextAndLogTheFault_data();
    void failuresGiveEmptyTextAndLogTheFault();
    void cancelInsideTheWaitGivesAbort();
    void cancelAfterTheReplyKeepsIt();
    void callsNestInTheWaitingLoop();
    void callsFromWorkerThreads();
};

// Port text of one to four digits gives 86, and anything else (five digits, a letter, a leading
// blank, empty text) gives 80. A usable setting such as 4711 replaces only the 86, never the 80
// fallback. 70000 lies above the largest TCP port and x1 is not a number, so both leave 86.
void tst_SoapCall::servicePort_data()
{
    QTest::addColumn<QString>("portText");
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<int>("expected");

    QTest::newRow("80 gives the service port") << "80" << QByteArray() << 86;
    QTest::newRow("8080") << "8080" << QByteArray() << 86;
    QTest::newRow("one digit") << "0" << QByteArray() << 86;
    QTest::newRow("five digits") << "12345" << QByteArray() << 80;
    QTest::newRow("letter") << "86a" << QByteArray() << 80;
    QTest::newRow("leading blank") << " 80" << QByteArray() << 80;
    QTest::newRow("empty") << "" << QByteArray() << 80;
    QTest::newRow("setting") << "80" << QByteArray("4711") << 4711;
    QTest::newRow("setting keeps the 80 rule") << "12345" << QByteArray("4711") << 80;
    QTest::newRow("unusable setting") << "80" << QByteArray("70000") << 86;
    QTest::newRow("malformed setting") << "80" << QByteArray("x1") << 86;
}

void tst_SoapCall::servicePort()
{
    QFETCH(QString, portText);
    QFETCH(QByteArray, setting);
    QFETCH(int, expected);
    // Rows without a setting pass a null QByteArray rather than an empty one.
    const ScopedEnvironment port("KOV_SERVICE_PORT", setting.isEmpty() ? QByteArray() : setting);
    QCOMPARE(SoapCall::servicePort(portText), expected);
}

void tst_SoapCall::returnsTheReturnValue()
{
    SoapTestServer server;
    server.answerReturn("GetDealInfo", "{\"rtnCode\":1}");
    SoapCall call("127.0.0.1", server.port());
    // The namespace is built from the host, and the request goes to path /wsdl.
    QCOMPARE(call.methodNamespace(), QString("http://127.0.0.1/wsdl"));
    QCOMPARE(call.call("GetDealInfo", {{"userHash", "h"}}), QString("{\"rtnCode\":1}"));
    QCOMPARE(server.requests().first().methodNamespace, QString("http://127.0.0.1/wsdl"));
    QCOMPARE(server.requests().first().path, QString("/wsdl"));
}

void tst_SoapCall::labelledPlainAnswerIsRead_data()
{
    // Rows come from HostileBodies and supply the label column that is passed to answerEncoded
    // with an otherwise ordinary envelope.
    HostileBodies::addPlainLabelRows();
}

void tst_SoapCall::labelledPlainAnswerIsRead()
{
    QFETCH(QByteArray, label);

    SoapTestServer server;
    server.answerEncoded("GetDealInfo", label,
                         "<E:Envelope xmlns:E=\"http://schemas.xmlsoap.org/soap/envelope/\"><E:Body>"
                         "<n:GetDealInfoResponse xmlns:n=\"urn:x\"><return>{\"rtnCode\":1}</return>"
                         "</n:GetDealInfoResponse></E:Body></E:Envelope>");
    SoapCall call("127.0.0.1", server.port());
    QCOMPARE(call.call("GetDealInfo", {}), QString("{\"rtnCode\":1}"));
}

void tst_SoapCall::failuresGiveEmptyTextAndLogTheFault_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("debugLine");

    QTest::newRow("SOAP fault") << "fault" << "\"quota exceeded\"";
    QTest::newRow("refused") << "refused" << "\"Network transport error (1): Connection refused\"";
    QTest::newRow("not SOAP") << "html" << "";
}

void tst_SoapCall::failuresGiveEmptyTextAndLogTheFault()
{
    QFETCH(QString, answer);
    QFETCH(QString, debugLine);

    SoapTestServer server;
    quint16 port = server.port();
    if (answer == "fault") {
        server.answerFault("M", "Server", "quota exceeded");
    } else if (answer == "html") {
        server.answerHttp("M", 200, "text/html", "<html>busy");
    } else {
        // Listening on port 0 takes a free port, and the probe closes when this block ends, so the
        // call meets a refused connection.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    // ignoreMessage also fails the test if the line is never logged. The non-SOAP answer is
    // matched only by its XML parse error prefix.
    if (debugLine.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^\"XML parse error"));
    else
        QTest::ignoreMessage(QtDebugMsg, qPrintable(debugLine));
    SoapCall call("127.0.0.1", port);
    const QString reply = call.call("M", {});
    QVERIFY(reply.isEmpty());
}

void tst_SoapCall::cancelInsideTheWaitGivesAbort()
{
    SoapTestServer server;
    server.answerStall("M");
    SoapCall call("127.0.0.1", server.port());
    // The timer fires while call() is still waiting on the stalled answer, so the cancel arrives
    // mid-wait.
    QTimer::singleShot(100, &call, &SoapCall::onCanceled);
    // The reply tells that the cancel ended the call, not a deadline.
    QCOMPARE(call.call("M", {}), QString("ABORT"));
}

void tst_SoapCall::cancelAfterTheReplyKeepsIt()
{
    SoapTestServer server;
    server.answerReturn("M", "{\"rtnCode\":1}");
    SoapCall call("127.0.0.1", server.port());
    // A cancel that arrives once the reply text is known does not replace it.
    bool canceled = false;
    // The flag limits the cancel to one onCanceled call, even if responseProcessed is emitted
    // again.
    connect(&call, &SoapCall::responseProcessed, &call, [&] {
        if (!canceled) {
            canceled = true;
            call.onCanceled();
        }
    });
    QCOMPARE(call.call("M", {}), QString("{\"rtnCode\":1}"));
}

void tst_SoapCall::callsNestInTheWaitingLoop()
{
    SoapTestServer server;
    server.answerTrickle("Outer", "outer", 20);
    server.answerReturn("Inner", "inner");
    SoapCall outer("127.0.0.1", server.port());
    QString inner;
    // Because Outer is answered by answerTrickle, this lambda runs inside the outer call's wait.
    // The inner SoapCall starts and finishes there, and the outer reply must still come back
    // intact.
    QTimer::singleShot(50, [&] {
        SoapCall call("127.0.0.1", server.port());
        inner = call.call("Inner", {});
    });
    QCOMPARE(outer.call("Outer", {}), QString("outer"));
    QCOMPARE(inner, QString("inner"));
}

void tst_SoapCall::callsFromWorkerThreads()
{
    SoapTestServer server;
    server.answerTrickle("Slow", "slow", 10);
    server.answerReturn("Fast", "fast");
    // The vector is sized up front, so each thread writes only its own element and nothing
    // reallocates while the threads run.
    QVector<QString> replies(4);
    QVector<QThread *> threads;
    for (int i = 0; i < replies.size(); ++i) {
        threads << QThread::create([&replies, &server, i] {
            SoapCall call("127.0.0.1", server.port());
            // Even indices ask for Slow and odd ones for Fast, so the two kinds overlap.
            replies[i] = call.call(i % 2 ? "Fast" : "Slow", {{"n", QString::number(i)}});
        });
        threads.last()->start();
    }
    for (QThread *thread : threads) {
        // Each thread is waited for before it is deleted, so every reply is written before the
        // comparison.
        KOV_WAIT_THREAD(*thread);
        delete thread;
    }
    QCOMPARE(replies, QVector<QString>({"slow", "fast", "slow", "fast"}));
    QCOMPARE(server.requests().size(), 4);
}

QTEST_GUILESS_MAIN(tst_SoapCall)
#include "tst_SoapCall.moc"
