#include <core/panels/HtmlEncoding_p.h>
#include <core/panels/HtmlEntityResolver_p.h>
#include <core/panels/HtmlRebuild_p.h>
#include <core/panels/HtmlTagScan_p.h>

#include <TestBound.h>

#include <QFile>
#include <QSemaphore>
#include <QTextCodec>
#include <QThread>
#include <QtConcurrent>
#include <QtTest>

#include <csignal>
#include <ctime>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const QByteArray kRefused = "<refused>";

QByteArray written(const QByteArray &page)
{
    const std::atomic_bool cancelled{false};
    return HtmlRebuild::rebuildUtf8(page, cancelled).value_or(kRefused);
}

QByteArray inBody(const QByteArray &markup)
{
    return "<html><head></head><body>" + markup + "</body></html>";
}

// count start tags of name, each with attributes attributes a<n>="1" (n counted on from first).
QByteArray tags(const QByteArray &name, int count, int attributes, int first = 0)
{
    QByteArray page;
    for (int tag = 0; tag < count; ++tag) {
        page += '<' + name;
        for (int i = 0; i < attributes; ++i)
            page += " a" + QByteArray::number(first + tag * attributes + i) + "=1";
        page += '>';
    }
    return page;
}

// part repeated after head to about size bytes.
QByteArray filled(const QByteArray &head, const QByteArray &part, int size)
{
    return head + part.repeated((size - head.size()) / part.size());
}

// The signal the parse's timer sends.
int watchSignal()
{
    return SIGRTMIN + 5;
}

std::atomic_int g_foreignSignals{0};

void countForeign(int, siginfo_t *, void *)
{
    ++g_foreignSignals;
}

// Whether the thread of the given id has the watch signal pending.
bool pendingIn(pid_t thread)
{
    QFile status(QStringLiteral("/proc/self/task/%1/status").arg(thread));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("ShdPnd:") || line.startsWith("SigPnd:")) {
            const quint64 mask = line.mid(7).trimmed().toULongLong(nullptr, 16);
            if (mask & (quint64(1) << (watchSignal() - 1)))
                return true;
        }
    }
    return false;
}

} // namespace

// What the program writes of an HTML page: the tree HTML's parser builds of it, written by
// HTML's serialisation rules, so that the engine, parsing it again, builds the same tree.
class tst_HtmlRebuild : public QObject
{
    Q_OBJECT

private slots:
    void pagesAreWrittenAsTheParserBuildsThem_data();
    void pagesAreWrittenAsTheParserBuildsThem();
    void pagesAreDecodedAsTheEngineDecodesThem_data();
    void pagesAreDecodedAsTheEngineDecodesThem();
    void tagsAreCountedWhereverTheyMayBegin_data();
    void tagsAreCountedWhereverTheyMayBegin();
    void parseIsLeftOnceCancelledOrPastItsTime_data();
    void parseIsLeftOnceCancelledOrPastItsTime();
    void pageWithinTheBoundsIsRefusedPastItsParseTime_data();
    void pageWithinTheBoundsIsRefusedPastItsParseTime();
    void secondParseIsGivenWhatTheFirstLeft();
    void longPageIsRefusedWhereItsParseCannotBeTimed();
    void parserMemoryIsBoundedBeforeTheTimeStop_data();
    void parserMemoryIsBoundedBeforeTheTimeStop();
    void repeatedHtmlAttributesPastTheScanAreRefused();
    void preScanReadsAMetaOfManyAttributesOnce_data();
    void preScanReadsAMetaOfManyAttributesOnce();
    void stepsBeforeTheParseEndOnceCancelled();
    void foreignSignalsDoNothing_data();
    void foreignSignalsDoNothing();
    void anotherHandlerKeepsTheSignal();
};

void tst_HtmlRebuild::pagesAreWrittenAsTheParserBuildsThem_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("implied elements, void element, text escaped")
        << QByteArray("<p>a &amp; b &lt; c<br>d&nbsp;e") << inBody("<p>a &amp; b &lt; c<br>d&nbsp;e</p>");
    QTest::newRow("document type kept")
        << QByteArray("<!DOCTYPE html><p>x") << "<!DOCTYPE html>" + inBody("<p>x</p>");
    QTest::newRow("legacy document type kept")
        << QByteArray("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">x")
        << "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">"
               + inBody("x");
    QTest::newRow("quirks mode: a table in an open paragraph")
        << QByteArray("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"><p>a<table><tr><td>b</table>")
        << "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">"
               + inBody("<p>a<table><tbody><tr><td>b</td></tr></tbody></table></p>");
    QTest::newRow("quirks mode by a prefix, in any case")
        << QByteArray("<!DOCTYPE html PUBLIC \"-//w3c//dtd html 3.2 final//en\"><p>a<table></table>")
        << "<!DOCTYPE html PUBLIC \"-//w3c//dtd html 3.2 final//en\">" + inBody("<p>a<table></table></p>");
    QTest::newRow("limited quirks mode: the paragraph closes")
        << QByteArray("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\" \"http://www.w3.org/TR/html4/frameset.dtd\"><p>a<table></table>")
        << "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\" \"http://www.w3.org/TR/html4/frameset.dtd\">"
               + inBody("<p>a</p><table></table>");
    QTest::newRow("forced quirks mode written plainly")
        << QByteArray("<!DOCTYPE html PUBLIC><p>a<table></table>")
        << "<!DOCTYPE html PUBLIC \"-//W3O//DTD W3 HTML 3.0//EN//\">" + inBody("<p>a<table></table></p>");
    QTest::newRow("control characters and noncharacters kept")
        << QByteArray("<p title='\x01\xc2\x81'>\xc2\x9d\x7f\xef\xb7\x90\xef\xbf\xbf\xf4\x8f\xbf\xbe")
        << inBody("<p title=\"\x01\xc2\x81\">\xc2\x9d\x7f\xef\xb7\x90\xef\xbf\xbf\xf4\x8f\xbf\xbe</p>");
    // Beside a kept character, the page's references to characters of private use stay the
    // characters they name, wherever they stand, those at the places of kept characters too:
    // never markup, never a kept character.
    QTest::newRow("references beside kept characters stay text")
        << QByteArray("<p title='&#x10FC22;&#x10FC3E;'>\x01&#x10FC3C;img&#1113150;&#x10FC00;&#x10FCFF;")
        << inBody("<p title=\"\xF4\x8F\xB0\xA2\xF4\x8F\xB0\xBE\">\x01\xF4\x8F\xB0\xBCimg\xF4\x8F\xB0\xBE\xF4\x8F\xB0\x80"
                  "\xF4\x8F\xB3\xBF</p>");
    QTest::newRow("references to the places of kept characters beside one")
        << QByteArray("<title>&#x10FC02;</title><p title='&#x10FC1F;'>\xc2\x81&#x10FC01;&#1113215;<textarea>&#x10FC03;</textarea>")
        << QByteArray("<html><head><title>\xF4\x8F\xB0\x82</title></head><body><p title=\"\xF4\x8F\xB0\x9F\">\xc2\x81"
                      "\xF4\x8F\xB0\x81\xF4\x8F\xB1\xBF<textarea>\xF4\x8F\xB0\x83</textarea></p></body></html>");
    QTest::newRow("decimal reference alone to the stand-ins' block beside a kept character")
        << QByteArray("<p>\x01&#1113089;") << inBody("<p>\x01\xF4\x8F\xB0\x81</p>");
    // A page that names a character of every block the stand-ins could take keeps the parser's
    // way: its kept characters are lost, its references never.
    QByteArray everyBlock;
    for (uint block = 0xF00; block <= 0x10FF; ++block)
        everyBlock += "&#x" + QByteArray::number(block * 256 + 1, 16) + ';';
    QTest::newRow("references to every block beside a kept character")
        << "<p>\x01&#x10FC01;&#x10FE01;</p><!--" + everyBlock + "-->"
        << inBody("<p>\xEF\xBF\xBD\xF4\x8F\xB0\x81\xF4\x8F\xB8\x81</p><!--" + everyBlock + "-->");
    QTest::newRow("attribute once, value quoted")
        << QByteArray("<p title='a\"b&c' TITLE=2 id=x>") << inBody("<p title=\"a&quot;b&amp;c\" id=\"x\"></p>");
    QTest::newRow("repeated body attributes merged")
        << QByteArray("<body a=1><p>x<body b=2 a=3>")
        << QByteArray("<html><head></head><body a=\"1\" b=\"2\"><p>x</p></body></html>");
    QTest::newRow("misnested formatting")
        << QByteArray("<b>1<i>2</b>3</i>") << inBody("<b>1<i>2</i></b><i>3</i>");
    QTest::newRow("table content fostered")
        << QByteArray("<table>x<tr><td>1</table>")
        << inBody("x<table><tbody><tr><td>1</td></tr></tbody></table>");
    QTest::newRow("script without its text, comment and document.write in it")
        << QByteArray("<script><!--\ndocument.write(\"<script>x</script>\");\nif (a<b && c) {}\n--></script><p>x")
        << QByteArray("<html><head><script></script></head><body><p>x</p></body></html>");
    QTest::newRow("noscript as markup, scripts being off")
        << QByteArray("<body><noscript><p>a</p></noscript>") << inBody("<noscript><p>a</p></noscript>");
    QTest::newRow("raw text kept")
        << QByteArray("<style>a>b{content:\"&amp;\"}</style><xmp><b>&</xmp>")
        << QByteArray("<html><head><style>a>b{content:\"&amp;\"}</style></head><body><xmp><b>&</xmp></body></html>");
    QTest::newRow("leading line breaks")
        << QByteArray("<pre>\n\nx</pre><textarea>\n<b></textarea>")
        << inBody("<pre>\n\nx</pre><textarea>&lt;b&gt;</textarea>");
    QTest::newRow("svg with namespaced attributes")
        << QByteArray("<svg viewBox='0 0 1 1' xmlns:xlink='http://www.w3.org/1999/xlink'><use xlink:href='#a'/>"
                      "<foreignObject><p>x</p></foreignObject></svg>")
        << inBody("<svg viewBox=\"0 0 1 1\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"><use xlink:href=\"#a\"></use>"
                  "<foreignobject><p>x</p></foreignobject></svg>");
    QTest::newRow("template contents")
        << QByteArray("<template><td>x</td></template>")
        << QByteArray("<html><head><template><td>x</td></template></head><body></body></html>");
    QTest::newRow("unknown element, comment")
        << QByteArray("<My-Element a=1><!-- c --></my-element>") << inBody("<my-element a=\"1\"><!-- c --></my-element>");
    QTest::newRow("carriage returns of references kept")
        << QByteArray("<p title='1&#13;2'>t&#13;u\rv") << inBody("<p title=\"1&#13;2\">t&#13;u\nv</p>");
    static const char nulInName[] = "<x\0y>t</x\0y>";
    QTest::newRow("NUL in an unknown element's name")
        << QByteArray(nulInName, sizeof nulInName - 1) << inBody("<x\xEF\xBF\xBDy>t</x\xEF\xBF\xBDy>");
    QTest::newRow("plaintext, to the end")
        << QByteArray("<plaintext></plaintext><b>") << QByteArray("<html><head></head><body><plaintext></plaintext><b>");
}

// What the program writes is the tree the parser built, and writing again what it wrote gives
// the same bytes.
void tst_HtmlRebuild::pagesAreWrittenAsTheParserBuildsThem()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, expected);
    const QByteArray once = written(page);
    QCOMPARE(once, expected);
    QCOMPARE(written(once), once);
}

void tst_HtmlRebuild::pagesAreDecodedAsTheEngineDecodesThem_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("replyCharset");
    QTest::addColumn<QString>("text");

    const QString chinese = QStringLiteral("\u4e2d\u6587\u7f51\u9875");
    const QString traditional = QStringLiteral("\u4e2d\u6587\u7db2\u9801");
    const auto in = [](const char *codec, const QString &text) { return QTextCodec::codecForName(codec)->fromUnicode(text); };
    QTest::newRow("none: windows-1252") << QByteArray("caf\xe9 \x80") << QByteArray() << QStringLiteral("caf\u00e9 \u20ac");
    QTest::newRow("windows-1252's bytes that name no character")
        << QByteArray("\x81\x8d\x8f\x90\x9d") << QByteArray("iso-8859-1") << QStringLiteral("\u0081\u008d\u008f\u0090\u009d");
    QTest::newRow("GBK's ideographic space") << QByteArray("\xa3\xa0") << QByteArray("gb2312") << QStringLiteral("\u3000");
    QTest::newRow("UTF-8 mark over the reply's set")
        << "\xEF\xBB\xBF" + chinese.toUtf8() << QByteArray("gbk") << chinese;
    QTest::newRow("reply's set over the meta")
        << "<meta charset=big5>" + in("GBK", chinese) << QByteArray("gb2312") << "<meta charset=big5>" + chinese;
    QTest::newRow("UTF-16 mark kept as a character") << "\xFF\xFE" + in("UTF-16LE", chinese) << QByteArray()
                                                     << QChar(0xFEFF) + chinese;
    QTest::newRow("meta's content")
        << "<!-- x --><meta http-equiv=Content-Type content='text/html; charset=big5'>" + in("Big5", traditional)
        << QByteArray() << "<!-- x --><meta http-equiv=Content-Type content='text/html; charset=big5'>" + traditional;
    QTest::newRow("meta's content without http-equiv is no declaration")
        << QByteArray("<meta content='text/html; charset=big5'>\xe9") << QByteArray()
        << QStringLiteral("<meta content='text/html; charset=big5'>\u00e9");
    QTest::newRow("meta past the first 1,024 bytes, in the head")
        << QByteArray(1024, ' ') + "<title>t</title><meta charset=gbk>\xb5\xda" << QByteArray()
        << QString(1024, ' ') + QStringLiteral("<title>t</title><meta charset=gbk>\u7b2c");
    QTest::newRow("meta past the first 1,024 bytes, after the body's first tag")
        << QByteArray(1024, ' ') + "<p><meta charset=gbk>\xe9" << QByteArray() << QString(1024, ' ') + "<p><meta charset=gbk>\u00e9";
    QTest::newRow("unknown set passed over")
        << QByteArray("<meta charset=no-such-set>\xe9") << QByteArray("no-such-set") << QStringLiteral("<meta charset=no-such-set>\u00e9");
    QTest::newRow("set named in an attribute's text is no declaration")
        << QByteArray("<p title='<meta charset=gbk>'>\xe9") << QByteArray() << QStringLiteral("<p title='<meta charset=gbk>'>\u00e9");
}

void tst_HtmlRebuild::pagesAreDecodedAsTheEngineDecodesThem()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, replyCharset);
    QFETCH(QString, text);
    const std::atomic_bool cancelled{false};
    QCOMPARE(HtmlEncoding::decode(body, replyCharset, cancelled), text);
}

void tst_HtmlRebuild::tagsAreCountedWhereverTheyMayBegin_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<bool>("fits");

    const auto names = [](int count) {
        QByteArray list;
        for (int i = 0; i < count; ++i)
            list += " a" + QByteArray::number(i);
        return list;
    };
    // Wherever a tag may begin: the text of a comment or a script, another tag's value.
    QTest::newRow("in a comment")
        << "<!-- " + QByteArray("<html" + names(8) + ">").repeated(HtmlTagScan::MaxMergedAttributes / 8 + 1) + " -->"
        << false;
    QTest::newRow("inside another tag's value, quoted '>'")
        << "<p title=\"" + QByteArray("<body a='>'" + names(7) + ">").repeated(HtmlTagScan::MaxMergedAttributes / 8 + 1)
               + "\">"
        << false;
    QTest::newRow("quoted values without spaces")
        << QByteArray("<body a=\"\"b=\"\"c=\"\"d=\"\"e=\"\"f=\"\"g=\"\"h=\"\">").repeated(HtmlTagScan::MaxMergedAttributes / 8 + 1)
        << false;
    QTest::newRow("after slashes")
        << QByteArray("<body/a/b/c/d/e/f/g/h>").repeated(HtmlTagScan::MaxMergedAttributes / 8 + 1) << false;
    QTest::newRow("end tags") << QByteArray("</html" + names(8) + ">").repeated(HtmlTagScan::MaxMergedAttributes / 8 + 1)
                              << false;
    // Any other tag, and words after "<" and a letter in a script, are left to the parse.
    QTest::newRow("script of many words after a comparison") << "<script>if (a<b" + names(5000) + ") {}</script>" << true;
    // html and body tags together may hold only so many, however they are spread.
    QTest::newRow("html tags at the merged bound")
        << QByteArray("<html" + names(8) + ">").repeated(HtmlTagScan::MaxMergedAttributes / 8) << true;
    QTest::newRow("html tags past the merged bound")
        << QByteArray("<html" + names(8) + ">").repeated(HtmlTagScan::MaxMergedAttributes / 8 + 1) << false;
    QTest::newRow("body tags past the merged bound")
        << QByteArray("<BODY" + names(8) + ">").repeated(HtmlTagScan::MaxMergedAttributes / 8 + 1) << false;
    QTest::newRow("other tags past the merged count")
        << QByteArray("<htmlx" + names(8) + ">").repeated(HtmlTagScan::MaxMergedAttributes / 8 + 1) << true;
}

void tst_HtmlRebuild::tagsAreCountedWhereverTheyMayBegin()
{
    QFETCH(QByteArray, page);
    QFETCH(bool, fits);
    const std::atomic_bool cancelled{false};
    QCOMPARE(HtmlTagScan::fits(page, cancelled), fits);
}

void tst_HtmlRebuild::parseIsLeftOnceCancelledOrPastItsTime_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<bool>("cancel");

    // Each new element makes the parser ask for memory.
    const QByteArray blocks = QByteArray("<div>").repeated(1024 * 1024 / 5);
    // Each letter makes the parser look through the open elements without asking for any.
    const QByteArray formatted = QByteArray("<b>").repeated(80000) + QByteArray(3200000, 'x');
    QTest::newRow("nested blocks, cancelled") << blocks << true;
    QTest::newRow("nested blocks, past its time") << blocks << false;
    QTest::newRow("nested formatting and text, cancelled") << formatted << true;
    QTest::newRow("nested formatting and text, past its time") << formatted << false;
}

// The parser looks through every element open around each new one, or each letter: such pages
// would hold it a minute and more. It is left as soon as it is cancelled, and without that once
// it took its share of processor time; the page is refused.
void tst_HtmlRebuild::parseIsLeftOnceCancelledOrPastItsTime()
{
    QFETCH(QByteArray, page);
    QFETCH(bool, cancel);
    // Shared with the parse, which a failed wait leaves running.
    const auto cancelled = std::make_shared<std::atomic_bool>(false);
    const auto started = std::make_shared<std::atomic_bool>(false);
    QFuture<bool> rebuilt = QtConcurrent::run([page, cancelled, started] {
        *started = true;
        return HtmlRebuild::rebuildUtf8(page, *cancelled).has_value();
    });
    KOV_TRY_VERIFY(started->load());
    *cancelled = cancel;
    KOV_TRY_VERIFY(rebuilt.isFinished());
    QVERIFY(!rebuilt.result());
}

void tst_HtmlRebuild::pageWithinTheBoundsIsRefusedPastItsParseTime_data()
{
    QTest::addColumn<qint64>("parseTimeNs");
    QTest::addColumn<bool>("written");

    QTest::newRow("within its time") << qint64(60) * 1000000000 << true;
    QTest::newRow("no time at all") << qint64(0) << false;
}

// The time stop alone refuses a page: one the bounds admit, whose parse asks for thousands of
// blocks, written at once with time to spare and refused with none.
void tst_HtmlRebuild::pageWithinTheBoundsIsRefusedPastItsParseTime()
{
    QFETCH(qint64, parseTimeNs);
    QFETCH(bool, written);
    const QByteArray page = inBody(QByteArray("<p class=\"c\"><b>bold</b> text</p>").repeated(2000));
    const std::atomic_bool cancelled{false};
    QCOMPARE(HtmlRebuild::rebuildUtf8(page, cancelled, parseTimeNs).has_value(), written);
}

// A page of a document type that the engine and the parser read in different modes is parsed
// twice, the second time with what the first left of the page's time, so that the page's parse
// as a whole keeps its bound: the second parse is given at most the time the first was given
// less what it spent, read from the deadline each parser held. A page of one mode is parsed
// once, with the whole time. (What the bound
// comes to in time: bench_core_HtmlRebuild, "a page parsed twice".)
void tst_HtmlRebuild::secondParseIsGivenWhatTheFirstLeft()
{
    const QByteArray body = QByteArray("<b>").repeated(400) + QByteArray(100000, 'x');
    const QByteArray once = "<!DOCTYPE html>" + body;
    const QByteArray twice = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">" + body;
    const qint64 timeNs = qint64(60) * 1000000000;
    const std::atomic_bool cancelled{false};

    HtmlRebuild::Parses parsedOnce;
    QVERIFY(HtmlRebuild::rebuildUtf8(once, cancelled, timeNs, &parsedOnce));
    QCOMPARE(parsedOnce.each.size(), 1);
    QVERIFY(parsedOnce.each[0].givenNs <= timeNs);

    HtmlRebuild::Parses parsedTwice;
    QVERIFY(HtmlRebuild::rebuildUtf8(twice, cancelled, timeNs, &parsedTwice));
    QCOMPARE(parsedTwice.each.size(), 2);
    const HtmlRebuild::Parses::Parse first = parsedTwice.each[0];
    const HtmlRebuild::Parses::Parse second = parsedTwice.each[1];
    QVERIFY(first.givenNs <= timeNs);
    QVERIFY(first.spentNs > 0);
    QVERIFY2(second.givenNs <= first.givenNs - first.spentNs,
             qPrintable(QStringLiteral("given %1 ns, then %2 ns after spending %3 ns")
                            .arg(first.givenNs).arg(second.givenNs).arg(first.spentNs)));
}

// Where no timer can be had (the user's processes hold as many queued signals as they may), a
// short page is still written, and a longer one refused at once rather than parsed unwatched.
void tst_HtmlRebuild::longPageIsRefusedWhereItsParseCannotBeTimed()
{
    rlimit before{};
    QCOMPARE(::getrlimit(RLIMIT_SIGPENDING, &before), 0);
    rlimit none = before;
    none.rlim_cur = 0;
    QCOMPARE(::setrlimit(RLIMIT_SIGPENDING, &none), 0);
    const auto restore = qScopeGuard([&before] { ::setrlimit(RLIMIT_SIGPENDING, &before); });

    QCOMPARE(written(QByteArray("<p>x").repeated(1000)).count("<p>"), 1000);
    QCOMPARE(written(QByteArray("<p>x").repeated(3000)).count("<p>"), 3000);
    const auto cancelled = std::make_shared<std::atomic_bool>(false);
    const QByteArray page = QByteArray("<b>").repeated(80000) + QByteArray(3200000, 'x');
    QFuture<bool> rebuilt
        = QtConcurrent::run([page, cancelled] { return HtmlRebuild::rebuildUtf8(page, *cancelled).has_value(); });
    KOV_TRY_VERIFY(rebuilt.isFinished());
    QVERIFY(!rebuilt.result());
}

void tst_HtmlRebuild::parserMemoryIsBoundedBeforeTheTimeStop_data()
{
    QTest::addColumn<QByteArray>("page");

    // Each paragraph, and each run of table text, makes the parser clone every formatting
    // element open, with all its attributes.
    QTest::newRow("40 formatting elements of 200 attributes, 46,000 paragraphs (252 KB)")
        << "<p>" + tags("b", 40, 200) + QByteArray("<p>x").repeated(46000);
    QTest::newRow("40 formatting elements in a table, fostered text to 4 MiB")
        << filled("<table>" + tags("b", 40, 1), "x<tr>", 4 * 1024 * 1024);
}

// The parser's memory grows by 0.05 to 1 GB a second of its processor time on such pages: the
// parse is left as its blocks would pass the bound (the last one asked for at most a vector of
// the page's elements), with time to spare. A parse that the bound did not end would take the
// process past 1 GiB more than it holds, where its memory fails and the test ends.
void tst_HtmlRebuild::parserMemoryIsBoundedBeforeTheTimeStop()
{
    QFETCH(QByteArray, page);
    rlimit before{};
    QCOMPARE(::getrlimit(RLIMIT_AS, &before), 0);
    QFile status(QStringLiteral("/proc/self/status"));
    QVERIFY(status.open(QIODevice::ReadOnly));
    const QByteArray lines = status.readAll();
    const int at = lines.indexOf("VmSize:");
    QVERIFY(at >= 0);
    const rlim_t held = lines.mid(at + 7, lines.indexOf('\n', at) - at - 7).replace("kB", "").trimmed().toULongLong() * 1024;
    rlimit bounded = before;
    bounded.rlim_cur = std::min<rlim_t>(before.rlim_max, held + (rlim_t(1) << 30));
    QCOMPARE(::setrlimit(RLIMIT_AS, &bounded), 0);
    const auto restore = qScopeGuard([&before] { ::setrlimit(RLIMIT_AS, &before); });

    const std::atomic_bool cancelled{false};
    HtmlRebuild::Parses parses;
    QVERIFY(!HtmlRebuild::rebuildUtf8(page, cancelled, qint64(3600) * 1000000000, &parses));
    const qint64 peak = parses.peakBytes;
    QVERIFY2(peak <= HtmlRebuild::ParserBytes, QByteArray::number(peak));
    QVERIFY2(peak > HtmlRebuild::ParserBytes - (qint64(16) << 20), QByteArray::number(peak));
}

// The parser merges each attribute of a repeated html tag into the one element after comparing
// it with every one it holds: past the scan's count the page is refused, though the attributes
// merged (the same eight again and again) would be written.
void tst_HtmlRebuild::repeatedHtmlAttributesPastTheScanAreRefused()
{
    const QByteArray eight = QByteArray("<html a0 a1 a2 a3 a4 a5 a6 a7>");
    QCOMPARE(written(eight.repeated(HtmlTagScan::MaxMergedAttributes / 8)).count(" a7=\"\""), 1);
    QCOMPARE(written(eight.repeated(HtmlTagScan::MaxMergedAttributes / 8 + 1)), kRefused);
}

void tst_HtmlRebuild::preScanReadsAMetaOfManyAttributesOnce_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("declared");

    const QByteArray many = tags("meta", 1, 200000).chopped(1);
    QTest::newRow("200,000 attributes, no set") << many + ">" << QByteArray();
    QTest::newRow("200,000 attributes, then the set") << many + " charset=gbk>" << QByteArray("gbk");
    QTest::newRow("420,000 attributes (4 MB), then the set")
        << tags("meta", 1, 420000).chopped(1) + " charset=gbk>" << QByteArray("gbk");
    QTest::newRow("the first of repeated names counts")
        << "<meta http-equiv=content-type" + QByteArray(" content=x").repeated(200000)
               + " content='text/html; charset=gbk'>"
        << QByteArray();
    QTest::newRow("200,000 attributes of long names, then the set")
        << "<meta" + QByteArray(" http-equivalent-name=1").repeated(200000) + " charset=big5>"
        << QByteArray("big5");
}

// The pre-scan reads each byte of a meta once, however many attributes it holds (one of
// 200,000 took a minute when each name was looked for among those before it).
void tst_HtmlRebuild::preScanReadsAMetaOfManyAttributesOnce()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, declared);
    const std::atomic_bool cancelled{false};
    QCOMPARE(HtmlEncoding::declared(page, cancelled), declared);
}

// What runs before the parse, and the XML reader's look-up of HTML's names, ends once
// cancelled.
void tst_HtmlRebuild::stepsBeforeTheParseEndOnceCancelled()
{
    const QByteArray page = "<head><title>t</title><meta charset=gbk></head><body><p>x";
    const std::atomic_bool going{false};
    const std::atomic_bool cancelled{true};
    QCOMPARE(HtmlEncoding::declared(page, going), QByteArray("gbk"));
    QCOMPARE(HtmlEncoding::declared(page, cancelled), QByteArray());
    QVERIFY(HtmlTagScan::fits(page, going));
    QVERIFY(!HtmlTagScan::fits(page, cancelled));
    QCOMPARE(HtmlEntityResolver(going).resolveUndeclaredEntity(QStringLiteral("nbsp")), QStringLiteral("&#160;"));
    QCOMPARE(HtmlEntityResolver(cancelled).resolveUndeclaredEntity(QStringLiteral("nbsp")), QString());
}

void tst_HtmlRebuild::foreignSignalsDoNothing_data()
{
    QTest::addColumn<bool>("timer");
    QTest::newRow("sigqueue") << false;
    QTest::newRow("another timer's signal") << true;
}

// The parse's signal sent by another (a sigqueue, a timer that is not the parse's) reaches the
// thread as its parse begins and does nothing: the page is written as it would be.
void tst_HtmlRebuild::foreignSignalsDoNothing()
{
    QFETCH(bool, timer);
    // Watched, and parsed within milliseconds.
    const QByteArray page = QByteArray("<p>x").repeated(2000);
    // The handler is there, as after any parse of such a page.
    QCOMPARE(written(page).count("<p>"), 2000);

    QSemaphore ready;
    QSemaphore go;
    pid_t thread = 0;
    pthread_t handle{};
    QByteArray result;
    std::unique_ptr<QThread> parsing(QThread::create([&] {
        // The signals wait until the parse's watch lets them in.
        sigset_t signal;
        sigemptyset(&signal);
        sigaddset(&signal, watchSignal());
        pthread_sigmask(SIG_BLOCK, &signal, nullptr);
        thread = ::gettid();
        handle = pthread_self();
        ready.release();
        go.acquire();
        result = written(page);
    }));
    parsing->start();
    QVERIFY(ready.tryAcquire(1, TestBound::remainingMs()));
    sigval foreign{};
    foreign.sival_ptr = reinterpret_cast<void *>(uintptr_t(0x10));
    timer_t other{};
    if (timer) {
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = watchSignal();
        event.sigev_value = foreign;
        event._sigev_un._tid = thread;
        QCOMPARE(timer_create(CLOCK_MONOTONIC, &event, &other), 0);
        const itimerspec once{{0, 0}, {0, 1}};
        QCOMPARE(timer_settime(other, 0, &once, nullptr), 0);
    } else {
        QCOMPARE(pthread_sigqueue(handle, watchSignal(), foreign), 0);
    }
    KOV_TRY_VERIFY(pendingIn(thread));
    go.release();
    QVERIFY(TestBound::waitForThread(*parsing, QStringLiteral("the parse")));
    if (timer)
        timer_delete(other);
    QCOMPARE(result.count("<p>"), 2000);
}

// Where another library's handler holds the signal, the parse's timer does not take it: pages
// are parsed as where no timer can be had, and every signal stays the other handler's.
void tst_HtmlRebuild::anotherHandlerKeepsTheSignal()
{
    struct sigaction foreign{};
    foreign.sa_sigaction = &countForeign;
    foreign.sa_flags = SA_SIGINFO;
    sigemptyset(&foreign.sa_mask);
    QCOMPARE(sigaction(watchSignal(), &foreign, nullptr), 0);
    // Later parses take the signal again.
    const auto restore = qScopeGuard([] { std::signal(watchSignal(), SIG_DFL); });

    QCOMPARE(written(QByteArray("<p>x").repeated(1000)).count("<p>"), 1000);
    QCOMPARE(written(QByteArray("<p>x").repeated(5000)), kRefused);
    struct sigaction now{};
    QCOMPARE(sigaction(watchSignal(), nullptr, &now), 0);
    QVERIFY(now.sa_flags & SA_SIGINFO);
    QVERIFY(now.sa_sigaction == &countForeign);
    QCOMPARE(g_foreignSignals.load(), 0);
}

QTEST_GUILESS_MAIN(tst_HtmlRebuild)
#include "tst_HtmlRebuild.moc"
