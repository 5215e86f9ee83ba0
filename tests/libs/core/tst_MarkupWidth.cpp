/*
 * Each row hands MarkupWidth::fits a response body and its content type and compares the verdict
 * with an expected flag. The bodies come from the two helpers and are sized at
 * MarkupWidth::MaxAttributes or one past it, so a row's outcome depends on whether the parser
 * reads those attributes as belonging to an element. The HTML rows, XML rows (document type
 * defaults and entities), other types, and missing or unknown types show how the content type
 * picks the reading. The test slot only fetches the three columns and compares.
 */
#include <core/services/MarkupWidth_p.h>

#include <QtTest>

namespace {

// The cap is inclusive: one element with Max attributes fits and one with Max + 1 does not, so
// most rows use one of these two widths.
constexpr int Max = MarkupWidth::MaxAttributes;

// count attributes a0, a1… in the shape of one: "%1" stands for the number, attributes
// after the first are joined by separator.
QByteArray attributes(int count, const char *shape = "a%1=\"1\"", const char *separator = " ")
{
    QByteArrayList list;
    // attributes(3) gives a0="1" a1="1" a2="1". An empty separator makes quoted values touch, and
    // a count of 0 gives an empty array.
    for (int i = 0; i < count; ++i)
        list << QString::fromLatin1(shape).arg(i).toLatin1();
    return list.join(separator);
}

// count words that are no attributes where no element begins.
QByteArray words(int count)
{
    // words(2) gives "w0 w1", valueless names spaced like attributes, so they become Max + 1
    // attributes wherever the text around them is wrongly read as a tag.
    return attributes(count, "w%1");
}

} // namespace

// How many attributes the engine's parsers would give one element: every element they read is
// counted, in whatever shape its attributes come, and what they do not read as markup is not.
class tst_MarkupWidth : public QObject
{
    Q_OBJECT

private slots:
    void attributesAreCountedAsTheParserReadsThem_data();
    void attributesAreCountedAsTheParserReadsThem();
};

// A row expecting true either stays at Max or puts the surplus where its parser reads no element.
// A row expecting false holds at least one element that is counted as too wide.
void tst_MarkupWidth::attributesAreCountedAsTheParserReadsThem_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("fits");

    const QByteArray html = "text/html; charset=utf-8";
    const QByteArray xml = "text/xml; charset=utf-8";
    QTest::newRow("html, an element at the cap") << html << "<p>x</p><div " + attributes(Max) + ">y</div>" << true;
    QTest::newRow("html, one over") << html << "<div " + attributes(Max + 1) + ">y</div>" << false;
    // The next rows give Max + 1 attributes in other shapes HTML still reads as separate
    // attributes: bare names, unquoted values, quoted values with no blank between, and slashes.
    QTest::newRow("html, names without values") << html << "<div " + attributes(Max + 1, "a%1") + ">" << false;
    QTest::newRow("html, unquoted values") << html << "<div " + attributes(Max + 1, "a%1=1") + ">" << false;
    QTest::newRow("html, quoted values without blanks between")
        << html << "<div " + attributes(Max + 1, "a%1='1'", "") + ">" << false;
    QTest::newRow("html, slashes between")
        << html << "<div/" + attributes(Max + 1, "a%1", "/") + "/>" << false;
    // The quoted value of t holds "> ", Max words and "<". If that value ended the tag, the words
    // would count; read correctly, t plus Max - 1 attributes is exactly Max.
    QTest::newRow("html, blanks and > in a quoted value, at the cap")
        << html << "<div t=\"> " + words(Max) + " <\" " + attributes(Max - 1) + ">" << true;
    QTest::newRow("html, blanks and > in a quoted value, one over")
        << html << "<div t=\"> " + words(Max) + " <\" " + attributes(Max) + ">" << false;
    // Attributes written on an end tag count as well.
    QTest::newRow("html, an end tag at the cap") << html << "<p>x</p " + attributes(Max) + ">" << true;
    QTest::newRow("html, an end tag, one over") << html << "<p>x</p " + attributes(Max + 1) + ">" << false;
    // "</" followed by a blank opens a bogus comment that runs to the next ">", which swallows the
    // p and its attributes.
    QTest::newRow("html, a bogus comment") << html << "</ <p " + attributes(Max + 1) + "> x" << true;
    // A "<" followed by a blank is text, so the words after it are not attributes.
    QTest::newRow("html, a < that begins no element") << html << "<p>1 < " + words(Max + 1) + " > 0</p>" << true;
    QTest::newRow("html, in a comment") << html << "<!-- <div " + attributes(Max + 1) + "> -->" << true;
    // Script content is raw text, so "a<b" with its words is not a tag. The p after the script, at
    // exactly Max, shows counting resumes.
    QTest::newRow("html, in a script")
        << html << "<script>if (a<b " + words(Max + 1) + ") {}</script><p " + attributes(Max) + ">" << true;
    QTest::newRow("html, after a script")
        << html << "<script>x</script><p " + attributes(Max + 1) + ">" << false;
    // The title's end tag is matched regardless of case, so "</Title>" closes "<TITLE>".
    QTest::newRow("html, in a title") << html << "<TITLE>a<b " + words(Max + 1) + "</Title>" << true;
    // Inside svg a script is a foreign element, so its content is markup and x is counted.
    QTest::newRow("html, in a script of SVG")
        << html << "<svg><script><x " + attributes(Max + 1) + "></x></script></svg>" << false;
    // As the row's name says, the select drops the style, so its content is read as markup and x
    // counts.
    QTest::newRow("html, in a style that a select drops")
        << html << "<select><style><x " + attributes(Max + 1) + "></style></select>" << false;
    QTest::newRow("html, in an iframe") << html << "<iframe>a<b " + words(Max + 1) + "</IFRAME>" << true;
    QTest::newRow("html, after an iframe") << html << "<iframe>x</iframe><p " + attributes(Max + 1) + ">" << false;
    QTest::newRow("html, in noframes") << html << "<noframes>a<b " + words(Max + 1) + "</noframes>" << true;
    // Everything after plaintext is text, even "</plaintext>", so the p is never counted.
    QTest::newRow("html, after plaintext") << html << "<plaintext><p " + attributes(Max + 1) + "></plaintext>" << true;
    // Scripting is off in the panels, plug-ins too: these hold markup.
    QTest::newRow("html, in noscript") << html << "<noscript><p " + attributes(Max + 1) + "></noscript>" << false;
    QTest::newRow("html, in noembed") << html << "<noembed><p " + attributes(Max + 1) + "></noembed>" << false;
    // An HTML comment is not ended by a lone ">" or by "-- >", so the words inside stay hidden.
    QTest::newRow("html, a comment holding >") << html << "<!-- a > b <c " + words(Max + 1) + " -->" << true;
    QTest::newRow("html, a comment holding -- >") << html << "<!-- -- > <c " + words(Max + 1) + " -->" << true;
    // Unlike the two rows above, "--!>" does end the comment, so the p that follows is counted.
    QTest::newRow("html, after a comment ended by --!>")
        << html << "<!-- x --!><p " + attributes(Max + 1) + "> -->" << false;
    // "<!-->" and, in the next row, "<!--->" are complete empty comments.
    QTest::newRow("html, after <!-->") << html << "<!--><p " + attributes(Max + 1) + "> -->" << false;
    QTest::newRow("html, after <!--->") << html << "<!---><p " + attributes(Max + 1) + "> -->" << false;
    // "<!x" opens a bogus comment that ends at the first ">", whatever "--" it holds.
    QTest::newRow("html, after a bogus comment holding --")
        << html << "<!x -- ><p " + attributes(Max + 1) + "> -->" << false;
    // This script is raw text only outside foreign content. Rows that leave svg or math open after
    // it expect false, because there its words count.
    const QByteArray script = "<script>if (a<b " + words(Max + 1) + ") {}</script>";
    QTest::newRow("html, a script after an SVG") << html << "<svg><path d=\"M0 0\"/></svg>" + script << true;
    QTest::newRow("html, a script after an SVG with a title and a description")
        << html << "<SVG><title>t</title><desc>d</desc><path/></SVG>" + script << true;
    QTest::newRow("html, a script after MathML") << html << "<math><mi>x</mi><mo>+</mo></math>" + script << true;
    QTest::newRow("html, a script after an SVG and MathML inside each other")
        << html << "<svg><math></math><svg></svg></svg><math><svg></svg></math>" + script << true;
    // The inner svg's end closes only the inner element, so the script sits in the outer svg.
    QTest::newRow("html, a script in an SVG that an inner one's end leaves open")
        << html << "<svg><svg></svg>" + script << false;
    // "</math>" with no math open does not close the svg.
    QTest::newRow("html, a script in an SVG that MathML's end leaves open")
        << html << "<svg></math>" + script << false;
    // An HTML element inside an integration point hides the end tag of svg or math.
    QTest::newRow("html, a script in an SVG whose foreignObject held a start tag")
        << html << "<svg><foreignObject><div></svg></div></foreignObject>" + script << false;
    // The mi holds a start tag, so "</math>" is hidden and the style is read as foreign markup.
    QTest::newRow("html, a style in MathML whose mi held a start tag")
        << html << "<math><mi><b></math></b></mi><style>a<b " + words(Max + 1) + "</style>" << false;
    // A CDATA section inside svg hides "</svg>", so the svg stays open.
    QTest::newRow("html, a script after an SVG holding CDATA")
        << html << "<svg><![CDATA[ > </svg> ]]>" + script << false;
    QTest::newRow("html, a page")
        << html
        << QByteArray("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>a<b</title>"
           "<style>p > a { color: red }</style></head><body>"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "width=\"16\" height=\"16\" viewBox=\"0 0 16 16\"><title>x</title></svg>"
           "<img src=\"a.png\" alt=\"\" data-a=\"1\" data-b=\"2\" loading=lazy hidden></body></html>")
        << true;

    QTest::newRow("xml, an element at the cap") << xml << "<r " + attributes(Max) + "/>" << true;
    // The XML declaration before the root hides nothing of the element after it.
    QTest::newRow("xml, one over") << xml << "<?xml version=\"1.0\"?><Halvane " + attributes(Max + 1) + "/>"
                                   << false;
    // Namespace declarations count as attributes like any other.
    QTest::newRow("xml, namespace declarations")
        << xml << "<r " + attributes(Max + 1, "xmlns:n%1=\"urn:x\"") + "/>" << false;
    QTest::newRow("svg, one over") << QByteArray("image/svg+xml") << "<svg " + attributes(Max + 1) + "/>" << false;
    // In XHTML the script is an ordinary element, so its child x is counted.
    QTest::newRow("xhtml, in a script")
        << QByteArray("application/xhtml+xml") << "<html><script><x " + attributes(Max + 1) + "/></script></html>"
        << false;
    // CDATA content, a comment containing ">" and a processing instruction containing ">" all stay
    // text up to their own terminators.
    QTest::newRow("xml, in a CDATA section") << xml << "<r><![CDATA[<x " + attributes(Max + 1) + ">]]></r>" << true;
    QTest::newRow("xml, in a comment holding >") << xml << "<r><!-- > <x " + attributes(Max + 1) + "> --></r>" << true;
    QTest::newRow("xml, in a processing instruction")
        << xml << "<r><?p > <x " + attributes(Max + 1) + "> ?></r>" << true;
    // Defaults declared for r count toward r's width. Max defaults alone fit, and one explicit b
    // in the next row makes Max + 1.
    QTest::newRow("xml, defaults of the document type at the cap")
        << xml << "<!DOCTYPE r [<!ATTLIST r " + attributes(Max, "a%1 CDATA \"1\"") + ">]><r/>" << true;
    QTest::newRow("xml, defaults of the document type, one over")
        << xml << "<!DOCTYPE r [<!ATTLIST r " + attributes(Max, "a%1 CDATA \"1\"") + ">]><r b=\"1\"/>"
        << false;
    // Defaults declared for s, or for R in the next row (XML names are case-sensitive), do not
    // apply to r.
    QTest::newRow("xml, defaults of another element")
        << xml << "<!DOCTYPE r [<!ATTLIST s " + attributes(Max, "a%1 CDATA \"1\"") + ">]><r b=\"1\"/>" << true;
    QTest::newRow("xml, defaults of an element named in another case")
        << xml << "<!DOCTYPE r [<!ATTLIST R " + attributes(Max, "a%1 CDATA '1'") + ">]><r b=\"1\"/>" << true;
    // Expected false, even though n stands for s rather than r.
    QTest::newRow("xml, defaults of an element named by a parameter entity")
        << xml
        << "<!DOCTYPE r [<!ENTITY % n \"s\"><!ATTLIST %n; " + attributes(Max, "a%1 CDATA \"1\"") + ">]><r b=\"1\"/>"
        << false;
    // Two defaults on each of 5000 elements fit.
    QTest::newRow("xml, few defaults on many elements")
        << xml << "<!DOCTYPE r [<!ATTLIST a " + attributes(2, "a%1 CDATA \"1\"") + ">]><r>" + QByteArray("<a/>").repeated(5000) + "</r>"
        << true;
    // Within the comparisons' bound, yet more attributes than explicit ones could make of the
    // body's bytes: the engine makes each one.
    QTest::newRow("xml, defaults making more attributes than the body has bytes for")
        << xml << "<!DOCTYPE r [<!ATTLIST a " + attributes(16, "a%1 CDATA \"1\"") + ">]><r>" + QByteArray("<a/>").repeated(5000) + "</r>"
        << false;
    // Each element's attributes compared with each other: 256 defaults on elements of 4 bytes
    // cost the engine what explicit attributes would on elements of 512 bytes.
    QTest::newRow("xml, defaults at the cap on many elements")
        << xml << "<!DOCTYPE r [<!ATTLIST a " + attributes(Max, "a%1 CDATA \"1\"") + ">]><r>" + QByteArray("<a/>").repeated(5000) + "</r>"
        << false;
    // Each of the 1000 elements repeats the name b Max times, and a body made wholly of such
    // capped elements still fits.
    QTest::newRow("html, the narrowest elements at the cap fill the body")
        << html << ("<a" + QByteArray(" b").repeated(Max) + ">").repeated(1000) << true;
    // An entity's replacement text is markup once referenced, so x with Max + 1 attributes counts.
    QTest::newRow("xml, an entity's markup")
        << xml << "<!DOCTYPE r [<!ENTITY e \"<x " + attributes(Max + 1, "a%1='1'") + "/>\">]><r>&e;</r>" << false;
    // The parser makes an entity's markup anew at each reference.
    QTest::newRow("xml, an entity of markup referred to many times")
        << xml << "<!DOCTYPE r [<!ENTITY e \"<a " + attributes(Max, "a%1=''") + "/>\">]><r>" + QByteArray("&e;").repeated(1000) + "</r>"
        << false;
    // Even an entity holding a single empty element with no attributes makes the row false.
    QTest::newRow("xml, an entity of one empty element")
        << xml << QByteArray("<!DOCTYPE r [<!ENTITY e \"<br/>\">]><r>&e;</r>") << false;
    // Markup can reach an entity through a parameter entity, through character references standing
    // for its quotes, or through a parameter reference inside its value. Each of these three rows
    // expects false.
    QTest::newRow("xml, an entity of markup declared in a parameter entity")
        << xml << QByteArray("<!DOCTYPE r [<!ENTITY % p \"<!ENTITY e '<a/>'>\">%p;]><r>&e;</r>") << false;
    QTest::newRow("xml, an entity of markup quoted by references in a parameter entity")
        << xml << QByteArray("<!DOCTYPE r [<!ENTITY % p \"<!ENTITY e &#34;<a/>&#34;>\">%p;]><r>&e;</r>") << false;
    QTest::newRow("xml, an entity of a parameter entity's reference")
        << xml << QByteArray("<!DOCTYPE r [<!ENTITY % m \"<a/>\"><!ENTITY e \"%m;\">]><r>&e;</r>") << false;
    // Entities of plain text and an external SYSTEM entity keep the body fitting.
    QTest::newRow("xml, entities of text")
        << xml
        << QByteArray("<!DOCTYPE svg [<!ENTITY ns_svg \"http://www.w3.org/2000/svg\"><!ENTITY half '50%'>"
                      "<!ENTITY logo SYSTEM \"logo.svg\">]><svg xmlns=\"&ns_svg;\" width=\"&half;\"/>")
        << true;
    // A "<" in a literal would begin a comment or an instruction for a reading that does not
    // skip literals, hiding the declarations after it.
    QTest::newRow("xml, a comment begun in a literal of the document type")
        << xml
        << "<!DOCTYPE r SYSTEM \"<!--\" [<!ATTLIST p " + attributes(Max + 1, "a%1 CDATA \"\"") + "><!NOTATION n SYSTEM \"-->\">]><r><p/></r>"
        << false;
    // The "<?" and "?>" literals must not hide the declaration of e between them, whose text is
    // markup.
    QTest::newRow("xml, an instruction begun in a literal of an entity")
        << xml
        << QByteArray("<!DOCTYPE r [<!ENTITY y SYSTEM \"<?\"><!ENTITY e \"<p/>\"><!ENTITY z SYSTEM \"?>\">]><r>&e;</r>")
        << false;
    QTest::newRow("xml, literals of text") << xml
                                           << QByteArray("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                                                         "'http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd'>"
                                                         "<html xmlns=\"http://www.w3.org/1999/xhtml\"/>")
                                           << true;
    // The engine applies an XSLT sheet, which may write any number of attributes.
    QTest::newRow("xml, an XSLT sheet")
        << xml << QByteArray("<?xml-stylesheet type=\"text/xsl\" href=\"#s\"?><r/>") << false;
    // A CSS sheet, or in the next row a sheet with no type, is not XSLT and leaves the row true.
    QTest::newRow("xml, a CSS sheet") << xml << QByteArray("<?xml-stylesheet type='text/css' href='a.css'?><r/>") << true;
    QTest::newRow("xml, a sheet of no type") << xml << QByteArray("<?xml-stylesheet href=\"mytype.css\"?><r/>") << true;
    // "&#x3C;" in an entity value is replaced when the entity is declared, so e's text begins with
    // "<" and is markup.
    QTest::newRow("xml, an entity that refers to < by number")
        << xml << QByteArray("<!DOCTYPE r [<!ENTITY e \"&#x3C;x/>\">]><r>&e;</r>") << false;
    // In content, "&#60;" is only a character.
    QTest::newRow("xml, < by number without entities") << xml << QByteArray("<r>1 &#60; 2</r>") << true;
    // "&#38;#60;" becomes "&#60;" in lt's text, which is then a character reference and not
    // markup.
    QTest::newRow("xml, an entity that refers to & by number")
        << xml << QByteArray("<!DOCTYPE r [<!ENTITY lt \"&#38;#60;\"><!ENTITY n \"&#160;\">]><r>&lt;&n;</r>")
        << true;

    // With no type, a body beginning "<r>" is also read as XML, where the script is an ordinary
    // element and x counts.
    QTest::newRow("no type, read as xml too")
        << QByteArray() << "<r><script><x " + attributes(Max + 1) + "></script></r>" << false;
    // A body beginning "<html>" leaves the script as raw text.
    QTest::newRow("no type, beginning as html")
        << QByteArray() << "<html><script><x " + attributes(Max + 1) + "></script></html>" << true;
    QTest::newRow("no type, a page") << QByteArray() << "<html><p " + attributes(Max) + "></html>" << true;
    // The engine reads the first type a header names (one given twice is joined by a comma).
    QTest::newRow("html named first of two types")
        << QByteArray("text/html, application/xml") << "<p>x<!-- --!><p " + attributes(Max + 1) + ">y</p> -->" << false;
    // The first type named is xml, so the CDATA section hides x.
    QTest::newRow("xml named first of two types")
        << QByteArray("text/xml,text/html") << "<r><![CDATA[<x " + attributes(Max + 1) + ">]]></r>" << true;
    // A page archive's parts may be encoded: its markup is in none of its bytes.
    for (const char *archive : {"multipart/related; type=\"text/html\"", "application/x-mimearchive", "message/rfc822"})
        QTest::newRow(archive) << QByteArray(archive) << QByteArray("MIME-Version: 1.0\r\n\r\nPGh0bWw+") << false;
    // A text/xsl body is read as markup, so its root with Max + 1 attributes is counted.
    QTest::newRow("xsl") << QByteArray("text/xsl") << "<r " + attributes(Max + 1) + "/>" << false;
    // Where the engine reads the body's first bytes for its type, or none is named, HTML's
    // reading counts too: "<!-->" ends an HTML comment.
    const QByteArray inHtmlOnly = "<html><!--> <p " + attributes(Max + 1) + "> -->";
    // Each of these types, including an empty one, gets a row named after it. Only HTML's reading,
    // where "<!-->" ends the comment, exposes the p.
    for (const char *sniffed : {"", "unknown/unknown", "application/unknown", "*/*", "multipart/x-mixed-replace"})
        QTest::newRow(qPrintable(QStringLiteral("sniffed: '%1'").arg(QLatin1String(sniffed)))) << QByteArray(sniffed) << inHtmlOnly << false;
    // A page whose first bytes are HTML's is read as HTML only: an inline script's "<" begins
    // nothing there.
    const QByteArray minified = "<script>if(i<n){" + QByteArray("var k=\"v\";").repeated(Max + 1) + "}</script>";
    // A leading blank before the doctype still counts as HTML's first bytes.
    QTest::newRow("sniffed: a page") << QByteArray() << " <!DOCTYPE html>" + minified << true;
    // Starting with "x", the body is not taken as a page, so the script's "<" is read as markup.
    QTest::newRow("sniffed: no page") << QByteArray("unknown/unknown") << "x" + minified << false;
    // Plain text, CSS and JavaScript bodies are not read as markup at all.
    QTest::newRow("text") << QByteArray("text/plain; charset=utf-8") << "<p " + attributes(Max + 1) + ">" << true;
    QTest::newRow("style sheet") << QByteArray("text/css") << "<x " + attributes(Max + 1) + ">" << true;
    QTest::newRow("script") << QByteArray("application/javascript") << "if (a<b " + words(Max + 1) + ") {}"
                            << true;
}

void tst_MarkupWidth::attributesAreCountedAsTheParserReadsThem()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(bool, fits);
    // QCOMPARE reports the row's name on failure, so each case shows up on its own.
    QCOMPARE(MarkupWidth::fits(body, contentType), fits);
}

QTEST_GUILESS_MAIN(tst_MarkupWidth)
#include "tst_MarkupWidth.moc"
