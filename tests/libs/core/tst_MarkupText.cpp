/*
 * Compares MarkupText with a reference reader that decodes every character from scratch. The
 * reader handles numeric and a few named character references and backslash escapes of up to six
 * hex digits, each of them possibly spelled by references. It drops tabs, line breaks and escaped
 * line breaks. One test reads from every position of crafted and random texts, forwards, backwards
 * and shuffled twice, and demands the same character and next position each time, so nothing
 * MarkupText keeps between reads may change a result. The other checks spells() through references
 * and escapes, including from inside megabyte-long runs of dropped characters.
 */
#include <core/panels/MarkupText_p.h>

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <iterator>
#include <numeric>
#include <vector>

namespace {

// The reader MarkupText replaced, which reads every character afresh from the bytes and walks
// each run of dropped characters again from wherever a read starts: what MarkupText must find.
class ReferenceReader
{
public:
    explicit ReferenceReader(const QByteArray &bytes) : m_bytes(bytes) {}

    // Skips results that are tab, LF, CR or Nothing and returns the first other character, with
    // *next just past it. From the end it returns -1 and sets *next to pos, so a read from size
    // gives -1 and size.
    int read(int pos, int *next) const
    {
        while (pos < m_bytes.size()) {
            const int c = escapeAt(pos, next);
            if (c != '\t' && c != '\n' && c != '\r' && c != Nothing)
                return c;
            pos = *next;
        }
        *next = pos;
        return -1;
    }

private:
    // Marks an escaped line break: it spells no character, and read() skips it like the dropped
    // whitespace.
    static constexpr int Nothing = -2;
    // U+FFFD, returned for a zero, out-of-range or surrogate code point.
    static constexpr int Replacement = 0xFFFD;

    static int hexValue(int c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Decodes one byte or one character reference at pos and sets *next past it. A '&' not
    // followed by digits or a known name stands for itself, with *next one byte on.
    int referenceAt(int pos, int *next) const
    {
        const int size = m_bytes.size();
        *next = pos + 1;
        const int c = uchar(m_bytes.at(pos));
        if (c != '&' || pos + 1 >= size)
            return c;
        if (m_bytes.at(pos + 1) == '#') {
            int at = pos + 2;
            const bool hex = at < size && (m_bytes.at(at) == 'x' || m_bytes.at(at) == 'X');
            if (hex)
                ++at;
            const int digits = at;
            qint64 value = 0;
            for (; at < size; ++at) {
                const char d = m_bytes.at(at);
                const int digit = hex ? hexValue(d) : (d >= '0' && d <= '9' ? d - '0' : -1);
                if (digit < 0)
                    break;
                // Clamping at 0x110000 stops long digit runs from overflowing while still marking
                // them out of range: "&#0000000000000000000100;" still reads as 100, 'd'.
                value = qMin<qint64>(value * (hex ? 16 : 10) + digit, 0x110000);
            }
            // With no digits, as in "&#;" or "&#x;", there is no reference, and the '&' is
            // returned as itself.
            if (at == digits)
                return c;
            if (at < size && m_bytes.at(at) == ';')
                ++at;
            *next = at;
            return value == 0 || value > 0x10FFFF ? Replacement : int(value);
        }
        const struct
        {
            const char *name;
            int code;
        } named[] = {{"colon", ':'}, {"bsol", '\\'}, {"Tab", '\t'}, {"NewLine", '\n'}};
        for (const auto &reference : named) {
            const QLatin1String name(reference.name);
            // Names match case-insensitively against the bytes that follow, and the ';' is
            // optional, so "&tab" and "&newline" count. A text too short for the name fails the
            // comparison.
            if (QLatin1String(m_bytes.constData() + pos + 1, qMin(name.size(), size - pos - 1))
                    .compare(name, Qt::CaseInsensitive) == 0) {
                int at = pos + 1 + name.size();
                if (at < size && m_bytes.at(at) == ';')
                    ++at;
                *next = at;
                return reference.code;
            }
        }
        return c;
    }

    // Reads one character, possibly spelled by a reference. If that character is a backslash with
    // something after it, decodes the escape; a backslash at the very end stands for itself.
    int escapeAt(int pos, int *next) const
    {
        const int size = m_bytes.size();
        const int c = referenceAt(pos, next);
        if (c != '\\' || *next >= size)
            return c;
        int at = *next;
        int after = 0;
        const int escaped = referenceAt(at, &after);
        // A backslash before a line break removes both. For "\\\r\n" only the CR is consumed here,
        // and read() then drops the LF.
        if (escaped == '\n' || escaped == '\r' || escaped == '\f') {
            *next = after;
            return Nothing;
        }
        // A non-hex character after the backslash is taken literally: "\\d" reads as 'd', and
        // "\\&Tab;" reads as a tab that read() drops.
        if (hexValue(escaped) < 0) {
            *next = after;
            return escaped;
        }
        qint64 value = 0;
        // At most six hex digits, each possibly spelled by a reference. "\\61 " gives 0x61, 'a'.
        // "\\0000061" stops after six digits with the value 6 and leaves the final '1' for the
        // next read.
        for (int digits = 0; digits < 6 && at < size; ++digits) {
            const int digit = hexValue(referenceAt(at, &after));
            if (digit < 0)
                break;
            value = value * 16 + digit;
            at = after;
        }
        // One whitespace after the digits belongs to the escape, with CR followed by LF counting
        // as one, so the space in "\\61 " is consumed.
        if (at < size) {
            const int space = referenceAt(at, &after);
            if (space == ' ' || space == '\t' || space == '\n' || space == '\f') {
                at = after;
            } else if (space == '\r') {
                at = after;
                if (at < size && referenceAt(at, &after) == '\n')
                    at = after;
            }
        }
        *next = at;
        return value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF) ? Replacement
                                                                                        : int(value);
    }

    // Only a reference to the bytes is kept, so the bytes must outlive the reader.
    const QByteArray &m_bytes;
};

// The pieces of the random texts: references, escapes, what an address parser drops, the
// letters and marks they spell with, halves of spellings.
const char *const kPieces[] = {
    "&Tab;", "&tab", "&#9;", "&#x9", "&#X9;", "&#10", "&#0000013;", "&NewLine;", "&newline", "&colon;", "&bsol;",
    "&#92;", "&#x5c;", "&#58", "&#x3A;", "\\", "\\\n", "\\\r\n", "\\\f", "\\61 ", "\\d", "\\a\t", "\\000064", "\n",
    "\r", "\f", "\t", " ", "d", "a", "t", "e", "c", "D", "A", "&", "#", "x", "X", ";", "0", "9", "3a", ":", "&#",
    "&#x", "&#X", "\xe4\xb8\xad",
};

// Pieces are picked uniformly, so references and escapes also end up cut apart and glued to their
// neighbours.
QByteArray randomText(QRandomGenerator &random, int pieces)
{
    QByteArray text;
    for (int piece = 0; piece < pieces; ++piece)
        text += kPieces[random.bounded(int(std::size(kPieces)))];
    return text;
}

// The order of the reads from the positions of a text: what is kept of earlier reads must
// change nothing of a later one.
enum Order {
    Forwards,
    Backwards,
    ShuffledTwice, // each position twice, in a random order
};

} // namespace

// The characters a page spells, read from any position, as the engine reads them before it
// takes an address from them.
class tst_MarkupText : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatEachPositionSpells_data();
    void readsWhatEachPositionSpells();
    void spellsWordsThroughReferencesAndEscapes_data();
    void spellsWordsThroughReferencesAndEscapes();
};

void tst_MarkupText::readsWhatEachPositionSpells_data()
{
    QTest::addColumn<QList<QByteArray>>("texts");
    QTest::addColumn<int>("order");

    const QList<QByteArray> crafted{
        "&Tab;&Tab;&Tab;data:",     "&#9;&#9;&#x9;d&#9;a",     "\\\n\\\n\\\n\\\nd\\\na\\\nt",
        "\\d\\d\\d\\d\\dx",         "d\\&Tab;\\&Tab;a",        "&#0000000000000000000100;&Tab;&#97;",
        "\\&#x36;&#x31; ta:",       "\\61\r\n\\61\r\n",        "\\\r\n&NewLine;&newline;\r\n",
        "&#x&#&;&#;\\",             "&#X3A;&#x3a&#58&colon",   "\\000061\\0000061\\00000000061",
    };
    // Each order gets the crafted texts and 3000 random ones. Reseeding with 86 inside the loop
    // gives all three orders the same random texts.
    for (const auto &[name, order] :
         {std::pair{"forwards", Forwards}, {"backwards", Backwards}, {"shuffled, twice", ShuffledTwice}}) {
        QTest::newRow(qPrintable(QStringLiteral("crafted, %1").arg(QLatin1String(name)))) << crafted << int(order);
        QRandomGenerator random(86);
        QList<QByteArray> texts;
        for (int text = 0; text < 3000; ++text)
            texts << randomText(random, 1 + random.bounded(40));
        QTest::newRow(qPrintable(QStringLiteral("random, %1").arg(QLatin1String(name)))) << texts << int(order);
    }
}

// The character and the position after it, from each position and past the end, as the reader
// that reads every character afresh finds them.
void tst_MarkupText::readsWhatEachPositionSpells()
{
    QFETCH(QList<QByteArray>, texts);
    QFETCH(int, order);

    // One generator for all texts keeps the shuffles the same on every run.
    QRandomGenerator random(1);
    for (const QByteArray &text : qAsConst(texts)) {
        // Positions run from 0 to size inclusive, so a read from the very end is checked too.
        std::vector<int> positions(size_t(text.size()) + 1);
        std::iota(positions.begin(), positions.end(), 0);
        if (order == Backwards) {
            std::reverse(positions.begin(), positions.end());
        } else if (order == ShuffledTwice) {
            // Doubling before shuffling reads each position twice, with other reads in between.
            positions.insert(positions.end(), positions.begin(), positions.end());
            std::shuffle(positions.begin(), positions.end(), random);
        }
        const ReferenceReader reference(text);
        MarkupText markup(text);
        for (const int pos : positions) {
            int expectedNext = 0;
            int next = 0;
            const int expected = reference.read(pos, &expectedNext);
            const int character = markup.read(pos, &next);
            if (character != expected || next != expectedNext) {
                // Percent-encoding makes the control and non-ASCII bytes of the failing text
                // readable in the log.
                QFAIL(qPrintable(QStringLiteral("from %1: %2 up to %3, not %4 up to %5 in \"%6\"")
                                     .arg(pos)
                                     .arg(character)
                                     .arg(next)
                                     .arg(expected)
                                     .arg(expectedNext)
                                     .arg(QString::fromLatin1(text.toPercentEncoding()))));
            }
        }
    }
}

void tst_MarkupText::spellsWordsThroughReferencesAndEscapes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("spells");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("step"); // the word is spelled from every step-th position before it too

    // end is the position just after the ':'. The mixed case still spells the word.
    QTest::newRow("plain") << QByteArray("DaTa:x") << true << 5 << 0;
    // d, &#97;, t, &#X61; and &colon; fill bytes 0 to 19, so the word ends at 20.
    QTest::newRow("references") << QByteArray("d&#97;t&#X61;&colon;x") << true << 20 << 0;
    QTest::newRow("escapes") << QByteArray("d\\61 t\\&#x36;1\\:x") << true << 16 << 0;
    // Tabs, line breaks, &Tab; and an escaped line break between the letters are skipped; the ':'
    // is the fifteenth byte, so the word ends at 15.
    QTest::newRow("dropped") << QByteArray("\td\na\rt&Tab;a\\\n:") << true << 15 << 0;
    QTest::newRow("another word") << QByteArray("date:") << false << 0 << 0;
    // Text that runs out before the word is complete gives false.
    QTest::newRow("cut short") << QByteArray("dat&#9;") << false << 0 << 0;
    // Runs of dropped characters (a MB or so) read in time linear in their length, from each
    // of their characters.
    for (const char *dropped : {"&Tab;", "&#9;", "\\\n"}) {
        // 262144 repeats: with "&Tab;" that makes 1310720 bytes before the word.
        const QByteArray text = QByteArray(dropped).repeated(256 * 1024) + "data:";
        QTest::newRow(qPrintable(QStringLiteral("after a run of %1").arg(QString::fromLatin1(QByteArray(dropped).toPercentEncoding()))))
            << text << true << text.size() << int(qstrlen(dropped));
    }
}

// Whether a word is spelled from the first position, and where it ends; from every later
// position of a run of dropped characters too.
void tst_MarkupText::spellsWordsThroughReferencesAndEscapes()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, spells);
    QFETCH(int, end);
    QFETCH(int, step);

    MarkupText markup(text);
    int found = -1;
    QCOMPARE(markup.spells(0, QLatin1String("data:"), &found), spells);
    if (spells)
        QCOMPARE(found, end);
    const int word = text.lastIndexOf("data:");
    // From every piece's start up to the word itself, the word must be found, ending at the end of
    // the text; rows with step 0 skip this loop.
    for (int pos = step; step > 0 && pos <= word; pos += step) {
        found = -1;
        if (!markup.spells(pos, QLatin1String("data:"), &found) || found != end)
            QFAIL(qPrintable(QStringLiteral("not spelled from %1").arg(pos)));
    }
}

QTEST_GUILESS_MAIN(tst_MarkupText)
#include "tst_MarkupText.moc"
