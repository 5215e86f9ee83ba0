/*
 * Tests ImportProxy, which reads phone numbers from files or from text and delivers a new
 * NumberListModel back to the calling thread. runImport runs one import on a WorkerLoop until
 * numberBuilt and collects the model, the progress maxima and values, and the ImportReport. The
 * helpers build input files in GBK, UTF-8 or UTF-16. The tests check which lines count as numbers,
 * and how numbers are stored as seven-digit segments with four-digit suffixes per chunk of 1000
 * lines. They also cover line ends and encodings, reports of unread or numberless files, progress
 * per build type, abort, and agreement with grep.
 */
#include "DebugCapture.h"
#include "TestBound.h"
#include "WorkerLoop.h"

#include <core/engine/ImportProxy.h>
#include <core/engine/NumberListModel.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <memory>
#include <thread>

#include <sys/stat.h>

namespace {

// Passed as buildType to leave setBuildType uncalled; other build types are used as the plain
// values 1, 2, 3 and 7.
constexpr int kBuildTypeNotSet = -1;

// Holds everything one runImport observed; it owns the model that numberBuilt delivered.
struct ImportResult
{
    std::unique_ptr<NumberListModel> model;
    QList<int> maxima;
    QList<int> progress;
    // Number of numberBuilt signals seen; the tests expect exactly one.
    int built = 0;
    ImportReport report;

    // Joins segment and suffix row by row, e.g. segment 1891234 with suffix 0002 gives
    // 18912340002.
    QStringList numbers() const
    {
        QStringList list;
        for (int row = 0; row < model->getCount(); ++row)
            list.append(model->getNumber(row));
        return list;
    }
    // For comparisons where the order of chunks in the model may vary.
    QStringList sortedNumbers() const
    {
        QStringList list = numbers();
        list.sort();
        return list;
    }
};

// Runs one import the way the workbench does and waits for its result on this thread.
ImportResult runImport(const QStringList &fetchList, int buildType,
                       NumberListModel *source = nullptr)
{
    ImportResult result;
    // source may be null; emptyFetchListKeepsSource, buildTypes and abort pass one whose numbers
    // must end up in the built model.
    ImportProxy proxy(source);
    proxy.setFetchList(fetchList);
    if (buildType != kBuildTypeNotSet)
        proxy.setBuildType(NumberBuildType(buildType));
    WorkerLoop loop(proxy);
    loop.collectProgress(result.maxima, result.progress);
    loop.quitOn(&ImportProxy::numberBuilt, [&result](NumberListModel *model) {
        ++result.built;
        // reset takes ownership of the delivered model; a second numberBuilt would delete the
        // first model, and built would show 2.
        result.model.reset(model);
    });
    loop.exec();
    // Read after the loop, once the import has delivered its model.
    result.report = proxy.report();
    return result;
}

QByteArray gbk(const QString &text)
{
    // Encodes through the GBK codec; the text and number files in these tests are written in it
    // unless a row uses UTF-8 or UTF-16.
    return QTextCodec::codecForName("GBK")->fromUnicode(text);
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // qFatal stops the whole run: a missing or short file would make every later check
    // meaningless.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString suffixOf(int value)
{
    // The last four digits, zero-padded: 7 gives "0007" and 12345 gives "2345".
    return QString::number(value % 10000).rightJustified(4, QLatin1Char('0'));
}

// count numbers from 13800000000 on, one a line ended by "\r\n".
QString consecutiveLines(int count)
{
    // 13800000000 doesn't fit in int, hence the LL literal; e.g. count 2 gives
    // "13800000000\r\n13800000001\r\n".
    QString text;
    for (int i = 0; i < count; ++i)
        text += QString::number(13800000000LL + i) + QStringLiteral("\r\n");
    return text;
}

// Writes each UTF-16 code unit as two bytes in the given order, with no byte-order mark.
QByteArray utf16(const QString &text, QSysInfo::Endian order)
{
    QByteArray bytes;
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xff);
        bytes += order == QSysInfo::LittleEndian ? QByteArray{&low, 1} + QByteArray{&high, 1}
                                                  : QByteArray{&high, 1} + QByteArray{&low, 1};
    }
    return bytes;
}

} // namespace

class tst_ImportProxy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void emptyFetchListKeepsSource();
    void numberLines_data();
    void numberLines();
    void chunksOfThousandLines();
    void lineEndsAndEncodings_data();
    void lineEndsAndEncodings();
    void numbersInText_data();
    void numbersInText();
    void unreadableFileSkipsOnlyItself();
    void filesThatGiveNoNumberAreReported_data();
    void filesThatGiveNoNumberAreReported();
    void fileRemovedDuringTheImportIsReported();
    void buildTypes_data();
    void buildTypes();
    void abort_data();
    void abort();
    void matchesGrep();
    void everySuffixAndEditingApart();

private:
    // Shared by all test functions; files of the same name are overwritten by each row.
    QTemporaryDir m_dir;
};

void tst_ImportProxy::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// With nothing to fetch, the built model is the source's content, with segments and suffixes in
// the same stored order, e.g. segment 1380013 with suffix 8000 gives 13800138000.
void tst_ImportProxy::emptyFetchListKeepsSource()
{
    NumberListModel source;
    const QStringList segments = {QStringLiteral("1891234"), QStringLiteral("1380013")};
    const QList<QStringList> numbers = {{QStringLiteral("0002"), QStringLiteral("0001")},
                                        {QStringLiteral("8000")}};
    source.setNumberList(segments, numbers);

    const ImportResult result = runImport({}, 1, &source);
    QCOMPARE(result.built, 1);
    QCOMPARE(result.model->getSegments(), segments);
    QCOMPARE(result.model->getNumbers(), numbers);
    QCOMPARE(result.numbers(), (QStringList{"18912340002", "18912340001", "13800138000"}));
    // The model belongs to the test's thread and has no parent, so the receiver owns and deletes
    // it.
    QCOMPARE(result.model->thread(), QThread::currentThread());
    QVERIFY(!result.model->parent());
    // The source stays whole for a view that may still show it; the receiver deletes it.
    QCOMPARE(source.getCount(), 3);
    QCOMPARE(source.getSegments(), segments);
}

void tst_ImportProxy::numberLines_data()
{
    // Each row writes one line ended by CRLF. Only an exact run of 11 ASCII digits starting with
    // 13 to 19 is kept, and no blank or other character may stand around it.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("numbers");

    QTest::newRow("lowest") << QByteArray("13000000000") << QStringList{"13000000000"};
    QTest::newRow("highest") << QByteArray("19999999999") << QStringList{"19999999999"};
    QTest::newRow("prefix outside the patterns") << QByteArray("19012345678") << QStringList{"19012345678"};
    QTest::newRow("trailing blank") << QByteArray("13800138000 ") << QStringList();
    QTest::newRow("leading blank") << QByteArray(" 13800138000") << QStringList();
    QTest::newRow("starts 12") << QByteArray("12800138000") << QStringList();
    QTest::newRow("starts 2") << QByteArray("20000000000") << QStringList();
    QTest::newRow("ends in a letter") << QByteArray("1380013800a") << QStringList();
    QTest::newRow("letter inside") << QByteArray("138001x8000") << QStringList();
    QTest::newRow("ten digits") << QByteArray("1380013800") << QStringList();
    QTest::newRow("twelve digits") << QByteArray("138001380001") << QStringList();
    // Full-width digits in GBK are not ASCII digits, so they give no number.
    QTest::newRow("full-width digits")
        << gbk(QString::fromUtf8("１３８００１３８０００")) << QStringList();
    QTest::newRow("empty") << QByteArray() << QStringList();
}

void tst_ImportProxy::numberLines()
{
    QFETCH(QByteArray, line);
    QFETCH(QStringList, numbers);

    const QString path = writeFile(m_dir, QStringLiteral("line.txt"), line + "\r\n");
    const ImportResult result = runImport({path}, 1);
    QCOMPARE(result.built, 1);
    QCOMPARE(result.numbers(), numbers);
    if (!numbers.isEmpty()) {
        // A single number is stored as one segment, its first seven digits, holding one suffix,
        // its last four.
        QCOMPARE(result.model->getSegments(), QStringList{numbers.first().left(7)});
        QCOMPARE(result.model->getNumbers(), QList<QStringList>{{numbers.first().mid(7)}});
    }
}

void tst_ImportProxy::chunksOfThousandLines()
{
    // 2500 lines over three segments: one report per chunk of 1000, 1000 and 500 lines,
    // each with its segments in order of first appearance and their suffixes in line order.
    const QStringList segments = {"1391234", "1380013", "1500000"};
    QByteArray content;
    QVector<QPair<QStringList, QList<QStringList>>> reports(3);
    for (int i = 0; i < 2500; ++i) {
        const QString segment = segments.at(i % 3);
        const QString suffix = suffixOf(i);
        content += (segment + suffix).toLatin1() + "\r\n";
        auto &report = reports[i / 1000];
        // Segments are kept in order of first appearance within the chunk; suffixes are appended
        // in line order.
        int entry = report.first.indexOf(segment);
        if (entry < 0) {
            report.first.append(segment);
            report.second.append(QStringList());
            entry = report.first.size() - 1;
        }
        report.second[entry].append(suffix);
    }
    const QString path = writeFile(m_dir, QStringLiteral("2500.txt"), content);

    const ImportResult result = runImport({path}, 1);
    QCOMPARE(result.model->getCount(), 2500);
    const QStringList gotSegments = result.model->getSegments();
    const QList<QStringList> gotNumbers = result.model->getNumbers();
    // Each chunk stores its own three segments, even those already seen in an earlier chunk, so 3
    // chunks × 3 segments = 9.
    QCOMPARE(gotSegments.size(), 9);
    QList<QPair<QStringList, QList<QStringList>>> gotReports;
    // Grouped by three in storage order; removeOne matches each expected chunk once, so the chunks
    // may be stored in any order.
    for (int first = 0; first < 9; first += 3)
        gotReports.append(qMakePair(gotSegments.mid(first, 3), gotNumbers.mid(first, 3)));
    for (const auto &report : reports)
        QVERIFY(gotReports.removeOne(report));
}

void tst_ImportProxy::lineEndsAndEncodings_data()
{
    QTest::addColumn<QByteArray>("content");

    // The name line and the empty line give nothing; only the three numbers remain, in file order,
    // in every row.
    const QStringList lines = {QStringLiteral("13800138000"), QString::fromUtf8("张三的号码"),
                               QStringLiteral("15912345678"), QString(),
                               QStringLiteral("18912345678")};
    const QString crlf = lines.join(QStringLiteral("\r\n"));
    const QString lf = lines.join(QLatin1Char('\n'));

    QTest::newRow("crlf") << gbk(crlf + QStringLiteral("\r\n"));
    QTest::newRow("lf") << gbk(lf + QLatin1Char('\n'));
    QTest::newRow("crlf, no final line end") << gbk(crlf);
    QTest::newRow("lf, no final line end") << gbk(lf);
    // The last line ends in a lone CR, which must still end the number.
    QTest::newRow("last line ended by cr only") << gbk(crlf + QLatin1Char('\r'));
    QTest::newRow("mixed") << gbk(lines.mid(0, 2).join(QStringLiteral("\r\n")) + QLatin1Char('\n')
                                  + lines.mid(2).join(QLatin1Char('\n')));
    QTest::newRow("utf-8 with byte-order mark")
        << QByteArray("\xEF\xBB\xBF") + crlf.toUtf8();
    QTest::newRow("utf-16 with byte-order mark")
        << QByteArray("\xFF\xFE") + utf16(crlf, QSysInfo::LittleEndian);
    // Told by the zero bytes of its ASCII characters.
    QTest::newRow("utf-16 without byte-order mark") << utf16(crlf, QSysInfo::LittleEndian);
    QTest::newRow("utf-16 big-endian without byte-order mark") << utf16(crlf, QSysInfo::BigEndian);
}

void tst_ImportProxy::lineEndsAndEncodings()
{
    QFETCH(QByteArray, content);

    const QString path = writeFile(m_dir, QStringLiteral("ends.txt"), content);
    const ImportResult result = runImport({path}, 1);
    QCOMPARE(result.numbers(), (QStringList{"13800138000", "15912345678", "18912345678"}));
}

void tst_ImportProxy::numbersInText_data()
{
    QTest::addColumn<int>("buildType");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("numbers");

    const QString words = QString::fromUtf8("电话13800138000，再打（15912345678）谢谢");
    // Scanning a 13-digit run finds only 13800138000, the match that starts at the third digit.
    const QString run = QStringLiteral("1213800138000");
    const QString bar = QStringLiteral("16|13812345678");
    const QString glued = QStringLiteral("abc13800138000def19912345678");
    // The third line holds ten digits after "c ", so it gives no number.
    const QString lines = QStringLiteral("a13800138000\r\nb13912345678\nc 1391234567");
    const QStringList twoNumbers = {"13800138000", "15912345678"};
    for (int type : {2, 3}) {
        const QByteArray prefix = type == 2 ? "file: " : "text: ";
        QTest::newRow(prefix + "between words") << type << words << twoNumbers;
        QTest::newRow(prefix + "13-digit run") << type << run << QStringList{"13800138000"};
        QTest::newRow(prefix + "bar admitted by a digit class")
            << type << bar << QStringList{"13812345678"};
        QTest::newRow(prefix + "inside words") << type << glued
                                               << QStringList{"13800138000", "19912345678"};
        QTest::newRow(prefix + "several lines") << type << lines
                                                << QStringList{"13800138000", "13912345678"};
        QTest::newRow(prefix + "nothing") << type << QStringLiteral("no number 1380013800")
                                          << QStringList();
    }
}

void tst_ImportProxy::numbersInText()
{
    QFETCH(int, buildType);
    QFETCH(QString, text);
    QFETCH(QStringList, numbers);

    // Type 2 reads a GBK file; type 3 passes the text itself as the fetch-list entry.
    const QString input = buildType == 2
        ? writeFile(m_dir, QStringLiteral("text.txt"), gbk(text))
        : text;
    const ImportResult result = runImport({input}, buildType);
    QCOMPARE(result.built, 1);
    // One chunk with distinct segments: storage order is the order found.
    QCOMPARE(result.numbers(), numbers);
    QStringList segments;
    QList<QStringList> suffixes;
    for (const QString &number : numbers) {
        segments.append(number.left(7));
        // The suffix is the last four of the eleven digits.
        suffixes.append(QStringList{number.right(4)});
    }
    QCOMPARE(result.model->getSegments(), segments);
    QCOMPARE(result.model->getNumbers(), suffixes);
}

void tst_ImportProxy::unreadableFileSkipsOnlyItself()
{
    const QString first = writeFile(m_dir, QStringLiteral("first.txt"), "13800138000\r\n");
    const QString last = writeFile(m_dir, QStringLiteral("last.txt"), "13912345678\r\n");
    const QString missing = m_dir.filePath(QStringLiteral("missing.txt"));
    const QString folder = m_dir.filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkpath(folder));

    // Neither a missing path nor a folder can be read as a file; the readable files before and
    // after them are still imported.
    const ImportResult result = runImport({first, missing, folder, last}, 1);
    QCOMPARE(result.sortedNumbers(), (QStringList{"13800138000", "13912345678"}));
    // Unread paths are reported in fetch order.
    QCOMPARE(result.report.unreadFiles(), (QStringList{missing, folder}));
}

void tst_ImportProxy::filesThatGiveNoNumberAreReported_data()
{
    QTest::addColumn<int>("buildType");
    // The files in fetch order; a null content: no such file.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<QByteArray>>("contents");
    QTest::addColumn<int>("numbers");
    QTest::addColumn<QStringList>("unread");
    QTest::addColumn<QStringList>("withoutNumbers");

    const QByteArray two = "13800138000\r\n13912345678\r\n";
    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary += char((i * 7919) % 256);
    // The letter has no number except one written with dashes, which doesn't count, so it lands
    // among files without numbers.
    const QByteArray prose = QStringLiteral("这是一封信，没有号码。\n第二行 138-0013-8000\n").toUtf8();
    const QString thousand = consecutiveLines(1000);
    for (int type : {1, 2}) {
        const QByteArray prefix = type == 1 ? "number files: " : "text files: ";
        QTest::newRow(prefix + "unreadable among readable")
            << type << QStringList{"a.txt", "missing.txt", "b.txt"}
            << QList<QByteArray>{two, QByteArray(), "15912345678\n"} << 3
            << QStringList{"missing.txt"} << QStringList();
        QTest::newRow(prefix + "empty") << type << QStringList{"a.txt", "empty.txt"}
                                        << QList<QByteArray>{two, ""} << 2 << QStringList()
                                        << QStringList{"empty.txt"};
        QTest::newRow(prefix + "binary") << type << QStringList{"data.bin"}
                                         << QList<QByteArray>{binary} << 0 << QStringList()
                                         << QStringList{"data.bin"};
        QTest::newRow(prefix + "other text") << type << QStringList{"letter.txt"}
                                             << QList<QByteArray>{prose} << 0 << QStringList()
                                             << QStringList{"letter.txt"};
        QTest::newRow(prefix + "utf-16 with byte-order mark")
            << type << QStringList{"marked.txt"}
            << QList<QByteArray>{QByteArray("\xFF\xFE") + utf16(thousand, QSysInfo::LittleEndian)}
            << 1000 << QStringList() << QStringList();
        QTest::newRow(prefix + "utf-16 without byte-order mark")
            << type << QStringList{"unmarked.txt"}
            << QList<QByteArray>{utf16(thousand, QSysInfo::LittleEndian)} << 1000 << QStringList()
            << QStringList();
    }
}

void tst_ImportProxy::filesThatGiveNoNumberAreReported()
{
    QFETCH(int, buildType);
    QFETCH(QStringList, names);
    QFETCH(QList<QByteArray>, contents);
    QFETCH(int, numbers);
    QFETCH(QStringList, unread);
    QFETCH(QStringList, withoutNumbers);

    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < names.size(); ++i) {
        // A null content makes a path with no file behind it.
        paths.append(contents.at(i).isNull() ? dir.filePath(names.at(i))
                                             : writeFile(dir, names.at(i), contents.at(i)));
    }
    const auto pathsOf = [&dir](const QStringList &files) {
        QStringList list;
        for (const QString &name : files)
            list.append(dir.filePath(name));
        return list;
    };

    const ImportResult result = runImport(paths, buildType);
    QCOMPARE(result.model->getCount(), numbers);
    QCOMPARE(result.report.numbers(), qint64(numbers));
    QCOMPARE(result.report.unreadFiles(), pathsOf(unread));
    QCOMPARE(result.report.filesWithoutNumbers(), pathsOf(withoutNumbers));
    // The message is empty exactly when nothing is unread and no file lacks numbers.
    QCOMPARE(result.report.message().isEmpty(), unread.isEmpty() && withoutNumbers.isEmpty());
}

void tst_ImportProxy::fileRemovedDuringTheImportIsReported()
{
    // The first file is a pipe: the import reads it until this test has removed the second
    // file and closed the pipe.
    const QString first = m_dir.filePath(QStringLiteral("first.pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(first).constData(), 0600), 0);
    const QString second = writeFile(m_dir, QStringLiteral("second.txt"), "13912345678\r\n");
    // Opening a FIFO for writing waits until the import opens it for reading. second is removed
    // before the pipe closes at the end of this lambda, so the import reaches second only after
    // second is gone.
    std::thread writer([&first, &second] {
        QFile pipe(first);
        if (!pipe.open(QIODevice::WriteOnly))
            return;
        pipe.write(consecutiveLines(5000).toLatin1());
        pipe.flush();
        QFile::remove(second);
    });

    const ImportResult result = runImport({first, second}, 1);
    // Joined before the checks, so the writer has finished and the pipe is closed.
    writer.join();
    QCOMPARE(result.model->getCount(), 5000);
    QCOMPARE(result.report.numbers(), qint64(5000));
    QCOMPARE(result.report.unreadFiles(), QStringList{second});
    QVERIFY2(result.report.message().contains(QDir::toNativeSeparators(second)),
             qPrintable(result.report.message()));
}

void tst_ImportProxy::buildTypes_data()
{
    // readingWeight is a progress value the bar must pass through. When nothing is read, it is
    // also the last value before the final one.
    QTest::addColumn<int>("buildType");
    QTest::addColumn<int>("readingWeight");
    QTest::addColumn<bool>("reads");

    QTest::newRow("not set") << kBuildTypeNotSet << 30 << false;
    QTest::newRow("number files") << 1 << 95 << true;
    QTest::newRow("text files") << 2 << 5 << true;
    QTest::newRow("texts") << 3 << 5 << true;
    QTest::newRow("unknown") << 7 << 30 << false;
}

void tst_ImportProxy::buildTypes()
{
    QFETCH(int, buildType);
    QFETCH(int, readingWeight);
    QFETCH(bool, reads);

    QString text;
    for (int i = 0; i < 2500; ++i)
        text += QStringLiteral("1380013") + suffixOf(i) + QStringLiteral("\r\n");
    const QString path = writeFile(m_dir, QStringLiteral("types.txt"), text.toLatin1());
    NumberListModel source;
    source.setNumberList({QStringLiteral("1500000")}, {{QStringLiteral("0001")}});

    // Type 3 passes the text itself; the other rows pass the file path.
    const ImportResult result = runImport({buildType == 3 ? text : path}, buildType, &source);
    QCOMPARE(result.built, 1);
    // When reading happens, the 2500 lines come before the one source number, which stays last.
    QCOMPARE(result.model->getCount(), reads ? 2501 : 1);
    QCOMPARE(result.model->getNumber(result.model->getCount() - 1), QStringLiteral("15000000001"));

    // Two maxima in turn: 100 while the import runs, then 1 for the final step.
    QCOMPARE(result.maxima, (QList<int>{100, 1}));
    QVERIFY(result.progress.contains(readingWeight));
    // The final value is 1 out of the final maximum of 1; the running values before it never go
    // down.
    QCOMPARE(result.progress.last(), 1);
    const QList<int> running = result.progress.mid(0, result.progress.size() - 1);
    QVERIFY(std::is_sorted(running.cbegin(), running.cend()));
    // Reports that arrive after reading has finished move the bar on from the reading share,
    // up to 100 when every chunk held numbers.
    QVERIFY(running.last() >= readingWeight && running.last() <= 100);
    if (!reads)
        QCOMPARE(running.last(), readingWeight);
}

void tst_ImportProxy::abort_data()
{
    QTest::addColumn<bool>("beforeStart");

    QTest::newRow("before start") << true;
    QTest::newRow("while reading") << false;
}

void tst_ImportProxy::abort()
{
    QFETCH(bool, beforeStart);

    QByteArray content;
    for (int i = 0; i < 200000; ++i)
        content += "1380013" + suffixOf(i).toLatin1() + "\r\n";
    const QString path = writeFile(m_dir, QStringLiteral("abort.txt"), content);

    int built = 0;
    // Captures debug output so the destruction messages of the import's objects can be counted
    // below.
    DebugCapture capture;
    {
        NumberListModel source;
        source.setNumberList({QStringLiteral("1500000")}, {{QStringLiteral("0001")}});
        ImportProxy proxy(&source);
        proxy.setFetchList({path});
        proxy.setBuildType(NumberBuildFromNumberFile);
        QObject::connect(&proxy, &ImportProxy::numberBuilt, this, [&built](NumberListModel *model) {
            ++built;
            delete model;
        });
        // The first reading progress arrives before the producer can have finished.
        QObject::connect(&proxy, &ImportProxy::progressUpdated, &proxy, &ImportProxy::abort);
        // In the first row the abort comes before start, so the import must do nothing; in the
        // second row the connected slot aborts it during reading.
        if (beforeStart)
            proxy.abort();
        proxy.start();
        KOV_TRY_VERIFY(proxy.isFinished());
        // Gives queued signals time to arrive, so a late numberBuilt would still be counted before
        // built is checked.
        QTest::qWait(200);
        // The source keeps its one number: an aborted import leaves it untouched.
        QCOMPARE(source.getCount(), 1);
    }

    QCOMPARE(built, 0);
    const QStringList lines = capture.takeLines();
    // After the block ends, each object's destruction message appears the given number of times:
    // one producer, five consumers and one proxy.
    QCOMPARE(DebugCapture::countSystemLines(lines, QStringLiteral("ImportProducer Destroyed.")), 1);
    QCOMPARE(DebugCapture::countSystemLines(lines, QStringLiteral("ImportConsumer Destroyed.")), 5);
    QCOMPARE(DebugCapture::countSystemLines(lines, QStringLiteral("ImportProxy Destroyed.")), 1);
}

void tst_ImportProxy::matchesGrep()
{
    // Valid numbers with repeats among noise, lines ended by "\r\n" or "\n".
    QRandomGenerator random(20240601);
    QByteArray content;
    QList<QByteArray> valid;
    const QList<QByteArray> noise = {
        "", " ", "12800138000", "10000000000", "1380013800", "138001380001", "13800138000 ",
        " 13800138000", "1380013800a", "x13800138000", "tel:13800138000", "1x800138000",
        gbk(QString::fromUtf8("号码13800138000")), gbk(QString::fromUtf8("１３８００１３８０００"))};
    for (int i = 0; i < 60000; ++i) {
        QByteArray line;
        // About 10% of lines repeat a valid one, 10% are noise and 80% are new valid lines, so
        // roughly 48000 of the 60000 lines are new numbers, well over 40000.
        const int kind = random.bounded(10);
        if (kind == 0 && !valid.isEmpty()) {
            line = valid.at(random.bounded(valid.size()));
        } else if (kind == 1) {
            line = noise.at(random.bounded(noise.size()));
        } else {
            // 13 to 19, then nine digits zero-padded, gives exactly 11 digits.
            line = QByteArray::number(13 + random.bounded(7))
                + QByteArray::number(random.bounded(1000000000)).rightJustified(9, '0');
            valid.append(line);
        }
        content += line + (random.bounded(2) ? "\r\n" : "\n");
    }
    const QString path = writeFile(m_dir, QStringLiteral("oracle.txt"), content);

    QProcess grep;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL=C makes grep match bytes, so GBK lines are not read as multibyte characters.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    grep.setProcessEnvironment(environment);
    // The pattern allows an optional CR before the line end so that CRLF lines match; trimmed()
    // below drops that CR.
    grep.start(QStringLiteral("grep"), {QStringLiteral("-E"), QStringLiteral("^1[3-9][0-9]{9}\r?$"), path});
    if (!grep.waitForStarted(TestBound::remainingMs()))
        QSKIP("grep is not available");
    QVERIFY(TestBound::waitForProcess(grep, QStringLiteral("grep")));
    QStringList expected;
    for (const QByteArray &line : grep.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty())
            expected.append(QString::fromLatin1(line.trimmed()));
    }
    expected.sort();
    QVERIFY(expected.size() > 40000);

    const ImportResult result = runImport({path}, 1);
    QCOMPARE(result.model->getCount(), expected.size());
    QCOMPARE(result.sortedNumbers(), expected);
}

void tst_ImportProxy::everySuffixAndEditingApart()
{
    // Every suffix value twice, under neighbouring segments of 1000 distinct ones: each chunk
    // holds 1000 entries of one number, pairs of them with equal suffixes. The model's lists
    // can still be edited one at a time.
    QByteArray content;
    QStringList expected;
    for (int line = 0; line < 20000; ++line) {
        expected.append(QString::number(1380000 + line % 1000) + suffixOf(line / 2));
        content += expected.last().toLatin1() + "\n";
    }
    expected.sort();
    const QString path = writeFile(m_dir, QStringLiteral("suffixes.txt"), content);

    const ImportResult result = runImport({path}, 1);
    // Within each 1000-line chunk every segment is different, so each line gets its own entry: 20
    // chunks × 1000 = 20000.
    QCOMPARE(result.model->getSegments().size(), 20000);
    QCOMPARE(result.sortedNumbers(), expected);

    QList<QStringList> numbers = result.model->getNumbers();
    const QList<QStringList> before = numbers;
    // Edits a copy: even entries change, odd entries must stay as they were, and the model must
    // not change at all, so no entry shares data that an edit to another could reach.
    for (int entry = 0; entry < numbers.size(); entry += 2) {
        numbers[entry][0] = QStringLiteral("x");
        numbers[entry].append(QStringLiteral("y"));
    }
    for (int entry = 1; entry < numbers.size(); entry += 2)
        QCOMPARE(numbers.at(entry), before.at(entry));
    QCOMPARE(result.model->getNumbers(), before);
    QCOMPARE(result.sortedNumbers(), expected);
}

QTEST_GUILESS_MAIN(tst_ImportProxy)
#include "tst_ImportProxy.moc"
