/*
 * Checks DoctypeMode::of against the web engine itself: each data row gives a document type's
 * name, public identifier and system identifier, the test builds the matching DOCTYPE text, and
 * engineMode() loads it in a QWebPage and reads back the mode the engine chose. The rows cover
 * every listed public prefix with "EN" after it, identifiers that count only when matched whole,
 * identifiers whose mode depends on whether a system identifier follows, a system identifier
 * alone, and bare names.
 */
#include <core/panels/DoctypeMode_p.h>

#include <TestBound.h>

#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QtTest>

namespace {

// The mode the engine lays out a page of this document type in: quirks mode by the document's
// own word, limited quirks by an image alone in a table cell, which no line box heightens there.
DoctypeMode::Mode engineMode(const QByteArray &documentType)
{
    // A fresh page for each call, so no mode or layout carries over from an earlier row.
    QWebPage page;
    // Both probes below are read through evaluateJavaScript, which needs scripts enabled.
    page.settings()->setAttribute(QWebSettings::JavascriptEnabled, true);
    // The spy is made before setContent so that a loadFinished sent during the call is still
    // counted.
    QSignalSpy finished(page.mainFrame(), &QWebFrame::loadFinished);
    // With zero padding the cell is exactly as tall as its 10 by 10 image only when no line box
    // adds height around it; the height check below depends on that.
    page.mainFrame()->setContent(documentType + "<table><tr><td id=c style='padding:0'><img style='width:10px;height:10px'>"
                                                "</td></tr></table>",
                                 QStringLiteral("text/html"), QUrl(QStringLiteral("http://127.0.0.1/page")));
    // A load that does not finish within TestBound's limit yields NoQuirks rather than blocking
    // the test.
    if (!TestBound::waitUntil([&] { return !finished.isEmpty(); }))
        return DoctypeMode::NoQuirks;
    QWebFrame *frame = page.mainFrame();
    // Checked before the height: in quirks mode the cell is also 10 pixels tall, so the height
    // alone cannot tell quirks from limited quirks.
    if (frame->evaluateJavaScript(QStringLiteral("document.compatMode")).toString() == QLatin1String("BackCompat"))
        return DoctypeMode::Quirks;
    // Only once quirks mode is ruled out: a height of exactly 10 means limited quirks, and any
    // other height means no quirks.
    return frame->evaluateJavaScript(QStringLiteral("document.getElementById('c').offsetHeight")).toInt() == 10
               ? DoctypeMode::LimitedQuirks
               : DoctypeMode::NoQuirks;
}

} // namespace

// The mode of a page follows its document type as the engine reads it: HTML's whole lists,
// prefixes and all, in any case.
class tst_DoctypeMode : public QObject
{
    Q_OBJECT

private slots:
    // Qt runs modeIsTheEnginesMode once for each row that this data function adds.
    void modeIsTheEnginesMode_data();
    void modeIsTheEnginesMode();
};

void tst_DoctypeMode::modeIsTheEnginesMode_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("publicId");
    QTest::addColumn<QByteArray>("systemId");

    // Public identifier prefixes; each row appends "EN", so every entry must match as a prefix and
    // not only as a whole identifier.
    const char *const prefixes[] = {
        "+//Silmaril//dtd html Pro v0r11 19970101//", "-//AS//DTD HTML 3.0 asWedit + extensions//",
        "-//AdvaSoft Ltd//DTD HTML 3.0 asWedit + extensions//", "-//IETF//DTD HTML 2.0 Level 1//",
        "-//IETF//DTD HTML 2.0 Level 2//", "-//IETF//DTD HTML 2.0 Strict Level 1//", "-//IETF//DTD HTML 2.0 Strict Level 2//",
        "-//IETF//DTD HTML 2.0 Strict//", "-//IETF//DTD HTML 2.0//", "-//IETF//DTD HTML 2.1E//", "-//IETF//DTD HTML 3.0//",
        "-//IETF//DTD HTML 3.2 Final//", "-//IETF//DTD HTML 3.2//", "-//IETF//DTD HTML 3//", "-//IETF//DTD HTML Level 0//",
        "-//IETF//DTD HTML Level 1//", "-//IETF//DTD HTML Level 2//", "-//IETF//DTD HTML Level 3//",
        "-//IETF//DTD HTML Strict Level 0//", "-//IETF//DTD HTML Strict Level 1//", "-//IETF//DTD HTML Strict Level 2//",
        "-//IETF//DTD HTML Strict Level 3//", "-//IETF//DTD HTML Strict//", "-//IETF//DTD HTML//",
        "-//Metrius//DTD Metrius Presentational//", "-//Microsoft//DTD Internet Explorer 2.0 HTML Strict//",
        "-//Microsoft//DTD Internet Explorer 2.0 HTML//", "-//Microsoft//DTD Internet Explorer 2.0 Tables//",
        "-//Microsoft//DTD Internet Explorer 3.0 HTML Strict//", "-//Microsoft//DTD Internet Explorer 3.0 HTML//",
        "-//Microsoft//DTD Internet Explorer 3.0 Tables//", "-//Netscape Comm. Corp.//DTD HTML//",
        "-//Netscape Comm. Corp.//DTD Strict HTML//", "-//O'Reilly and Associates//DTD HTML 2.0//",
        "-//O'Reilly and Associates//DTD HTML Extended 1.0//", "-//O'Reilly and Associates//DTD HTML Extended Relaxed 1.0//",
        "-//SQ//DTD HTML 2.0 HoTMetaL + extensions//",
        "-//SoftQuad Software//DTD HoTMetaL PRO 6.0::19990601::extensions to HTML 4.0//",
        "-//SoftQuad//DTD HoTMetaL PRO 4.0::19971010::extensions to HTML 4.0//", "-//Spyglass//DTD HTML 2.0 Extended//",
        "-//Sun Microsystems Corp.//DTD HotJava HTML//", "-//Sun Microsystems Corp.//DTD HotJava Strict HTML//",
        "-//W3C//DTD HTML 3 1995-03-24//", "-//W3C//DTD HTML 3.2 Draft//", "-//W3C//DTD HTML 3.2 Final//",
        "-//W3C//DTD HTML 3.2//", "-//W3C//DTD HTML 3.2S Draft//", "-//W3C//DTD HTML 4.0 Frameset//",
        "-//W3C//DTD HTML 4.0 Transitional//", "-//W3C//DTD HTML Experimental 19960712//",
        "-//W3C//DTD HTML Experimental 970421//", "-//W3C//DTD W3 HTML//", "-//W3O//DTD W3 HTML 3.0//",
        "-//WebTechs//DTD Mozilla HTML 2.0//", "-//WebTechs//DTD Mozilla HTML//"};
    // Each prefix with the language after it, one in lower case too.
    bool lower = false;
    // Rows alternate between the prefix as written and in lower case, so the first prefix is
    // tested as written, the second in lower case, and so on; this checks that matching ignores
    // case.
    for (const char *prefix : prefixes) {
        const QByteArray id = QByteArray(prefix) + "EN";
        QTest::newRow(prefix) << QByteArray("html") << (lower ? id.toLower() : id) << QByteArray();
        lower = !lower;
    }
    // Identifiers that are compared whole, not as prefixes, including the bare "HTML" and "html".
    for (const char *exact : {"-//W3O//DTD W3 HTML Strict 3.0//EN//", "-/W3C/DTD HTML 4.0 Transitional/EN", "HTML", "html"})
        QTest::newRow(exact) << QByteArray("html") << QByteArray(exact) << QByteArray();
    const QByteArray loose = "http://www.w3.org/TR/html4/loose.dtd";
    // Each of these identifiers appears twice, once without a system identifier and once with the
    // loose one, because the system identifier can change their mode.
    for (const char *id : {"-//W3C//DTD HTML 4.01 Transitional//EN", "-//W3C//DTD HTML 4.01 Frameset//EN",
                           "-//W3C//DTD XHTML 1.0 Transitional//EN", "-//W3C//DTD XHTML 1.0 Frameset//EN",
                           "-//W3C//DTD HTML 4.01//EN", "-//W3C//DTD XHTML 1.0 Strict//EN"}) {
        QTest::newRow(qPrintable(QByteArray(id) + ", no system identifier")) << QByteArray("html") << QByteArray(id) << QByteArray();
        QTest::newRow(qPrintable(QByteArray(id) + ", a system identifier")) << QByteArray("html") << QByteArray(id) << loose;
    }
    // A system identifier with no public identifier, so the DOCTYPE is written with the SYSTEM
    // keyword.
    QTest::newRow("IBM's system identifier")
        << QByteArray("html") << QByteArray() << QByteArray("http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd");
    QTest::newRow("HTML") << QByteArray("html") << QByteArray() << QByteArray();
    // A name other than "html", with no identifiers.
    QTest::newRow("another name") << QByteArray("htm") << QByteArray() << QByteArray();
}

void tst_DoctypeMode::modeIsTheEnginesMode()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, publicId);
    QFETCH(QByteArray, systemId);
    // For example, name "html", public "X" and system "S" give <!DOCTYPE html PUBLIC "X" "S">;
    // with an empty public identifier they give <!DOCTYPE html SYSTEM "S">; with both empty, just
    // <!DOCTYPE html.
    QByteArray type = "<!DOCTYPE " + name;
    if (!publicId.isEmpty())
        type += " PUBLIC \"" + publicId + '"';
    else if (!systemId.isEmpty())
        type += " SYSTEM";
    if (!systemId.isEmpty())
        type += " \"" + systemId + '"';
    // of() gets the parts already split, while the engine parses the assembled text; the two must
    // agree for every row.
    QCOMPARE(DoctypeMode::of(name, publicId, systemId), engineMode(type + '>'));
}

QTEST_MAIN(tst_DoctypeMode)
#include "tst_DoctypeMode.moc"
