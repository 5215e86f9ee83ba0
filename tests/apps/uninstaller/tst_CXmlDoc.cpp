/*
 * Tests CXmlDoc, a lenient XML reader. LoadFile or SetDoc takes a document, GetResult returns a
 * log of start tags naming each problem or conversion met, and FindElement, IntoElement and
 * OutOfElement walk the parsed elements while GetAttribute and GetElementText read the current
 * one. Encoding rows write raw bytes to a file in a shared temporary folder, then check the
 * decoded text, the logged items and the document flags. Parse rows pass text to SetDoc, whose
 * result is true only in the rows that log nothing, and navigation rows pin that a search moves
 * forward through siblings without losing its place when it fails.
 */
#include <uninstaller/CXmlDoc.h>

#include <QtTest>
#include <QTextCodec>

namespace {

// The names of the result items, in order.
QStringList resultItems(const QString &result)
{
    // Each match of "<" followed by word characters is one logged item, so "<bom/><converted_to
    // .../>" gives {"bom", "converted_to"}; end tags never match because "/" is not a word
    // character, and repeated items stay repeated, so comparisons check both order and count.
    QStringList items;
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("<(\\w+)")).globalMatch(result);
    while (it.hasNext())
        items << it.next().captured(1);
    return items;
}

// Writes each UTF-16 code unit as two bytes, high byte first for big endian and low byte first
// otherwise, with no byte order mark: '<' (0x003C) becomes 00 3C or 3C 00. Characters beyond 16
// bits arrive as two surrogate units, since iterating a QString yields code units.
QByteArray utf16(const QString &text, bool bigEndian)
{
    QByteArray bytes;
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        // Each byte goes in through a pointer with an explicit length of 1, so a zero high byte,
        // as every ASCII character has, is appended instead of ending the data.
        bytes += bigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1} : QByteArray{&low, 1} + QByteArray{&high, 1};
    }
    return bytes;
}

QByteArray gbk(const QString &text)
{
    // Encodes with Qt's GBK codec, giving the bytes a GBK file on disk would hold.
    return QTextCodec::codecForName("GBK")->fromUnicode(text);
}

} // namespace

class tst_CXmlDoc : public QObject
{
    Q_OBJECT

private slots:
    void readsEncodings_data();
    void readsEncodings();
    void unreadableFileIsLoggedAndEmpty();
    void decodesReferences_data();
    void decodesReferences();
    void lenientParse_data();
    void lenientParse();
    void unendedChildStaysFindable();
    void resultLogStopsGrowing();
    void findsNextSiblingByExactName();
    void pathsOtherThanPlainNames_data();
    void pathsOtherThanPlainNames();
    void attributeValues_data();
    void attributeValues();
    void elementTexts_data();
    void elementTexts();

private:
    // Shared by all test functions; readsEncodings rewrites the same doc.xml in it for each row,
    // truncating whatever the previous row left.
    QTemporaryDir m_dir;
};

// Columns: the raw file bytes, the text GetDoc must return after decoding, the logged item names
// in order, and the GetDocFlags value, which is 0 in every row without a byte order mark.
void tst_CXmlDoc::readsEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("flags");

    const QString doc = QStringLiteral("<r>中文</r>");
    // The byte order mark sets the matching flag and logs bom; the big-endian row also logs
    // endian_swap, and the UTF-8 mark row logs converted_to as well.
    QTest::newRow("UTF-16LE mark") << QByteArray("\xFF\xFE") + utf16(doc, false) << doc
                                   << QStringList{"bom"} << int(CXmlDoc::MDF_UTF16LEFILE);
    QTest::newRow("UTF-16BE mark") << QByteArray("\xFE\xFF") + utf16(doc, true) << doc
                                   << QStringList{"bom", "endian_swap"} << int(CXmlDoc::MDF_UTF16BEFILE);
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF") + doc.toUtf8() << doc
                                << QStringList{"bom", "converted_to"} << int(CXmlDoc::MDF_UTF8PREAMBLE);
    const QString declared = QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?><r>中文</r>");
    // No mark, but the XML declaration names GBK; the bytes are decoded by it and only
    // converted_to is logged.
    QTest::newRow("GBK declared") << gbk(declared) << declared << QStringList{"converted_to"} << 0;
    const QString html = QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" "
                                        "content=\"text/html; charset=gb2312\"></head><p>中文</p></html>");
    // The charset comes from the meta tag's content attribute; that meta element has no end tag,
    // so the lenient parse adds unended_start_tag after the conversion.
    QTest::newRow("charset of HTML meta") << gbk(html) << html << QStringList{"converted_to", "unended_start_tag"} << 0;
    QTest::newRow("bare UTF-8") << doc.toUtf8() << doc << QStringList{"converted_to"} << 0;
    // The same UTF-8 text with a leading blank logs read and utf8_detection before converted_to,
    // whereas the bare UTF-8 row starting with '<' logs only converted_to.
    const QString blankFirst = QStringLiteral(" <r>中文</r>");
    QTest::newRow("UTF-8 detected") << blankFirst.toUtf8() << blankFirst
                                    << QStringList{"read", "utf8_detection", "converted_to"} << 0;
    // A single high byte; the expected document is GBK's decoding of the whole file, reached after
    // utf8_detection.
    const QByteArray lone(" <r>a\xB0</r>");
    QTest::newRow("lone 0xB0 read as GBK") << lone << QTextCodec::codecForName("GBK")->toUnicode(lone)
                                           << QStringList{"utf8_detection", "converted_to"} << 0;
    QTest::newRow("GBK text detected") << gbk(blankFirst) << blankFirst
                                       << QStringList{"utf8_detection", "converted_to"} << 0;
    // The explicit length 10 keeps the zero byte in the QByteArray; the reader drops it rather
    // than keeping a character, and reports it in the nulls_removed item.
    QTest::newRow("zero bytes removed") << QByteArray("<r>a\0b</r>", 10) << QStringLiteral("<r>ab</r>")
                                        << QStringList{"nulls_removed", "converted_to"} << 0;
    // In UTF-16 the zero is a whole two-byte unit; it is removed after decoding and, unlike the
    // UTF-8 rows, no converted_to follows.
    QTest::newRow("zero units of UTF-16") << QByteArray("\xFF\xFE") + utf16(QStringLiteral("<r>a"), false)
                                                     + QByteArray(2, '\0') + utf16(QStringLiteral("b</r>"), false)
                                          << QStringLiteral("<r>ab</r>") << QStringList{"bom", "nulls_removed"}
                                          << int(CXmlDoc::MDF_UTF16LEFILE);
    // An empty file decodes to an empty document and logs only the parse's no_root_element.
    QTest::newRow("empty file") << QByteArray() << QString() << QStringList{"no_root_element"} << 0;
}

void tst_CXmlDoc::readsEncodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, document);
    QFETCH(QStringList, items);
    QFETCH(int, flags);

    const QString path = m_dir.filePath(QStringLiteral("doc.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();

    // LoadFile's return value is not checked here; each row is judged by the document, log and
    // flags alone.
    CXmlDoc xml;
    xml.LoadFile(path);
    QCOMPARE(xml.GetDoc(), document);
    QCOMPARE(resultItems(xml.GetResult()), items);
    QCOMPARE(xml.GetDocFlags(), flags);
    // Both rows with nulls_removed hold exactly one zero, a byte or a UTF-16 unit, so the logged
    // count must be 1.
    if (items.contains(QStringLiteral("nulls_removed")))
        QVERIFY2(xml.GetResult().contains(QStringLiteral("count=\"1\"")), qPrintable(xml.GetResult()));
}

void tst_CXmlDoc::unreadableFileIsLoggedAndEmpty()
{
    CXmlDoc xml;
    // A file that cannot be opened makes LoadFile fail and logs file_error alone: unlike the
    // empty-file row no no_root_element follows, and with no document even a search for any
    // element fails.
    QVERIFY(!xml.LoadFile(m_dir.filePath(QStringLiteral("missing.xml"))));
    QCOMPARE(resultItems(xml.GetResult()), QStringList{"file_error"});
    QVERIFY2(xml.GetResult().contains(QStringLiteral(" n=\"2\"")), qPrintable(xml.GetResult()));
    QVERIFY(xml.GetDoc().isEmpty());
    QVERIFY(!xml.FindElement());
}

void tst_CXmlDoc::decodesReferences_data()
{
    // DecodeText is static, so rows need no document; each pairs input text with its expected
    // decoding.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("decoded");

    QTest::newRow("less-than") << "a&lt;b" << "a<b";
    QTest::newRow("ampersand") << "&amp;" << "&";
    QTest::newRow("apos") << "&apos;" << "'";
    QTest::newRow("decimal") << "&#65;" << "A";
    // Hex references accept x or X; a value above 0xFFFF, as in the next row, decodes to a
    // surrogate pair.
    QTest::newRow("hexadecimal") << "&#x41;&#X42;" << "AB";
    QTest::newRow("beyond 16 bits") << "&#x1F600;" << QString::fromUcs4(U"\U0001F600");
    QTest::newRow("small a-acute gives capital") << "&aacute;" << "Á";
    QTest::newRow("capital a-acute") << "&Aacute;" << "Á";
    // thetasym has eight letters and still decodes, while the ten-letter name in the too long row
    // does not.
    QTest::newRow("longest name") << "&thetasym;" << "ϑ";
    // From here on every reference DecodeText cannot resolve, whether an unknown name, a zero
    // code, bad digits, a missing semicolon, a non-ASCII name or a lone ampersand, is copied
    // through unchanged rather than dropped.
    QTest::newRow("unknown name stays") << "&nosuch;" << "&nosuch;";
    QTest::newRow("zero stays") << "&#0;" << "&#0;";
    QTest::newRow("bad digits stay") << "&#12a;" << "&#12a;";
    QTest::newRow("no semicolon") << "a &amp b" << "a &amp b";
    QTest::newRow("too long") << "&abcdefghij;" << "&abcdefghij;";
    QTest::newRow("not ASCII") << "&中;" << "&中;";
    QTest::newRow("lone ampersand") << "&" << "&";
}

void tst_CXmlDoc::decodesReferences()
{
    QFETCH(QString, text);
    QFETCH(QString, decoded);
    QCOMPARE(CXmlDoc::DecodeText(text), decoded);
}

void tst_CXmlDoc::lenientParse_data()
{
    // Columns: the text for SetDoc, the logged items in order, SetDoc's expected return, and the
    // name of the root FindElement must find, empty when the search must fail.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("wellFormed");
    QTest::addColumn<QString>("root");

    QTest::newRow("well formed") << "<?xml version=\"1.0\"?><!--c--><a><b/>t</a>" << QStringList() << true << "a";
    // The quoted entity value holds '>', which must not end the DOCTYPE early; the internal subset
    // is skipped and the row stays well formed.
    QTest::newRow("doctype with subset") << "<!DOCTYPE a [<!ENTITY x \"y>\">]><a/>" << QStringList() << true << "a";
    // An unended child does not stop the parse: the item is logged and the root is still found.
    QTest::newRow("unended start tag") << "<a><b></a>" << QStringList{"unended_start_tag"} << false << "a";
    QTest::newRow("lone end tag") << "</a>" << QStringList{"lone_end_tag", "no_root_element"} << false << "";
    // Only the first top-level element is the root; a second one is logged as root_has_sibling.
    QTest::newRow("root has sibling") << "<a/><b/>" << QStringList{"root_has_sibling"} << false << "a";
    QTest::newRow("empty") << "" << QStringList{"no_root_element"} << false << "";
    QTest::newRow("unended at end") << "<a><b/>" << QStringList{"unended_start_tag", "root_has_sibling"} << false << "a";
    // Input ending inside a tag logs the unterminated syntax first and then an unended start tag.
    QTest::newRow("unterminated start tag") << "<a><b x='1'" << QStringList{"unterminated_tag_syntax", "unended_start_tag"}
                                            << false << "a";
    QTest::newRow("unterminated comment") << "<a/><!-- x" << QStringList{"unterminated_tag_syntax"} << false << "a";
    // Each of these rows breaks one kind of markup after '<' and logs one matching syntax item,
    // yet the root a is still found.
    QTest::newRow("first tag") << "<a>< b</a>" << QStringList{"first_tag_syntax"} << false << "a";
    QTest::newRow("comment") << "<a><!-x></a>" << QStringList{"comment_tag_syntax"} << false << "a";
    QTest::newRow("cdata") << "<a><![CDAT[x]></a>" << QStringList{"cdata_section_syntax"} << false << "a";
    QTest::newRow("doctype") << "<!DOCTYP a><a/>" << QStringList{"doctype_tag_syntax"} << false << "a";
    QTest::newRow("exclamation") << "<a><!x></a>" << QStringList{"exclamation_tag_syntax"} << false << "a";
}

void tst_CXmlDoc::lenientParse()
{
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    QFETCH(bool, wellFormed);
    QFETCH(QString, root);

    CXmlDoc xml;
    QCOMPARE(xml.SetDoc(text), wellFormed);
    QCOMPARE(resultItems(xml.GetResult()), items);
    // For an empty root the search must fail, which in these rows means the parse kept no element
    // at all.
    QCOMPARE(xml.FindElement(root), !root.isEmpty());
}

void tst_CXmlDoc::unendedChildStaysFindable()
{
    CXmlDoc xml;
    xml.SetDoc(QStringLiteral("<a><b><c/></a>"));
    // The offset counts characters from the document start to the unended tag's '<': in
    // "<a><b><c/></a>" those are 0 '<', 1 'a', 2 '>', 3 '<'.
    QVERIFY(xml.GetResult().contains(QStringLiteral("<unended_start_tag tagname=\"b\" offset=\"3\"/>")));
    QVERIFY(xml.FindElement(QStringLiteral("a")));
    // Inside a, the unended b reads as having no text of its own.
    QVERIFY(xml.IntoElement());
    QVERIFY(xml.FindElement(QStringLiteral("b")));
    QCOMPARE(xml.GetElementText(), QString());
    // b's child follows it.
    QVERIFY(xml.FindElement(QStringLiteral("c")));
}

void tst_CXmlDoc::resultLogStopsGrowing()
{
    CXmlDoc xml;
    // One root followed by 500 unmatched end tags, far more problems than the log will hold.
    xml.SetDoc(QStringLiteral("<a/>") + QStringLiteral("</x>").repeated(500));
    const QString result = xml.GetResult();
    // The log passes 999 characters, stays within 60 more and ends with a whole item, so the last
    // item kept is never cut in half.
    QVERIFY(result.size() > 999);
    QVERIFY(result.size() < 999 + 60);
    QVERIFY(result.endsWith(QStringLiteral("/>")));
}

void tst_CXmlDoc::findsNextSiblingByExactName()
{
    CXmlDoc xml;
    // linked begins with link and Link differs only in case; both lie between the two exact
    // matches without being found.
    xml.SetDoc(QStringLiteral("<root><x>1</x><linked>no</linked><link pos='d'>L1</link>"
                              "<Link>no</Link><link>L2</link><y/></root>"));
    QVERIFY(xml.FindElement());
    QVERIFY(xml.IntoElement());
    // IntoElement moves to the root's children; each FindElement then searches forward from the
    // current element.
    QVERIFY(xml.FindElement(QStringLiteral("link")));
    QCOMPARE(xml.GetElementText(), QStringLiteral("L1"));
    QCOMPARE(xml.GetAttribute(QStringLiteral("pos")), QStringLiteral("d"));
    QVERIFY(xml.FindElement(QStringLiteral("link")));
    QCOMPARE(xml.GetElementText(), QStringLiteral("L2"));
    // After L2 no further link follows; this failed search does not carry the position past y,
    // which is still found two lines below.
    QVERIFY(!xml.FindElement(QStringLiteral("link")));
    QVERIFY(!xml.FindElement(QStringLiteral("x"))); // only following siblings
    QVERIFY(xml.FindElement(QStringLiteral("y")));
    // OutOfElement returns to the root, which has no following sibling and no level above it to
    // leave.
    QVERIFY(xml.OutOfElement());
    QVERIFY(!xml.FindElement());
    QVERIFY(!xml.OutOfElement());

    xml.SetDoc(QStringLiteral("<r><linked a='1'/></r>"));
    xml.FindElement();
    xml.IntoElement();
    // The name linked followed by an attribute must still not match link.
    QVERIFY(!xml.FindElement(QStringLiteral("link")));
}

void tst_CXmlDoc::pathsOtherThanPlainNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("found");

    QTest::newRow("plain") << "r" << true;
    // Paths starting with / or // find nothing, even though r is the root.
    QTest::newRow("from root") << "/r" << false;
    QTest::newRow("anywhere") << "//r" << false;
    QTest::newRow("index") << "r[1]" << true;
    QTest::newRow("attribute") << "r[@a]" << true;
    QTest::newRow("attribute value") << "r[@a='x']" << true;
    // A bracket after the name must be closed, non-empty and not [0] for the element to be found.
    QTest::newRow("unclosed bracket") << "r[1" << false;
    QTest::newRow("empty bracket") << "r[]" << false;
    QTest::newRow("index zero") << "r[0]" << false;
    QTest::newRow("other name") << "s" << false;
}

void tst_CXmlDoc::pathsOtherThanPlainNames()
{
    QFETCH(QString, path);
    QFETCH(bool, found);
    CXmlDoc xml;
    // One element, r, with one attribute a, against which each path is tried.
    xml.SetDoc(QStringLiteral("<r a='y'/>"));
    QCOMPARE(xml.FindElement(path), found);
}

void tst_CXmlDoc::attributeValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");

    QTest::newRow("double quotes holding >") << "d" << "x>y";
    QTest::newRow("single quotes") << "s" << "q\"t";
    QTest::newRow("unquoted") << "u" << "plain";
    // The value &lt;&#65;&amp; decodes to <, A and &, so GetAttribute returns decoded text.
    QTest::newRow("references") << "e" << "<A&";
    QTest::newRow("blanks around =") << "sp" << "v";
    QTest::newRow("unquoted at tag end") << "last" << "end";
    // Missing and differently cased names both give an empty string, so this call cannot tell a
    // missing attribute from an empty one.
    QTest::newRow("missing") << "nosuch" << "";
    QTest::newRow("case matters") << "D" << "";
}

void tst_CXmlDoc::attributeValues()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    CXmlDoc xml;
    xml.SetDoc(QStringLiteral("<r><a d=\"x>y\" s='q\"t' u=plain e=\"&lt;&#65;&amp;\" sp = \"v\" last=end/></r>"));
    QVERIFY(xml.FindElement());
    QCOMPARE(xml.GetAttribute(name), QString()); // the root has none
    QVERIFY(xml.IntoElement());
    QVERIFY(xml.FindElement(QStringLiteral("a")));
    QCOMPARE(xml.GetAttribute(name), value);
}

void tst_CXmlDoc::elementTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("elementText");

    QTest::newRow("references") << "<a>x &amp; y</a>" << "x & y";
    QTest::newRow("CDATA taken literally") << "<a><![CDATA[<b>&amp;</b>]]></a>" << "<b>&amp;</b>";
    // Comments and processing instructions are skipped while text, references and CDATA join in
    // order: 1, 2, &lt; as < and the CDATA & give 12<&.
    QTest::newRow("comments and instructions left out") << "<a>1<!--c-->2<?pi x?>&lt;<![CDATA[&]]></a>" << "12<&";
    // Once the element has a child element its text is empty, even the t before the child.
    QTest::newRow("with child elements") << "<a>t<b>u</b></a>" << "";
    QTest::newRow("empty element") << "<a/>" << "";
    // Blanks and line breaks are kept as written, not trimmed.
    QTest::newRow("white space kept") << "<a>\n  t \n</a>" << "\n  t \n";
}

void tst_CXmlDoc::elementTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, elementText);
    CXmlDoc xml;
    xml.SetDoc(text);
    QVERIFY(xml.FindElement());
    QCOMPARE(xml.GetElementText(), elementText);
}

// The tests need no windows; the moc include below builds the Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(tst_CXmlDoc)
#include "tst_CXmlDoc.moc"
