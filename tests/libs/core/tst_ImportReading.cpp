/*
 * Checks that ImportProxy, run to completion on a WorkerLoop, builds the same segment lists and
 * reports the same reading progress as a plain GBK line-by-line reading of the same files.
 * readPlainly builds the expectation, handing each chunk to addChunk, which splits its numbers
 * into seven-character segments with four-character suffixes. randomContent produces reproducible
 * file contents from a seed. matchesPlainReading writes each row's files into one temporary
 * directory, computes the expectation, runs the proxy until numberBuilt hands over the model, and
 * then compares the sorted entries and the leading progress values.
 */
#include "WorkerLoop.h"

#include <core/engine/ImportProxy.h>
#include <core/engine/NumberListModel.h>
#include <core/engine/NumberReg.h>

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextStream>
#include <QtTest>

#include <algorithm>
#include <memory>

// The import against the plain way of reading: a GBK text stream read line by line, cut into
// chunks of 1000 lines, each chunk's numbers split per segment. Inputs mix number lines with
// every kind of line end, GBK text, bytes that are no GBK and byte-order marks.

namespace {

// A chunk also closes at the end of each file, so no chunk ever spans two files.
constexpr int kChunkLines = 1000;

// What the plain reading yields, in the same form as the model's segments and the proxy's progress
// reports.
struct Expected
{
    // Every segment entry as "segment:suffix,suffix", sorted: reports arrive in any order.
    QStringList entries;
    // The reading progress: one value per chunk, then the reading weight.
    QList<int> readingProgress;
};

bool allDigits(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; });
}

bool isNumberLine(const QString &line)
{
    // A whole line counts only if it is exactly 11 ASCII digits, a '1', then 3 to 9: "13800138000"
    // passes, while "12800138000", "1380013800a" and " 13800138000" do not.
    return line.size() == 11 && line.at(0) == QLatin1Char('1') && line.at(1) >= QLatin1Char('3')
        && allDigits(line);
}

QStringList numbersInText(const QString &line)
{
    QRegExp reg = NumberReg::getCellPhoneReg();
    QStringList numbers;
    int from = 0;
    // A match holding anything but ASCII digits is dropped and the search resumes one character
    // later, so a digit run inside it can still be found; a kept match moves the search past its
    // end.
    while ((from = reg.indexIn(line, from)) != -1) {
        const QString match = reg.cap(0);
        if (allDigits(match)) {
            numbers.append(match);
            from += match.size();
        } else {
            ++from;
        }
    }
    return numbers;
}

// Groups one chunk's numbers by their first seven characters, in first-seen order, with the last
// four as suffixes: "13800138000" adds "8000" to segment "1380013". Segments start afresh for
// every chunk, so a segment met in two chunks yields two entries.
void addChunk(const QStringList &lines, int buildType, QStringList *entries)
{
    QStringList segments;
    QList<QStringList> suffixes;
    for (const QString &line : lines) {
        // The number-file build takes only whole lines; any other build takes every number found
        // inside the text.
        const QStringList numbers = buildType == NumberBuildFromNumberFile
            ? (isNumberLine(line) ? QStringList{line} : QStringList())
            : numbersInText(line);
        for (const QString &number : numbers) {
            const QString segment = number.left(7);
            int entry = segments.indexOf(segment);
            if (entry < 0) {
                segments.append(segment);
                suffixes.append(QStringList());
                entry = segments.size() - 1;
            }
            suffixes[entry].append(number.mid(7, 4));
        }
    }
    for (int i = 0; i < segments.size(); ++i)
        entries->append(segments.at(i) + QLatin1Char(':') + suffixes.at(i).join(QLatin1Char(',')));
}

Expected readPlainly(const QStringList &paths, int buildType, int weight)
{
    Expected expected;
    // The total is counted in bytes, and a missing file adds zero.
    qint64 total = 0;
    for (const QString &path : paths)
        total += QFileInfo(path).size();
    qint64 characters = 0;
    for (const QString &path : paths) {
        QFile file(path);
        // A file that cannot be opened, such as a missing one, adds no chunk.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QTextStream stream(&file);
        stream.setCodec(QTextCodec::codecForName("GBK"));
        QStringList chunk;
        QString line;
        while (stream.readLineInto(&line)) {
            chunk.append(line);
            // A chunk closes at 1000 lines or at the file's last line; an empty file yields no
            // line and therefore no chunk.
            if (chunk.size() < kChunkLines && !stream.atEnd())
                continue;
            for (const QString &l : qAsConst(chunk))
                characters += l.size();
            // Decoded characters without line ends, scaled to the weight: with weight 95 and 12000
            // bytes in all, 11000 characters read by the end of a chunk give 87.
            expected.readingProgress.append(int(double(characters) * weight / total));
            addChunk(chunk, buildType, &expected.entries);
            chunk.clear();
        }
    }
    // The weight itself is appended once, after all files, as the end of reading.
    expected.readingProgress.append(weight);
    expected.entries.sort();
    return expected;
}

// lines lines of mixed kinds and line ends, mostly numbers; odd lines (some of them not ASCII)
// only from line oddFrom on, and none but ASCII ones when asciiOnly.
QByteArray randomContent(quint32 seed, int lines, int oddFrom = 0, bool asciiOnly = false)
{
    // The fixed seed makes every row's content the same on each run.
    QRandomGenerator random(seed);
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    const QList<QByteArray> odd = {
        "", "12800138000", "1380013800", "138001380001", "13800138000 ", " 13800138000",
        "1380013800a", "tel:13800138000,15912345678", "\t", QByteArray("1380013\0" "8000", 12),
        gbk->fromUnicode(QString::fromUtf8("号码13800138000，张三")),
        gbk->fromUnicode(QString::fromUtf8("１３８００１３８０００")),
        // Bytes that are no GBK, some of them right before the line end.
        "\x81", "1380013\xff" "8000", "\x80\x80", "\xfe", "13800138000\x81", "\xa1"};
    const QList<QByteArray> ends = {"\r\n", "\r\n", "\n", "\r", "\r\r\n", "\n\r"};
    QByteArray content;
    for (int i = 0; i < lines; ++i) {
        const QByteArray &oddLine = odd.at(random.bounded(odd.size()));
        const bool ascii = std::all_of(oddLine.cbegin(), oddLine.cend(),
                                       [](char c) { return uchar(c) < 0x80; });
        // An odd line replaces the number on about one line in eight, only from oddFrom on, and,
        // when asciiOnly is set, only if all its bytes are below 0x80.
        if (i >= oddFrom && random.bounded(8) == 0 && (ascii || !asciiOnly)) {
            content += oddLine;
        } else {
            // The number is prefix times 10^8, plus 0 to 2 times 10000, plus 0 to 9999. Prefix 138
            // with 2 and 1234 gives 13800021234, segment "1380002", so each prefix spreads over
            // just three segments.
            const int prefix = 130 + random.bounded(70);
            content += QByteArray::number(qint64(prefix) * 100000000 + random.bounded(3)
                                          * 10000 + random.bounded(10000));
        }
        // About one line in thirty gets a random end from the list; the rest end with CRLF.
        content += random.bounded(30) == 0 ? ends.at(random.bounded(ends.size()))
                                           : ends.first();
    }
    // Half the contents lose their last one or two bytes: a final CRLF becomes a lone CR or
    // disappears.
    if (random.bounded(2) == 0)
        content.chop(random.bounded(1, 3));
    return content;
}

} // namespace

class tst_ImportReading : public QObject
{
    Q_OBJECT

private slots:
    void matchesPlainReading_data();
    void matchesPlainReading();

private:
    QTemporaryDir m_dir;
};

void tst_ImportReading::matchesPlainReading_data()
{
    QTest::addColumn<int>("buildType");
    QTest::addColumn<QList<QByteArray>>("files");

    // Both build types get the same rows; only the splitting and the weight differ.
    for (int type : {1, 2}) {
        const auto row = [type](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(QStringLiteral("type %1, %2").arg(type).arg(name)));
        };
        row("one chunk") << type << QList<QByteArray>{randomContent(1, 700)};
        row("many chunks") << type << QList<QByteArray>{randomContent(2, 5300)};
        // 3000 lines make exactly three full chunks, and the appended CRLF adds a line end after
        // the content.
        row("exact chunks") << type << QList<QByteArray>{randomContent(3, 3000) + "\r\n"};
        // The middle entry is a marker: its file is never written, so its path does not exist.
        row("three files, one missing")
            << type << QList<QByteArray>{randomContent(4, 1500), QByteArray("<missing>"),
                                         randomContent(5, 2100)};
        row("empty file") << type << QList<QByteArray>{QByteArray(), randomContent(6, 10)};
        row("utf-8 byte-order mark")
            << type
            << QList<QByteArray>{QByteArray("\xEF\xBB\xBF") + randomContent(7, 1200)};
        const QString text = QString::fromLatin1(randomContent(8, 1200));
        QByteArray utf16("\xFF\xFE");
        // The byte-order mark is followed by the text's UTF-16 code units, copied as they lie in
        // memory.
        utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        row("utf-16 byte-order mark") << type << QList<QByteArray>{utf16};
        row("ascii only") << type << QList<QByteArray>{randomContent(9, 4500, 0, true)};
        row("ascii over several read blocks")
            << type << QList<QByteArray>{randomContent(10, 120000, 0, true)};
        row("other bytes after two chunks")
            << type << QList<QByteArray>{randomContent(11, 5000, 2000)};
        row("other bytes after several read blocks")
            << type << QList<QByteArray>{randomContent(12, 110000, 100500)};
        row("no line end at all") << type << QList<QByteArray>{QByteArray("13800138000")};
        row("only line ends") << type << QList<QByteArray>{QByteArray("\r\n\n\r\n")};
    }
}

void tst_ImportReading::matchesPlainReading()
{
    QFETCH(int, buildType);
    QFETCH(QList<QByteArray>, files);

    QStringList paths;
    for (int i = 0; i < files.size(); ++i) {
        // Paths carry the data tag, so rows never share a file in the one temporary directory.
        const QString path = m_dir.filePath(QStringLiteral("%1-%2.txt").arg(QTest::currentDataTag()).arg(i));
        paths.append(path);
        if (files.at(i) == "<missing>")
            continue;
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(files.at(i)), qint64(files.at(i).size()));
    }
    // The weight is the share of progress that reading should take for this build type.
    const int weight = buildType == NumberBuildFromNumberFile ? 95 : 5;
    const Expected expected = readPlainly(paths, buildType, weight);

    ImportProxy proxy(nullptr);
    proxy.setFetchList(paths);
    proxy.setBuildType(NumberBuildType(buildType));
    QList<int> maxima;
    QList<int> progress;
    std::unique_ptr<NumberListModel> model;
    // Progress reports are recorded, and the loop ends when numberBuilt delivers the model, which
    // the unique_ptr then owns.
    WorkerLoop loop(proxy);
    loop.collectProgress(maxima, progress);
    loop.quitOn(&ImportProxy::numberBuilt,
                [&model](NumberListModel *built) { model.reset(built); });
    loop.exec();

    QVERIFY(model);
    QStringList entries;
    const QStringList segments = model->getSegments();
    const QList<QStringList> numbers = model->getNumbers();
    for (int i = 0; i < segments.size(); ++i)
        entries.append(segments.at(i) + QLatin1Char(':') + numbers.at(i).join(QLatin1Char(',')));
    entries.sort();
    // Comparing the sizes first makes a count mismatch show plainly before the full lists are
    // compared.
    QCOMPARE(entries.size(), expected.entries.size());
    QCOMPARE(entries, expected.entries);
    // Only reading is checked: as many leading progress values as the plain reading produced, and
    // any later reports are ignored.
    QCOMPARE(progress.mid(0, expected.readingProgress.size()), expected.readingProgress);
}

QTEST_GUILESS_MAIN(tst_ImportReading)

#include "tst_ImportReading.moc"
