#include <soapcall/SoapHttpTransport.h>

#include <SoapTestServer.h>
#include <TestBound.h>

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QTcpServer>
#include <QtTest>

namespace {

// A fault envelope with a Server code, served with non-200 statuses to show that the body, not the
// status, decides the fault.
const QByteArray FaultBody =
    "<?xml version=\"1.0\"?><E:Envelope xmlns:E=\"http://schemas.xmlsoap.org/soap/envelope/\"><E:Body>"
    "<E:Fault><faultcode>E:Server</faultcode><faultstring>quota exceeded</faultstring></E:Fault></E:Body></E:Envelope>";
const QByteArray AnswerBody =
    "<?xml version=\"1.0\"?><E:Envelope xmlns:E=\"http://schemas.xmlsoap.org/soap/envelope/\"><E:Body>"
    "<r><return>{\"rtnCode\":1}</return></r></E:Body></E:Envelope>";

// The defaults stand for no reply at all: no fault, code Other, empty texts and zero elapsed time.
struct Outcome
{
    bool fault = false;
    int faultCode = SoapMessage::Other;
    QString faultString;
    QString returnValue;
    qint64 elapsed = 0;
};

SoapMessage request(const QString &method)
{
    SoapMessage message;
    message.setMethod(method, "http://127.0.0.1/wsdl");
    message.addMethodArgument("userHash", "h1");
    message.addMethodArgument("src", "s2");
    // Non-ASCII text and the XML characters &, < and > must reach the server unchanged, which
    // checks escaping on the way out.
    message.addMethodArgument("refreshStamp", "中文 & <3>");
    return message;
}

Outcome post(SoapHttpTransport &transport, quint16 port, const QString &method)
{
    // The spy exists before submitRequest, so a responseReady emitted at any point after
    // submission is recorded.
    QSignalSpy ready(&transport, qOverload<>(&SoapHttpTransport::responseReady));
    QElapsedTimer clock;
    clock.start();
    transport.setHost("127.0.0.1", port);
    transport.submitRequest(request(method), "/wsdl");
    Outcome outcome;
    // A timed-out wait returns the default Outcome, so the callers' checks on code, text or
    // elapsed time fail instead of reading a stale response.
    if (!TestBound::waitForSignal(ready))
        return outcome;
    outcome.elapsed = clock.elapsed();
    const SoapMessage &response = transport.getResponse();
    outcome.fault = response.isFault();
    outcome.faultCode = response.faultCode();
    outcome.faultString = response.faultString();
    outcome.returnValue = response.returnValue();
    return outcome;
}

// The probe takes a free port and closes it when it goes out of scope, so the returned port is
// expected to refuse connections.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

class tst_SoapHttpTransport : public QObject
{
    Q_OBJECT

private slots:
    void sendsRequestAsTheServiceExpects();
    void soapActionOnlyWhenSet();
    void turnsEveryAnswerIntoResponse_data();
    void turnsEveryAnswerIntoResponse();
    void refusedConnectionIsTransportError();
    void watchdogAbortsStalledRequest();
    void progressKeepsRequestAlive();
    void deadlineEndsTrickledReply();
    void replyAboveCapIsTransportError_data();
    void replyAboveCapIsTransportError();
    void limitsComeFromTheEnvironment();
    void hostAndDefaultPorts();
    void secondSignalCarriesTheResponse();
    void requestsGoThroughItsManager();
};

void tst_SoapHttpTransport::sendsRequestAsTheServiceExpects()
{
    SoapTestServer server;
    server.answerReturn("HeartBeat2", "{\"rtnCode\":1,\"rtnMemo\":\"中文\"}");
    SoapHttpTransport transport;
    const Outcome outcome = post(transport, server.port(), "HeartBeat2");

    QVERIFY(!outcome.fault);
    QCOMPARE(outcome.returnValue, QString("{\"rtnCode\":1,\"rtnMemo\":\"中文\"}"));
    QCOMPARE(server.requests().size(), 1);
    const SoapTestServer::Request seen = server.requests().first();
    QCOMPARE(seen.path, QString("/wsdl"));
    // The request must carry exactly this content type and, with no action set, no SOAPAction
    // header at all.
    QCOMPARE(seen.headers.value("content-type"), QByteArray("text/xml;charset=utf-8"));
    QVERIFY(!seen.headers.contains("soapaction"));
    QCOMPARE(seen.method, QString("HeartBeat2"));
    QCOMPARE(seen.methodNamespace, QString("http://127.0.0.1/wsdl"));
    const QVector<QPair<QString, QString>> arguments{{"userHash", "h1"}, {"src", "s2"}, {"refreshStamp", "中文 & <3>"}};
    QCOMPARE(seen.arguments, arguments);
    // All three arguments are unqualified: each has an empty namespace even though the method
    // element has one.
    QCOMPARE(seen.argumentNamespaces, QStringList({"", "", ""}));
}

void tst_SoapHttpTransport::soapActionOnlyWhenSet()
{
    SoapTestServer server;
    server.answerReturn("X", "1");
    SoapHttpTransport transport;
    transport.setAction("urn:act");
    QVERIFY(!post(transport, server.port(), "X").fault);
    QCOMPARE(server.requests().first().headers.value("soapaction"), QByteArray("urn:act"));
}

void tst_SoapHttpTransport::turnsEveryAnswerIntoResponse_data()
{
    QTest::addColumn<int>("status"); // 0: a SOAP fault from the server object
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("faultCode");
    QTest::addColumn<QString>("faultString"); // a prefix
    QTest::addColumn<QString>("returnValue");

    // A fault body counts as a Server fault under any status here (404, 403 and 503 too). A normal
    // answer counts only under 200; under 500 or 202 it becomes a Client fault with no text and no
    // return value. Non-XML bodies give an XML parse error, and 401 gives transport error 204.
    QTest::newRow("fault, HTTP 500") << 0 << QByteArray() << int(SoapMessage::Server) << "quota exceeded" << "";
    QTest::newRow("fault body, HTTP 404") << 404 << FaultBody << int(SoapMessage::Server) << "quota exceeded" << "";
    QTest::newRow("fault body, HTTP 403") << 403 << FaultBody << int(SoapMessage::Server) << "quota exceeded" << "";
    QTest::newRow("fault body, HTTP 503") << 503 << FaultBody << int(SoapMessage::Server) << "quota exceeded" << "";
    QTest::newRow("answer, HTTP 500") << 500 << AnswerBody << int(SoapMessage::Client) << "" << "";
    QTest::newRow("answer, HTTP 202") << 202 << AnswerBody << int(SoapMessage::Client) << "" << "";
    QTest::newRow("answer, HTTP 200") << 200 << AnswerBody << int(SoapMessage::Other) << "" << "{\"rtnCode\":1}";
    QTest::newRow("html, HTTP 200") << 200 << QByteArray("<html><p>maintenance") << int(SoapMessage::Client)
                                    << "XML parse error" << "";
    QTest::newRow("html, HTTP 502") << 502 << QByteArray("<html><p>Bad Gateway") << int(SoapMessage::Client)
                                    << "XML parse error" << "";
    QTest::newRow("HTTP 401") << 401 << FaultBody << int(SoapMessage::Client) << "Network transport error (204): " << "";
}

void tst_SoapHttpTransport::turnsEveryAnswerIntoResponse()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, faultCode);
    QFETCH(QString, faultString);
    QFETCH(QString, returnValue);

    SoapTestServer server;
    if (status == 0)
        server.answerFault("M", "Server", "quota exceeded");
    else
        server.answerHttp("M", status, "text/xml", body);
    SoapHttpTransport transport;
    const Outcome outcome = post(transport, server.port(), "M");

    // No row in this table expects a fault with code Other, so the fault flag can be derived from
    // the code.
    QCOMPARE(outcome.fault, faultCode != SoapMessage::Other);
    QCOMPARE(outcome.faultCode, faultCode);
    if (faultString.isEmpty())
        QVERIFY2(outcome.faultString.isEmpty(), qPrintable(outcome.faultString));
    else
        QVERIFY2(outcome.faultString.startsWith(faultString), qPrintable(outcome.faultString));
    QCOMPARE(outcome.returnValue, returnValue);
}

void tst_SoapHttpTransport::refusedConnectionIsTransportError()
{
    SoapHttpTransport transport;
    const Outcome outcome = post(transport, closedPort(), "M");
    QVERIFY(outcome.fault);
    QCOMPARE(outcome.faultCode, int(SoapMessage::Client));
    // The number in the text is the QNetworkReply error code: 1 is ConnectionRefusedError.
    QCOMPARE(outcome.faultString, QString("Network transport error (1): Connection refused"));
}

void tst_SoapHttpTransport::watchdogAbortsStalledRequest()
{
    SoapTestServer server;
    server.answerStall("M");
    SoapHttpTransport transport;
    // The second argument is the stall limit. A stalled answer must end no earlier than 300 ms,
    // aborted and reported with code 5, OperationCanceledError.
    transport.setWatchdog(100, 300);
    const Outcome outcome = post(transport, server.port(), "M");
    QCOMPARE(outcome.faultCode, int(SoapMessage::Client));
    QCOMPARE(outcome.faultString, QString("Network transport error (5): Operation canceled"));
    QVERIFY2(outcome.elapsed >= 300, qPrintable(QString::number(outcome.elapsed)));
}

void tst_SoapHttpTransport::progressKeepsRequestAlive()
{
    SoapTestServer server;
    // The 120 characters arrive in trickled pieces. The reply must succeed although it outlasts
    // the 1000 ms stall limit, so each piece has to count as progress.
    const QString text = "{\"rtnCode\":1,\"fileContent\":\"" + QString(120, 'A') + "\"}";
    server.answerTrickle("M", text, 30);
    SoapHttpTransport transport;
    // A stall limit far above the pieces' interval, so that a loaded machine's pauses stay below it.
    transport.setWatchdog(100, 1000);
    const Outcome outcome = post(transport, server.port(), "M");
    QVERIFY2(!outcome.fault, qPrintable(outcome.faultString));
    QCOMPARE(outcome.returnValue, text);
    // The answer took more than twice the stall limit, and many watchdog ticks.
    QVERIFY2(outcome.elapsed > 2000, qPrintable(QString::number(outcome.elapsed)));
}

void tst_SoapHttpTransport::deadlineEndsTrickledReply()
{
    SoapTestServer server;
    // The trickle keeps the stall watchdog satisfied, so only the 1000 ms deadline can end the
    // reply. It is reported with code 5 and its own text.
    server.answerTrickle("M", QString(4000, 'A'), 50);
    SoapHttpTransport transport;
    transport.setWatchdog(100, 300);
    transport.setDeadline(1000);
    const Outcome outcome = post(transport, server.port(), "M");
    QCOMPARE(outcome.faultCode, int(SoapMessage::Client));
    QCOMPARE(outcome.faultString, QString("Network transport error (5): no complete reply within 1000 ms"));
    QVERIFY2(outcome.elapsed >= 1000, qPrintable(QString::number(outcome.elapsed)));
}

void tst_SoapHttpTransport::replyAboveCapIsTransportError_data()
{
    QTest::addColumn<bool>("declared"); // the length is announced before the body
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("refused");

    // With a cap of 100000 bytes, 300000 announced up front and 3000000 streamed without a length
    // both exceed it, while 50000 stays below it either way.
    QTest::newRow("announced, above") << true << qint64(300000) << true;
    QTest::newRow("announced, below") << true << qint64(50000) << false;
    QTest::newRow("streamed, above") << false << qint64(3000000) << true;
    QTest::newRow("streamed, below") << false << qint64(50000) << false;
}

void tst_SoapHttpTransport::replyAboveCapIsTransportError()
{
    QFETCH(bool, declared);
    QFETCH(qint64, size);
    QFETCH(bool, refused);

    SoapTestServer server;
    if (declared)
        server.answerReturn("M", QString(int(size), 'A'));
    else
        server.answerOversized("M", size);
    SoapHttpTransport transport;
    transport.setReplyCap(100000);
    const Outcome outcome = post(transport, server.port(), "M");
    if (refused) {
        QCOMPARE(outcome.faultCode, int(SoapMessage::Client));
        QCOMPARE(outcome.faultString, QString("Network transport error (5): reply longer than 100000 bytes"));
    } else {
        QVERIFY2(!outcome.fault, qPrintable(outcome.faultString));
        // A margin of 1000 characters below size is allowed instead of an exact length.
        QVERIFY(outcome.returnValue.size() >= size - 1000);
    }
}

void tst_SoapHttpTransport::limitsComeFromTheEnvironment()
{
    SoapTestServer server;
    server.answerReturn("M", QString(3000, 'A'));
    server.answerStall("S");
    // Both variables are unset again before any request, yet the limits still apply, so they are
    // read when the transport is constructed.
    qputenv("KOV_SOAP_REPLY_CAP", "2000");
    qputenv("KOV_SOAP_DEADLINE_MS", "400");
    SoapHttpTransport transport;
    qunsetenv("KOV_SOAP_REPLY_CAP");
    qunsetenv("KOV_SOAP_DEADLINE_MS");
    QCOMPARE(post(transport, server.port(), "M").faultString,
             QString("Network transport error (5): reply longer than 2000 bytes"));
    // S stalls, so the 400 ms deadline taken from the environment ends it.
    const Outcome stalled = post(transport, server.port(), "S");
    QCOMPARE(stalled.faultString, QString("Network transport error (5): no complete reply within 400 ms"));

    // A transport built after the unset uses default limits and accepts the 3000-character reply
    // that the cap of 2000 refused.
    SoapHttpTransport defaults;
    QCOMPARE(post(defaults, server.port(), "M").returnValue, QString(3000, 'A'));
}

void tst_SoapHttpTransport::hostAndDefaultPorts()
{
    const quint16 port = closedPort();
    {
        SoapHttpTransport transport;
        // Port 0 means the scheme's default: 80 for plain HTTP and, with the secure flag, 443 for
        // HTTPS. The reply exists right after submitRequest, so its URL can be read without
        // waiting.
        transport.setHost("127.0.0.1", 0);
        transport.submitRequest(request("M"), "/wsdl");
        QCOMPARE(transport.networkReply()->url(), QUrl("http://127.0.0.1:80/wsdl"));
    }
    {
        SoapHttpTransport transport;
        transport.setHost("127.0.0.1", true, 0);
        transport.submitRequest(request("M"), "/wsdl");
        QCOMPARE(transport.networkReply()->url(), QUrl("https://127.0.0.1:443/wsdl"));
    }
    SoapHttpTransport transport;
    transport.setHost("127.0.0.1", port);
    transport.submitRequest(request("M"), "/other");
    QCOMPARE(transport.networkReply()->url().toString(), QString("http://127.0.0.1:%1/other").arg(port));
}

void tst_SoapHttpTransport::secondSignalCarriesTheResponse()
{
    SoapTestServer server;
    server.answerReturn("HeartBeat2", "{\"rtnCode\":1}");
    SoapHttpTransport transport;
    QStringList order;
    QString carried;
    // The parameterless responseReady must fire before the overload carrying the SoapMessage, and
    // the carried message must match getResponse.
    connect(&transport, qOverload<>(&SoapHttpTransport::responseReady), this,
            [&order] { order << "ready"; });
    connect(&transport, qOverload<const SoapMessage &>(&SoapHttpTransport::responseReady), this,
            [&order, &carried](const SoapMessage &response) {
                order << "ready(response)";
                carried = response.returnValue();
            });
    QCOMPARE(post(transport, server.port(), "HeartBeat2").returnValue, QString("{\"rtnCode\":1}"));
    QCOMPARE(order, QStringList({"ready", "ready(response)"}));
    QCOMPARE(carried, transport.getResponse().returnValue());
}

void tst_SoapHttpTransport::requestsGoThroughItsManager()
{
    SoapTestServer server;
    server.answerReturn("X", "1");
    SoapHttpTransport transport;
    QNetworkAccessManager *manager = transport.networkAccessManager();
    QVERIFY(manager);
    // The transport owns its QNetworkAccessManager as a Qt child, and a submitted request's reply
    // comes from that manager.
    QCOMPARE(manager->parent(), &transport);
    transport.setHost("127.0.0.1", server.port());
    transport.submitRequest(request("X"), "/wsdl");
    QVERIFY(transport.networkReply());
    QCOMPARE(transport.networkReply()->manager(), manager);
    // The spy is created after submitRequest and still catches the signal, because the reply only
    // completes once the event loop runs.
    QSignalSpy ready(&transport, qOverload<>(&SoapHttpTransport::responseReady));
    KOV_WAIT_SIGNAL(ready);
}

QTEST_GUILESS_MAIN(tst_SoapHttpTransport)
#include "tst_SoapHttpTransport.moc"
