/*
 * Checks SoapMessage in both directions: building an RPC-style request envelope as XML text, and
 * reading an answer body into the fault flag, fault code, fault string and return value. The
 * request test parses the generated text with a namespace-aware QDomDocument and walks from
 * envelope to body, method and arguments. The answer test is table driven: each row gives a body
 * plus the expected result of setContent and of the four accessors. A last test shows that setting
 * a fault code on a parsed answer makes it a fault until clear().
 */
#include <soapcall/SoapMessage.h>

#include <QDomDocument>
#include <QtTest>

class tst_SoapMessage : public QObject
{
    Q_OBJECT

private slots:
    void buildsRpcRequest();
    void readsAnswer_data();
    void readsAnswer();
    void faultCodeTurnsAnswerIntoFault();
};

void tst_SoapMessage::buildsRpcRequest()
{
    SoapMessage message;
    message.setMethod("GetCostInfo", "http://example.test/wsdl");
    message.addMethodArgument("dateStart", "2024/1/1");
    message.addMethodArgument("memo", "<&> 中文");
    const QString xml = message.toXmlString();
    // The generated text must be a single line with no line breaks.
    QVERIFY(!xml.contains('\n'));

    QDomDocument document;
    // The second argument turns on namespace processing, so localName and namespaceURI are filled
    // in below.
    QVERIFY(document.setContent(xml, true));
    const QDomElement envelope = document.documentElement();
    QCOMPARE(envelope.localName(), QString("Envelope"));
    QCOMPARE(envelope.namespaceURI(), QString("http://schemas.xmlsoap.org/soap/envelope/"));
    // The envelope's first child is the body, and the method element is the body's first child.
    const QDomElement method = envelope.firstChildElement().firstChildElement();
    QCOMPARE(method.localName(), QString("GetCostInfo"));
    QCOMPARE(method.namespaceURI(), QString("http://example.test/wsdl"));
    const QDomElement first = method.firstChildElement();
    QCOMPARE(first.tagName(), QString("dateStart"));
    // Arguments carry no namespace even though the method element does.
    QVERIFY(first.namespaceURI().isEmpty());
    QCOMPARE(first.text(), QString("2024/1/1"));
    // Markup characters and non-ASCII text survive the round trip, and no third argument follows.
    QCOMPARE(first.nextSiblingElement().text(), QString("<&> 中文"));
    QVERIFY(first.nextSiblingElement().nextSiblingElement().isNull());
}

void tst_SoapMessage::readsAnswer_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("fault");
    QTest::addColumn<int>("faultCode");
    QTest::addColumn<QString>("faultString");
    QTest::addColumn<QString>("returnValue");

    const QByteArray head = "<?xml version=\"1.0\"?><E:Envelope xmlns:E=\"http://schemas.xmlsoap.org/soap/envelope/\">";
    // Attributes on return, here a prefixed type, do not change the value read.
    QTest::newRow("return value") << head + "<E:Body><n:XResponse xmlns:n=\"urn:x\"><return xmlns:t=\"urn:t\" "
                                            "t:type=\"string\">{\"rtnCode\":1}</return></n:XResponse></E:Body></E:Envelope>"
                                  << false << int(SoapMessage::Other) << "" << "{\"rtnCode\":1}";
    // The header is skipped. With no return element, the text of the response's first child is
    // taken, with entities decoded, so a&amp;b reads as a&b and the sibling w is ignored.
    QTest::newRow("header before body") << head + "<E:Header/><E:Body><r><v>a&amp;b</v><w>c</w></r></E:Body></E:Envelope>"
                                        << false << int(SoapMessage::Other) << "" << "a&b";
    // A return element holding child elements, or text mixed with an element, gives an empty value
    // but no fault.
    QTest::newRow("return holding elements") << head + "<E:Body><r><return><a>{\"rtnCode\":</a><b>1}</b></return></r>"
                                                       "</E:Body></E:Envelope>"
                                             << false << int(SoapMessage::Other) << "" << "";
    QTest::newRow("return holding text and an element") << head + "<E:Body><r><return>{\"rtnCode\":1}<x/></return></r>"
                                                                  "</E:Body></E:Envelope>"
                                                        << false << int(SoapMessage::Other) << "" << "";
    QTest::newRow("no return value") << head + "<E:Body><r/></E:Body></E:Envelope>"
                                     << false << int(SoapMessage::Other) << "" << "";
    // The envelope prefix on faultcode is dropped, and a dotted suffix such as .Auth does not stop
    // Client being recognised. An unknown code still marks a fault, with code Other.
    QTest::newRow("server fault") << head + "<E:Body><E:Fault><faultcode>E:Server</faultcode>"
                                            "<faultstring>database down</faultstring></E:Fault></E:Body></E:Envelope>"
                                  << true << int(SoapMessage::Server) << "database down" << "";
    QTest::newRow("dotted client fault") << head + "<E:Body><E:Fault><faultcode>E:Client.Auth</faultcode>"
                                                   "<faultstring>no</faultstring></E:Fault></E:Body></E:Envelope>"
                                         << true << int(SoapMessage::Client) << "no" << "";
    QTest::newRow("unknown fault code") << head + "<E:Body><E:Fault><faultcode>Oops</faultcode>"
                                                  "<faultstring>x</faultstring></E:Fault></E:Body></E:Envelope>"
                                        << true << int(SoapMessage::Other) << "x" << "";
    // A faultString of * means any nonempty text. These rows fail setContent and become Client
    // faults: non-XML, JSON, a root outside the SOAP namespace and an envelope with no body.
    QTest::newRow("not xml") << QByteArray("<html><body>Bad Gateway") << true << int(SoapMessage::Client) << "*" << "";
    QTest::newRow("json body") << QByteArray("{\"rtnCode\":1}") << true << int(SoapMessage::Client) << "*" << "";
    QTest::newRow("other root") << QByteArray("<Envelope><Body/></Envelope>") << true << int(SoapMessage::Client) << "*" << "";
    QTest::newRow("no body") << head + "</E:Envelope>" << true << int(SoapMessage::Client) << "*" << "";
    // Envelope, body, response and return value are four levels; 28 more reach the limit.
    const QByteArray deep = QByteArray("<a>").repeated(28) + QByteArray("</a>").repeated(28);
    QTest::newRow("nested to the depth limit") << head + "<E:Body><r><return>" + deep + "</return></r></E:Body></E:Envelope>"
                                               << false << int(SoapMessage::Other) << "" << "";
    QTest::newRow("nested one level deeper") << head + "<E:Body><r><return><b>" + deep + "</b></return></r></E:Body></E:Envelope>"
                                             << true << int(SoapMessage::Client) << "*" << "";
    // head.left(21) is the XML declaration, so the DOCTYPE with its entity sits between that and
    // the envelope, and the whole body is refused.
    QTest::newRow("document type declaration")
        << head.left(21) + "<!DOCTYPE E:Envelope [<!ENTITY e \"x\">]>" + head.mid(21)
               + "<E:Body><r><v>&e;</v></r></E:Body></E:Envelope>"
        << true << int(SoapMessage::Client) << "*" << "";
}

void tst_SoapMessage::readsAnswer()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, fault);
    QFETCH(int, faultCode);
    QFETCH(QString, faultString);
    QFETCH(QString, returnValue);

    SoapMessage message;
    // setContent returns false only for rows marked with *, the bodies that cannot be read as a
    // SOAP answer. A fault envelope still parses successfully.
    QCOMPARE(message.setContent(body), !fault || faultString != "*");
    QCOMPARE(message.isFault(), fault);
    QCOMPARE(int(message.faultCode()), faultCode);
    if (faultString == "*")
        QVERIFY(!message.faultString().isEmpty());
    else
        QCOMPARE(message.faultString(), faultString);
    QCOMPARE(message.returnValue(), returnValue);
}

void tst_SoapMessage::faultCodeTurnsAnswerIntoFault()
{
    SoapMessage message;
    QVERIFY(message.setContent("<E:Envelope xmlns:E=\"http://schemas.xmlsoap.org/soap/envelope/\"><E:Body>"
                               "<r><v>1</v></r></E:Body></E:Envelope>"));
    QVERIFY(!message.isFault());
    // Setting a fault code on a parsed answer makes it a fault and hides its return value. The
    // fault string is set separately, and clear() brings the message back to no fault.
    message.setFaultCode(SoapMessage::Client);
    QVERIFY(message.isFault());
    QCOMPARE(message.faultCode(), SoapMessage::Client);
    QCOMPARE(message.returnValue(), QString());
    message.setFaultString("Network transport error (5): Operation canceled");
    QCOMPARE(message.faultString(), QString("Network transport error (5): Operation canceled"));
    message.clear();
    QVERIFY(!message.isFault());
}

QTEST_GUILESS_MAIN(tst_SoapMessage)
#include "tst_SoapMessage.moc"
