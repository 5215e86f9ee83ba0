/*
 * Checks that an XML body is parsed and written out again as a UTF-8 document. Helpers build test
 * bodies: attribute lists, nested elements and text in a named encoding. Each body goes through
 * XmlRebuild::rebuild with a flag that stays false, and the output is measured again with
 * QXmlStreamReader. The data-driven slots pair each body with either the exact expected output or
 * a yes/no admission. Other slots check that external entities are not fetched, that
 * XmlReaderWork::bounded judges markup cost before any reading, that a set cancel flag yields
 * nothing, and that the read count stays within four times the body.
 */
#include <core/panels/XmlReaderWork_p.h>
#include <core/panels/XmlRebuild_p.h>

#include <QTcpServer>
#include <QTemporaryFile>
#include <QTextCodec>
#include <QtTest>

namespace {

using Bounds = XmlRebuild::Bounds;

// Bounds small enough for short documents to reach them.
constexpr Bounds kSmall{20, 6, 5};
// Bounds no ordinary document of the table reaches.
constexpr Bounds kWide{100000, 256, 256};

// Each expected document in the tables begins with this prefix, and rows compare whole outputs, so
// it must match byte for byte.
const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// By default no reply character set is given and the wide bounds apply; the result is empty
// whenever the body is refused.
std::optional<QByteArray> rebuilt(const QByteArray &body, const QByteArray &charset = QByteArray(),
                                  const Bounds &bounds = kWide)
{
    // The flag is const and false, so these calls cannot be cancelled; cancellation has its own
    // slot.
    const std::atomic_bool cancelled{false};
    return XmlRebuild::rebuild(body, charset, bounds, cancelled);
}

// count attributes a0="", a1=""… of a tag.
QByteArray attributes(int count, const char *shape = " a%1=\"\"")
{
    // Each index is substituted for %1 in the shape, so attributes(3) gives ` a0="" a1="" a2=""`,
    // while shapes like " d%1 CDATA 'v'" build ATTLIST declarations and " w%1" bare words.
    QByteArray list;
    for (int i = 0; i < count; ++i)
        list += QString::fromLatin1(shape).arg(i).toLatin1();
    return list;
}

// depth elements nested in one another.
QByteArray nested(int depth)
{
    // For example, nested(2) gives "<e><e></e></e>": two elements, depth two.
    return QByteArray("<e>").repeated(depth) + QByteArray("</e>").repeated(depth);
}

QByteArray encoded(const char *codec, const QString &text)
{
    // The text is encoded without a byte order mark, so rows that need one prepend it themselves;
    // the codec name must be one Qt provides, since the result is used unchecked.
    return QTextCodec::codecForName(codec)->fromUnicode(text);
}

// Elements, attributes a tag and depth of a document as Qt's reader reads it; -1 each when it
// is not well formed.
struct Shape
{
    // Number of start elements read.
    int elements = 0;
    // Largest count of attributes plus namespace declarations on one tag.
    int widest = 0;
    // Deepest nesting reached, counting the root as 1.
    int deepest = 0;
};

// Example: "<a x='1'><b/></a>" gives 2 elements, widest 1 and deepest 2, with depth rising on each
// start tag and falling on each end tag.
Shape shape(const QByteArray &document)
{
    QXmlStreamReader reader(document);
    Shape shape;
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++shape.elements;
            shape.deepest = std::max(shape.deepest, ++depth);
            // QXmlStreamReader reports xmlns declarations apart from attributes, so both are
            // summed to match the bound, which counts declarations too.
            shape.widest = std::max(shape.widest, reader.attributes().size() + reader.namespaceDeclarations().size());
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // An unreadable output gives -1 elements, which the bounds test's check for more than zero
    // elements then fails.
    return reader.hasError() ? Shape{-1, -1, -1} : shape;
}

} // namespace

// An XML body is parsed and written anew: what the engine is given keeps what it would show of
// the body, within the bounds, and nothing else.
class tst_XmlRebuild : public QObject
{
    Q_OBJECT

private slots:
    void documentsAreWrittenAnew_data();
    void documentsAreWrittenAnew();
    void writtenDocumentsKeepTheBounds_data();
    void writtenDocumentsKeepTheBounds();
    void externalEntitiesAreNeverFetched();
    void readerWorkIsBoundedBeforeTheReader_data();
    void readerWorkIsBoundedBeforeTheReader();
    void cancelledRebuildWritesNothing();
    void longTokensAreReadAFewTimesOver_data();
    void longTokensAreReadAFewTimesOver();
};

void tst_XmlRebuild::documentsAreWrittenAnew_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("charset");
    // Empty: nothing is written.
    QTest::addColumn<QByteArray>("written");

    // One empty array serves both as "no reply character set" and as "nothing written".
    const QByteArray none;
    // Prefixes, the default namespace and an inner xmlns="" that undeclares it are all written as
    // they came.
    QTest::newRow("namespaces and prefixes as they came")
        << QByteArray("<x:r xmlns:x=\"urn:x\" xmlns=\"urn:d\"><x:a x:b=\"1\" c=\"2\"/><d xmlns=\"\">t</d></x:r>") << none
        << kDeclaration + "<x:r xmlns:x=\"urn:x\" xmlns=\"urn:d\"><x:a x:b=\"1\" c=\"2\"/><d xmlns=\"\">t</d></x:r>";
    // The XML declaration and DOCTYPE are replaced by kDeclaration, single quotes become double,
    // and the newline after the root is dropped while the one inside it stays.
    QTest::newRow("svg with xlink")
        << QByteArray("<?xml version='1.0' standalone='no'?>\n<!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN' "
                      "'http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd'>\n"
                      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='4'>\n"
                      "<defs><rect id='r' width='1' height='1'/></defs><use xlink:href='#r'/></svg>\n")
        << none
        << kDeclaration + "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                          "width=\"4\">\n<defs><rect id=\"r\" width=\"1\" height=\"1\"/></defs>"
                          "<use xlink:href=\"#r\"/></svg>";
    // The XHTML public identifier makes HTML's named references known: &fjlig; gives two letters
    // and &Afr; a character beyond the BMP, while &LT;, &GT; and &AMP; become characters that are
    // escaped again, so &AMP;lt; comes out as &amp;lt; rather than markup.
    QTest::newRow("xhtml with html's named references")
        << QByteArray("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                      "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">"
                      "<html xmlns=\"http://www.w3.org/1999/xhtml\"><p title=\"a&nbsp;b\">&copy;&nbsp;&fjlig;&Afr;"
                      "&LT;b&GT;&AMP;lt;</p></html>")
        << none
        << kDeclaration + "<html xmlns=\"http://www.w3.org/1999/xhtml\"><p title=\"a\u00A0b\">\u00A9\u00A0fj\U0001D504"
                          "&lt;b&gt;&amp;lt;</p></html>";
    QTest::newRow("an unknown name in xhtml stands for nothing")
        << QByteArray("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"xhtml1-strict.dtd\">"
                      "<p>a&nosuchname;b</p>")
        << none << kDeclaration + "<p>ab</p>";
    // Without a document type naming XHTML, the same unknown reference refuses the whole body.
    QTest::newRow("an unknown name without a document type") << QByteArray("<p>&nosuchname;</p>") << none << none;
    // Tab, LF and CR in a value stay character references so attribute normalization cannot alter
    // them, a raw quote in the value becomes &quot;, ]]> in text needs its > escaped, CDATA
    // content becomes escaped text, and a raw CR LF is normalized to LF while &#13; is kept.
    QTest::newRow("text escaped as it came")
        << QByteArray("<a t='&quot;&lt;&#9;&#10;&#13;&amp;\"'>&amp;&lt;]]&gt;\"'<![CDATA[<&>]]>\r\nx&#13;</a>") << none
        << kDeclaration + "<a t=\"&quot;&lt;&#9;&#10;&#13;&amp;&quot;\">&amp;&lt;]]&gt;\"'&lt;&amp;&gt;\nx&#13;</a>";
    QTest::newRow("style sheets, instructions and comments dropped")
        << QByteArray("<?xml-stylesheet type=\"text/xsl\" href=\"x.xsl\"?><?xml-stylesheet type=\"text/css\" "
                      "href=\"x.css\"?><!-- c --><a><?pi x?><!-- d --><b/></a><!-- e -->")
        << none << kDeclaration + "<a><b/></a>";
    // Declared defaults x and z are written in declared order, an explicit x='1' wins, #IMPLIED y
    // adds nothing, and undeclared b is untouched.
    QTest::newRow("attribute defaults written out")
        << QByteArray("<!DOCTYPE r [<!ATTLIST a x CDATA 'v' y CDATA #IMPLIED z (p|q) 'q'>]><r><a/><a x='1'/><b/></r>")
        << none << kDeclaration + "<r><a x=\"v\" z=\"q\"/><a x=\"1\" z=\"q\"/><b/></r>";
    // Entities expand in both values and content, including markup in the replacement text and a
    // reference nested inside it.
    QTest::newRow("internal entities expanded")
        << QByteArray("<!DOCTYPE r [<!ENTITY ns 'urn:n'><!ENTITY m '<b c=\"&ns;\">t</b>'>]><r a='&ns;'>&m;&m;</r>")
        << none << kDeclaration + "<r a=\"urn:n\"><b c=\"urn:n\">t</b><b c=\"urn:n\">t</b></r>";
    // Fifty references make 50,001 elements, under the wide element bound, from a body of about
    // 4,200 bytes, so the refusal rests on the body's size alone.
    QTest::newRow("entities making more elements than the body's bytes hold refused")
        << "<!DOCTYPE r [<!ENTITY e '" + QByteArray("<a/>").repeated(1000) + "'>]><r>" + QByteArray("&e;").repeated(50)
               + "</r>"
        << none << none;
    // Three hundred elements each gain a 4,000-byte default, about 1.2 MB of values from a body of
    // about 5,300 bytes.
    QTest::newRow("declared defaults writing more than the body's bytes allow refused")
        << "<!DOCTYPE r [<!ATTLIST a d CDATA '" + QByteArray(4000, 'v') + "'>]><r>" + QByteArray("<a/>").repeated(300)
               + "</r>"
        << none << none;
    // The body is refused outright rather than having the parameter entity's declaration left out.
    QTest::newRow("a parameter entity's reference refused")
        << QByteArray("<!DOCTYPE r [<!ENTITY % p '<!ATTLIST r x CDATA \"v\">'> %p;]><r/>") << none << none;
    QTest::newRow("a duplicate attribute refused") << QByteArray("<a x='1' x='2'/>") << none << none;
    // Both prefixes map to the same URI, so p:x and q:x share one expanded name.
    QTest::newRow("a duplicate attribute by its namespace refused")
        << QByteArray("<a xmlns:p='urn:n' xmlns:q='urn:n' p:x='1' q:x='2'/>") << none << none;
    QTest::newRow("an undeclared prefix refused") << QByteArray("<p:a/>") << none << none;
    QTest::newRow("a document cut short refused") << QByteArray("<a><b></b>") << none << none;
    QTest::newRow("misnested elements refused") << QByteArray("<a><b></a></b>") << none << none;
    QTest::newRow("bytes that are no UTF-8 refused") << QByteArray("<a>\xC3</a>") << none << none;
    // The explicit length of 43 keeps the NUL byte, which a C string would end at, inside the
    // array.
    QTest::newRow("a character xml does not allow refused") << QByteArray("<!DOCTYPE a SYSTEM 'a.dtd'><a t='&nb\0sp;'/>", 43) << none << none;
    // The reader takes the line break for part of the name, which the engine would not.
    QTest::newRow("a line break an entity brings before a name refused")
        << QByteArray("<!DOCTYPE r [<!ENTITY e '<a \nx=\"1\"/>'>]><r>&e;</r>") << none << none;
    // An encoding that cannot be resolved refuses the body rather than being guessed.
    QTest::newRow("an unknown encoding refused")
        << QByteArray("<?xml version='1.0' encoding='x-no-such-set'?><a/>") << none << none;

    const QString chinese = QStringLiteral("<a t=\"\u4E2D\">\u6587\u5B57</a>");
    // Every encoding row below must produce this same UTF-8 output.
    const QByteArray chineseWritten = kDeclaration + chinese.toUtf8();
    QTest::newRow("utf-16 little-endian with its mark") << "\xFF\xFE" + encoded("UTF-16LE", chinese) << none << chineseWritten;
    QTest::newRow("utf-16 big-endian with its mark") << "\xFE\xFF" + encoded("UTF-16BE", chinese) << none << chineseWritten;
    QTest::newRow("utf-32 little-endian with its mark")
        << QByteArray("\xFF\xFE\x00\x00", 4) + encoded("UTF-32LE", chinese) << none << chineseWritten;
    // There is neither a mark nor a declaration, so the rebuild must recognize UTF-16LE from the
    // bytes themselves.
    QTest::newRow("utf-16 without a mark") << encoded("UTF-16LE", chinese) << none << chineseWritten;
    QTest::newRow("utf-8 with its mark") << "\xEF\xBB\xBF" + chinese.toUtf8() << none << chineseWritten;
    for (const char *set : {"GBK", "GB18030", "GB2312", "Big5"}) {
        const QString declared = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(QLatin1String(set)) + chinese;
        // The declaration is encoded along with the text in its own set and is replaced by
        // kDeclaration in the output.
        QTest::addRow("declared %s", set) << encoded(set, declared) << none << chineseWritten;
    }
    // Together with the next two rows, this sets the order: a byte order mark wins over the
    // reply's character set, which wins over the declaration.
    QTest::newRow("the reply's character set before the declaration")
        << encoded("GBK", QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") + chinese) << QByteArray("gbk")
        << chineseWritten;
    QTest::newRow("the mark before the reply's character set")
        << "\xFF\xFE" + encoded("UTF-16LE", chinese) << QByteArray("iso-8859-1") << chineseWritten;
    // A reply character set that cannot be resolved is passed over, and the declared Big5 decides.
    QTest::newRow("an unknown reply's character set leaves the declaration")
        << encoded("Big5", QStringLiteral("<?xml version=\"1.0\" encoding=\"Big5\"?>") + chinese)
        << QByteArray("x-no-such-set") << chineseWritten;
}

void tst_XmlRebuild::documentsAreWrittenAnew()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, written);

    // The row's reply character set is passed with the default wide bounds.
    const std::optional<QByteArray> document = rebuilt(body, charset);
    QByteArray shown = document.value_or(QByteArray());
    // What was written is shown from its start where nothing should have been.
    if (written.isEmpty())
        shown.truncate(200);
    // Comparing as QString makes a failure print readable text instead of raw bytes.
    QCOMPARE(QString::fromUtf8(shown), QString::fromUtf8(written));
    if (written.isEmpty())
        return;
    // What was written reads back to itself.
    QCOMPARE(rebuilt(*document).value_or("nothing"), *document);
}

void tst_XmlRebuild::writtenDocumentsKeepTheBounds_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("admitted");

    const int elements = kSmall.maxElements;
    const int width = kSmall.maxAttributes;
    const int depth = kSmall.maxDepth;
    // rootOf(count) is the root plus count-1 children, so rootOf(elements) has exactly the element
    // bound.
    const auto rootOf = [](int count) { return "<r>" + QByteArray("<a/>").repeated(count - 1) + "</r>"; };
    QTest::newRow("elements at the bound") << rootOf(elements) << true;
    QTest::newRow("elements one over") << rootOf(elements + 1) << false;
    // Each reference to e makes two elements, so madeBy(18) gives 9 references, 18 children and
    // the root, 19 in all, while madeBy(20) gives 21.
    const auto madeBy = [](int count) {
        return "<!DOCTYPE r [<!ENTITY a '<a/>'><!ENTITY e '&a;&a;'>]><r>" + QByteArray("&e;").repeated(count / 2)
               + "</r>";
    };
    QTest::newRow("elements an entity makes, at the bound") << madeBy(elements - 2) << true;
    QTest::newRow("elements an entity makes, over") << madeBy(elements) << false;
    QTest::newRow("depth at the bound") << nested(depth) << true;
    QTest::newRow("depth one over") << nested(depth + 1) << false;
    QTest::newRow("attributes at the bound") << "<a" + attributes(width) + "/>" << true;
    QTest::newRow("attributes one over") << "<a" + attributes(width + 1) + "/>" << false;
    // The namespace declaration added to a full set of attributes puts the tag one over.
    QTest::newRow("namespace declarations counted")
        << "<a xmlns:p='urn:p'" + attributes(width) + "/>" << false;
    // The declared default d adds one attribute to a tag already at the bound.
    QTest::newRow("declared defaults counted")
        << "<!DOCTYPE a [<!ATTLIST a d CDATA 'v'>]><a" + attributes(width) + "/>" << false;
    // The entity makes one element that receives width declared defaults, exactly the bound.
    QTest::newRow("defaults on elements an entity makes, at the bound")
        << "<!DOCTYPE r [<!ATTLIST a" + attributes(width, " d%1 CDATA 'v'") + "><!ENTITY e '<a/>'>]><r>&e;</r>" << true;
    QTest::newRow("defaults on elements an entity makes, over")
        << "<!DOCTYPE r [<!ATTLIST a" + attributes(width + 1, " d%1 CDATA 'v'") + "><!ENTITY e '<a/>'>]><r>&e;</r>"
        << false;
    // Declared defaults on every element of a short body: more attributes than its bytes hold.
    QTest::newRow("defaults past the body's attributes")
        << "<!DOCTYPE r [<!ATTLIST a" + attributes(width, " d%1 CDATA 'v'") + ">]><r>"
               + QByteArray("<a/>").repeated(elements - 1) + "</r>"
        << false;
}

void tst_XmlRebuild::writtenDocumentsKeepTheBounds()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, admitted);

    // The small bounds are used so that short bodies can reach them.
    const std::optional<QByteArray> document = rebuilt(body, QByteArray(), kSmall);
    QCOMPARE(bool(document), admitted);
    if (!document)
        return;
    // The written output is re-read by Qt's reader, so an admitted body must also come out within
    // every bound and be well formed.
    const Shape written = shape(*document);
    QVERIFY(written.elements > 0);
    QVERIFY(written.elements <= kSmall.maxElements);
    QVERIFY(written.widest <= kSmall.maxAttributes);
    QVERIFY(written.deepest <= kSmall.maxDepth);
}

void tst_XmlRebuild::externalEntitiesAreNeverFetched()
{
    QTemporaryFile secret;
    QVERIFY(secret.open());
    secret.write("secret");
    secret.flush();
    // A listening local server turns any HTTP fetch of the entity into a pending connection.
    QTcpServer host;
    QVERIFY(host.listen(QHostAddress::LocalHost));

    const QByteArray file = QUrl::fromLocalFile(secret.fileName()).toEncoded();
    const QByteArray address = "http://127.0.0.1:" + QByteArray::number(host.serverPort()) + "/e";
    // f names a file, h an HTTP address, and the parameter entity p the same address while never
    // being referenced.
    const QByteArray body = "<!DOCTYPE r [<!ENTITY f SYSTEM '" + file + "'><!ENTITY h SYSTEM '" + address
                            + "'><!ENTITY % p SYSTEM '" + address + "'>]><r>a&f;b&h;c</r>";
    // Both external references expand to nothing, leaving only the literal a, b and c.
    QCOMPARE(rebuilt(body).value_or("nothing"), kDeclaration + "<r>abc</r>");
    // A fetch would have been made while the rebuild blocked.
    QVERIFY(!host.waitForNewConnection(0));
}

void tst_XmlRebuild::readerWorkIsBoundedBeforeTheReader_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("bounded");

    const int width = kWide.maxAttributes;
    // The check is called directly with the wide bounds' attribute count as its width.
    QTest::newRow("a tag at the bound") << "<a" + attributes(width) + "/>" << true;
    QTest::newRow("a tag one over") << "<a" + attributes(width + 1) + "/>" << false;
    QTest::newRow("one tag of 4 MiB") << "<a" + attributes(300000) + "/>" << false;
    // Words in an end tag are not attributes, so a count over width still passes.
    QTest::newRow("an end tag's words are not counted") << "<a></a" + attributes(width + 1, " w%1") + ">" << true;
    // Text shaped like tags inside a value, a comment, an instruction or a CDATA section adds
    // nothing to the count.
    QTest::newRow("markup in comments, instructions, sections and values is not counted")
        << "<r t='>" + attributes(width + 1) + "'><!--<a" + attributes(width + 1) + "/>--><?p <a"
               + attributes(width + 1) + "/>?><![CDATA[<a" + attributes(width + 1) + "/>]]></r>"
        << true;
    // Half the width in prefix declarations per tag, so two nested tags reach the width when it is
    // even.
    const QByteArray declarations = attributes(width / 2, " xmlns:p%1='urn:x'");
    // b sees a's declarations plus its own, the full width, while c comes after a closes and sees
    // only its own.
    QTest::newRow("namespaces in scope at the bound")
        << "<a" + declarations + "><b" + declarations + "/></a><c" + declarations + "/>" << true;
    // The default namespace declaration is one more in scope than the width.
    QTest::newRow("namespaces in scope one over")
        << "<a" + declarations + "><b" + declarations + " xmlns='urn:d'/></a>" << false;
    QTest::newRow("declared defaults at the bound")
        << "<!DOCTYPE r [<!ATTLIST a" + attributes(width / 2, " d%1 CDATA #IMPLIED") + "><!ATTLIST b"
               + attributes(width / 2, " d%1 CDATA 'v'") + ">]><r/>"
        << true;
    // a's #IMPLIED declarations count as well: half the width plus half the width plus one is one
    // over.
    QTest::newRow("declared defaults one over")
        << "<!DOCTYPE r [<!ATTLIST a" + attributes(width / 2, " d%1 CDATA #IMPLIED") + "><!ATTLIST b"
               + attributes(width / 2 + 1, " d%1 CDATA #FIXED 'v'") + ">]><r/>"
        << false;
    // a declares four values, three defaults and one #FIXED, while b declares four attributes with
    // no value.
    const QByteArray fourDefaults = "<!DOCTYPE r [<!ATTLIST a d0 CDATA 'v' d1 CDATA #FIXED 'v' d2 CDATA 'v' d3 CDATA 'v'>"
                                    "<!ATTLIST b i0 CDATA #IMPLIED i1 CDATA #IMPLIED i2 CDATA #IMPLIED i3 CDATA #IMPLIED>]><r>";
    // A thousand a elements with no attributes would gain 4,000 declared values.
    QTest::newRow("declared values on the elements of their name, past the text's attributes")
        << fourDefaults + QByteArray("<a/>").repeated(1000) + "</r>" << false;
    QTest::newRow("declared values on elements of other names")
        << fourDefaults + QByteArray("<c/>").repeated(1000) + "</r>" << true;
    QTest::newRow("attributes declared without a value")
        << fourDefaults + QByteArray("<b/>").repeated(1000) + "</r>" << true;
    QTest::newRow("a parameter entity's reference")
        << QByteArray("<!DOCTYPE r [<!ENTITY % p '<!ATTLIST r x CDATA \"v\">'> %p;]><r/>") << false;
    QTest::newRow("a parameter entity's reference in a declaration")
        << QByteArray("<!DOCTYPE r [<!ENTITY % p 'x CDATA \"v\"'><!ATTLIST r %p;>]><r/>") << false;
    // Each of these rows references the same 4,000-character entity, so only the number and route
    // of its references decide.
    const QByteArray big = QByteArray(4000, 'x');
    QTest::newRow("references to a long entity, within four characters a character")
        << "<!DOCTYPE r [<!ENTITY e '" + big + "'>]><r>" + QByteArray("&e;").repeated(256) + "</r>" << true;
    QTest::newRow("references to a long entity, past them")
        << "<!DOCTYPE r [<!ENTITY e '" + big + "'>]><r>" + QByteArray("&e;").repeated(1500) + "</r>" << false;
    // Three hundred tags with five references each, 1,500 in all, inside attribute values.
    QTest::newRow("references in values count")
        << "<!DOCTYPE r [<!ENTITY e '" + big + "'>]><r>" + QByteArray("<a t='&e;&e;&e;&e;&e;'/>").repeated(300)
               + "</r>"
        << false;
    // Nested references to a one-character entity make only 600 characters.
    QTest::newRow("an entity of references to long entities")
        << "<!DOCTYPE r [<!ENTITY e 'x'><!ENTITY f '&e;&e;'>]><r>" + QByteArray("&f;").repeated(300) + "</r>" << true;
    // Going through f still counts e's 4,000 characters per reference.
    QTest::newRow("nested entities past the bound")
        << "<!DOCTYPE r [<!ENTITY e '" + big + "'><!ENTITY f '&e;'>]><r>" + QByteArray("&f;").repeated(1500) + "</r>"
        << false;
    // A character reference in an entity value is expanded when the entity is declared, so f's
    // replacement text is a real &e; that must be counted.
    QTest::newRow("a reference written by a character reference")
        << "<!DOCTYPE r [<!ENTITY e '" + big + "'><!ENTITY f '&#38;e;'>]><r>" + QByteArray("&f;").repeated(1500)
               + "</r>"
        << false;
}

void tst_XmlRebuild::readerWorkIsBoundedBeforeTheReader()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, bounded);

    const std::atomic_bool cancelled{false};
    // The check takes the body as decoded text rather than bytes.
    QCOMPARE(XmlReaderWork::bounded(QString::fromUtf8(body), kWide.maxAttributes, cancelled), bounded);
}

void tst_XmlRebuild::cancelledRebuildWritesNothing()
{
    const std::atomic_bool cancelled{true};
    // The flag is set before the call, so even a valid document of 1,001 elements yields nothing.
    QVERIFY(!XmlRebuild::rebuild("<r>" + QByteArray("<a/>").repeated(1000) + "</r>", QByteArray(), kWide, cancelled));
}

void tst_XmlRebuild::longTokensAreReadAFewTimesOver_data()
{
    QTest::addColumn<QByteArray>("body");

    const QByteArray letters(2 * 1024 * 1024, 'x');
    QTest::newRow("a value of 2 MiB") << "<r t='" + letters + "'/>";
    QTest::newRow("a comment of 2 MiB") << "<r><!--" + letters + "--></r>";
    QTest::newRow("a text of 2 MiB") << "<r>" + letters + "</r>";
    // Each child is 3 + 25 + 4 = 32 bytes, so 64 Ki children make 2 MiB of small tokens.
    QTest::newRow("2 MiB of elements") << "<r>" + ("<a>" + QByteArray(25, 'x') + "</a>").repeated(64 * 1024) + "</r>";
}

// The reader is given a document in pieces and reads a token cut by one again from its start
// with the next: a token of some megabytes is read again a few times over, not once for each
// piece it spans.
void tst_XmlRebuild::longTokensAreReadAFewTimesOver()
{
    QFETCH(QByteArray, body);
    const std::atomic_bool cancelled{false};
    qint64 read = 0;
    // The extra argument receives the count the reader read, to compare against the body's size.
    QVERIFY(XmlRebuild::rebuild(body, QByteArray(), kWide, cancelled, &read));
    // The count must cover the body once and stay within four times its size; on failure it is
    // printed.
    QVERIFY2(read >= body.size() && read <= 4 * qint64(body.size()), QByteArray::number(read));
}

QTEST_GUILESS_MAIN(tst_XmlRebuild)
#include "tst_XmlRebuild.moc"
