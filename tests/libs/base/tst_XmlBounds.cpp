#include <base/XmlBounds.h>

#include <QByteArray>
#include <QtTest>

class tst_XmlBounds : public QObject
{
    Q_OBJECT

private slots:
    void shapeOfTheDocument_data();
    void shapeOfTheDocument();
};

namespace {

// depth elements nested in one another around a text.
QByteArray nested(int depth)
{
    return QByteArray("<a>").repeated(depth) + "text" + QByteArray("</a>").repeated(depth);
}

} // namespace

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
}

void tst_XmlBounds::shapeOfTheDocument()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, problem);

    // As bytes (a SOAP answer) and as decoded text (the configuration documents).
    const QString fromBytes = XmlBounds::problem(document);
    const QString fromText = XmlBounds::problem(QString::fromUtf8(document));
    QVERIFY2(problem.isEmpty() ? fromBytes.isEmpty() : fromBytes.startsWith(problem), qPrintable(fromBytes));
    if (!document.contains("GBK"))
        QVERIFY2(problem.isEmpty() ? fromText.isEmpty() : fromText.startsWith(problem), qPrintable(fromText));
}

QTEST_GUILESS_MAIN(tst_XmlBounds)
#include "tst_XmlBounds.moc"
