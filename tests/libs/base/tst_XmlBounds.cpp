#include <base/XmlBounds.h>

#include <HostileBodies.h>

#include <QBuffer>
#include <QByteArray>
#include <QDomDocument>
#include <QTextCodec>
#include <QXmlInputSource>
#include <QtTest>

class tst_XmlBounds : public QObject
{
    Q_OBJECT

private slots:
    void shapeOfTheDocument_data();
    void shapeOfTheDocument();
    void nodesToTheLimit_data();
    void nodesToTheLimit();
    void answerIsCountedAsTheDomParserDecodesIt_data();
    void answerIsCountedAsTheDomParserDecodesIt();
    void declaredEncodingIsTheOneTheDomParserTakes_data();
    void declaredEncodingIsTheOneTheDomParserTakes();
    void encodingQtDoesNotKnowIsReadAsTheDomParserReadsIt_data();
    void encodingQtDoesNotKnowIsReadAsTheDomParserReadsIt();
    void hostileBodyIsCountedInOnePass_data();
    void hostileBodyIsCountedInOnePass();
    void widestBodyOfTheTableIsAtTheLimits();
};

namespace {

// depth elements nested in one another around a text.
QByteArray nested(int depth)
{
    return QByteArray("<a>").repeated(depth) + "text" + QByteArray("</a>").repeated(depth);
}

// An element of count attributes; their values hold the other quote and ">".
QByteArray wide(int count)
{
    QByteArray element("<w");
    for (int i = 0; i < count; ++i)
        element += " a" + QByteArray::number(i) + (i % 2 ? "='\">'" : "=\"'>\"");
    return element + "/>";
}

const QByteArray wideProblem = "XML refused: an element with more than 64 attributes";

QByteArray encoded(const char *codec, const QString &text)
{
    return QTextCodec::codecForName(codec)->fromUnicode(text);
}

// The problem, as its start, or "" when accepted.
void checkProblem(const QString &found, const QString &problem)
{
    QVERIFY2(problem.isEmpty() ? found.isEmpty() : found.startsWith(problem), qPrintable(found));
}

// The characters QDomDocument::setContent(QByteArray) reads from data: its input source over a
// buffer of the bytes.
QString domCharacters(const QByteArray &data)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QBuffer buffer;
    buffer.setData(data);
    QXmlInputSource source(&buffer);
    QString text;
    for (QChar c = source.next(); c.unicode() != QXmlInputSource::EndOfDocument; c = source.next()) {
        if (c.unicode() != QXmlInputSource::EndOfData)
            text += c;
    }
    QT_WARNING_POP
    return text;
}

// The nodes below parent, attributes included.
int domNodes(const QDomNode &parent)
{
    int nodes = 0;
    for (QDomNode node = parent.firstChild(); !node.isNull(); node = node.nextSibling())
        nodes += 1 + node.attributes().count() + domNodes(node);
    return nodes;
}

} // namespace

// What every frame refuses or accepts alike (the frames differ only in their number of nodes,
// which nodesOfTheFrame checks).
void tst_XmlBounds::shapeOfTheDocument_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("problem"); // the start of the reason; "" when accepted

    QTest::newRow("nested to the limit") << nested(XmlBounds::MaxDepth) << "";
    QTest::newRow("one level over the limit") << nested(XmlBounds::MaxDepth + 1)
                                              << "XML refused: elements nested deeper than 32 levels";
    QTest::newRow("many siblings on one level")
        << "<r>" + QByteArray("<a><b/></a>").repeated(1000) + "</r>" << "";
    QTest::newRow("declaration, comment and processing instruction")
        << QByteArray("<?xml version=\"1.0\" encoding=\"GBK\"?><!-- c --><?pi x?><r>\xd6\xd0</r>") << "";
    QTest::newRow("the five predefined entities and character references")
        << QByteArray("<r a=\"&quot;\">&lt;&gt;&amp;&apos;&#20013;&#x6587;</r>") << "";
    QTest::newRow("DOCTYPE without a subset") << QByteArray("<!DOCTYPE r><r/>")
                                              << "XML refused: a document type declaration";
    QTest::newRow("internal entity") << QByteArray("<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>")
                                     << "XML refused: a document type declaration";
    QTest::newRow("external entity")
        << QByteArray("<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><r>&e;</r>")
        << "XML refused: a document type declaration";
    QTest::newRow("external DTD") << QByteArray("<!DOCTYPE r SYSTEM \"http://evil.example/r.dtd\"><r/>")
                                  << "XML refused: a document type declaration";
    QTest::newRow("undeclared entity") << QByteArray("<r>&e;</r>") << "XML parse error: ";
    QTest::newRow("unclosed") << QByteArray("<r><a></r>") << "XML parse error: ";
    QTest::newRow("empty") << QByteArray() << "XML parse error: ";
    // Where the streaming reader would refuse them.
    QTest::newRow("declared version 1.1 and an encoding name of no codec, as the DOM parser takes them")
        << QByteArray("<?xml version=\"1.1\" encoding=\"no such codec\"?><r/>") << "";

    QTest::newRow("attributes to the limit, quotes and > in their values")
        << "<r>" + wide(XmlBounds::MaxAttributes) + "</r>" << "";
    QTest::newRow("one attribute over the limit")
        << "<r>" + wide(XmlBounds::MaxAttributes + 1) + "</r>" << QString(wideProblem);
    QTest::newRow("attributes over the limit on the root")
        << wide(XmlBounds::MaxAttributes + 1) << QString(wideProblem);
    // The DOM parser reads the configuration documents without namespaces and takes the SOAP
    // answers' undeclared prefixes as they are.
    QTest::newRow("undeclared prefixes of elements and attributes")
        << QByteArray("<x:r x:a=\"1\"><y:banner_ad y:website_url=\"u\">t</y:banner_ad></x:r>") << "";
    // What is no markup counts nothing: an element over the limit of attributes and more
    // elements than any frame admits, in a comment, a CDATA section, a processing instruction
    // and values, make four nodes.
    const QByteArray hidden = wide(XmlBounds::MaxAttributes + 1)
                              + QByteArray("<a/>").repeated(XmlBounds::MaxNodes);
    QTest::newRow("markup in comments, CDATA sections and processing instructions")
        << "<r><!--" + hidden + "--><![CDATA[" + hidden + "]]><?pi " + hidden + "?></r>" << "";
    QTest::newRow("markup in values")
        << "<r a=\"" + QByteArray("a='' b='' /&gt;").repeated(XmlBounds::MaxNodes) + "\"/>"
        << "";
}

void tst_XmlBounds::shapeOfTheDocument()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, problem);

    // As bytes (a SOAP answer) and as decoded text (the configuration documents).
    checkProblem(XmlBounds::problem(document), problem);
    if (!document.contains("GBK"))
        checkProblem(XmlBounds::problem(QString::fromUtf8(document)), problem);
}

// Elements, attributes, texts, comments, CDATA sections and processing instructions are nodes
// of the DOM, each counted as one: up to the limit is accepted, one more refused. At the limit
// the DOM parser keeps as many.
void tst_XmlBounds::nodesToTheLimit_data()
{
    QTest::addColumn<QByteArray>("unit");
    QTest::addColumn<int>("nodes"); // of one unit

    QTest::newRow("elements") << QByteArray("<a/>") << 1;
    QTest::newRow("attributes") << QByteArray("<a b=\"\" c='' d=\"'\"/>") << 4;
    QTest::newRow("texts") << QByteArray("x<a/>") << 2;
    QTest::newRow("texts with references") << QByteArray("a&amp;b&#60;c<a/>") << 2;
    QTest::newRow("blanks, no text") << QByteArray(" \r\n\t<a/>") << 1;
    QTest::newRow("comments") << QByteArray("<!-- -->") << 1;
    QTest::newRow("CDATA sections") << QByteArray("<![CDATA[x]]>") << 1;
    QTest::newRow("processing instructions") << QByteArray("<?pi x?>") << 1;
}

void tst_XmlBounds::nodesToTheLimit()
{
    QFETCH(QByteArray, unit);
    QFETCH(int, nodes);

    // The root, the units and empty elements up to the limit.
    const int units = (XmlBounds::MaxNodes - 1) / nodes;
    const QByteArray atTheLimit = "<r>" + unit.repeated(units)
                                  + QByteArray("<a/>").repeated(XmlBounds::MaxNodes - 1 - units * nodes);
    const QByteArray overTheLimit = atTheLimit + "<a/>";
    const QString tooMany = QStringLiteral("XML refused: more than %1 nodes").arg(XmlBounds::MaxNodes);

    checkProblem(XmlBounds::problem(atTheLimit + "</r>"), QString());
    checkProblem(XmlBounds::problem(QString::fromUtf8(atTheLimit + "</r>")), QString());
    checkProblem(XmlBounds::problem(overTheLimit + "</r>"), tooMany);
    checkProblem(XmlBounds::problem(QString::fromUtf8(overTheLimit + "</r>")), tooMany);

    QDomDocument document;
    QVERIFY(document.setContent(atTheLimit + "</r>"));
    QCOMPARE(domNodes(document), XmlBounds::MaxNodes);
}

// A SOAP answer's bytes are counted in the text the DOM parser decodes from them, so that no
// encoding hides markup from the count.
void tst_XmlBounds::answerIsCountedAsTheDomParserDecodesIt_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("problem");

    const QString atTheLimit = "<r>" + QString::fromLatin1(wide(XmlBounds::MaxAttributes)) + "</r>";
    const QString overTheLimit = "<r>" + QString::fromLatin1(wide(XmlBounds::MaxAttributes + 1)) + "</r>";
    QTest::newRow("UTF-16BE with a byte order mark, attributes to the limit")
        << encoded("UTF-16BE", QChar(QChar::ByteOrderMark) + atTheLimit) << "";
    // U+213C U+2D2D are the bytes "<!--" in UTF-16LE: counted as bytes, the rest would be a comment.
    QTest::newRow("UTF-16LE, an element over the limit after a text of the bytes \"<!--\"")
        << encoded("UTF-16LE", QStringLiteral("<r>\u213c\u2d2d") + overTheLimit + "</r>")
        << QString(wideProblem);
    QTest::newRow("UTF-32LE, an element over the limit")
        << encoded("UTF-32LE", overTheLimit) << QString(wideProblem);
    // UTF-7 writes "<" as "+ADw-" and '"' as "+ACI-": no markup is left in the bytes.
    QByteArray utf7 = "<?xml version=\"1.0\" encoding=\"UTF-7\"?><r>+ADw-w";
    for (int i = 0; i <= XmlBounds::MaxAttributes; ++i)
        utf7 += " a" + QByteArray::number(i) + "=+ACIAIg-";
    QTest::newRow("declared UTF-7, an element over the limit")
        << utf7 + "/+AD4-</r>" << QString(wideProblem);
    QTest::newRow("declared GBK, attributes to the limit")
        << "<?xml version=\"1.0\" encoding=\"GBK\"?>"
               + encoded("GBK", QStringLiteral("<r>\u4e2d") + atTheLimit + "</r>")
        << "";
}

void tst_XmlBounds::answerIsCountedAsTheDomParserDecodesIt()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, problem);

    checkProblem(XmlBounds::problem(answer), problem);
}

// QXmlInputSource, the DOM parser's input, takes the first quoted value after "encoding" in a
// declaration up to the first ">", well-formed or not, from the characters of its first read
// of 1,024 bytes. Each declaration names UTF-7, in which the answer after it holds an element
// over the limit of attributes: that refusal shows UTF-7 was taken, as the DOM parser's
// characters do.
void tst_XmlBounds::declaredEncodingIsTheOneTheDomParserTakes_data()
{
    QTest::addColumn<QByteArray>("declaration");
    QTest::addColumn<bool>("utf7"); // taken by the DOM parser

    QTest::newRow("well-formed") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-7\"?>") << true;
    QTest::newRow("single quotes, lower case")
        << QByteArray("<?xml version='1.0' encoding='utf-7'?>") << true;
    QTest::newRow("blanks around the equals sign")
        << QByteArray("<?xml version=\"1.0\" encoding = \"UTF-7\" ?>") << true;
    QTest::newRow("two encodings, UTF-7 first")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-7\" encoding=\"UTF-8\"?>") << true;
    QTest::newRow("two encodings, UTF-7 second")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" encoding=\"UTF-7\"?>") << false;
    QTest::newRow("quotes of both kinds") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-7'?>") << true;
    QTest::newRow("no quotes") << QByteArray("<?xml version=\"1.0\" encoding=UTF-7?>") << false;
    QTest::newRow("no quotes, the next quoted value")
        << QByteArray("<?xml version=\"1.0\" encoding=UTF-8 standalone=\"UTF-7\"?>") << true;
    QTest::newRow("\">\" inside the value") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-7>\"?>") << true;
    QTest::newRow("\">\" before the value")
        << QByteArray("<?xml version=\"1.0\" encoding=>\"UTF-7\"?>") << false;
    QTest::newRow("the word inside another")
        << QByteArray("<?xml version=\"1.0\" xencodingx=\"UTF-7\"?>") << true;
    QTest::newRow("the word inside the version's value")
        << QByteArray("<?xml version=\"encoding\" standalone=\"UTF-7\"?>") << false;
    QTest::newRow("empty value") << QByteArray("<?xml version=\"1.0\" encoding=\"\"?>") << false;
    QTest::newRow("after the declaration")
        << QByteArray("<?xml version=\"1.0\"?><!-- encoding=\"UTF-7\" -->") << false;
    QTest::newRow("processing instruction xml-stylesheet")
        << QByteArray("<?xml-stylesheet encoding=\"UTF-7\"?>") << true;
    QTest::newRow("blank before the declaration")
        << QByteArray(" <?xml version=\"1.0\" encoding=\"UTF-7\"?>") << false;
    QTest::newRow("upper case XML") << QByteArray("<?XML version=\"1.0\" encoding=\"UTF-7\"?>") << false;
    const QByteArray named = "<?xml encoding=\"UTF-7\"";
    QTest::newRow("its \">\" the 1,024th byte") << named + QByteArray(1024 - named.size() - 2, ' ') + "?>" << true;
    QTest::newRow("its \">\" the 1,025th byte") << named + QByteArray(1025 - named.size() - 2, ' ') + "?>" << false;
    QTest::newRow("400,000 words \"encoding\" before the value")
        << "<?xml version=\"1.0\" " + QByteArray("encoding ").repeated(400000) + "encoding=\"UTF-7\"?>" << false;
}

void tst_XmlBounds::declaredEncodingIsTheOneTheDomParserTakes()
{
    QFETCH(QByteArray, declaration);
    QFETCH(bool, utf7);

    // In UTF-8 one element holding a text, in UTF-7 an element over the limit of attributes.
    QByteArray answer = declaration + "<r>+ADw-w";
    for (int i = 0; i <= XmlBounds::MaxAttributes; ++i)
        answer += " a" + QByteArray::number(i) + "=+ACIAIg-";
    answer += "/+AD4-</r>";

    QCOMPARE(domCharacters(answer).contains(QLatin1String("<w ")), utf7);
    // A declaration not at the start is refused as the streaming reader reads it.
    const QString problem = XmlBounds::problem(answer);
    QVERIFY2(problem.startsWith(QString(wideProblem)) == utf7, qPrintable(problem));
}

// The DOM parser reads a declared encoding that Qt has no codec for in the codec of the first
// bytes (UTF-8), bytes that are no UTF-8 as replacement characters; so does the check, which
// neither refuses the name nor the bytes.
void tst_XmlBounds::encodingQtDoesNotKnowIsReadAsTheDomParserReadsIt_data()
{
    QTest::addColumn<QByteArray>("answer");

    using namespace HostileBodies;
    for (const Body body : {UnknownEncoding, XGbkEncoding}) {
        QTest::newRow(qPrintable(QStringLiteral("SOAP answer, %1").arg(name(body)))) << xml(body, SoapAnswer);
        QTest::newRow(qPrintable(QStringLiteral("document, %1").arg(name(body)))) << xml(body, Document);
    }
}

void tst_XmlBounds::encodingQtDoesNotKnowIsReadAsTheDomParserReadsIt()
{
    QFETCH(QByteArray, answer);

    QDomDocument document;
    QVERIFY(document.setContent(answer));
    checkProblem(XmlBounds::problem(answer), QString());
    // A document is read from its text.
    checkProblem(XmlBounds::problem(QString::fromUtf8(answer)), QString());
}

// Hostile shapes of some megabytes: a check slower than linear would not end within the
// test's time limit.
void tst_XmlBounds::hostileBodyIsCountedInOnePass_data()
{
    QTest::addColumn<QString>("problem");
    HostileBodies::addColumn();

    using namespace HostileBodies;
    // The DOM parser refuses the declaration.
    addRows(QString(), {EncodingWords}, QString());
    addRows(QString(), {ManyElements}, QStringLiteral("XML refused: more than %1 nodes").arg(XmlBounds::MaxNodes));
    addRows(QString(), {WideElement}, QString(wideProblem));
    addRows(QString(), {PaddedVersions}, QString());
}

void tst_XmlBounds::hostileBodyIsCountedInOnePass()
{
    QFETCH(QString, problem);
    QFETCH(int, body);

    const QByteArray document = HostileBodies::xml(HostileBodies::Body(body), HostileBodies::Document);
    checkProblem(XmlBounds::problem(document), problem);
    checkProblem(XmlBounds::problem(QString::fromUtf8(document)), problem);
}

// The readers' tests read it as the widest body admitted: one element more is refused.
void tst_XmlBounds::widestBodyOfTheTableIsAtTheLimits()
{
    using namespace HostileBodies;
    for (const Frame frame : {SoapAnswer, Document}) {
        QByteArray body = xml(AtTheLimits, frame);
        checkProblem(XmlBounds::problem(body), QString());
        body.insert(body.indexOf("<a/>"), "<a/>");
        checkProblem(XmlBounds::problem(body),
                     QStringLiteral("XML refused: more than %1 nodes").arg(XmlBounds::MaxNodes));
    }
}

QTEST_GUILESS_MAIN(tst_XmlBounds)
#include "tst_XmlBounds.moc"
