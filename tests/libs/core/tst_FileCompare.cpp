/*
 * Tests FileCompare, the worker that compares two number lists or joins several, writing result
 * files into an export folder. makeModel turns plain number lists into NumberListModels the way an
 * import in chunks does. runCompare runs one worker through a WorkerLoop and records every signal
 * in a CompareRun. The tests check the results against sort and comm, result naming, progress
 * values, failure reports, and what an abort, a concurrent run or a killed process leaves in the
 * folder. main doubles as the child process that killedComparisonIsTakenBackByTheNext starts and
 * kills. init() gives each test a new temporary folder in m_dir.
 */
#include "FileSizeLimit.h"
#include "FileTestHelpers.h"
#include "KillingNameCalls.h"
#include "RefusedNameCalls.h"
#include "TestBound.h"
#include "WorkerLoop.h"

#include <core/engine/FileCompare.h>
#include <core/engine/NumberListModel.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <unistd.h>

using namespace FileTest;

namespace {

// Everything one run reported, filled by the handlers that runCompare connects.
struct CompareRun
{
    // The values of progressMaxUpdated and progressUpdated, in arrival order; the tests expect the
    // maximum to be reported once, as 100.
    QList<int> maxima;
    QList<int> progress;
    // Signal names in the order they arrived.
    QStringList ends;
    // The list carried by the ending signal; tests expect it empty after a failure or an abort.
    QStringList results;
    // The message of the last fileWriteFailed; empty if none came.
    QString failure;
    // The fileRenamed() messages.
    QStringList renamed;
};

// A model of numbers in the given order, split into entries of at most chunk numbers per
// segment run, as an import of several chunks leaves them.
std::unique_ptr<NumberListModel> makeModel(const QStringList &numbers, int chunk = 1000)
{
    // A number's first 7 characters are its segment and the rest is its suffix.
    QStringList segments;
    QList<QStringList> suffixes;
    for (int start = 0; start < numbers.size(); start += chunk) {
        // Reset for every chunk, so a segment that occurs in two chunks gets two entries. With
        // chunk 2, the numbers 13900000001, 13900000002 and 13900000003 give segments {1390000,
        // 1390000} with suffixes {0001, 0002} and {0003}.
        QMap<QString, int> entryOf;
        for (const QString &number : numbers.mid(start, chunk)) {
            const QString segment = number.left(7);
            if (!entryOf.contains(segment)) {
                entryOf.insert(segment, segments.size());
                segments.append(segment);
                suffixes.append(QStringList());
            }
            suffixes[entryOf.value(segment)].append(number.mid(7));
        }
    }
    auto model = std::make_unique<NumberListModel>();
    model->setNumberList(segments, suffixes);
    return model;
}

// Runs one comparison or join as the compare dialog does: it waits in a local loop for the
// result signal.
// during may react to progress on the worker's thread (-1 for the maximum's report).
CompareRun runCompare(const QStringList &files, const QList<NumberListModel *> &models,
                      FileCompareType type, const QString &exportDir,
                      const std::function<void(FileCompare &, int)> &during = {})
{
    CompareRun run;
    // The file paths are used only to name the results; the numbers come from the models.
    FileCompare worker(files, type);
    worker.setModel(models);
    worker.setExportDir(exportDir);
    WorkerLoop loop(worker);
    loop.collectProgress(run.maxima, run.progress);
    if (during) {
        // Direct connections call during() on the worker's thread while it is still running, so
        // the callback can abort it partway through.
        QObject::connect(
            &worker, &FileCompare::progressUpdated, &worker,
            [&worker, &during](int value) { during(worker, value); }, Qt::DirectConnection);
        QObject::connect(
            &worker, &FileCompare::progressMaxUpdated, &worker,
            [&worker, &during] { during(worker, -1); }, Qt::DirectConnection);
    }
    // A failure does not end the loop: the worker still sends fileCompared or fileIntegrated
    // afterwards, which is why tests expect "failed" followed by the end signal.
    loop.on(&FileCompare::fileWriteFailed, [&run](const QString &message) {
        run.ends.append(QStringLiteral("failed"));
        run.failure = message;
    });
    loop.on(&FileCompare::fileRenamed, [&run](const QString &message) { run.renamed.append(message); });
    const auto done = [&run](const QString &signal, const QStringList &results) {
        run.ends.append(signal);
        run.results = results;
    };
    // Either end signal quits the loop and stores its results; whichever comes first ends the run.
    loop.quitOn(&FileCompare::fileCompared, [&done](const QStringList &results) {
        done(QStringLiteral("compared"), results);
    });
    loop.quitOn(&FileCompare::fileIntegrated, [&done](const QStringList &results) {
        done(QStringLiteral("integrated"), results);
    });
    // Blocks until an end signal arrives, so the run is complete when it is returned.
    loop.exec();
    return run;
}

// Runs a command of the C locale in dir; its standard output.
QByteArray shell(const QString &dir, const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(dir);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // In the C locale sort orders by bytes, the order comm expects, so the reference output does
    // not depend on the machine's locale.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // qFatal stops the whole test program, since without the reference output no row can be
    // checked.
    if (!TestBound::waitForProcess(process, program) || process.exitCode() != 0)
        qFatal("%s failed", qPrintable(program));
    return process.readAllStandardOutput();
}

// A result file in the form comm writes: "\r\n" line ends become "\n", and a line end of any
// other form fails the comparison.
QByteArray asCommOutput(const QString &path)
{
    QByteArray text = content(path);
    // For example "a\r\nb\r\n" has 2 of each and becomes "a\nb\n"; "a\nb\r\n" has 2 against 1 and
    // gives a marker text that can never equal comm's output.
    if (text.count('\n') != text.count("\r\n"))
        return QByteArray("<line ends other than \\r\\n>");
    return text.replace("\r\n", "\n");
}

QStringList numbersOf(std::initializer_list<const char *> texts)
{
    QStringList numbers;
    for (const char *text : texts)
        numbers.append(QString::fromLatin1(text));
    return numbers;
}

QByteArray userContent(const QString &name)
{
    // A different content for each name, so a user's file returning under the wrong name is
    // detected.
    return "the user's " + name.toUtf8();
}

// The two lists of the comparisons over the user's files.
std::unique_ptr<NumberListModel> firstOfTwo()
{
    // Together with secondOfTwo the common number is 13900000002, with 13900000001 and 13900000003
    // only in the first list and 13900000004 only in the second.
    return makeModel(numbersOf({"13900000001", "13900000002", "13900000003"}));
}

std::unique_ptr<NumberListModel> secondOfTwo()
{
    return makeModel(numbersOf({"13900000002", "13900000004"}));
}

// Runs as the child of killedComparisonIsTakenBackByTheNext(): compares firstOfTwo() as "a.txt"
// with secondOfTwo() as "b.txt" into two files in the folder, and is killed at the name call
// its kill point names (see KillingNameCalls).
const char kKilledComparison[] = "--killed-comparison";

// argv holds the flag, the export folder, the kill point and "1" or "0" for refused name calls;
// main checks there are exactly five arguments.
int killedComparison(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // Exit code 2 is a normal exit, which the parent's CrashExit check reports as a failure.
    if (!KillingNameCalls::install(arguments.value(3), arguments.value(4) == QLatin1String("1")))
        return 2;
    auto first = firstOfTwo();
    auto second = secondOfTwo();
    // Named a.txt and b.txt so the results take the same names as the user's files the parent
    // created.
    FileCompare worker({QStringLiteral("a.txt"), QStringLiteral("b.txt")}, FileCompareIntoTwoFiles);
    worker.setModel({first.get(), second.get()});
    worker.setExportDir(arguments.value(2));
    worker.start();
    TestBound::waitForThread(worker, QStringLiteral("the comparison"));
    // Not killed: the parent sees a normal exit.
    return 0;
}

} // namespace

// Each test gets a new empty folder from init(); tests that write to the working folder use bare
// names like "a.txt" only for naming the results.
class tst_FileCompare : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void matchesComm_data();
    void matchesComm();
    void resultNames_data();
    void resultNames();
    void disjointFiles();
    void progressStaysInRange();
    void integrate();
    void unwritableFolder_data();
    void unwritableFolder();
    void failedLaterResultLeavesEveryName_data();
    void failedLaterResultLeavesEveryName();
    void failureNamesAResultNameTooLong();
    void stopMidwayLeavesNoFile_data();
    void stopMidwayLeavesNoFile();
    void stoppedRunLeavesAnotherRunsResults();
    void killedComparisonIsTakenBackByTheNext_data();
    void killedComparisonIsTakenBackByTheNext();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_FileCompare::init()
{
    // Replacing the pointer deletes the previous test's folder and its contents.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_FileCompare::matchesComm_data()
{
    QTest::addColumn<int>("type");
    // Numbers of other forms (a suffix of 5 digits) are compared as texts, the others as values.
    QTest::addColumn<bool>("otherForms");
    QTest::newRow("three files") << int(FileCompareIntoThreeFiles) << false;
    QTest::newRow("two files") << int(FileCompareIntoTwoFiles) << false;
    QTest::newRow("three files, numbers of other forms")
        << int(FileCompareIntoThreeFiles) << true;
    QTest::newRow("two files, numbers of other forms") << int(FileCompareIntoTwoFiles) << true;
}

void tst_FileCompare::matchesComm()
{
    QFETCH(int, type);
    QFETCH(bool, otherForms);

    // Random files with repeats, over segments both hold and segments only one holds.
    QRandomGenerator random(20240611);
    const QStringList shared = {QStringLiteral("1390000"), QStringLiteral("1350123"),
                                QStringLiteral("1860001"), QStringLiteral("1300000")};
    // About one number in four falls in the list's own segment; the rest fall in one of the four
    // shared segments.
    const auto randomNumbers = [&random, &shared, otherForms](const QString &own, int count) {
        QStringList numbers;
        for (int i = 0; i < count; ++i) {
            const QString segment
                = random.bounded(4) == 0 ? own : shared.at(random.bounded(shared.size()));
            const int width = otherForms && random.bounded(10) == 0 ? 5 : 4;
            // Suffixes below 600 in a few segments make repeated numbers frequent, which the
            // results must contain only once.
            numbers.append(segment
                           + QStringLiteral("%1").arg(random.bounded(600), width, 10,
                                                      QLatin1Char('0')));
        }
        return numbers;
    };
    const QStringList x = randomNumbers(QStringLiteral("1770000"), 3000);
    const QStringList y = randomNumbers(QStringLiteral("1520000"), 2500);
    // Repeats also in the segment that only x holds.
    QStringList own;
    for (const QString &number : x) {
        if (number.startsWith(QLatin1String("1770000")))
            own.append(number);
    }
    // Makes sure the segment held by only one list also has repeats, so removing duplicates is
    // tested there too.
    QVERIFY(QSet<QString>(own.cbegin(), own.cend()).size() < own.size());

    writeText(m_dir->filePath(QStringLiteral("x.txt")),
              x.join(QLatin1Char('\n')).toLatin1() + '\n');
    writeText(m_dir->filePath(QStringLiteral("y.txt")),
              y.join(QLatin1Char('\n')).toLatin1() + '\n');
    const QString dir = m_dir->path();
    // sort -u sorts and removes duplicates, which comm needs; its output is what the results must
    // equal.
    shell(dir, QStringLiteral("sort"),
          {QStringLiteral("-u"), QStringLiteral("-o"), QStringLiteral("xs"),
           QStringLiteral("x.txt")});
    shell(dir, QStringLiteral("sort"),
          {QStringLiteral("-u"), QStringLiteral("-o"), QStringLiteral("ys"),
           QStringLiteral("y.txt")});
    // comm -12 keeps the lines in both files, -23 those only in the first and -13 those only in
    // the second.
    const QByteArray both
        = shell(dir, QStringLiteral("comm"),
                {QStringLiteral("-12"), QStringLiteral("xs"), QStringLiteral("ys")});
    const QByteArray onlyX
        = shell(dir, QStringLiteral("comm"),
                {QStringLiteral("-23"), QStringLiteral("xs"), QStringLiteral("ys")});
    const QByteArray onlyY
        = shell(dir, QStringLiteral("comm"),
                {QStringLiteral("-13"), QStringLiteral("xs"), QStringLiteral("ys")});
    QVERIFY(!both.isEmpty() && !onlyX.isEmpty() && !onlyY.isEmpty());

    // Chunk sizes of 700 and 900 spread one segment over several entries, so the worker must
    // combine them.
    auto xModel = makeModel(x, 700);
    auto yModel = makeModel(y, 900);
    const QString out = m_dir->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    const CompareRun run = runCompare(
        {m_dir->filePath(QStringLiteral("x.txt")), m_dir->filePath(QStringLiteral("y.txt"))},
        {xModel.get(), yModel.get()}, FileCompareType(type), out);

    QCOMPARE(run.ends, QStringList{QStringLiteral("compared")});
    if (type == FileCompareIntoThreeFiles) {
        QCOMPARE(run.results, (QStringList{out + QStringLiteral("/x_y_交集_.txt"),
                                           out + QStringLiteral("/x_去除交集_.txt"),
                                           out + QStringLiteral("/y_去除交集_.txt")}));
        QCOMPARE(asCommOutput(run.results.at(1)), onlyX);
        QCOMPARE(asCommOutput(run.results.at(2)), onlyY);
    } else {
        QCOMPARE(run.results, (QStringList{out + QStringLiteral("/x_y_交集_.txt"),
                                           out + QStringLiteral("/x_y_去除交集_.txt")}));
        // The two-file remainder is the first list's own numbers followed by the second's, each
        // part sorted on its own.
        QCOMPARE(asCommOutput(run.results.at(1)), onlyX + onlyY);
    }
    QCOMPARE(asCommOutput(run.results.at(0)), both);
    // The results are the only files left in the folder; no working files remain.
    QCOMPARE(QDir(out).entryList(QDir::Files).size(), run.results.size());
    QCOMPARE(run.maxima, QList<int>{100});
    QCOMPARE(run.progress.last(), 100);
}

void tst_FileCompare::resultNames_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QStringList>("names");

    // "a.b.txt" gives the base name "a", since only the text before the first dot is kept.
    QTest::newRow("base name ends at the first dot")
        << QStringLiteral("in/a.b.txt") << QStringLiteral("in/c.txt")
        << QStringList{QStringLiteral("a_c_交集_.txt"), QStringLiteral("a_去除交集_.txt"),
                       QStringLiteral("c_去除交集_.txt")};
    // Two inputs with the same base name: the intersection is "n_n", and the second remainder
    // becomes "n_2" so the two remainders do not share a name.
    QTest::newRow("one name in two folders")
        << QStringLiteral("in/n.txt") << QStringLiteral("other/n.txt")
        << QStringList{QStringLiteral("n_n_交集_.txt"), QStringLiteral("n_去除交集_.txt"),
                       QStringLiteral("n_2_去除交集_.txt")};
}

void tst_FileCompare::resultNames()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QStringList, names);

    auto firstModel = makeModel(numbersOf({"13900000001", "13900000002"}));
    auto secondModel = makeModel(numbersOf({"13900000002", "13900000003"}));
    const CompareRun run = runCompare({m_dir->filePath(first), m_dir->filePath(second)},
                                      {firstModel.get(), secondModel.get()},
                                      FileCompareIntoThreeFiles, m_dir->path());

    QStringList expected;
    for (const QString &name : names)
        expected.append(m_dir->filePath(name));
    QCOMPARE(run.results, expected);
    QCOMPARE(content(expected.at(0)), lines(numbersOf({"13900000002"})));
    QCOMPARE(content(expected.at(1)), lines(numbersOf({"13900000001"})));
    QCOMPARE(content(expected.at(2)), lines(numbersOf({"13900000003"})));
}

void tst_FileCompare::disjointFiles()
{
    // No common segment: the intersection is written empty and listed; repeats go once.
    auto firstModel
        = makeModel(numbersOf({"13900000005", "13900000001", "13900000005", "13500000002"}));
    auto secondModel = makeModel(numbersOf({"18600000009", "13000000001"}));
    // A file of the same name is replaced.
    writeText(m_dir->filePath(QStringLiteral("a_b_交集_.txt")), "old");

    const CompareRun run
        = runCompare({QStringLiteral("a.txt"), QStringLiteral("b.txt")},
                     {firstModel.get(), secondModel.get()}, FileCompareIntoTwoFiles, m_dir->path());

    QCOMPARE(run.results.size(), 2);
    QCOMPARE(content(run.results.at(0)), QByteArray());
    // The first list's numbers come first, without repeats and sorted, then the second's:
    // 13500000002, 13900000001, 13900000005, then 13000000001, 18600000009.
    QCOMPARE(content(run.results.at(1)),
             lines(numbersOf(
                 {"13500000002", "13900000001", "13900000005", "13000000001", "18600000009"})));
}

void tst_FileCompare::progressStaysInRange()
{
    // The second file has many more segments than the first.
    QStringList second;
    for (int segment = 0; segment < 300; ++segment)
        second.append(QString::number(1390000 + segment) + QStringLiteral("0001"));
    auto firstModel = makeModel(numbersOf({"13900000001", "13500000001", "13000000001"}));
    auto secondModel = makeModel(second);

    const CompareRun run
        = runCompare({QStringLiteral("a.txt"), QStringLiteral("b.txt")},
                     {firstModel.get(), secondModel.get()}, FileCompareIntoTwoFiles, m_dir->path());

    QCOMPARE(run.ends, QStringList{QStringLiteral("compared")});
    // Progress never goes down.
    QVERIFY(std::is_sorted(run.progress.cbegin(), run.progress.cend()));
    QCOMPARE(run.progress.first(), 6);
    QVERIFY(run.progress.contains(20));
    QVERIFY(run.progress.contains(50));
    QCOMPARE(*std::max_element(run.progress.cbegin(), run.progress.cend()), 100);
    QVERIFY(run.progress.count(100) == 2);
    // 3 + 3 + 300 segments, then the closing 100.
    QCOMPARE(run.progress.size(), 307);
}

void tst_FileCompare::integrate()
{
    // 250,000 numbers in three models, repeats and storage order kept.
    QList<std::shared_ptr<NumberListModel>> owned;
    QList<NumberListModel *> models;
    const int sizes[] = {100000, 90000, 60000};
    int next = 0;
    for (int size : sizes) {
        QStringList numbers;
        for (int i = 0; i < size; ++i, ++next)
            numbers.append(QString::number(13900000000LL + (next * 7919LL) % 1000000));
        // Repeating each model's first number makes three repeats in all: 250000 + 3 = 250003,
        // which the join must keep.
        numbers.append(numbers.first());
        // shared_ptr because QList needs copyable elements, which unique_ptr is not.
        owned.append(std::shared_ptr<NumberListModel>(makeModel(numbers).release()));
        models.append(owned.last().get());
    }
    // Built from the models' stored order, segment by segment, which is not the order the numbers
    // were given in.
    QStringList expected;
    for (const NumberListModel *model : models) {
        const QStringList segments = model->getSegments();
        const QList<QStringList> numbers = model->getNumbers();
        for (int s = 0; s < segments.size(); ++s) {
            for (const QString &suffix : numbers.at(s))
                expected.append(segments.at(s) + suffix);
        }
    }
    QCOMPARE(expected.size(), 250003);
    // A snapshot to show that the join leaves the first model's numbers unchanged.
    const QList<QStringList> before = models.first()->getNumbers();

    const CompareRun run
        = runCompare({QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")},
                     models, FileCompareIntegrate, m_dir->path());

    QCOMPARE(run.ends, QStringList{QStringLiteral("integrated")});
    QCOMPARE(run.results, QStringList{m_dir->filePath(QStringLiteral("整合后文件.txt"))});
    QCOMPARE(content(run.results.first()), lines(expected));
    QCOMPARE(run.maxima, QList<int>{100});
    // The values agree with reports every 100000 numbers, truncated: 100000 * 100 / 250003 gives
    // 39 and 200000 * 100 / 250003 gives 79.
    QCOMPARE(run.progress, (QList<int>{39, 79, 100, 100}));
    QCOMPARE(models.first()->getNumbers(), before);
}

void tst_FileCompare::unwritableFolder_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("signal");
    QTest::newRow("two files") << int(FileCompareIntoTwoFiles) << QStringLiteral("compared");
    QTest::newRow("three files") << int(FileCompareIntoThreeFiles) << QStringLiteral("compared");
    QTest::newRow("join") << int(FileCompareIntegrate) << QStringLiteral("integrated");
}

void tst_FileCompare::unwritableFolder()
{
    QFETCH(int, type);
    QFETCH(QString, signal);

    // The target folder is a file: nothing can be created in it, whoever runs the test.
    const QString notAFolder = m_dir->filePath(QStringLiteral("file"));
    writeText(notAFolder, "x");
    auto firstModel = makeModel(numbersOf({"13900000001"}));
    auto secondModel = makeModel(numbersOf({"13900000001", "13900000002"}));

    const CompareRun run
        = runCompare({QStringLiteral("a.txt"), QStringLiteral("b.txt")},
                     {firstModel.get(), secondModel.get()}, FileCompareType(type), notAFolder);

    // The failure comes first, then the usual end signal, with no results listed.
    QCOMPARE(run.ends, (QStringList{QStringLiteral("failed"), signal}));
    QCOMPARE(run.results, QStringList());
}

void tst_FileCompare::failedLaterResultLeavesEveryName_data()
{
    QTest::addColumn<int>("type");
    // A name that is a folder, or else a full device: a file of the first list's 401 numbers
    // does not fit, the intersection of one and the journal do.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("failed");

    QTest::newRow("two files, the remainder's name is a folder")
        << int(FileCompareIntoTwoFiles) << QStringLiteral("a_b_去除交集_.txt") << QStringLiteral("a_b_去除交集_.txt");
    QTest::newRow("two files, the device full at the remainder")
        << int(FileCompareIntoTwoFiles) << QString() << QStringLiteral("a_b_去除交集_.txt");
    QTest::newRow("three files, the second remainder's name is a folder")
        << int(FileCompareIntoThreeFiles) << QStringLiteral("b_去除交集_.txt") << QStringLiteral("b_去除交集_.txt");
    QTest::newRow("three files, the device full at the first remainder")
        << int(FileCompareIntoThreeFiles) << QString() << QStringLiteral("a_去除交集_.txt");
}

void tst_FileCompare::failedLaterResultLeavesEveryName()
{
    QFETCH(int, type);
    QFETCH(QString, folder);
    QFETCH(QString, failed);

    // The user's files under the names of the results written before the failure: the run
    // reports it and takes those results back, the user's files return and no working folder
    // stays.
    const QStringList userFiles{QStringLiteral("a_b_交集_.txt"), QStringLiteral("a_去除交集_.txt")};
    // Content and identity() are both checked afterwards, so the user's own files must be back,
    // not just files with the same content.
    QMap<QString, QPair<qulonglong, qint64>> before;
    for (const QString &name : userFiles) {
        writeText(m_dir->filePath(name), userContent(name));
        before.insert(name, identity(m_dir->filePath(name)));
    }
    QStringList entries = userFiles;
    // A folder under a result's name makes writing that result fail.
    if (!folder.isEmpty()) {
        QVERIFY(QDir(m_dir->path()).mkdir(folder));
        entries.append(folder);
    }
    entries.sort();
    QStringList first = numbersOf({"13900000001"});
    // 1 + 400 = 401 numbers; at 13 bytes a line with "\r\n" that is 5213 bytes, over the 4096
    // limit, while the one-number intersection takes 13 bytes.
    first += consecutive(13800000000, 400);
    auto firstModel = makeModel(first);
    auto secondModel = makeModel(numbersOf({"13900000001", "13900000002"}));

    CompareRun run;
    {
        // The limit applies only in the rows without a folder, and the block ends it before the
        // checks write anything.
        std::optional<FileSizeLimit> full;
        if (folder.isEmpty())
            full.emplace(4096);
        run = runCompare({QStringLiteral("a.txt"), QStringLiteral("b.txt")},
                         {firstModel.get(), secondModel.get()}, FileCompareType(type), m_dir->path());
    }

    QCOMPARE(run.ends, (QStringList{QStringLiteral("failed"), QStringLiteral("compared")}));
    QCOMPARE(run.failure, QStringLiteral("无法写入文件：") + QDir::toNativeSeparators(m_dir->filePath(failed)));
    QCOMPARE(run.results, QStringList());
    // Taking results back restores the user's files under their own names, so no rename is
    // reported.
    QCOMPARE(run.renamed, QStringList());
    QCOMPARE(entriesOf(m_dir->path()), entries);
    for (const QString &name : userFiles) {
        QCOMPARE(content(m_dir->filePath(name)), userContent(name));
        QCOMPARE(identity(m_dir->filePath(name)), before.value(name));
    }
}

// The results are named after both files: two long names make a name the file system refuses,
// and the failure says so.
void tst_FileCompare::failureNamesAResultNameTooLong()
{
    // In UTF-8 each of these characters takes three bytes, so the joined result name exceeds 360
    // bytes, beyond the 255-byte name limit of common file systems.
    const QString first(60, QChar(0x53F7));
    const QString second(60, QChar(0x7801));
    auto firstModel = makeModel(numbersOf({"13900000001", "13900000003"}));
    auto secondModel = makeModel(numbersOf({"13900000001", "13900000002"}));
    const CompareRun run = runCompare({first + QStringLiteral(".txt"), second + QStringLiteral(".txt")},
                                      {firstModel.get(), secondModel.get()}, FileCompareIntoTwoFiles, m_dir->path());

    QCOMPARE(run.ends, (QStringList{QStringLiteral("failed"), QStringLiteral("compared")}));
    // The message names the intersection, the first result written, and it has its own wording for
    // a name that is too long.
    QCOMPARE(run.failure, QStringLiteral("文件名或路径太长，无法写入文件：")
                              + QDir::toNativeSeparators(m_dir->filePath(first + QLatin1Char('_') + second
                                                                         + QStringLiteral("_交集_.txt"))));
    QCOMPARE(run.results, QStringList());
    QCOMPARE(entriesOf(m_dir->path()), QStringList());
}

void tst_FileCompare::stopMidwayLeavesNoFile_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("signal");
    // The first progress value at which the stop comes (-1: at the start; a join reports
    // progress only every 100000 numbers).
    QTest::addColumn<int>("stopFrom");
    // Progress values 1, 21 and 51 fall in the intersection, the first remainder and the second
    // remainder of three files; progressStaysInRange shows the phases meet at 20 and 50.
    QTest::newRow("two files, in the intersection")
        << int(FileCompareIntoTwoFiles) << QStringLiteral("compared") << 1;
    QTest::newRow("two files, in the remainder")
        << int(FileCompareIntoTwoFiles) << QStringLiteral("compared") << 21;
    QTest::newRow("three files, in the second remainder")
        << int(FileCompareIntoThreeFiles) << QStringLiteral("compared") << 51;
    QTest::newRow("join") << int(FileCompareIntegrate) << QStringLiteral("integrated") << -1;
}

void tst_FileCompare::stopMidwayLeavesNoFile()
{
    QFETCH(int, type);
    QFETCH(QString, signal);
    QFETCH(int, stopFrom);

    // Results finished before the stop go too: together they would hold part of the answer.
    // The user's file that the intersection replaced comes back.
    QStringList first;
    QStringList second;
    // Different suffixes make every number unique, except the one added to the second list, which
    // gives an intersection of exactly one number.
    for (int segment = 0; segment < 200; ++segment) {
        first.append(QString::number(1390000 + segment) + QStringLiteral("0001"));
        second.append(QString::number(1390000 + segment) + QStringLiteral("0002"));
    }
    second.append(first.first());
    auto firstModel = makeModel(first);
    auto secondModel = makeModel(second);
    // An unrelated file that must survive the cleanup.
    writeText(m_dir->filePath(QStringLiteral("other.txt")), "x");
    const QString common = m_dir->filePath(QStringLiteral("a_b_交集_.txt"));
    writeText(common, "the user's");

    const CompareRun run = runCompare(
        {QStringLiteral("a.txt"), QStringLiteral("b.txt")}, {firstModel.get(), secondModel.get()},
        FileCompareType(type), m_dir->path(), [stopFrom](FileCompare &worker, int value) {
            // Runs on the worker's thread, and abort is called again for every later report.
            if (value >= stopFrom)
                worker.abort();
        });

    QCOMPARE(run.ends, QStringList{signal});
    QCOMPARE(run.results, QStringList());
    // Hidden and system entries are listed too, so no hidden working file can remain.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("a_b_交集_.txt"), QStringLiteral("other.txt")}));
    QCOMPARE(content(common), QByteArray("the user's"));
}

void tst_FileCompare::stoppedRunLeavesAnotherRunsResults()
{
    // Two comparisons write the same names; the first is stopped after the second has named its
    // results over the first's intersection. The second's results stay; the user's file, which
    // the first replaced, cannot return under the name and goes beside it.
    const QString common = m_dir->filePath(QStringLiteral("a_b_交集_.txt"));
    const QString rest = m_dir->filePath(QStringLiteral("a_b_去除交集_.txt"));
    writeText(common, "the user's");
    auto firstModel = firstOfTwo();
    auto secondModel = secondOfTwo();
    auto otherFirst = makeModel(numbersOf({"13700000007", "13700000008"}));
    auto otherSecond = makeModel(numbersOf({"13700000007"}));
    std::atomic_bool otherRan{false};
    QStringList otherResults;

    const CompareRun run = runCompare(
        {QStringLiteral("a.txt"), QStringLiteral("b.txt")}, {firstModel.get(), secondModel.get()},
        FileCompareIntoTwoFiles, m_dir->path(), [&](FileCompare &worker, int value) {
            // The intersection is named once its progress reaches 20.
            if (value <= 20 || otherRan.exchange(true))
                return;
            // Runs inside the first worker's progress callback, so the first worker waits while
            // the other one finishes.
            FileCompare other({QStringLiteral("a.txt"), QStringLiteral("b.txt")}, FileCompareIntoTwoFiles);
            other.setModel({otherFirst.get(), otherSecond.get()});
            other.setExportDir(m_dir->path());
            QObject::connect(&other, &FileCompare::fileCompared, &other,
                             [&otherResults](const QStringList &results) { otherResults = results; },
                             Qt::DirectConnection);
            other.start();
            TestBound::waitForThread(other, QStringLiteral("the other comparison"));
            // Stopped only after the other run has written its results under the shared names.
            worker.abort();
        });

    QVERIFY(otherRan);
    QCOMPARE(otherResults, (QStringList{common, rest}));
    QCOMPARE(run.ends, QStringList{QStringLiteral("compared")});
    QCOMPARE(run.results, QStringList());
    // The user's file, replaced by the first run's intersection, is saved beside it with " (2)"
    // because the name is now taken.
    QCOMPARE(run.renamed, QStringList{QStringLiteral("已有文件“a_b_交集_.txt”，原来的文件已另存为“a_b_交集_ (2).txt”。")});
    QCOMPARE(entriesOf(m_dir->path()), (QStringList{QStringLiteral("a_b_交集_ (2).txt"), QStringLiteral("a_b_交集_.txt"),
                                                    QStringLiteral("a_b_去除交集_.txt")}));
    QCOMPARE(content(common), lines(numbersOf({"13700000007"})));
    QCOMPARE(content(rest), lines(numbersOf({"13700000008"})));
    QCOMPARE(content(m_dir->filePath(QStringLiteral("a_b_交集_ (2).txt"))), QByteArray("the user's"));
}

void tst_FileCompare::killedComparisonIsTakenBackByTheNext_data()
{
    QTest::addColumn<QString>("killed");
    QTest::addColumn<bool>("refused");

    // The kill point names the name call at which the child is killed; refused is true in the "no
    // links" rows, where RefusedNameCalls is active during the next run.
    QTest::newRow("no links, between its two results") << "in:1" << true;
    QTest::newRow("hard links, between its two results") << "in:1" << false;
    QTest::newRow("no links, the second result's file before moved aside") << "aside:2" << true;
    QTest::newRow("hard links, the second result's file before linked aside") << "aside:2" << false;
}

void tst_FileCompare::killedComparisonIsTakenBackByTheNext()
{
    QFETCH(QString, killed);
    QFETCH(bool, refused);

    const QStringList userFiles{QStringLiteral("a_b_交集_.txt"), QStringLiteral("a_b_去除交集_.txt"),
                                QStringLiteral("u.txt")};
    QMap<QString, QPair<qulonglong, qint64>> before;
    for (const QString &name : userFiles) {
        writeText(m_dir->filePath(name), userContent(name));
        before.insert(name, identity(m_dir->filePath(name)));
    }
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // The child is this same program; the flag and three arguments make argc 5, which main routes
    // to killedComparison.
    child.start(QCoreApplication::applicationFilePath(),
                {QLatin1String(kKilledComparison), m_dir->path(), killed, refused ? QStringLiteral("1") : QStringLiteral("0")});
    QVERIFY(TestBound::waitForProcess(child, QStringLiteral("the killed comparison")));
    // The child must have been killed at its kill point; a normal exit means the point was never
    // reached.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    // The next comparison into the folder, of other files.
    auto firstModel = firstOfTwo();
    auto secondModel = secondOfTwo();
    // Active only during the next run, and reset before the checks.
    std::optional<RefusedNameCalls> refusing;
    if (refused)
        refusing.emplace();
    const CompareRun run = runCompare({QStringLiteral("c.txt"), QStringLiteral("d.txt")},
                                      {firstModel.get(), secondModel.get()}, FileCompareIntoTwoFiles, m_dir->path());
    refusing.reset();

    QCOMPARE(run.ends, QStringList{QStringLiteral("compared")});
    QCOMPARE(run.renamed, QStringList());
    // The next run takes back what the killed run left and writes its own two results; the user's
    // three files remain.
    QCOMPARE(entriesOf(m_dir->path()), (QStringList{QStringLiteral("a_b_交集_.txt"), QStringLiteral("a_b_去除交集_.txt"),
                                                    QStringLiteral("c_d_交集_.txt"), QStringLiteral("c_d_去除交集_.txt"),
                                                    QStringLiteral("u.txt")}));
    for (const QString &name : userFiles) {
        QCOMPARE(content(m_dir->filePath(name)), userContent(name));
        QCOMPARE(identity(m_dir->filePath(name)), before.value(name));
    }
}

// A hand-written main instead of QTEST_MAIN, so the same program can also run as the killed child.
int main(int argc, char *argv[])
{
    // Checked before creating the test application; the child creates its own QCoreApplication.
    if (argc == 5 && qstrcmp(argv[1], kKilledComparison) == 0)
        return killedComparison(argc, argv);
    QCoreApplication app(argc, argv);
    tst_FileCompare test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_FileCompare.moc"
