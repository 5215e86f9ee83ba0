#include "DbTestFixture.h"
#include "FileSizeLimit.h"
#include "FileTestHelpers.h"
#include "GbkTestFile.h"
#include "KillingNameCalls.h"
#include "RefusedNameCalls.h"
#include "SqlTestHelpers.h"
#include "TestBound.h"
#include "WorkerLoop.h"

#include <core/engine/NumberExport.h>
#include <core/engine/NumberListModel.h>
#include <core/engine/NumberReg.h>
#include <core/engine/PublicationFolders.h>

#include <database/KOVDataBase.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/time.h>
#include <unistd.h>

using namespace FileTest;

namespace {

struct Entry
{
    QString segment;
    QStringList suffixes;
};

struct ExportRun
{
    QList<int> maxima;
    QList<int> progress;
    // "failed" and "finished" in the order the signals arrived.
    QStringList ends;
    QString failure;
    // The exportRenamed() messages.
    QStringList renamed;
};

// A model holding the entries as given (a segment may stand in several entries).
std::unique_ptr<NumberListModel> makeModel(const QList<Entry> &entries)
{
    QStringList segments;
    QList<QStringList> numbers;
    for (const Entry &entry : entries) {
        segments.append(entry.segment);
        numbers.append(entry.suffixes);
    }
    auto model = std::make_unique<NumberListModel>();
    model->setNumberList(segments, numbers);
    return model;
}

// count numbers in segments 1390000, 1390001, ... with 10000 suffixes each.
std::unique_ptr<NumberListModel> makeSequentialModel(int count)
{
    QList<Entry> entries;
    for (int n = 0; n < count; ++n) {
        if (n % 10000 == 0)
            entries.append({QString::number(1390000 + n / 10000), {}});
        entries.last().suffixes.append(
            QStringLiteral("%1").arg(n % 10000, 4, 10, QLatin1Char('0')));
    }
    return makeModel(entries);
}

QStringList displayNumbers(const NumberListModel &model)
{
    QStringList numbers;
    for (int row = 0; row < model.getCount(); ++row)
        numbers.append(model.getNumber(row));
    return numbers;
}

// Runs one export as the workbench does and waits for its end on this thread. configure runs
// after construction; during may react to progress on the export thread.
ExportRun runExport(NumberListModel *model, const QString &base, int type,
                    const std::function<void(NumberExport &)> &configure = {},
                    const std::function<void(NumberExport &, int)> &during = {})
{
    ExportRun run;
    NumberExport worker(model, base, NumberExportType(type));
    if (configure)
        configure(worker);
    WorkerLoop loop(worker);
    loop.collectProgress(run.maxima, run.progress);
    if (during) {
        QObject::connect(
            &worker, &NumberExport::progressUpdated, &worker,
            [&worker, &during](int value) { during(worker, value); }, Qt::DirectConnection);
    }
    loop.on(&NumberExport::exportFailed, [&run](const QString &message) {
        run.ends.append(QStringLiteral("failed"));
        run.failure = message;
    });
    loop.on(&NumberExport::exportRenamed, [&run](const QString &message) { run.renamed.append(message); });
    loop.quitOn(&NumberExport::exportFinished,
                [&run] { run.ends.append(QStringLiteral("finished")); });
    loop.exec();
    return run;
}

// About count numbers as an import leaves them: entries of one to three numbers over a few
// segments (4 of them in the test's segment table), many numbers repeated. Worked out once per
// count; each model takes its own copy.
std::unique_ptr<NumberListModel> makeImportedModel(int count)
{
    static QHash<int, QList<Entry>> made;
    auto found = made.find(count);
    if (found == made.end()) {
        QStringList segments{QStringLiteral("1390000"), QStringLiteral("1390001"),
                             QStringLiteral("1350000"), QStringLiteral("1770000")};
        for (int i = 0; i < 12; ++i)
            segments.append(QString::number(1300000 + i * 50017));
        QRandomGenerator random(7);
        QList<Entry> entries;
        for (int n = 0; n < count;) {
            Entry entry{segments.at(random.bounded(segments.size())), {}};
            for (int k = random.bounded(1, 4); k > 0; --k, ++n)
                entry.suffixes.append(QStringLiteral("%1").arg(random.bounded(3000), 4, 10, QLatin1Char('0')));
            entries.append(entry);
        }
        found = made.insert(count, entries);
    }
    return makeModel(*found);
}

// The model's entries after mergeSegment() on a copy, as the merged exports read them.
std::unique_ptr<NumberListModel> mergedCopy(const NumberListModel &model)
{
    auto merged = std::make_unique<NumberListModel>();
    merged->setNumberList(model.getSegments(), model.getNumbers());
    merged->mergeSegment();
    return merged;
}

// The files each export type writes for model, by name, worked out number by number; shown
// is the model's numbers in display order.
QMap<QString, QByteArray> expectedFiles(const NumberListModel &model, const QStringList &shown,
                                        int type, int batchSize)
{
    QMap<QString, QByteArray> files;
    const QString txt = QStringLiteral(".txt");
    const QStringList segments = model.getSegments();
    const QList<QStringList> numbers = model.getNumbers();
    switch (type) {
    case NumberExportAll: {
        QByteArray text = lines(shown);
        text.chop(2);
        files[QStringLiteral("out_%1.txt").arg(shown.size())] = text;
        break;
    }
    case NumberExportByBatch:
        for (int first = 0, batch = 1; first < shown.size(); first += batchSize, ++batch) {
            const QStringList part = shown.mid(first, batchSize);
            files[QStringLiteral("out_第%1批_%2.txt").arg(batch).arg(part.size())] = lines(part);
        }
        break;
    case NumberExportByCorp: {
        const QList<QRegExp> patterns{NumberReg::getCMCCReg(), NumberReg::getCTCCReg(),
                                      NumberReg::getCUTCReg(), NumberReg::getXNTCReg()};
        const QStringList names{QStringLiteral("移动"), QStringLiteral("电信"),
                                QStringLiteral("联通"), QStringLiteral("虚拟")};
        QList<QStringList> byCarrier{{}, {}, {}, {}};
        for (int entry = 0; entry < segments.size(); ++entry) {
            const QString first = segments.at(entry) + QStringLiteral("0000");
            for (int carrier = 0; carrier < patterns.size(); ++carrier) {
                if (!patterns.at(carrier).exactMatch(first))
                    continue;
                for (const QString &suffix : numbers.at(entry))
                    byCarrier[carrier].append(segments.at(entry) + suffix);
            }
        }
        for (int carrier = 0; carrier < names.size(); ++carrier) {
            if (!byCarrier.at(carrier).isEmpty())
                files[QStringLiteral("out_") + names.at(carrier) + QLatin1Char('_')
                      + QString::number(byCarrier.at(carrier).size()) + txt]
                    = lines(byCarrier.at(carrier));
        }
        break;
    }
    case NumberExportByDuplicate: {
        QMap<QString, int> times;
        for (int entry = 0; entry < segments.size(); ++entry) {
            for (const QString &suffix : numbers.at(entry))
                ++times[segments.at(entry) + suffix];
        }
        // Segments ascending, each segment's numbers descending.
        QMap<int, QStringList> byTimes;
        for (auto number = times.cbegin(); number != times.cend(); ++number)
            byTimes[number.value()].append(number.key());
        for (auto group = byTimes.begin(); group != byTimes.end(); ++group) {
            std::sort(group->begin(), group->end(), [](const QString &a, const QString &b) {
                return a.left(7) != b.left(7) ? a < b : a > b;
            });
            files[QStringLiteral("out_出现%1次_%2.txt").arg(group.key()).arg(group->size())]
                = lines(*group);
        }
        break;
    }
    case NumberExportByRegion:
    case NumberExportBySegment: {
        const auto merged = mergedCopy(model);
        const QStringList mergedSegments = merged->getSegments();
        const QList<QStringList> mergedNumbers = merged->getNumbers();
        const QMap<QString, QString> cities = KOVDataBase::groupSegmentIntoCity(mergedSegments);
        QMap<QString, QStringList> byName;
        for (int i = 0; i < mergedSegments.size(); ++i) {
            QString name = type == NumberExportBySegment ? mergedSegments.at(i).left(3)
                                                         : cities.value(mergedSegments.at(i));
            if (name.isEmpty())
                name = QStringLiteral("未知地区");
            for (const QString &suffix : mergedNumbers.at(i))
                byName[name].append(mergedSegments.at(i) + suffix);
        }
        for (auto group = byName.cbegin(); group != byName.cend(); ++group)
            files[QStringLiteral("out_%1_%2.txt").arg(group.key()).arg(group->size())]
                = lines(*group);
        break;
    }
    }
    return files;
}


// The list of the tests of the user's files and of interrupted exports: 8 numbers that each
// grouping spreads over several files of different sizes (the region test's table knows
// 1390000, 1390001 and 1350000).
std::unique_ptr<NumberListModel> spreadModel()
{
    return makeModel(
        {{QStringLiteral("1390000"), {QStringLiteral("0001"), QStringLiteral("0001"), QStringLiteral("0002")}},
         {QStringLiteral("1300000"), {QStringLiteral("0005")}},
         {QStringLiteral("1350000"), {QStringLiteral("0009")}},
         {QStringLiteral("1700000"), {QStringLiteral("0007")}},
         {QStringLiteral("1390001"), {QStringLiteral("0004")}},
         {QStringLiteral("1330000"), {QStringLiteral("0003")}}});
}

// The options of every run on spreadModel(): batches of 2, every batch, 3 leading digits, cities.
void configureSpread(NumberExport &e)
{
    e.setBatchSize(2);
    e.setGroupSate(true);
    e.setSegment(3);
    e.setCityOrProvince(true);
}

// The user's files under the names an export used to write before the count was known.
const QStringList kPlainUserFiles = {QStringLiteral("out.txt"), QStringLiteral("out_移动.txt"),
                                     QStringLiteral("out_虚拟.txt"), QStringLiteral("out_出现1次.txt"),
                                     QStringLiteral("out_出现2次.txt"), QStringLiteral("out_8.txt.part")};

QByteArray userContent(const QString &name)
{
    return QStringLiteral("the user's %1\r\n").arg(name).toUtf8();
}

// Whether a progress report of value, of the maximum max, is the one to interrupt at: the
// first, the first at half the maximum or the one that reaches it.
bool interruptsAt(const QString &when, int value, int max)
{
    const int threshold = when == QLatin1String("first") ? 1 : when == QLatin1String("middle") ? (max + 1) / 2 : max;
    return value >= threshold;
}

// Runs as the child of interruptedExportLeavesOnlyUserAndWorkingFiles(): exports spreadModel()
// with the type to the base path and kills its process at the progress report of when.
const char kKilledExport[] = "--killed-export";

int killedExport(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const int type = arguments.value(2).toInt();
    // Only the region export reads the segment database.
    std::unique_ptr<DbTestFixture> fixture;
    if (type == NumberExportByRegion)
        fixture = std::make_unique<DbTestFixture>();
    auto model = spreadModel();
    NumberExport worker(model.get(), arguments.value(3), NumberExportType(type));
    configureSpread(worker);
    const QString when = arguments.value(4);
    std::atomic_int max{0};
    QObject::connect(
        &worker, &NumberExport::progressMaxUpdated, &worker, [&max](int value) { max = value; },
        Qt::DirectConnection);
    QObject::connect(
        &worker, &NumberExport::progressUpdated, &worker,
        [&](int value) {
            if (interruptsAt(when, value, max))
                ::kill(::getpid(), SIGKILL);
        },
        Qt::DirectConnection);
    worker.start();
    TestBound::waitForThread(worker, QStringLiteral("the export"));
    // Not killed: the parent sees a normal exit.
    return 0;
}

// The times the working folders brought a file or a folder onto the disk, from the export's
// thread.
std::atomic_int syncs{0};

int countedSync(int fd)
{
    ++syncs;
    return ::fsync(fd);
}

// The syncs of an export of the model's numbers to the base path, by batches of one or by
// carrier; -1 when it did not finish alone.
int syncsOfExport(NumberListModel *model, const QString &base, int type)
{
    WorkingFolder::NameCalls calls;
    calls.sync = &countedSync;
    WorkingFolder::setNameCalls(calls);
    syncs = 0;
    const ExportRun run = runExport(model, base, type, [](NumberExport &e) {
        e.setBatchSize(1);
        e.setGroupSate(true);
    });
    WorkingFolder::setNameCalls({});
    return run.ends == QStringList{QStringLiteral("finished")} ? syncs.load() : -1;
}

// Runs as the child of killedBatchExportIsTakenBackByTheNext(): exports 16 numbers in batches
// of 2 to the base path and is killed at the name call its kill point names (see
// KillingNameCalls).
const char kKilledBatches[] = "--killed-batches";

int killedBatches(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (!KillingNameCalls::install(arguments.value(3), arguments.value(4) == QLatin1String("1")))
        return 2;
    auto model = makeSequentialModel(16);
    NumberExport worker(model.get(), arguments.value(2), NumberExportByBatch);
    worker.setBatchSize(2);
    worker.setGroupSate(true);
    worker.start();
    TestBound::waitForThread(worker, QStringLiteral("the export"));
    // Not killed: the parent sees a normal exit.
    return 0;
}

// The name beside name: " (2)" before its ".txt", whole characters taken off its end before that
// until the name fits in 255 bytes.
QString besideOf(const QString &name)
{
    QString stem = QFileInfo(name).completeBaseName();
    while (QFile::encodeName(stem + QStringLiteral(" (2).txt")).size() > 255)
        stem.chop(1);
    return stem + QStringLiteral(" (2).txt");
}

} // namespace

Q_DECLARE_METATYPE(Entry)

class tst_NumberExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void allInDisplayOrder_data();
    void allInDisplayOrder();
    void batches_data();
    void batches();
    void stopMidwayLeavesNoFile_data();
    void stopMidwayLeavesNoFile();
    void carriers();
    void carrierProgressOfLongLists();
    void regions_data();
    void regions();
    void occurrences();
    void leadingDigits_data();
    void leadingDigits();
    void longListsMatchTheirDefinition_data();
    void longListsMatchTheirDefinition();
    void unwritableFolder_data();
    void unwritableFolder();
    void fullDevice_data();
    void fullDevice();
    void failureNamesANameTooLong_data();
    void failureNamesANameTooLong();
    void userFilesStayAndFinalNamesFollowTheType_data();
    void userFilesStayAndFinalNamesFollowTheType();
    void interruptedExportLeavesOnlyUserAndWorkingFiles_data();
    void interruptedExportLeavesOnlyUserAndWorkingFiles();
    void failedBatchExportGivesBackTheFileItReplaced();
    void exportOfManyFilesWaitsForTheDiskAsOneOfFewDoes_data();
    void exportOfManyFilesWaitsForTheDiskAsOneOfFewDoes();
    void killedBatchExportIsTakenBackByTheNext_data();
    void killedBatchExportIsTakenBackByTheNext();
    void abandonedWorkingFoldersAreCleared();

private:
    QString base() const { return m_dir->filePath(QStringLiteral("out")); }

    std::unique_ptr<DbTestFixture> m_fixture;
    std::unique_ptr<QTemporaryDir> m_dir;
    // The long list's numbers in display order, unshuffled and shuffled.
    QHash<bool, QStringList> m_longListShown;
};

void tst_NumberExport::initTestCase()
{
    m_fixture = std::make_unique<DbTestFixture>();
    QVERIFY(m_fixture->isOpen());

    // Region names as the segment data may hold them, path separators and all.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("base.csv"));
    QVERIFY(GbkTestFile::write(
        file, {QStringLiteral("1390000,广东,广州,020"), QStringLiteral("1390001,广东,深圳,0755"),
               QStringLiteral("1350000,北京,北京,010"),
               QStringLiteral("1350001,广东,../a/b\\c\td,0999"), QStringLiteral("1770000,,,")}));
    // A table of these segments alone: the delivered one does not give way to so few.
    QVERIFY(SqlTest::exec(QStringLiteral("delete from num.mseg")));
    QVERIFY(KOVDataBase::updateBaseSegInfo(QStringLiteral("t"), file));
    QCOMPARE(KOVDataBase::getSegCount(), 5);
}

void tst_NumberExport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_NumberExport::allInDisplayOrder_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<QList<int>>("order");
    QTest::addColumn<int>("batchSize");
    QTest::addColumn<QList<int>>("progress");

    const QList<Entry> five
        = {{QStringLiteral("1390000"), {QStringLiteral("0002"), QStringLiteral("0001")}},
           {QStringLiteral("1350000"), {QStringLiteral("0009")}},
           {QStringLiteral("1390000"), {QStringLiteral("0002"), QStringLiteral("0003")}}};
    QTest::newRow("storage order") << five << QList<int>() << 100000 << QList<int>{1};
    QTest::newRow("shuffled, progress per batch")
        << five << QList<int>{4, 0, 2, 1, 3} << 2 << QList<int>{1, 2, 3};
    QTest::newRow("empty") << QList<Entry>() << QList<int>() << 100000 << QList<int>();
}

void tst_NumberExport::allInDisplayOrder()
{
    QFETCH(QList<Entry>, entries);
    QFETCH(QList<int>, order);
    QFETCH(int, batchSize);
    QFETCH(QList<int>, progress);

    auto model = makeModel(entries);
    if (!order.isEmpty())
        model->setOrderIndex(order);
    const QStringList numbers = displayNumbers(*model);
    const QString path = base() + QStringLiteral("_%1.txt").arg(numbers.size());
    // A file of the same name is replaced, not appended to.
    writeText(path, QByteArray(200, 'x'));

    QTest::ignoreMessage(
        QtDebugMsg, QRegularExpression(QStringLiteral(
                        R"(^"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d" Number Export Elapsed Time \d+$)")));
    QTest::ignoreMessage(
        QtDebugMsg, QRegularExpression(QStringLiteral(R"(^"[-\d :]+" NumberExport Destroyed\.$)")));
    const ExportRun run = runExport(model.get(), base(), NumberExportAll,
                                    [batchSize](NumberExport &e) { e.setBatchSize(batchSize); });

    QCOMPARE(run.ends, QStringList{QStringLiteral("finished")});
    QCOMPARE(entriesOf(m_dir->path()), QStringList{QFileInfo(path).fileName()});
    QByteArray expected = lines(numbers);
    expected.chop(numbers.isEmpty() ? 0 : 2);
    QCOMPARE(content(path), expected);
    QCOMPARE(run.maxima, QList<int>{progress.isEmpty() ? 1 : progress.last()});
    QCOMPARE(run.progress, progress);
}

void tst_NumberExport::batches_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("group");
    QTest::addColumn<QStringList>("files");

    QTest::newRow("three batches") << 250000 << true
                                   << QStringList{QStringLiteral("out_第1批_100000.txt"),
                                                  QStringLiteral("out_第2批_100000.txt"),
                                                  QStringLiteral("out_第3批_50000.txt")};
    QTest::newRow("first batch only")
        << 250000 << false << QStringList{QStringLiteral("out_第1批_100000.txt")};
    QTest::newRow("exact multiple") << 200000 << true
                                    << QStringList{QStringLiteral("out_第1批_100000.txt"),
                                                   QStringLiteral("out_第2批_100000.txt")};
    QTest::newRow("empty") << 0 << true << QStringList{QStringLiteral("out_第1批_0.txt")};
}

void tst_NumberExport::batches()
{
    QFETCH(int, count);
    QFETCH(bool, group);
    QFETCH(QStringList, files);

    auto model = makeSequentialModel(count);
    // Display order differs from storage order.
    QList<int> order;
    for (int row = count - 1; row >= 0; --row)
        order.append(row);
    model->setOrderIndex(order);
    const QStringList numbers = displayNumbers(*model);

    const ExportRun run
        = runExport(model.get(), base(), NumberExportByBatch, [group](NumberExport &e) {
              e.setBatchSize(100000);
              e.setGroupSate(group);
          });

    QCOMPARE(run.ends, QStringList{QStringLiteral("finished")});
    QStringList expectedFiles = files;
    expectedFiles.sort();
    QCOMPARE(entriesOf(m_dir->path()), expectedFiles);
    QByteArray written;
    for (const QString &file : files)
        written += content(m_dir->filePath(file));
    const int exported = group ? count : qMin(count, 100000);
    QCOMPARE(written, lines(numbers.mid(0, exported)));

    QCOMPARE(run.maxima, QList<int>{count});
    if (count > 0) {
        QVERIFY(run.progress.size() <= 52);
        QCOMPARE(run.progress.last(), count);
        QVERIFY(std::is_sorted(run.progress.cbegin(), run.progress.cend()));
    }
}

void tst_NumberExport::stopMidwayLeavesNoFile_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("all") << int(NumberExportAll);
    QTest::newRow("batches") << int(NumberExportByBatch);
    QTest::newRow("carrier") << int(NumberExportByCorp);
    QTest::newRow("region") << int(NumberExportByRegion);
    QTest::newRow("occurrences") << int(NumberExportByDuplicate);
    QTest::newRow("leading digits") << int(NumberExportBySegment);
}

void tst_NumberExport::stopMidwayLeavesNoFile()
{
    QFETCH(int, type);

    // Stopped at the first progress report: later files would be whole but the export is
    // not, so neither a working file nor a counted one stays; other files are left alone.
    writeText(m_dir->filePath(QStringLiteral("other.txt")), "x");
    auto model
        = makeModel({{QStringLiteral("1390000"), {QStringLiteral("0001"), QStringLiteral("0001")}},
                     {QStringLiteral("1300000"), {QStringLiteral("0002")}},
                     {QStringLiteral("1350000"), {QStringLiteral("0003")}},
                     {QStringLiteral("1390000"), {QStringLiteral("0004")}}});
    const ExportRun run = runExport(
        model.get(), base(), type,
        [](NumberExport &e) {
            e.setBatchSize(1);
            e.setGroupSate(true);
            e.setSegment(3);
        },
        [](NumberExport &e, int) { e.abort(); });

    QCOMPARE(run.ends, QStringList{QStringLiteral("finished")});
    QCOMPARE(entriesOf(m_dir->path()), QStringList{QStringLiteral("other.txt")});
}

void tst_NumberExport::carriers()
{
    // Entries unmerged, a duplicate, segments of no carrier (172, 174), and the user's files
    // under a final name and under a carrier's plain name: neither is replaced.
    auto model
        = makeModel({{QStringLiteral("1390000"), {QStringLiteral("0001"), QStringLiteral("0001")}},
                     {QStringLiteral("1720000"), {QStringLiteral("0001")}},
                     {QStringLiteral("1300000"), {QStringLiteral("0005")}},
                     {QStringLiteral("1390000"), {QStringLiteral("0002")}},
                     {QStringLiteral("1740000"), {QStringLiteral("0003")}},
                     {QStringLiteral("1700000"), {QStringLiteral("0007")}},
                     {QStringLiteral("1349000"), {}}});
    writeText(base() + QStringLiteral("_移动_3.txt"), "old");
    writeText(base() + QStringLiteral("_联通.txt"), "mine");

    const ExportRun run = runExport(model.get(), base(), NumberExportByCorp);

    QCOMPARE(run.ends, QStringList{QStringLiteral("finished")});
    QCOMPARE(entriesOf(m_dir->path()),
             (QStringList{QStringLiteral("out_移动_3 (2).txt"), QStringLiteral("out_移动_3.txt"),
                          QStringLiteral("out_联通.txt"), QStringLiteral("out_联通_1.txt"),
                          QStringLiteral("out_虚拟_1.txt")}));
    QCOMPARE(content(base() + QStringLiteral("_移动_3.txt")), QByteArray("old"));
    QCOMPARE(content(base() + QStringLiteral("_联通.txt")), QByteArray("mine"));
    QCOMPARE(content(base() + QStringLiteral("_移动_3 (2).txt")),
             lines({QStringLiteral("13900000001"), QStringLiteral("13900000001"),
                    QStringLiteral("13900000002")}));
    QCOMPARE(run.renamed,
             QStringList{QStringLiteral("已有文件“out_移动_3.txt”，号码已另存为“out_移动_3 (2).txt”。")});
    QCOMPARE(content(base() + QStringLiteral("_联通_1.txt")),
             lines({QStringLiteral("13000000005")}));
    QCOMPARE(content(base() + QStringLiteral("_虚拟_1.txt")),
             lines({QStringLiteral("17000000007")}));
    QCOMPARE(run.maxima, QList<int>{7});
    QCOMPARE(run.progress, (QList<int>{1, 2, 3, 4, 5, 6, 7}));
}

void tst_NumberExport::carrierProgressOfLongLists()
{
    // One entry per number, as an import leaves them: progress in steps, the last the count.
    QList<Entry> entries;
    for (int n = 0; n < 5003; ++n)
        entries.append({QString::number(1390000 + n % 7), {QStringLiteral("0001")}});
    auto model = makeModel(entries);

    const ExportRun run = runExport(model.get(), base(), NumberExportByCorp);

    QCOMPARE(run.maxima, QList<int>{5003});
    QCOMPARE(run.progress.size(), 1001);
    QCOMPARE(run.progress.first(), 5);
    QCOMPARE(run.progress.last(), 5003);
    QVERIFY(std::is_sorted(run.progress.cbegin(), run.progress.cend()));
    QCOMPARE(entriesOf(m_dir->path()), QStringList{QStringLiteral("out_移动_5003.txt")});
}

void tst_NumberExport::regions_data()
{
    QTest::addColumn<bool>("city");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QList<QStringList>>("contents");

    const QString unknown = QStringLiteral("out_未知地区_3.txt");
    const QStringList unknownNumbers
        = {QStringLiteral("17700000001"), QStringLiteral("18800000001"),
           QStringLiteral("18800000002")};
    QTest::newRow("city") << true
                          << QStringList{QStringLiteral("out_北京_1.txt"),
                                         QStringLiteral("out_广州_4.txt"),
                                         QStringLiteral("out_深圳_1.txt"),
                                         QStringLiteral("out___a_b_c_d_1.txt"), unknown}
                          << QList<QStringList>{
                                 {QStringLiteral("13500000009")},
                                 {QStringLiteral("13900000003"), QStringLiteral("13900000001"),
                                  QStringLiteral("13900000003"), QStringLiteral("13900000001")},
                                 {QStringLiteral("13900010004")},
                                 {QStringLiteral("13500010001")},
                                 unknownNumbers};
    QTest::newRow("province") << false
                              << QStringList{QStringLiteral("out_北京_1.txt"),
                                             QStringLiteral("out_广东_6.txt"), unknown}
                              << QList<QStringList>{
                                     {QStringLiteral("13500000009")},
                                     {QStringLiteral("13500010001"), QStringLiteral("13900000003"),
                                      QStringLiteral("13900000001"), QStringLiteral("13900000003"),
                                      QStringLiteral("13900000001"), QStringLiteral("13900010004")},
                                     unknownNumbers};
}

void tst_NumberExport::regions()
{
    QFETCH(bool, city);
    QFETCH(QStringList, files);
    QFETCH(QList<QStringList>, contents);

    // 1880000 is not in the segment table, 1770000 has no names: both are unknown regions.
    // The two entries of 1390000 are alike, so their joined order does not matter.
    auto model = makeModel(
        {{QStringLiteral("1880000"), {QStringLiteral("0001"), QStringLiteral("0002")}},
         {QStringLiteral("1390000"), {QStringLiteral("0003"), QStringLiteral("0001")}},
         {QStringLiteral("1350001"), {QStringLiteral("0001")}},
         {QStringLiteral("1390001"), {QStringLiteral("0004")}},
         {QStringLiteral("1770000"), {QStringLiteral("0001")}},
         {QStringLiteral("1350000"), {QStringLiteral("0009")}},
         {QStringLiteral("1390000"), {QStringLiteral("0003"), QStringLiteral("0001")}}});
    const QStringList before = displayNumbers(*model);

    const ExportRun run = runExport(model.get(), base(), NumberExportByRegion,
                                    [city](NumberExport &e) { e.setCityOrProvince(city); });

    QCOMPARE(run.ends, QStringList{QStringLiteral("finished")});
    QStringList expectedFiles = files;
    expectedFiles.sort();
    QCOMPARE(entriesOf(m_dir->path()), expectedFiles);
    for (int i = 0; i < files.size(); ++i)
        QCOMPARE(content(m_dir->filePath(files.at(i))), lines(contents.at(i)));
    // Six merged segments.
    QCOMPARE(run.maxima, QList<int>{8});
    QCOMPARE(run.progress, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    QCOMPARE(displayNumbers(*model), before);
}

void tst_NumberExport::occurrences()
{
    // 13900000001 three times across two entries of its segment.
    auto model
        = makeModel({{QStringLiteral("1390000"),
                      {QStringLiteral("0001"), QStringLiteral("0002"), QStringLiteral("0001")}},
                     {QStringLiteral("1350000"), {QStringLiteral("0001"), QStringLiteral("0001")}},
                     {QStringLiteral("1390000"), {QStringLiteral("0003"), QStringLiteral("0001")}},
                     {QStringLiteral("1300000"), {QStringLiteral("0008")}}});
    // The user's files under an occurrence file's plain name and under a final name: neither
    // is appended to nor replaced.
    writeText(base() + QStringLiteral("_出现3次.txt"), "13911111111\r\n");
    writeText(base() + QStringLiteral("_出现1次_3.txt"), "old");

    const ExportRun run = runExport(model.get(), base(), NumberExportByDuplicate);

    QCOMPARE(run.ends, QStringList{QStringLiteral("finished")});
    QCOMPARE(entriesOf(m_dir->path()),
             (QStringList{QStringLiteral("out_出现1次_3 (2).txt"), QStringLiteral("out_出现1次_3.txt"),
                          QStringLiteral("out_出现2次_1.txt"), QStringLiteral("out_出现3次.txt"),
                          QStringLiteral("out_出现3次_1.txt")}));
    QCOMPARE(content(base() + QStringLiteral("_出现3次.txt")), QByteArray("13911111111\r\n"));
    QCOMPARE(content(base() + QStringLiteral("_出现1次_3.txt")), QByteArray("old"));
    QCOMPARE(run.renamed, QStringList{QStringLiteral(
                              "已有文件“out_出现1次_3.txt”，号码已另存为“out_出现1次_3 (2).txt”。")});
    QCOMPARE(content(base() + QStringLiteral("_出现1次_3 (2).txt")),
             lines({QStringLiteral("13000000008"), QStringLiteral("13900000003"),
                    QStringLiteral("13900000002")}));
    QCOMPARE(content(base() + QStringLiteral("_出现2次_1.txt")),
             lines({QStringLiteral("13500000001")}));
    QCOMPARE(content(base() + QStringLiteral("_出现3次_1.txt")),
             lines({QStringLiteral("13900000001")}));
    QCOMPARE(run.maxima, QList<int>{3});
    QCOMPARE(run.progress, (QList<int>{1, 2, 3}));
}

void tst_NumberExport::leadingDigits_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QList<QStringList>>("contents");

    QTest::newRow("3 digits")
        << 3 << QStringList{QStringLiteral("out_135_1.txt"), QStringLiteral("out_139_5.txt")}
        << QList<QStringList>{{QStringLiteral("13500000001")},
                              {QStringLiteral("13900000002"), QStringLiteral("13900000001"),
                               QStringLiteral("13900000002"), QStringLiteral("13900000001"),
                               QStringLiteral("13910000005")}};
    QTest::newRow("7 digits") << 7
                              << QStringList{QStringLiteral("out_1350000_1.txt"),
                                             QStringLiteral("out_1390000_4.txt"),
                                             QStringLiteral("out_1391000_1.txt")}
                              << QList<QStringList>{
                                     {QStringLiteral("13500000001")},
                                     {QStringLiteral("13900000002"), QStringLiteral("13900000001"),
                                      QStringLiteral("13900000002"), QStringLiteral("13900000001")},
                                     {QStringLiteral("13910000005")}};
}

void tst_NumberExport::leadingDigits()
{
    QFETCH(int, length);
    QFETCH(QStringList, files);
    QFETCH(QList<QStringList>, contents);

    // A segment without numbers makes no file; the two entries of 1390000 are alike, so
    // their joined order does not matter.
    auto model = makeModel(
        {{QStringLiteral("1391000"), {QStringLiteral("0005")}},
         {QStringLiteral("1390000"), {QStringLiteral("0002"), QStringLiteral("0001")}},
         {QStringLiteral("1350000"), {QStringLiteral("0001")}},
         {QStringLiteral("1370000"), {}},
         {QStringLiteral("1390000"), {QStringLiteral("0002"), QStringLiteral("0001")}}});
    // A file of the same name is replaced.
    writeText(m_dir->filePath(files.first()), QByteArray(100, 'x'));

    const ExportRun run = runExport(model.get(), base(), NumberExportBySegment,
                                    [length](NumberExport &e) { e.setSegment(length); });

    QCOMPARE(run.ends, QStringList{QStringLiteral("finished")});
    QCOMPARE(entriesOf(m_dir->path()), files);
    for (int i = 0; i < files.size(); ++i)
        QCOMPARE(content(m_dir->filePath(files.at(i))), lines(contents.at(i)));
    QCOMPARE(run.maxima, QList<int>{4});
    QCOMPARE(run.progress, (QList<int>{1, 2, 3, 4}));
}

void tst_NumberExport::longListsMatchTheirDefinition_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("shuffled");
    QTest::addColumn<int>("batchSize");

    // Long enough for many pieces of work on several threads, and pieces that end inside
    // entries, batches and files.
    QTest::newRow("all") << int(NumberExportAll) << false << 100000;
    QTest::newRow("all, shuffled") << int(NumberExportAll) << true << 100000;
    QTest::newRow("batches") << int(NumberExportByBatch) << false << 70001;
    QTest::newRow("batches, shuffled") << int(NumberExportByBatch) << true << 70001;
    QTest::newRow("batches larger than a piece") << int(NumberExportByBatch) << false << 300001;
    QTest::newRow("carrier") << int(NumberExportByCorp) << false << 100000;
    QTest::newRow("region") << int(NumberExportByRegion) << false << 100000;
    QTest::newRow("occurrences") << int(NumberExportByDuplicate) << false << 100000;
    QTest::newRow("leading digits") << int(NumberExportBySegment) << false << 100000;
}

void tst_NumberExport::longListsMatchTheirDefinition()
{
    QFETCH(int, type);
    QFETCH(bool, shuffled);
    QFETCH(int, batchSize);

    auto model = makeImportedModel(400000);
    if (shuffled) {
        QList<int> order;
        for (int row = 0; row < model->getCount(); ++row)
            order.append(row);
        QRandomGenerator random(11);
        std::shuffle(order.begin(), order.end(), random);
        model->setOrderIndex(order);
    }
    // Only the whole and batched exports follow the display order; it is the same for every
    // row of the same order.
    const bool displayed = type == NumberExportAll || type == NumberExportByBatch;
    if (displayed && !m_longListShown.contains(shuffled))
        m_longListShown.insert(shuffled, displayNumbers(*model));
    const QStringList shown = displayed ? m_longListShown.value(shuffled) : QStringList();
    const QMap<QString, QByteArray> expected = expectedFiles(*model, shown, type, batchSize);

    const ExportRun run = runExport(model.get(), base(), type, [batchSize](NumberExport &e) {
        e.setBatchSize(batchSize);
        e.setGroupSate(true);
        e.setSegment(3);
    });

    QCOMPARE(run.ends, QStringList{QStringLiteral("finished")});
    QCOMPARE(entriesOf(m_dir->path()), expected.keys());
    for (auto file = expected.cbegin(); file != expected.cend(); ++file)
        QVERIFY2(content(m_dir->filePath(file.key())) == file.value(), qPrintable(file.key()));
}

void tst_NumberExport::unwritableFolder_data()
{
    QTest::addColumn<int>("type");
    for (int type = NumberExportAll; type <= NumberExportBySegment; ++type)
        QTest::newRow(qPrintable(QString::number(type))) << type;
}

void tst_NumberExport::unwritableFolder()
{
    QFETCH(int, type);

    // The target folder is a file: nothing can be created in it, whoever runs the test.
    const QString notAFolder = m_dir->filePath(QStringLiteral("file"));
    writeText(notAFolder, "x");
    auto model
        = makeModel({{QStringLiteral("1390000"), {QStringLiteral("0001"), QStringLiteral("0001")}},
                     {QStringLiteral("1300000"), {QStringLiteral("0002")}}});

    const ExportRun run
        = runExport(model.get(), notAFolder + QStringLiteral("/out"), type, [](NumberExport &e) {
              e.setBatchSize(1);
              e.setGroupSate(true);
              e.setSegment(3);
          });

    QCOMPARE(run.ends, (QStringList{QStringLiteral("failed"), QStringLiteral("finished")}));
    QVERIFY2(run.failure.contains(notAFolder), qPrintable(run.failure));
    QCOMPARE(entriesOf(m_dir->path()), QStringList{QStringLiteral("file")});
}

void tst_NumberExport::fullDevice_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("shown");

    // Files of one number (13 bytes) fit under 20 bytes, files of two do not; none fits under
    // 10. The message names the file as the user will look for it.
    QTest::newRow("all") << int(NumberExportAll) << 20 << QStringLiteral("out_3.txt");
    QTest::newRow("batches") << int(NumberExportByBatch) << 10 << QStringLiteral("out_第1批_1.txt");
    QTest::newRow("carrier") << int(NumberExportByCorp) << 20 << QStringLiteral("out_移动_2.txt");
    QTest::newRow("region") << int(NumberExportByRegion) << 20 << QStringLiteral("out_广州_2.txt");
    QTest::newRow("occurrences") << int(NumberExportByDuplicate) << 10
                                 << QStringLiteral("out_出现1次.txt");
    QTest::newRow("leading digits, after a whole file") << int(NumberExportBySegment) << 20
                                                         << QStringLiteral("out_139_2.txt");
}

void tst_NumberExport::fullDevice()
{
    QFETCH(int, type);
    QFETCH(int, limit);
    QFETCH(QString, shown);

    auto model
        = makeModel({{QStringLiteral("1390000"), {QStringLiteral("0001"), QStringLiteral("0001")}},
                     {QStringLiteral("1300000"), {QStringLiteral("0002")}}});
    ExportRun run;
    {
        const FileSizeLimit full{rlim_t(limit)};
        run = runExport(model.get(), base(), type, [](NumberExport &e) {
            e.setBatchSize(1);
            e.setGroupSate(true);
            e.setSegment(3);
        });
    }

    QCOMPARE(run.ends, (QStringList{QStringLiteral("failed"), QStringLiteral("finished")}));
    QVERIFY2(run.failure.contains(shown), qPrintable(run.failure));
    // Files written whole before stay unnamed: no file and no working file is left.
    QCOMPARE(entriesOf(m_dir->path()), QStringList());
}

void tst_NumberExport::failureNamesANameTooLong_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("cause");

    // 255 bytes typed: the file system takes no name longer.
    const QString typed(85, QChar(0x53F7));
    const QString tooLong = QStringLiteral("文件名或路径太长，");
    QTest::newRow("all") << int(NumberExportAll) << typed << typed + QStringLiteral("_3.txt") << tooLong;
    QTest::newRow("batches") << int(NumberExportByBatch) << typed << typed + QStringLiteral("_第1批_1.txt") << tooLong;
    QTest::newRow("occurrences") << int(NumberExportByDuplicate) << typed << typed + QStringLiteral("_出现1次_1.txt")
                                 << tooLong;
    // Whoever runs the test: nothing is created in a file.
    QTest::newRow("folder that is a file") << int(NumberExportAll) << "file/out" << "file/out_3.txt" << "";
}

// A failed export names its cause where the file system refuses the file's name as too long, and
// names the file alone where it is not that.
void tst_NumberExport::failureNamesANameTooLong()
{
    QFETCH(int, type);
    QFETCH(QString, base);
    QFETCH(QString, file);
    QFETCH(QString, cause);

    writeText(m_dir->filePath(QStringLiteral("file")), "x");
    auto model
        = makeModel({{QStringLiteral("1390000"), {QStringLiteral("0001"), QStringLiteral("0001")}},
                     {QStringLiteral("1300000"), {QStringLiteral("0002")}}});
    const ExportRun run = runExport(model.get(), m_dir->filePath(base), type, [](NumberExport &e) {
        e.setBatchSize(1);
        e.setGroupSate(true);
    });

    QCOMPARE(run.ends, (QStringList{QStringLiteral("failed"), QStringLiteral("finished")}));
    QCOMPARE(run.failure, cause + QStringLiteral("无法写入文件：") + QDir::toNativeSeparators(m_dir->filePath(file)));
    QCOMPARE(entriesOf(m_dir->path()), QStringList{QStringLiteral("file")});
}

void tst_NumberExport::userFilesStayAndFinalNamesFollowTheType_data()
{
    QTest::addColumn<int>("type");
    // The user's files under final names of the export.
    QTest::addColumn<QStringList>("taken");
    // Final names the export's files cannot take, and the names they take instead.
    QTest::addColumn<QStringList>("finalNames");
    QTest::addColumn<QStringList>("freeNames");
    // The file system refuses rename without replacing and hard links.
    QTest::addColumn<bool>("refused");

    // Where the export names a file by its count alone, it replaces the file of that name.
    QTest::newRow("all") << int(NumberExportAll) << QStringList{QStringLiteral("out_8.txt")}
                         << QStringList() << QStringList() << false;
    QTest::newRow("batches") << int(NumberExportByBatch)
                             << QStringList{QStringLiteral("out_第2批_2.txt")} << QStringList()
                             << QStringList() << false;
    QTest::newRow("region") << int(NumberExportByRegion)
                            << QStringList{QStringLiteral("out_广州_3.txt")} << QStringList()
                            << QStringList() << false;
    QTest::newRow("leading digits") << int(NumberExportBySegment)
                                    << QStringList{QStringLiteral("out_139_4.txt")}
                                    << QStringList() << QStringList() << false;
    // The carrier and occurrence files take the first free name instead.
    QTest::newRow("carrier") << int(NumberExportByCorp)
                             << QStringList{QStringLiteral("out_移动_5.txt"),
                                            QStringLiteral("out_移动_5 (2).txt")}
                             << QStringList{QStringLiteral("out_移动_5.txt")}
                             << QStringList{QStringLiteral("out_移动_5 (3).txt")} << false;
    QTest::newRow("occurrences") << int(NumberExportByDuplicate)
                                 << QStringList{QStringLiteral("out_出现1次_6.txt")}
                                 << QStringList{QStringLiteral("out_出现1次_6.txt")}
                                 << QStringList{QStringLiteral("out_出现1次_6 (2).txt")} << false;
    // The same where the file system refuses both (exFAT through FUSE): a replaced file moves
    // aside, a free name is reserved first.
    QTest::newRow("batches, no links") << int(NumberExportByBatch)
                                       << QStringList{QStringLiteral("out_第2批_2.txt")}
                                       << QStringList() << QStringList() << true;
    QTest::newRow("carrier, no links") << int(NumberExportByCorp)
                                       << QStringList{QStringLiteral("out_移动_5.txt"),
                                                      QStringLiteral("out_移动_5 (2).txt")}
                                       << QStringList{QStringLiteral("out_移动_5.txt")}
                                       << QStringList{QStringLiteral("out_移动_5 (3).txt")} << true;
    QTest::newRow("occurrences, no links")
        << int(NumberExportByDuplicate) << QStringList{QStringLiteral("out_出现1次_6.txt")}
        << QStringList{QStringLiteral("out_出现1次_6.txt")}
        << QStringList{QStringLiteral("out_出现1次_6 (2).txt")} << true;
}

void tst_NumberExport::userFilesStayAndFinalNamesFollowTheType()
{
    QFETCH(int, type);
    QFETCH(QStringList, taken);
    QFETCH(QStringList, finalNames);
    QFETCH(QStringList, freeNames);
    QFETCH(bool, refused);

    const QStringList userFiles = kPlainUserFiles + taken;
    for (const QString &name : userFiles)
        writeText(m_dir->filePath(name), userContent(name));
    auto model = spreadModel();
    const QMap<QString, QByteArray> expected = expectedFiles(*model, displayNumbers(*model), type, 2);

    std::optional<RefusedNameCalls> refusing;
    if (refused)
        refusing.emplace();
    const ExportRun run = runExport(model.get(), base(), type, configureSpread);
    refusing.reset();

    QCOMPARE(run.ends, QStringList{QStringLiteral("finished")});
    QStringList renamed;
    for (int i = 0; i < finalNames.size(); ++i)
        renamed.append(QStringLiteral("已有文件“%1”，号码已另存为“%2”。").arg(finalNames.at(i), freeNames.at(i)));
    QCOMPARE(run.renamed, renamed);
    QStringList entries = userFiles;
    for (auto file = expected.cbegin(); file != expected.cend(); ++file) {
        const int free = finalNames.indexOf(file.key());
        const QString name = free < 0 ? file.key() : freeNames.at(free);
        QVERIFY2(content(m_dir->filePath(name)) == file.value(), qPrintable(name));
        if (!entries.contains(name))
            entries.append(name);
    }
    // The user's files are as they were, but for those that an export names by its count.
    for (const QString &name : userFiles) {
        if (!expected.contains(name) || finalNames.contains(name))
            QCOMPARE(content(m_dir->filePath(name)), userContent(name));
    }
    entries.sort();
    QCOMPARE(entriesOf(m_dir->path()), entries);
}

void tst_NumberExport::interruptedExportLeavesOnlyUserAndWorkingFiles_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("when");
    // For a failed publication: the final name of a later file that is a folder.
    QTest::addColumn<QString>("folder");
    // The user's file under the final name of an earlier file, which that file replaces
    // before the failure.
    QTest::addColumn<QString>("taken");
    // The file system refuses rename without replacing and hard links.
    QTest::addColumn<bool>("refused");

    const QList<QPair<int, const char *>> types = {
        {NumberExportAll, "all"},
        {NumberExportByBatch, "batches"},
        {NumberExportByCorp, "carrier"},
        {NumberExportByRegion, "region"},
        {NumberExportByDuplicate, "occurrences"},
        {NumberExportBySegment, "leading digits"}};
    for (const auto &type : types) {
        for (const char *how : {"stop", "kill"}) {
            for (const char *when : {"first", "middle", "last"}) {
                QTest::addRow("%s, %s after the %s report", type.second, how, when)
                    << type.first << QString::fromLatin1(how) << QString::fromLatin1(when) << QString()
                    << QString() << false;
            }
        }
        // Every grouping has a file of several numbers, which cannot be written.
        QTest::addRow("%s, a file cannot be written", type.second)
            << type.first << QStringLiteral("fail") << QString() << QString() << QString() << false;
    }
    // Files named before the failure are taken back.
    QTest::newRow("all, its name is a folder") << int(NumberExportAll) << QStringLiteral("fail")
                                               << QString() << QStringLiteral("out_8.txt")
                                               << QString() << false;
    QTest::newRow("batches, the third name is a folder")
        << int(NumberExportByBatch) << QStringLiteral("fail") << QString()
        << QStringLiteral("out_第3批_2.txt") << QString() << false;
    QTest::newRow("region, the last name is a folder")
        << int(NumberExportByRegion) << QStringLiteral("fail") << QString()
        << QStringLiteral("out_未知地区_3.txt") << QString() << false;
    QTest::newRow("leading digits, the last name is a folder")
        << int(NumberExportBySegment) << QStringLiteral("fail") << QString()
        << QStringLiteral("out_170_1.txt") << QString() << false;
    // A file that replaced the user's before the failure gives it back: the user's file, not a
    // copy, with the same inode and time. The single file of the whole list is named last, so
    // a failure comes before it replaces anything.
    QTest::newRow("all, over the user's file, a file cannot be written")
        << int(NumberExportAll) << QStringLiteral("fail") << QString() << QString()
        << QStringLiteral("out_8.txt") << false;
    for (const bool refused : {false, true}) {
        const char *const links = refused ? ", no links" : "";
        QTest::addRow("batches, over the user's first, the third name is a folder%s", links)
            << int(NumberExportByBatch) << QStringLiteral("fail") << QString()
            << QStringLiteral("out_第3批_2.txt") << QStringLiteral("out_第1批_2.txt") << refused;
        QTest::addRow("region, over the user's first, the last name is a folder%s", links)
            << int(NumberExportByRegion) << QStringLiteral("fail") << QString()
            << QStringLiteral("out_深圳_1.txt") << QStringLiteral("out_北京_1.txt") << refused;
        QTest::addRow("leading digits, over the user's first, the last name is a folder%s", links)
            << int(NumberExportBySegment) << QStringLiteral("fail") << QString()
            << QStringLiteral("out_170_1.txt") << QStringLiteral("out_130_1.txt") << refused;
    }
}

void tst_NumberExport::interruptedExportLeavesOnlyUserAndWorkingFiles()
{
    QFETCH(int, type);
    QFETCH(QString, how);
    QFETCH(QString, when);
    QFETCH(QString, folder);
    QFETCH(QString, taken);
    QFETCH(bool, refused);

    QStringList userFiles = kPlainUserFiles;
    if (!taken.isEmpty())
        userFiles.append(taken);
    for (const QString &name : userFiles)
        writeText(m_dir->filePath(name), userContent(name));
    QPair<qulonglong, qint64> takenBefore;
    if (!taken.isEmpty())
        takenBefore = identity(m_dir->filePath(taken));
    QStringList userEntries = userFiles;
    if (!folder.isEmpty()) {
        QVERIFY(QDir(m_dir->path()).mkdir(folder));
        userEntries.append(folder);
    }
    userEntries.sort();

    if (how == QLatin1String("kill")) {
        // The child's private copies of the databases go with this folder.
        QTemporaryDir childTemp;
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), childTemp.path());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QLatin1String(kKilledExport), QString::number(type), base(), when});
        QVERIFY(TestBound::waitForProcess(child, QStringLiteral("the killed export")));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    } else {
        auto model = spreadModel();
        std::atomic_int max{0};
        // Without a folder to fail on, a write fails: files of two numbers and more do not fit.
        std::optional<FileSizeLimit> full;
        if (how == QLatin1String("fail") && folder.isEmpty())
            full.emplace(20);
        std::optional<RefusedNameCalls> refusing;
        if (refused)
            refusing.emplace();
        const ExportRun run = runExport(
            model.get(), base(), type,
            [&max](NumberExport &e) {
                configureSpread(e);
                QObject::connect(
                    &e, &NumberExport::progressMaxUpdated, &e, [&max](int value) { max = value; },
                    Qt::DirectConnection);
            },
            [&](NumberExport &e, int value) {
                if (how == QLatin1String("stop") && interruptsAt(when, value, max))
                    e.abort();
            });
        full.reset();
        refusing.reset();
        const QStringList ends = how == QLatin1String("stop")
            ? QStringList{QStringLiteral("finished")}
            : QStringList{QStringLiteral("failed"), QStringLiteral("finished")};
        QCOMPARE(run.ends, ends);
        // The user is told the name the folder holds.
        if (!folder.isEmpty()) {
            QCOMPARE(run.failure,
                     QStringLiteral("无法写入文件：") + QDir::toNativeSeparators(m_dir->filePath(folder)));
        }
    }

    // The user's files as they were, and at most the working folder of a killed run.
    QStringList entries = entriesOf(m_dir->path());
    const QRegularExpression workingFolder(QStringLiteral("^\\.kovwork-[0-9a-f]{8}$"));
    for (const QString &name : entries.filter(workingFolder)) {
        QVERIFY2(how == QLatin1String("kill"), qPrintable(name));
        QStringList working = entriesOf(m_dir->filePath(name));
        working.removeOne(QStringLiteral("journal"));
        QCOMPARE(working.filter(QRegularExpression(QStringLiteral("^\\d+\\.part$"))), working);
        entries.removeOne(name);
    }
    QCOMPARE(entries, userEntries);
    for (const QString &name : qAsConst(userFiles))
        QCOMPARE(content(m_dir->filePath(name)), userContent(name));
    if (!taken.isEmpty())
        QCOMPARE(identity(m_dir->filePath(taken)), takenBefore);
    if (!folder.isEmpty())
        QCOMPARE(entriesOf(m_dir->filePath(folder)), QStringList());
}

void tst_NumberExport::failedBatchExportGivesBackTheFileItReplaced()
{
    // 50,000 numbers in batches of 7,000 as "y.txt": the first batch replaces the user's file,
    // the second cannot take its name, a folder's.
    const QString kept = m_dir->filePath(QStringLiteral("y_第1批_7000.txt"));
    const QString folder = m_dir->filePath(QStringLiteral("y_第2批_7000.txt"));
    const QByteArray mine = lines(consecutive(18600000000, 3));
    writeText(kept, mine);
    QVERIFY(QDir().mkdir(folder));
    auto model = makeSequentialModel(50000);

    const ExportRun run
        = runExport(model.get(), m_dir->filePath(QStringLiteral("y")), NumberExportByBatch,
                    [](NumberExport &e) {
                        e.setBatchSize(7000);
                        e.setGroupSate(true);
                    });

    QCOMPARE(run.ends, (QStringList{QStringLiteral("failed"), QStringLiteral("finished")}));
    QCOMPARE(run.failure, QStringLiteral("无法写入文件：") + QDir::toNativeSeparators(folder));
    QCOMPARE(content(kept), mine);
    QCOMPARE(entriesOf(m_dir->path()),
             (QStringList{QStringLiteral("y_第1批_7000.txt"), QStringLiteral("y_第2批_7000.txt")}));
    QCOMPARE(entriesOf(folder), QStringList());
}

void tst_NumberExport::exportOfManyFilesWaitsForTheDiskAsOneOfFewDoes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("few");
    QTest::addColumn<int>("many");

    // Batches of one number replace the user's files of their names, carriers take free ones.
    QTest::newRow("batches") << int(NumberExportByBatch) << 2 << 40;
    QTest::newRow("carriers") << int(NumberExportByCorp) << 1 << 4;
}

void tst_NumberExport::exportOfManyFilesWaitsForTheDiskAsOneOfFewDoes()
{
    QFETCH(int, type);
    QFETCH(int, few);
    QFETCH(int, many);

    // The records of all its files reach the disk in one step, not a step's change time; each
    // export writes into a folder of its own.
    const auto syncsOf = [&](int files) {
        // A number of each carrier: 移动, 电信, 联通, 虚拟.
        const QStringList segments{QStringLiteral("1390000"), QStringLiteral("1330000"), QStringLiteral("1300000"),
                                   QStringLiteral("1700000")};
        QList<Entry> entries;
        for (int n = 0; n < files; ++n)
            entries.append({type == NumberExportByCorp ? segments.at(n) : QString::number(1390000 + n),
                            {QStringLiteral("0001")}});
        const QString folder = m_dir->filePath(QString::number(files));
        return QDir().mkpath(folder) ? syncsOfExport(makeModel(entries).get(), folder + QStringLiteral("/y"), type) : -1;
    };
    const int ofFew = syncsOf(few);
    QVERIFY(ofFew > 0);
    QCOMPARE(syncsOf(many), ofFew);
    QCOMPARE(entriesOf(m_dir->filePath(QString::number(many))).size(), many);
}

void tst_NumberExport::killedBatchExportIsTakenBackByTheNext_data()
{
    QTest::addColumn<QString>("killed");
    QTest::addColumn<bool>("refused");
    // A batch file of the user's replaced by another file of theirs after the kill.
    QTest::addColumn<QString>("replacedSince");
    // What happens to the killed export's traces before the next export, or in its place.
    QTest::addColumn<QString>("after");
    // Whether the batch files' names are of 255 bytes, where no " (2)" fits.
    QTest::addColumn<bool>("longNames");

    QTest::newRow("no links, after the third moved aside") << "aside:3" << true << QString() << QString() << false;
    QTest::newRow("hard links, after the third linked aside") << "aside:3" << false << QString() << QString() << false;
    QTest::newRow("hard links, after the third named") << "in:3" << false << QString() << QString() << false;
    QTest::newRow("no links, after the third named, the second replaced since")
        << "in:3" << true << QStringLiteral("out_第2批_2.txt") << QString() << false;
    // As a power cut can leave it.
    QTest::newRow("no links, after the third moved aside, the journal cut after its first record")
        << "aside:3" << true << QString() << QStringLiteral("cut") << false;
    QTest::newRow("no links, after the third moved aside, the journal's header unreadable")
        << "aside:3" << true << QString() << QStringLiteral("header") << false;
    QTest::newRow("no links, after the third moved aside, the client started and no export")
        << "aside:3" << true << QString() << QStringLiteral("start") << false;
    QTest::newRow("hard links, after the third named, the client started and no export")
        << "in:3" << false << QString() << QStringLiteral("start") << false;
    // The user edits the export's new list in place and keeps its time (touch -r, cp -p).
    QTest::newRow("hard links, after the third named, the first edited in place")
        << "in:3" << false << QString() << QStringLiteral("edit") << false;
    QTest::newRow("no links, after the third named, the first edited in place")
        << "in:3" << true << QString() << QStringLiteral("edit") << false;
    QTest::newRow("hard links, after the third named, the first edited in place, names of 255 bytes")
        << "in:3" << false << QString() << QStringLiteral("edit") << true;
    QTest::newRow("no links, after the third named, the first edited in place, names of 255 bytes")
        << "in:3" << true << QString() << QStringLiteral("edit") << true;
}

void tst_NumberExport::killedBatchExportIsTakenBackByTheNext()
{
    QFETCH(QString, killed);
    QFETCH(bool, refused);
    QFETCH(QString, replacedSince);
    QFETCH(QString, after);
    QFETCH(bool, longNames);

    // The user's eight batch files under the names of a batch export of 16 numbers; long, 80
    // Chinese characters and "a" before "_第1批_2.txt", 255 bytes.
    const QString stem = longNames ? QString(80, QChar(0x53f7)) + QLatin1Char('a') : QStringLiteral("out");
    QStringList userFiles{QStringLiteral("u.txt")};
    for (int batch = 1; batch <= 8; ++batch)
        userFiles.append(stem + QStringLiteral("_第%1批_2.txt").arg(batch));
    QCOMPARE(QFile::encodeName(userFiles.last()).size(), longNames ? 255 : 17);
    QMap<QString, QPair<qulonglong, qint64>> before;
    // Where the folder is to wait a day, the user's files are older than that.
    const timespec dayBack{time(nullptr) - 25 * 3600, 0};
    const timespec dayBackTimes[2] = {dayBack, dayBack};
    for (const QString &name : qAsConst(userFiles)) {
        writeText(m_dir->filePath(name), userContent(name));
        if (after == QLatin1String("header"))
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(m_dir->filePath(name)).constData(), dayBackTimes, 0), 0);
        before.insert(name, identity(m_dir->filePath(name)));
    }

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QLatin1String(kKilledBatches), m_dir->filePath(stem), killed, refused ? QStringLiteral("1") : QStringLiteral("0")});
    QVERIFY(TestBound::waitForProcess(child, QStringLiteral("the killed export")));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    if (!replacedSince.isEmpty()) {
        QVERIFY(QFile::remove(m_dir->filePath(replacedSince)));
        writeText(m_dir->filePath(replacedSince), "the user's since");
    }
    const QString first = userFiles.at(1);
    const QStringList working = QDir(m_dir->path()).entryList({QStringLiteral(".kovwork-*")}, QDir::Dirs | QDir::Hidden);
    QCOMPARE(working.size(), 1);
    const QString journal = m_dir->filePath(working.first() + QStringLiteral("/journal"));
    QByteArray text = content(journal);
    if (after == QLatin1String("cut"))
        text.truncate(text.indexOf('\n', text.indexOf('\n') + 1) + 1);
    else if (after == QLatin1String("header"))
        text.replace(0, 10, "\x01garbage\xff");
    if (after == QLatin1String("cut") || after == QLatin1String("header")) {
        QFile file(journal);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(text), qint64(text.size()));
    }
    if (after == QLatin1String("header")) {
        // Without its header the journal may be another machine's: the folder waits a day.
        const timespec (&times)[2] = dayBackTimes;
        const QString folder = m_dir->filePath(working.first());
        QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        while (entries.hasNext())
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(entries.next()).constData(), times, 0), 0);
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0), 0);
    }
    QByteArray edited;
    if (after == QLatin1String("edit")) {
        edited = content(m_dir->filePath(first));
        edited[2] = edited.at(2) == '9' ? '8' : '9';
        editInPlace(m_dir->filePath(first), edited);
    }

    std::optional<RefusedNameCalls> refusing;
    if (refused)
        refusing.emplace();
    ExportRun run;
    QStringList entries = userFiles;
    if (after == QLatin1String("start")) {
        // The client starts: no export into the folder.
        const PublicationFolders::Recovery recovery = PublicationFolders::takeBack();
        QCOMPARE(recovery.lying.size(), 0);
        const QList<PublicationFolders::Returned> &returned = recovery.returned;
        QStringList names;
        for (const PublicationFolders::Returned &file : returned) {
            QCOMPARE(file.second, file.first);
            names.append(QFileInfo(file.first).fileName());
        }
        names.sort();
        QCOMPARE(names, userFiles.mid(1, 3));
        run.ends.append(QStringLiteral("finished"));
    } else {
        // The next export into the folder, under other names.
        auto model = makeSequentialModel(16);
        run = runExport(model.get(), m_dir->filePath(QStringLiteral("other")), NumberExportAll);
        entries.append(QStringLiteral("other_16.txt"));
    }
    refusing.reset();

    QCOMPARE(run.ends, QStringList{QStringLiteral("finished")});
    // A kept file of no record, and the user's file under an edited list, come back beside it.
    const QString besideName = after == QLatin1String("cut") ? QStringLiteral("out_第2批_2.txt")
                               : after == QLatin1String("edit") ? first : replacedSince;
    if (after == QLatin1String("edit"))
        QCOMPARE(content(m_dir->filePath(first)), edited);
    if (besideName.isEmpty()) {
        QCOMPARE(run.renamed, QStringList());
    } else if (replacedSince.isEmpty()) {
        const QString aside = besideOf(besideName);
        QCOMPARE(run.renamed, QStringList{QStringLiteral("已有文件“%1”，原来的文件已另存为“%2”。").arg(besideName, aside)});
        QCOMPARE(content(m_dir->filePath(aside)), userContent(besideName));
        QCOMPARE(identity(m_dir->filePath(aside)), before.value(besideName));
        entries.append(aside);
        userFiles.removeOne(besideName);
    } else {
        // The user's file cannot return under its name, which holds their new one: it goes beside.
        const QString aside = besideOf(replacedSince);
        QCOMPARE(run.renamed, QStringList{QStringLiteral("已有文件“%1”，原来的文件已另存为“%2”。").arg(replacedSince, aside)});
        QCOMPARE(content(m_dir->filePath(aside)), userContent(replacedSince));
        QCOMPARE(identity(m_dir->filePath(aside)), before.value(replacedSince));
        QCOMPARE(content(m_dir->filePath(replacedSince)), QByteArray("the user's since"));
        entries.append(aside);
        userFiles.removeOne(replacedSince);
    }
    entries.sort();
    QCOMPARE(entriesOf(m_dir->path()), entries);
    for (const QString &name : qAsConst(userFiles)) {
        QCOMPARE(content(m_dir->filePath(name)), userContent(name));
        QCOMPARE(identity(m_dir->filePath(name)), before.value(name));
    }
}

void tst_NumberExport::abandonedWorkingFoldersAreCleared()
{
    // A working folder is taken for abandoned when no task holds its lock and it has not
    // changed for a minute; then its working files go, and the folder unless it holds more.
    const QDir dir(m_dir->path());
    const auto makeWorking = [&dir](const QString &name, const QStringList &files, bool old) {
        QVERIFY(dir.mkdir(name));
        for (const QString &file : files)
            writeText(dir.filePath(name + QLatin1Char('/') + file), "13900000001\r\n");
        if (old) {
            const timeval times[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
            QCOMPARE(::utimes(QFile::encodeName(dir.filePath(name)).constData(), times), 0);
        }
    };
    makeWorking(QStringLiteral(".kovwork-0000000a"), {QStringLiteral("1.part"), QStringLiteral("2.part")}, true);
    makeWorking(QStringLiteral(".kovwork-0000000b"), {QStringLiteral("1.part")}, false);
    makeWorking(QStringLiteral(".kovwork-0000000c"), {QStringLiteral("1.part")}, true);
    makeWorking(QStringLiteral(".kovwork-0000000d"), {QStringLiteral("1.part"), QStringLiteral("notes.txt")}, true);
    makeWorking(QStringLiteral(".kovwork-mine"), {QStringLiteral("1.part")}, true);
    // A running task holds the lock of one.
    const int held = ::open(QFile::encodeName(dir.filePath(QStringLiteral(".kovwork-0000000c"))).constData(),
                            O_RDONLY | O_DIRECTORY);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);

    auto model = spreadModel();
    const ExportRun run = runExport(model.get(), base(), NumberExportAll, configureSpread);
    ::close(held);

    QCOMPARE(run.ends, QStringList{QStringLiteral("finished")});
    QCOMPARE(entriesOf(dir.path()),
             (QStringList{QStringLiteral(".kovwork-0000000b"), QStringLiteral(".kovwork-0000000c"),
                          QStringLiteral(".kovwork-0000000d"), QStringLiteral(".kovwork-mine"),
                          QStringLiteral("out_8.txt")}));
    QCOMPARE(entriesOf(dir.filePath(QStringLiteral(".kovwork-0000000b"))), QStringList{QStringLiteral("1.part")});
    QCOMPARE(entriesOf(dir.filePath(QStringLiteral(".kovwork-0000000c"))), QStringList{QStringLiteral("1.part")});
    QCOMPARE(entriesOf(dir.filePath(QStringLiteral(".kovwork-0000000d"))), QStringList{QStringLiteral("notes.txt")});
    QCOMPARE(entriesOf(dir.filePath(QStringLiteral(".kovwork-mine"))), QStringList{QStringLiteral("1.part")});
}

int main(int argc, char *argv[])
{
    if (argc == 5 && qstrcmp(argv[1], kKilledExport) == 0)
        return killedExport(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], kKilledBatches) == 0)
        return killedBatches(argc, argv);
    QCoreApplication app(argc, argv);
    tst_NumberExport test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_NumberExport.moc"
