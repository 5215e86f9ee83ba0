#include <core/panels/HtmlCharset_p.h>

#include <TestBound.h>

#include <QTextCodec>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QtTest>

namespace {

// What the engine shows of a page: the set it names the page's, and the text of its text area.
struct Shown
{
    QString charset;
    QString text;
};

Shown shownBy(const QByteArray &body, const QByteArray &contentType)
{
    QWebPage page;
    page.settings()->setAttribute(QWebSettings::JavascriptEnabled, true);
    QSignalSpy finished(page.mainFrame(), &QWebFrame::loadFinished);
    page.mainFrame()->setContent(body, QString::fromLatin1(contentType), QUrl(QStringLiteral("http://127.0.0.1/page")));
    if (!TestBound::waitUntil([&] { return !finished.isEmpty(); }))
        return {};
    return {page.mainFrame()->evaluateJavaScript(QStringLiteral("document.characterSet")).toString(),
            page.mainFrame()->evaluateJavaScript(QStringLiteral("document.getElementById('t').value")).toString()};
}

// Every byte from 0x80 on, and pairs and fours of the Chinese sets.
QByteArray probe()
{
    QByteArray bytes;
    for (int b = 0x80; b < 0x100; ++b)
        bytes += char(b) + QByteArray(" ");
    bytes += "| \xA3\xA0 \xB0\xA1 \xA4\x40 \x81\x30\x81\x30 \x8E\xA1 \x82\xA0 \\ ~ \xC0";
    // Whole units of the wide sets, so that the markup after it is read as written.
    return bytes + QByteArray((4 - bytes.size() % 4) % 4, ' ');
}

// The markup around the probe in the set the engine reads it in.
QByteArray markup(const HtmlCharset &set, const QByteArray &label, const QString &text)
{
    if (const std::optional<QByteArray> own = set.encode(text))
        return *own;
    // Sets of wide units, read by the order a mark gives or the label's; the engine's UTF-32
    // without a mark is big-endian.
    const QByteArray lower = label.toLower();
    const char *codec = lower.contains("32") ? (lower.contains("le") ? "UTF-32LE" : "UTF-32BE")
                                             : (lower.contains("be") || lower.contains("fffe") ? "UTF-16BE" : "UTF-16LE");
    QTextCodec::ConverterState withoutMark(QTextCodec::IgnoreHeader);
    return QTextCodec::codecForName(codec)->fromUnicode(text.constData(), text.size(), &withoutMark);
}

} // namespace

// The labels of a page's character set name the sets the engine takes them for, and bytes are
// decoded as the engine decodes them.
class tst_HtmlCharset : public QObject
{
    Q_OBJECT

private slots:
    void labelsReadAsTheEngineReadsThem_data();
    void labelsReadAsTheEngineReadsThem();
    void pagesAreWrittenSoTheEngineReadsThemBack_data();
    void pagesAreWrittenSoTheEngineReadsThemBack();
};

void tst_HtmlCharset::labelsReadAsTheEngineReadsThem_data()
{
    QTest::addColumn<QByteArray>("label");
    for (const char *label :
         {"gb2312", "GB_2312-80", "chinese", "gbk", "x-gbk", "cp936", "euc-cn", "gb18030", "big5", "cn-big5", "x-x-big5",
          "big5-hkscs", "hz-gb-2312", "windows-1252", "iso-8859-1", "latin1", "us-ascii", "ascii", "x-ansi", "ibm-819",
          "8859_1", "iso-8859-9", "latin5", "tis-620", "windows-874", "iso-8859-11", "euc-kr", "ks_c_5601-1987",
          "x-uhc", "shift_jis", "euc-jp", "iso-2022-jp", "koi8-r", "windows-1251", "iso-8859-2", "iso-8859-8",
          "iso-8859-8-i", "visual", "logical", "x-mac-roman", "macintosh", "ibm037", "x-user-defined", "utf-8",
          "utf8", "utf-16", "utf-16le", "utf-16be", "unicodeFFFE", "utf-32", "utf-32le", "utf-7", "no-such-set",
          "ISO_2022,locale=ja,version=0", " GBK "})
        QTest::newRow(label) << QByteArray(label);
}

// The engine's own decoders for windows-1252 (its five bytes that name no character read as
// the control characters of their value), UTF-8, UTF-16 and x-user-defined; ICU's for the
// others, GBK's 0xA3A0 as the ideographic space; a label it does not know leaves its default.
void tst_HtmlCharset::labelsReadAsTheEngineReadsThem()
{
    QFETCH(QByteArray, label);
    const HtmlCharset set = HtmlCharset::forLabel(label);
    const HtmlCharset read = set.isValid() ? set : HtmlCharset::windows1252();
    const QByteArray bytes = probe();
    const Shown shown = shownBy(markup(read, label, QStringLiteral("<textarea id=t>")) + bytes
                                    + markup(read, label, QStringLiteral("</textarea>")),
                                "text/html; charset=" + label);
    // The text area's value as the parser leaves it.
    QString text = read.decode(bytes.constData(), bytes.size());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QChar(0), QChar(0xFFFD));
    int at = 0;
    while (at < text.size() && at < shown.text.size() && text.at(at) == shown.text.at(at))
        ++at;
    QVERIFY2(shown.text == text, qPrintable(QStringLiteral("from %1: the engine's %2, ours %3").arg(at)
                                                .arg(QString::number(shown.text.mid(at, 1).isEmpty() ? -1 : shown.text.at(at).unicode(), 16))
                                                .arg(QString::number(text.mid(at, 1).isEmpty() ? -1 : text.at(at).unicode(), 16))));
    // The engine names the set by a name of its own, which reads as the same set; one it does
    // not know by its default's.
    const HtmlCharset named = HtmlCharset::forLabel(shown.charset.toLatin1());
    if (set.isValid())
        QCOMPARE(named.name(), set.name());
    else
        QCOMPARE(named.decode(bytes.constData(), bytes.size()), read.decode(bytes.constData(), bytes.size()));
}

void tst_HtmlCharset::pagesAreWrittenSoTheEngineReadsThemBack_data()
{
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<bool>("written");
    for (const char *label : {"gbk", "gb18030", "big5", "windows-1252", "x-user-defined", "ibm037", "iso-2022-jp", "utf-8",
                              "utf-16", "utf-16be"})
        QTest::newRow(label) << QByteArray(label) << true;
    QTest::newRow("utf-32") << QByteArray("utf-32") << false;
}

// A page written in its set reads back as the same characters, those the set cannot hold as
// references; UTF-32 is not written in.
void tst_HtmlCharset::pagesAreWrittenSoTheEngineReadsThemBack()
{
    QFETCH(QByteArray, label);
    QFETCH(bool, written);
    const HtmlCharset set = HtmlCharset::forLabel(label);
    QVERIFY(set.isValid());
    const QString text = QStringLiteral("a<b>&amp;\u624b\u673a \u865f\u78bc \u00e9\u20ac\u0081\u3000\ue5e5 \U0001F600 \uf7a0</b>");
    const std::optional<QByteArray> page = set.encode(QStringLiteral("<textarea id=t>") + text + QStringLiteral("</textarea>"));
    QCOMPARE(page.has_value(), written);
    if (!written)
        return;
    const Shown shown = shownBy(*page, "text/html; charset=" + set.name());
    QString expected = text;
    expected.replace(QLatin1String("&amp;"), QLatin1String("&"));
    QCOMPARE(shown.text, expected);
}

QTEST_MAIN(tst_HtmlCharset)
#include "tst_HtmlCharset.moc"
