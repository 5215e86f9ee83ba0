/*
 * Checks NumberProcessorProxy end to end by writing models as compact text. parse and makeModel
 * turn "segment:suffix,suffix;segment:" text into a NumberListModel's parallel segment and number
 * lists, and format writes a model back the same way, so inputs and expectations are plain
 * strings. process sets the type and an optional black list, records every progress signal into a
 * Run, and runs WorkerLoop until numberProcessed hands over the new model, which the Run then
 * owns. The slots cover each process type, the caller's black list, long suffix lists, progress
 * weights, the static filterNumbers and an abort before start.
 */
#include "TestBound.h"
#include "WorkerLoop.h"

#include <core/engine/NumberListModel.h>
#include <core/engine/NumberProcessorProxy.h>

#include <QPointer>
#include <QRandomGenerator>
#include <QtTest>

#include <memory>

namespace {

// Entries written as "segment:suffix,suffix;segment:" (a segment without numbers ends in ":").
struct Entries
{
    // segments.at(i) and numbers.at(i) belong together; a segment named twice in the text gives
    // two entries, which the model receives unmerged.
    QStringList segments;
    QList<QStringList> numbers;
};

// Entries are split on ';' with empty parts skipped, so empty text gives no entries, and each
// entry is split at its first ':'. Example: "1380013:0002,0001;1390000:" gives segments {1380013,
// 1390000} and numbers {{0002, 0001}, {}}.
Entries parse(const QString &text)
{
    Entries entries;
    for (const QString &entry : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int colon = entry.indexOf(QLatin1Char(':'));
        entries.segments.append(entry.left(colon));
        entries.numbers.append(entry.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts));
    }
    return entries;
}

// Joins each segment to its suffixes with ':' and the entries with ';', the inverse of parse, so a
// model read from text formats back to the same text and an empty model gives an empty string.
QString format(const NumberListModel &model)
{
    QStringList entries;
    const QStringList segments = model.getSegments();
    const QList<QStringList> numbers = model.getNumbers();
    for (int i = 0; i < segments.size(); ++i)
        entries.append(segments.at(i) + QLatin1Char(':') + numbers.at(i).join(QLatin1Char(',')));
    return entries.join(QLatin1Char(';'));
}

// Counts the suffixes over all entries, e.g. "1380013:0001,0001,0002" gives 3; processTypes
// compares this with the result's getCount.
int numberCount(const QString &text)
{
    int count = 0;
    for (const QStringList &suffixes : parse(text).numbers)
        count += suffixes.size();
    return count;
}

// The model is heap-allocated so callers can hand raw pointers to process while the unique_ptr
// keeps ownership.
std::unique_ptr<NumberListModel> makeModel(const QString &text)
{
    auto model = std::make_unique<NumberListModel>();
    const Entries entries = parse(text);
    model->setNumberList(entries.segments, entries.numbers);
    return model;
}

// One progress signal: the maximum when max is true, else a value.
struct Progress
{
    bool max;
    int value;
};

// Collects one call of process: results counts numberProcessed signals, which the tests expect to
// be exactly 1, and model takes ownership of the model the last one delivered.
struct Run
{
    std::unique_ptr<NumberListModel> model;
    QList<Progress> progress;
    int results = 0;

    // The values sent between the first maximum and the closing maximum of 1.
    QList<int> stepValues() const
    {
        QList<int> values;
        // Index 0 is the opening maximum, so the loop starts at 1 and stops at the next maximum.
        // Example: signals max 100, 10, 25, max 1, 1 give {10, 25}.
        for (int i = 1; i < progress.size() && !progress.at(i).max; ++i)
            values.append(progress.at(i).value);
        return values;
    }
};

// Runs the processor the way the workbench does and waits for its result on this thread.
Run process(NumberListModel *source, int type, NumberListModel *blackList = nullptr)
{
    // Run holds a unique_ptr, so it is returned by move.
    Run run;
    NumberProcessorProxy processor(source);
    // The int is cast unchecked, so a value outside the enum's named types, such as 7 in
    // processTypes_data, reaches the processor as it is.
    processor.setProcessType(NumberProcessType(type));
    // A null black list leaves setBlackList uncalled, which is how the rows without a black list
    // run.
    if (blackList)
        processor.setBlackList(blackList);
    WorkerLoop loop(processor);
    // The handlers are attached before exec, so each progress signal of the run is recorded in
    // order together with its kind.
    loop.on(&NumberProcessorProxy::progressMaxUpdated,
            [&run](int max) { run.progress.append({true, max}); });
    loop.on(&NumberProcessorProxy::progressUpdated,
            [&run](int value) { run.progress.append({false, value}); });
    // quitOn ends the loop on the result; reset takes ownership, so the result model is deleted
    // when the Run goes away, and a second delivery would replace the first model and raise
    // results to 2.
    loop.quitOn(&NumberProcessorProxy::numberProcessed, [&run](NumberListModel *model) {
        ++run.results;
        run.model.reset(model);
    });
    loop.exec();
    return run;
}

} // namespace

class tst_NumberProcessorProxy : public QObject
{
    Q_OBJECT

private slots:
    void processTypes_data();
    void processTypes();
    void blackListStaysTheCallers();
    void longSuffixLists_data();
    void longSuffixLists();
    void progressWeights_data();
    void progressWeights();
    void filterNumbers_data();
    void filterNumbers();
    void abortEndsWithoutResult();
};

// Rows use types 0 to 4 as their names show: 0 sorts, 1 removes repeats, 2 applies the black list,
// 3 merges, 4 clears non-mobile numbers; expected is the result in format's text.
void tst_NumberProcessorProxy::processTypes_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("blackList");
    QTest::addColumn<QString>("expected");

    // The segment appears in two entries and 0001 in both, so merging yields three suffixes when
    // sorting and two once repeats are removed.
    const QString repeats = QStringLiteral("1380013:0002,0001;1380013:0001");
    const QString none;
    QTest::newRow("sort keeps repeats") << repeats << 0 << none << "1380013:0001,0001,0002";
    QTest::newRow("sort orders segments and suffixes")
        << "1390000:0005;1380013:0009,0003;1390000:0001" << 0 << none
        << "1380013:0003,0009;1390000:0001,0005";
    // Comparison is by text, character by character: "0001" < "0002" < "123" < "abcd", whatever
    // the lengths.
    QTest::newRow("sort of other texts uses text order")
        << "1380013:0002,abcd,0001,123" << 0 << none << "1380013:0001,0002,123,abcd";
    QTest::newRow("de-duplicate removes repeats") << repeats << 1 << none << "1380013:0001,0002";
    QTest::newRow("de-duplicate across many segments")
        << "1390000:9999,0000;1380013:0001;1390000:9999;1380013:0001,0001" << 1 << none
        << "1380013:0001;1390000:0000,9999";

    const QString listed =
        QStringLiteral("1380013:0003,0002,0001;1390000:1111;1500000:2222,2222;1510000:0009,0005");
    // Traced: 1390000 loses its only number and goes, 1500000 loses both copies of 2222 and goes,
    // 1380013 loses 0002 and its rest comes back sorted, 1860000 is absent from the source, and
    // 1510000, not named in the black list, keeps 0009,0005 in source order.
    QTest::newRow("black list drops its numbers and emptied segments")
        << listed << 2 << "1390000:1111;1380013:0002;1860000:9999;1500000:2222"
        << "1380013:0001,0003;1510000:0009,0005";
    // Black-list segments and numbers may repeat without removing anything more; the source's own
    // repeat of 0004 is kept.
    QTest::newRow("black list repeats change nothing more")
        << "1380013:0001,0004,0004" << 2 << "1380013:0001;1380013:0001,0001"
        << "1380013:0004,0004";
    QTest::newRow("black list of other segments changes nothing")
        << listed << 2 << "1860000:9999" << listed;
    QTest::newRow("without a black list nothing is removed") << listed << 2 << none << listed;

    // Traced: 1420000 and the six-digit 138001 go whole, 1390000 goes once abcd is dropped, and of
    // 1380013 only the four-digit 0001 stays, since 12a4 holds a letter, 123 is short and 00001 is
    // long.
    QTest::newRow("clear non-mobile")
        << "1420000:1234;1380013:12a4,0001,123,00001;1390000:abcd;138001:1111;1500000:5555"
        << 4 << none << "1380013:0001;1500000:5555";
    QTest::newRow("clear non-mobile keeps 143 out and 145 in")
        << "1430000:0001;1450000:0002" << 4 << none << "1450000:0002";

    // Segments ascending and distinct, suffixes in the order the join leaves them.
    QTest::newRow("type 3 is the merged copy")
        << "1390000:u;1380000:v;1390000:w;1380000:x" << 3 << none
        << "1380000:v,x;1390000:w,u";
    QTest::newRow("unknown type is the merged copy")
        << "1390000:2;1380000:1" << 7 << none << "1380000:1;1390000:2";

    // An empty source must still give exactly one result, an empty model, for each of types 0 to
    // 4.
    for (int type : {0, 1, 2, 3, 4})
        QTest::newRow(qPrintable(QStringLiteral("empty source, type %1").arg(type)))
            << QString() << type << none << QString();
}

void tst_NumberProcessorProxy::processTypes()
{
    QFETCH(QString, source);
    QFETCH(int, type);
    QFETCH(QString, blackList);
    QFETCH(QString, expected);

    const auto model = makeModel(source);
    // Without black-list text the pointer is null and process sets no black list.
    const auto black = blackList.isEmpty() ? nullptr : makeModel(blackList);
    const Run run = process(model.get(), type, black.get());

    QCOMPARE(run.results, 1);
    QCOMPARE(format(*run.model), expected);
    // The result must live on this thread and have no parent, so the Run's unique_ptr is its only
    // owner and it can be used here directly.
    QCOMPARE(run.model->thread(), QThread::currentThread());
    QCOMPARE(run.model->parent(), nullptr);
    // The source is only read.
    QCOMPARE(format(*model), source);
    // The display order follows the new storage.
    QCOMPARE(run.model->getCount(), numberCount(expected));
    // Each row's order index must equal the row itself, over all getCount rows.
    for (int row = 0; row < run.model->getCount(); ++row)
        QCOMPARE(run.model->getOrderIndex().at(row), row);
}

void tst_NumberProcessorProxy::blackListStaysTheCallers()
{
    const auto model = makeModel(QStringLiteral("1380013:0001,0002"));
    // Unmerged and unsorted, as an import leaves it.
    const QString blackText = QStringLiteral("1390000:1111;1380013:0002;1390000:0000");
    // release hands the raw pointer to the test, which deletes it at the end; guard turns null if
    // anything else deletes the model first.
    auto *black = makeModel(blackText).release();
    QPointer<NumberListModel> guard(black);
    const Run run = process(model.get(), 2, black);
    // Delivers pending deleteLater calls now, so a deferred deletion of the black list would
    // already have nulled guard at the check below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(format(*run.model), QStringLiteral("1380013:0001"));
    QVERIFY(guard);
    // The black list's text is unchanged, so the processor neither merged nor sorted the caller's
    // model.
    QCOMPARE(format(*black), blackText);
    delete black;
}

// Each size runs for sort (0) and de-duplicate (1); 20000 suffixes drawn from 10000 values force
// many repeats.
void tst_NumberProcessorProxy::longSuffixLists_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");

    for (int size : {100, 20000}) {
        QTest::newRow(qPrintable(QStringLiteral("sort %1").arg(size))) << 0 << size;
        QTest::newRow(qPrintable(QStringLiteral("de-duplicate %1").arg(size))) << 1 << size;
    }
}

void tst_NumberProcessorProxy::longSuffixLists()
{
    QFETCH(int, type);
    QFETCH(int, size);

    // Two entries of one segment holding random suffixes with many repeats.
    QRandomGenerator random(7);
    QStringList first;
    QStringList second;
    for (int i = 0; i < size; ++i) {
        // Values 0 to 9999 are zero-padded to four digits, e.g. 7 becomes "0007", so text order
        // matches number order.
        const int value = random.bounded(10000);
        (i % 2 ? first : second).append(QStringLiteral("%1").arg(value, 4, 10, QLatin1Char('0')));
    }
    NumberListModel model;
    model.setNumberList({QStringLiteral("1380013"), QStringLiteral("1380013")}, {first, second});
    const Run run = process(&model, type);

    // std::sort gives the expected sorted union; for de-duplication std::unique then drops equal
    // neighbours, which after sorting are all the repeats.
    QStringList expected = first + second;
    std::sort(expected.begin(), expected.end());
    if (type == 1)
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    // The two entries of 1380013 must come back as one.
    QCOMPARE(run.model->getSegments(), QStringList{QStringLiteral("1380013")});
    QCOMPARE(run.model->getNumbers().first(), expected);
}

// mergeWeight is the step value at which the merge's share of the bar ends for that many entries:
// 0 at 1999, 25 at 50000, and 50 at both 100000 and 150000.
void tst_NumberProcessorProxy::progressWeights_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("mergeWeight");

    QTest::newRow("1999 entries") << 1999 << 0;
    QTest::newRow("50000 entries") << 50000 << 25;
    QTest::newRow("100000 entries") << 100000 << 50;
    QTest::newRow("150000 entries") << 150000 << 50;
}

void tst_NumberProcessorProxy::progressWeights()
{
    QFETCH(int, entries);
    QFETCH(int, mergeWeight);

    // Distinct segments, one number each, in descending order.
    QStringList segments;
    QList<QStringList> numbers;
    // Counting down makes the segments descending, e.g. for 1999 entries 1301998 comes first and
    // 1300000 last, so the merge must reorder all of them.
    for (int i = entries - 1; i >= 0; --i) {
        segments.append(QString::number(1300000 + i));
        numbers.append({QStringLiteral("0001")});
    }
    NumberListModel model;
    model.setNumberList(segments, numbers);

    // Without a processing step the bar stops where the join's share ends.
    const Run merged = process(&model, 3);
    QList<int> values = merged.stepValues();
    QVERIFY(!values.isEmpty());
    QCOMPARE(values.last(), mergeWeight);
    QVERIFY(std::is_sorted(values.cbegin(), values.cend()));

    // With one it runs on from there to 100.
    const Run sorted = process(&model, 0);
    values = sorted.stepValues();
    QVERIFY(std::is_sorted(values.cbegin(), values.cend()));
    QVERIFY(values.contains(mergeWeight));
    QCOMPARE(values.last(), 100);

    // 100 first, then 1 and 1 just before the result.
    for (const Run *run : {&merged, &sorted}) {
        // At least three signals are needed: the opening maximum, the closing maximum and the
        // closing value.
        QVERIFY(run->progress.size() >= 3);
        QVERIFY(run->progress.first().max);
        QCOMPARE(run->progress.first().value, 100);
        const Progress closingMax = run->progress.at(run->progress.size() - 2);
        const Progress closingValue = run->progress.last();
        QVERIFY(closingMax.max && !closingValue.max);
        QCOMPARE(closingMax.value, 1);
        QCOMPARE(closingValue.value, 1);
    }
}

// Rows pin the static filterNumbers: every copy of a black-listed number goes, repeats in the
// black list change nothing, and what remains comes back sorted.
void tst_NumberProcessorProxy::filterNumbers_data()
{
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QStringList>("black");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("every copy of a black number goes")
        << QStringList{"0003", "0001", "0002", "0001"} << QStringList{"0001"}
        << QStringList{"0002", "0003"};
    QTest::newRow("others keep their copies")
        << QStringList{"0004", "0002", "0004"} << QStringList{"0009", "0002", "0002"}
        << QStringList{"0004", "0004"};
    QTest::newRow("empty black list sorts") << QStringList{"0002", "0001"} << QStringList()
                                            << QStringList{"0001", "0002"};
    QTest::newRow("all black") << QStringList{"0001", "0001"} << QStringList{"0001"}
                               << QStringList();
    QTest::newRow("nothing to filter") << QStringList() << QStringList{"0001"} << QStringList();
}

void tst_NumberProcessorProxy::filterNumbers()
{
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, black);
    QFETCH(QStringList, expected);

    // Called without a processor or a thread.
    QCOMPARE(NumberProcessorProxy::filterNumbers(numbers, black), expected);
}

void tst_NumberProcessorProxy::abortEndsWithoutResult()
{
    const auto model = makeModel(QStringLiteral("1380013:0002,0001"));
    int results = 0;
    {
        NumberProcessorProxy processor(model.get());
        processor.setProcessType(NumberProcessSort);
        // The handler counts and deletes any delivered model, so a result sent despite the abort
        // would show as results being 1.
        connect(&processor, &NumberProcessorProxy::numberProcessed, this,
                [&results](NumberListModel *model) {
                    ++results;
                    delete model;
                });
        // abort is called before start.
        processor.abort();
        processor.start();
        // After the thread is waited for, processEvents delivers any numberProcessed still queued
        // while the connection exists; the block then destroys the processor before the count is
        // checked.
        KOV_WAIT_THREAD(processor);
        QCoreApplication::processEvents();
    }
    QCOMPARE(results, 0);
}

QTEST_GUILESS_MAIN(tst_NumberProcessorProxy)

#include "tst_NumberProcessorProxy.moc"
