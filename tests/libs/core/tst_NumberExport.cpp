#include "DbTestFixture.h"
#include "FileTestHelpers.h"
#include "GbkTestFile.h"
#include "SqlTestHelpers.h"
#include "WorkerLoop.h"

#include <core/NumberExport.h>
#include <core/NumberListModel.h>
#include <core/NumberReg.h>

#include <database/KOVDataBase.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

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

QStringList filesIn(const QString &dir)
{
    QStringList names = QDir(dir).entryList(QDir::Files | QDir::System, QDir::Name);
    names.sort();
    return names;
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
    QCOMPARE(filesIn(m_dir->path()), QStringList{QFileInfo(path).fileName()});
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
    QCOMPARE(filesIn(m_dir->path()), expectedFiles);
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
    QCOMPARE(filesIn(m_dir->path()), QStringList{QStringLiteral("other.txt")});
}

void tst_NumberExport::carriers()
{
    // Entries unmerged, a duplicate, segments of no carrier (172, 174) and a leftover file
    // under a final name.
    auto model
        = makeModel({{QStringLiteral("1390000"), {QStringLiteral("0001"), QStringLiteral("0001")}},
                     {QStringLiteral("1720000"), {QStringLiteral("0001")}},
                     {QStringLiteral("1300000"), {QStringLiteral("0005")}},
                     {QStringLiteral("1390000"), {QStringLiteral("0002")}},
                     {QStringLiteral("1740000"), {QStringLiteral("0003")}},
                     {QStringLiteral("1700000"), {QStringLiteral("0007")}},
                     {QStringLiteral("1349000"), {}}});
    writeText(base() + QStringLiteral("_移动_3.txt"), "old");

    const ExportRun run = runExport(model.get(), base(), NumberExportByCorp);

    QCOMPARE(run.ends, QStringList{QStringLiteral("finished")});
    QCOMPARE(filesIn(m_dir->path()),
             (QStringList{QStringLiteral("out_移动_3.txt"), QStringLiteral("out_联通_1.txt"),
                          QStringLiteral("out_虚拟_1.txt")}));
    QCOMPARE(content(base() + QStringLiteral("_移动_3.txt")),
             lines({QStringLiteral("13900000001"), QStringLiteral("13900000001"),
                    QStringLiteral("13900000002")}));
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
    QCOMPARE(filesIn(m_dir->path()), QStringList{QStringLiteral("out_移动_5003.txt")});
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
    QCOMPARE(filesIn(m_dir->path()), expectedFiles);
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
    // Left by an earlier export: a working file and a final name.
    writeText(base() + QStringLiteral("_出现3次.txt"), "13911111111\r\n");
    writeText(base() + QStringLiteral("_出现1次_3.txt"), "old");

    const ExportRun run = runExport(model.get(), base(), NumberExportByDuplicate);

    QCOMPARE(run.ends, QStringList{QStringLiteral("finished")});
    QCOMPARE(filesIn(m_dir->path()),
             (QStringList{QStringLiteral("out_出现1次_3.txt"), QStringLiteral("out_出现2次_1.txt"),
                          QStringLiteral("out_出现3次_1.txt")}));
    QCOMPARE(content(base() + QStringLiteral("_出现1次_3.txt")),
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
    QCOMPARE(filesIn(m_dir->path()), files);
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
    QCOMPARE(filesIn(m_dir->path()), expected.keys());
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
    QCOMPARE(filesIn(m_dir->path()), QStringList{QStringLiteral("file")});
}

void tst_NumberExport::fullDevice_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("linkName");
    QTest::addColumn<QStringList>("remaining");

    // Each file is written under its working name.
    QTest::newRow("all") << int(NumberExportAll) << QStringLiteral("out_3.txt.part")
                         << QStringList();
    QTest::newRow("second batch") << int(NumberExportByBatch)
                                  << QStringLiteral("out_第2批_1.txt.part")
                                  << QStringList{QStringLiteral("out_第1批_1.txt")};
    QTest::newRow("carrier") << int(NumberExportByCorp) << QStringLiteral("out_联通.txt")
                             << QStringList();
    QTest::newRow("region") << int(NumberExportByRegion) << QStringLiteral("out_广州_2.txt.part")
                            << QStringList();
    QTest::newRow("occurrences") << int(NumberExportByDuplicate)
                                 << QStringLiteral("out_出现2次.txt") << QStringList();
    QTest::newRow("leading digits") << int(NumberExportBySegment)
                                    << QStringLiteral("out_139_2.txt.part")
                                    << QStringList{QStringLiteral("out_130_1.txt")};
}

void tst_NumberExport::fullDevice()
{
    QFETCH(int, type);
    QFETCH(QString, linkName);
    QFETCH(QStringList, remaining);

    // Opening works, writing fails: the device reports a full disk.
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), m_dir->filePath(linkName)));
    auto model
        = makeModel({{QStringLiteral("1390000"), {QStringLiteral("0001"), QStringLiteral("0001")}},
                     {QStringLiteral("1300000"), {QStringLiteral("0002")}}});

    const ExportRun run = runExport(model.get(), base(), type, [](NumberExport &e) {
        e.setBatchSize(1);
        e.setGroupSate(true);
        e.setSegment(3);
    });

    QCOMPARE(run.ends, (QStringList{QStringLiteral("failed"), QStringLiteral("finished")}));
    // The message names the file as the user will look for it, without the working ending.
    QString shown = linkName;
    shown.remove(QStringLiteral(".part"));
    QVERIFY2(run.failure.contains(shown), qPrintable(run.failure));
    // Finished files stay; the failed one and every working file are gone.
    QCOMPARE(filesIn(m_dir->path()), remaining);
}

QTEST_GUILESS_MAIN(tst_NumberExport)

#include "tst_NumberExport.moc"
