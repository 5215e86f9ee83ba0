#include <base/XmlBounds.h>

#include <QByteArray>
#include <QTextCodec>
#include <QtTest>

class tst_XmlBounds : public QObject
{
    Q_OBJECT

private slots:
    void shapeOfTheDocument_data();
    void shapeOfTheDocument();
    void nodesOfTheFrame_data();
    void nodesOfTheFrame();
    void answerIsCountedAsTheDomParserDecodesIt_data();
    void answerIsCountedAsTheDomParserDecodesIt();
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
                              + QByteArray("<a/>").repeated(XmlBounds::MaxDocumentNodes);
    QTest::newRow("markup in comments, CDATA sections and processing instructions")
        << "<r><!--" + hidden + "--><![CDATA[" + hidden + "]]><?pi " + hidden + "?></r>" << "";
    QTest::newRow("markup in values")
        << "<r a=\"" + QByteArray("a='' b='' /&gt;").repeated(XmlBounds::MaxDocumentNodes) + "\"/>"
        << "";
}

void tst_XmlBounds::shapeOfTheDocument()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, problem);

    // As bytes (a SOAP answer) and as decoded text (the configuration documents).
    checkProblem(XmlBounds::problem(document, XmlBounds::Document), problem);
    if (!document.contains("GBK"))
        checkProblem(XmlBounds::problem(QString::fromUtf8(document), XmlBounds::Document), problem);
}

// Elements, comments, CDATA sections and processing instructions are nodes: up to the frame's
// limit is accepted, one more refused.
void tst_XmlBounds::nodesOfTheFrame_data()
{
    QTest::addColumn<int>("frame");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("problem");

    const QList<QPair<const char *, QByteArray>> kinds{
        {"elements", "<a/>"}, {"comments", "<!-- -->"}, {"CDATA sections", "<![CDATA[x]]>"},
        {"processing instructions", "<?pi x?>"}};
    for (const XmlBounds::Frame frame : {XmlBounds::SoapAnswer, XmlBounds::Document}) {
        const int limit = XmlBounds::maxNodes(frame);
        const QString prefix = frame == XmlBounds::SoapAnswer ? "SOAP answer" : "document";
        for (const auto &kind : kinds) {
            // The root is the first node.
            const auto document = [&kind](int nodes) {
                return "<r>" + kind.second.repeated(nodes - 1) + "</r>";
            };
            QTest::newRow(qPrintable(QStringLiteral("%1: %2 to the limit").arg(prefix, kind.first)))
                << int(frame) << document(limit) << "";
            QTest::newRow(qPrintable(QStringLiteral("%1: %2 over the limit").arg(prefix, kind.first)))
                << int(frame) << document(limit + 1)
                << QStringLiteral("XML refused: more than %1 nodes").arg(limit);
        }
    }
}

void tst_XmlBounds::nodesOfTheFrame()
{
    QFETCH(int, frame);
    QFETCH(QByteArray, document);
    QFETCH(QString, problem);

    checkProblem(XmlBounds::problem(document, XmlBounds::Frame(frame)), problem);
    checkProblem(XmlBounds::problem(QString::fromUtf8(document), XmlBounds::Frame(frame)), problem);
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

    checkProblem(XmlBounds::problem(answer, XmlBounds::SoapAnswer), problem);
}

QTEST_GUILESS_MAIN(tst_XmlBounds)
#include "tst_XmlBounds.moc"
