/*
 * Builds random lists of segments and their suffix lists, runs them through NumberListModel and
 * NumberProcessorProxy, and compares the contents and progress signals with reference steps worked
 * out here. The reference merge heap-sorts, then joins equal neighbours, recording one (max,
 * current) pair per entry; thinned() keeps only the pairs the model would send. ReferenceProcessor
 * turns those pairs into progress at the merge's weight, then applies the plain per-type step and
 * reports the rest of the 100. reference() caches each input, its black list and their merges in
 * m_references, so the rows of every processing type share the work. process() runs the real
 * worker through WorkerLoop, collecting every signal in arrival order until numberProcessed hands
 * over the result model.
 */
#include "MergeProgress.h"
#include "ReferenceHeapSort.h"
#include "TestBound.h"
#include "WorkerLoop.h"

#include <core/engine/NumberListModel.h>
#include <core/engine/NumberProcessorProxy.h>
#include <core/engine/NumberReg.h>

#include <QHash>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QtTest>

#include <algorithm>
#include <memory>

// The number engine's fast paths against the plain algorithms they stand in for: the join of
// equal segments against a literal heap sort and one-at-a-time join, and every processing type
// against that join followed by the plain per-segment step, contents and progress alike.

using ProgressPairs = QList<QPair<int, int>>;

namespace {

// Parallel lists: numbers[i] holds the suffixes of segments[i], so both must always grow and
// shrink together.
struct Entries
{
    QStringList segments;
    QList<QStringList> numbers;
};

// The join one neighbour at a time of entries the heap sort has ordered; every (max, current)
// pair it reports.
ProgressPairs literalJoin(Entries &e)
{
    ProgressPairs pairs;
    Entries joined;
    const int n = e.segments.size();
    // The same steps as removing each joined neighbour in place, without the quadratic cost.
    for (int first = 0; first < n;) {
        int end = first + 1;
        while (end < n && e.segments.at(end) == e.segments.at(first))
            ++end;
        joined.segments.append(e.segments.at(first));
        joined.numbers.append(QStringList());
        for (int k = first; k < end; ++k) {
            // max is the entries already joined plus those not yet absorbed, the list length if
            // each neighbour were removed in place. With three equal segments: (3, 1), (2, 1), (1,
            // 1). The last pair of a run always has current equal to max.
            pairs.append(qMakePair(joined.segments.size() - 1 + n - k, joined.segments.size()));
            joined.numbers.last() += e.numbers.at(k);
        }
        first = end;
    }
    e = joined;
    return pairs;
}

// The join relies on equal segments being adjacent, so the sort must come first.
ProgressPairs literalMerge(Entries &e)
{
    ReferenceHeapSort::sort(e.segments, e.numbers);
    return literalJoin(e);
}

// The pairs the model sends: every step up to 1000 entries, about 1000 beyond, the last
// always.
ProgressPairs thinned(const ProgressPairs &pairs, int entries)
{
    // One pair per entry is made, so the step count equals entries. With 2200 entries the stride
    // is 2, keeping steps 0, 2, … 2198 and the last, 2199. Below 2000 entries every step is kept.
    const int stride = qMax(1, entries / 1000);
    ProgressPairs sent;
    for (int step = 0; step < pairs.size(); ++step) {
        if (step % stride == 0 || step == entries - 1)
            sent.append(pairs.at(step));
    }
    return sent;
}

// One progress signal of a worker: a maximum or a value.
struct Progress
{
    bool max;
    int value;
    bool operator==(const Progress &other) const
    {
        return max == other.max && value == other.value;
    }
};

// Lets QCOMPARE print mismatched progress lists; the string is allocated with qstrdup so the
// caller can free it with delete[].
char *toString(const QList<Progress> &progress)
{
    QStringList items;
    for (const Progress &p : progress)
        items.append((p.max ? QStringLiteral("max ") : QString()) + QString::number(p.value));
    return qstrdup(qPrintable(items.join(QStringLiteral(", "))));
}

// An input joined as the model joins it, and the progress pairs the join sends. Every
// processing type starts from the same join, so it is worked out once per input.
struct MergedInput
{
    Entries entries;
    ProgressPairs sent;
};

MergedInput literalMergeOf(const Entries &source)
{
    // With no entries nothing is merged and sent stays empty, so the reference reports no merge
    // steps.
    MergedInput merged{source, {}};
    const int entries = source.segments.size();
    if (entries > 0)
        merged.sent = thinned(literalMerge(merged.entries), entries);
    return merged;
}

// A black list as the worker looks numbers up in it: joined, each list sorted and unique.
Entries preparedBlackList(const Entries &blackList)
{
    Entries black = blackList;
    // The progress pairs are dropped; only the joined contents matter here. Sorting and
    // de-duplicating each list is what lets removeBlack() use binary_search.
    literalMerge(black);
    for (QStringList &suffixes : black.numbers) {
        std::sort(suffixes.begin(), suffixes.end());
        suffixes.erase(std::unique(suffixes.begin(), suffixes.end()), suffixes.end());
    }
    return black;
}

// The processing worker's plain steps after the join and the progress they send.
class ReferenceProcessor
{
public:
    // Weights split the 100 of progress. Above 99999 entries the split is 50 and 50. Below it the
    // merge gets entries / 100000 × 50, truncated, and processing the rest. For example, 2200
    // entries give 1 and 99, 30000 give 15 and 85, and 0 gives 0 and 100.
    ReferenceProcessor(int entries, const MergedInput &merged, int type)
        : m_work(merged.entries)
        , m_sent(merged.sent)
        , m_type(type)
    {
        m_mergeWeight = entries > 99999 ? 50 : int(entries / 100000.0 * 50);
        m_processWeight = entries > 99999 ? 50 : 100 - m_mergeWeight;
    }

    QList<Progress> run(const Entries &black)
    {
        m_progress = {{true, 100}};
        for (const auto &pair : m_sent)
            m_progress.append({false, int(double(pair.second) * m_mergeWeight / pair.first)});
        // Types without a case here, 3 and 7 among the rows, keep the joined entries unchanged and
        // add no processing progress.
        switch (m_type) {
        case 0:
        case 1:
            for (int i = 0; i < m_work.numbers.size(); ++i) {
                QStringList &suffixes = m_work.numbers[i];
                std::sort(suffixes.begin(), suffixes.end());
                if (m_type == 1)
                    suffixes.erase(std::unique(suffixes.begin(), suffixes.end()), suffixes.end());
                report(i + 1, m_work.numbers.size());
            }
            break;
        case 2:
            removeBlack(black);
            break;
        case 4:
            removeNotPhone();
            break;
        }
        // The worker ends every run with a maximum of 1 and a value of 1, whatever the type.
        m_progress.append({true, 1});
        m_progress.append({false, 1});
        return m_progress;
    }

    Entries result() const { return m_work; }

private:
    void report(int handled, int entries)
    {
        // Adds the merge weight as an offset and appends only on change. m_last starts at -1, so
        // the first report always appears. With 1100 entries and weights 1/99, handled 1 gives 1
        // and handled 12 gives 2.
        const int value = int(double(handled) * m_processWeight / entries + m_mergeWeight);
        if (value != m_last)
            m_progress.append({false, value});
        m_last = value;
    }

    // Walks the work and the black list together. This requires both to be in the same ascending
    // segment order. Progress counts black entries passed, not work entries. Work segments absent
    // from the black list keep their suffixes unsorted, and an entry whose suffixes are all
    // removed is dropped.
    void removeBlack(const Entries &black)
    {
        Entries kept;
        int b = 0;
        const int blackEntries = black.segments.size();
        for (int i = 0; i < m_work.segments.size(); ++i) {
            const QString &segment = m_work.segments.at(i);
            QStringList suffixes = m_work.numbers.at(i);
            // Black segments with no counterpart in the work are still counted so progress
            // advances past them.
            while (b < blackEntries && black.segments.at(b) < segment)
                report(++b, blackEntries);
            if (b < blackEntries && black.segments.at(b) == segment) {
                std::sort(suffixes.begin(), suffixes.end());
                const QStringList &listed = black.numbers.at(b);
                suffixes.erase(std::remove_if(suffixes.begin(), suffixes.end(),
                                              [&listed](const QString &suffix) {
                                                  return std::binary_search(listed.cbegin(),
                                                                            listed.cend(),
                                                                            suffix);
                                              }),
                               suffixes.end());
                report(++b, blackEntries);
                if (suffixes.isEmpty())
                    continue;
            }
            kept.segments.append(segment);
            kept.numbers.append(suffixes);
        }
        m_work = kept;
    }

    // Keeps entries whose segment matches the segment pattern, each with only the suffixes
    // matching the last-four pattern. Entries left with no suffix are dropped.
    void removeNotPhone()
    {
        QRegExp segmentReg = NumberReg::getSegmentReg();
        QRegExp lastFour = NumberReg::getLastFour();
        Entries kept;
        const int entries = m_work.segments.size();
        for (int i = 0; i < entries; ++i) {
            if (segmentReg.exactMatch(m_work.segments.at(i))) {
                QStringList suffixes;
                for (const QString &suffix : m_work.numbers.at(i)) {
                    if (lastFour.exactMatch(suffix))
                        suffixes.append(suffix);
                }
                if (!suffixes.isEmpty()) {
                    kept.segments.append(m_work.segments.at(i));
                    kept.numbers.append(suffixes);
                }
            }
            // The total shrinks as entries are dropped. With 10 entries and one dropped by i = 3,
            // this reports 3 of 9.
            const int removed = i + 1 - kept.segments.size();
            report(i + 1 - removed, entries - removed);
        }
        m_work = kept;
    }

    Entries m_work;
    ProgressPairs m_sent;
    int m_type;
    int m_mergeWeight = 0;
    int m_processWeight = 100;
    int m_last = -1;
    QList<Progress> m_progress;
};

QString suffixText(int value)
{
    // Left-pads with zeros to four characters: 7 gives "0007". Values of 10000 or more keep all
    // their digits.
    return QString::number(value).rightJustified(4, QLatin1Char('0'));
}

// count entries over segments segment texts (from pool, or 7-digit texts starting at
// 1380000), each with 1 to maxSuffixes suffixes drawn from suffixRange values; one suffix in
// oddEvery (when not 0) is a text of some other form.
Entries randomEntries(quint32 seed, int count, int segments, int maxSuffixes, int suffixRange,
                      int oddEvery = 0, const QStringList &pool = QStringList())
{
    QRandomGenerator random(seed);
    const QStringList odd = {"12a4", "123", "00001", "", "abcd", QString::fromUtf8("１２３４")};
    Entries e;
    for (int i = 0; i < count; ++i) {
        const int segment = random.bounded(segments);
        e.segments.append(pool.isEmpty() ? QString::number(1380000 + segment * 37)
                                         : pool.at(segment % pool.size()));
        QStringList suffixes;
        const int size = 1 + random.bounded(maxSuffixes);
        for (int k = 0; k < size; ++k) {
            // Each suffix independently has a 1 in oddEvery chance of being drawn from odd.
            if (oddEvery > 0 && random.bounded(oddEvery) == 0)
                suffixes.append(odd.at(random.bounded(odd.size())));
            else
                suffixes.append(suffixText(random.bounded(suffixRange)));
        }
        e.numbers.append(suffixes);
    }
    return e;
}

std::unique_ptr<NumberListModel> makeModel(const Entries &e)
{
    auto model = std::make_unique<NumberListModel>();
    model->setNumberList(e.segments, e.numbers);
    return model;
}

struct ProcessRun
{
    std::unique_ptr<NumberListModel> model;
    QList<Progress> progress;
};

// The returned model is owned by the ProcessRun. It stays null if numberProcessed never arrives,
// which the caller checks.
ProcessRun process(NumberListModel *source, int type, NumberListModel *blackList)
{
    ProcessRun run;
    NumberProcessorProxy processor(source);
    processor.setProcessType(NumberProcessType(type));
    if (blackList)
        processor.setBlackList(blackList);
    WorkerLoop loop(processor);
    loop.on(&NumberProcessorProxy::progressMaxUpdated,
            [&run](int max) { run.progress.append({true, max}); });
    loop.on(&NumberProcessorProxy::progressUpdated,
            [&run](int value) { run.progress.append({false, value}); });
    loop.quitOn(&NumberProcessorProxy::numberProcessed,
                [&run](NumberListModel *model) { run.model.reset(model); });
    loop.exec();
    return run;
}

} // namespace

// Each slot compares one part of the engine with its reference: sort and merge, processing
// results, recorded progress, and release of large contents.
class tst_NumberEngineEquivalence : public QObject
{
    Q_OBJECT

private slots:
    void mergeMatchesLiteralHeapSort_data();
    void mergeMatchesLiteralHeapSort();
    void processingMatchesPlainSteps_data();
    void processingMatchesPlainSteps();
    void progressOfEveryType_data();
    void progressOfEveryType();
    void deletingLargeModelKeepsSharedCopies();

private:
    // What the plain steps start from, for one input: the rows of every processing type share
    // it.
    struct Reference
    {
        Entries input;
        Entries black;
        MergedInput merged;
        Entries preparedBlack;
    };
    const Reference &reference(quint32 seed, int entries, int segments, int maxSuffixes,
                               int suffixRange, int oddEvery, const QStringList &pool);

    // Keyed by the text of every generation parameter, so rows with equal inputs reuse one
    // Reference.
    QHash<QString, Reference> m_references;
};

const tst_NumberEngineEquivalence::Reference &
tst_NumberEngineEquivalence::reference(quint32 seed, int entries, int segments, int maxSuffixes,
                                       int suffixRange, int oddEvery, const QStringList &pool)
{
    // The trailing space keeps the numeric parameters apart from the joined pool.
    const QString key = QStringLiteral("%1 %2 %3 %4 %5 %6 ")
                            .arg(seed)
                            .arg(entries)
                            .arg(segments)
                            .arg(maxSuffixes)
                            .arg(suffixRange)
                            .arg(oddEvery)
                        + pool.join(QLatin1Char('|'));
    auto found = m_references.find(key);
    if (found == m_references.end()) {
        Reference made;
        made.input =
            randomEntries(seed, entries, segments, maxSuffixes, suffixRange, oddEvery, pool);
        // Half the segments and a share of their numbers, unmerged, as an import leaves a list.
        made.black = randomEntries(seed + 100, entries / 4 + 1, segments / 2 + 1, 2, suffixRange,
                                   0, pool);
        made.merged = literalMergeOf(made.input);
        made.preparedBlack = preparedBlackList(made.black);
        found = m_references.insert(key, made);
    }
    return *found;
}

void tst_NumberEngineEquivalence::mergeMatchesLiteralHeapSort_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("segments");
    QTest::addColumn<QStringList>("pool");

    const QStringList digits;
    QTest::newRow("one segment") << 1u << 30000 << 1 << digits;
    QTest::newRow("two segments, tie-heavy") << 2u << 60001 << 2 << digits;
    QTest::newRow("few segments") << 3u << 50000 << 7 << digits;
    QTest::newRow("as an import leaves them") << 4u << 120000 << 3000 << digits;
    QTest::newRow("mostly distinct") << 5u << 40000 << 30000 << digits;
    // More distinct segments than 16-bit ranks hold.
    QTest::newRow("over 65536 distinct") << 6u << 200000 << 150000 << digits;
    QTest::newRow("texts of mixed length")
        << 7u << 20000 << 9
        << QStringList{"b", "a", "ab", "", "abc", "B", "13800", "1380013", "13800130"};
}

void tst_NumberEngineEquivalence::mergeMatchesLiteralHeapSort()
{
    QFETCH(quint32, seed);
    QFETCH(int, entries);
    QFETCH(int, segments);
    QFETCH(QStringList, pool);

    // Two suffixes per entry at most, numbered so that the order of equal entries shows.
    Entries input = randomEntries(seed, entries, segments, 1, 10000, 0, pool);
    // Each entry ends up with exactly two suffixes, the second its own index, so any reordering of
    // equal segments shows in the compared lists; the random draw only supplies the segments.
    for (int i = 0; i < input.numbers.size(); ++i)
        input.numbers[i] = QStringList{suffixText(i % 10000), QString::number(i)};

    Entries sorted = input;
    ReferenceHeapSort::sort(sorted.segments, sorted.numbers);
    auto sortedModel = makeModel(input);
    sortedModel->quickSortSegment();
    QVERIFY(sortedModel->getSegments() == sorted.segments);
    QVERIFY(sortedModel->getNumbers() == sorted.numbers);

    Entries merged = sorted;
    const ProgressPairs pairs = thinned(literalJoin(merged), entries);
    auto mergedModel = makeModel(input);
    QCOMPARE(recordMergeProgress(*mergedModel), pairs);
    QVERIFY(mergedModel->getSegments() == merged.segments);
    QVERIFY(mergedModel->getNumbers() == merged.numbers);
    // Each entry contributes two rows, so the count is twice the entries.
    QCOMPARE(mergedModel->getCount(), entries * 2);
    // Rows are found through the joined lists' running totals: about 100 of them, the last
    // among them.
    int rows = 0;
    for (const QStringList &suffixes : merged.numbers)
        rows += suffixes.size();
    // Checks every step-th row; for example, 60000 rows give a step of 618, about 98 rows, plus
    // the last row.
    const int step = qMax(1, rows / 97);
    int row = 0;
    for (int i = 0; i < merged.segments.size(); ++i) {
        for (const QString &suffix : merged.numbers.at(i)) {
            if (row % step == 0 || row == rows - 1)
                QCOMPARE(mergedModel->getNumber(row), merged.segments.at(i) + suffix);
            ++row;
        }
    }
}

void tst_NumberEngineEquivalence::processingMatchesPlainSteps_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("segments");
    QTest::addColumn<int>("maxSuffixes");
    QTest::addColumn<int>("suffixRange");
    QTest::addColumn<int>("oddEvery");
    QTest::addColumn<QStringList>("pool");

    const QStringList digits;
    const QStringList mixed = {"1380013", "1420000", "138001", "13800130", "abcdefg",
                               "1390000", QString::fromUtf8("１３８００１３")};
    // Each input is repeated for every type, so reference() builds it only once.
    for (int type : {0, 1, 2, 3, 4, 7}) {
        auto row = [type](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(QStringLiteral("type %1, %2").arg(type).arg(name)));
        };
        row("as an import leaves them") << type << 11u << 30000 << 2000 << 2 << 10000 << 0
                                        << digits;
        row("tie-heavy, long lists") << type << 12u << 8000 << 3 << 30 << 10000 << 0 << digits;
        row("many repeats") << type << 13u << 20000 << 40 << 3 << 50 << 0 << digits;
        row("odd suffixes") << type << 14u << 6000 << 20 << 4 << 300 << 7 << digits;
        row("odd segments") << type << 15u << 5000 << 7 << 3 << 500 << 0 << mixed;
        // Crosses the 99999 boundary where the merge and processing weights become 50 each.
        row("over 100000 entries") << type << 16u << 110000 << 500 << 1 << 10000 << 0 << digits;
        row("one entry") << type << 17u << 1 << 1 << 3 << 10 << 0 << digits;
        // Zero entries: no merge pairs, and the black list still has one entry.
        row("empty") << type << 18u << 0 << 1 << 1 << 10 << 0 << digits;
    }
}

void tst_NumberEngineEquivalence::processingMatchesPlainSteps()
{
    QFETCH(int, type);
    QFETCH(quint32, seed);
    QFETCH(int, entries);
    QFETCH(int, segments);
    QFETCH(int, maxSuffixes);
    QFETCH(int, suffixRange);
    QFETCH(int, oddEvery);
    QFETCH(QStringList, pool);

    const Reference &plain =
        reference(seed, entries, segments, maxSuffixes, suffixRange, oddEvery, pool);
    const Entries &input = plain.input;
    const Entries &black = plain.black;

    // The reference runs first and from cached data, so the worker's run starts from the same
    // input.
    ReferenceProcessor processor(entries, plain.merged, type);
    const QList<Progress> expectedProgress = processor.run(plain.preparedBlack);
    const Entries expected = processor.result();

    const auto source = makeModel(input);
    const auto blackModel = makeModel(black);
    const ProcessRun run = process(source.get(), type, blackModel.get());

    QVERIFY(run.model);
    // The sizes are compared first so a mismatch prints the two counts.
    QCOMPARE(run.model->getSegments().size(), expected.segments.size());
    QVERIFY(run.model->getSegments() == expected.segments);
    QVERIFY(run.model->getNumbers() == expected.numbers);
    QCOMPARE(run.progress, expectedProgress);
    // The source and the black list are only read.
    QVERIFY(source->getSegments() == input.segments);
    QVERIFY(source->getNumbers() == input.numbers);
    QVERIFY(blackModel->getNumbers() == black.numbers);
}

void tst_NumberEngineEquivalence::progressOfEveryType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");

    // Recorded from the worker: 2200 entries give the join a weight of 1.
    const QString stepped = QStringLiteral("max 100, 0 x1100, 1 x2, 2 .. 100, max 1, 1");
    QTest::newRow("sort") << 0 << stepped;
    QTest::newRow("de-duplicate") << 1 << stepped;
    QTest::newRow("black list") << 2 << stepped;
    // Shuffling adds no processing progress: only the join's steps and the final pair.
    QTest::newRow("shuffle value") << 3 << "max 100, 0 x1100, 1, max 1, 1";
    QTest::newRow("clear non-mobile") << 4 << stepped;
}

void tst_NumberEngineEquivalence::progressOfEveryType()
{
    QFETCH(int, type);
    QFETCH(QString, expected);

    // 2200 entries over 1100 segments: the join reports its steps (every second one) at 0
    // up to its last at its weight of 1; the processing step runs on from there.
    Entries input;
    // Segments 1389999 down to 1388900 each appear twice, at i and i + 1100, in descending order,
    // so the join must sort. Of the 1101 sent pairs, 1100 scale to 0 and the last to 1.
    for (int i = 0; i < 2200; ++i) {
        input.segments.append(QString::number(1389999 - i % 1100));
        input.numbers.append(QStringList{suffixText(i), suffixText(9999 - i)});
    }
    Entries black;
    for (int i = 0; i < 1100; ++i) {
        black.segments.append(QString::number(1389999 - i));
        black.numbers.append(QStringList{suffixText(i)});
    }
    const auto source = makeModel(input);
    const auto blackModel = makeModel(black);
    const ProcessRun run = process(source.get(), type, blackModel.get());

    // Runs of equal values and runs counting up by one are written compactly.
    QStringList items;
    const QList<Progress> &progress = run.progress;
    // Maxima are never compacted. Runs of equal values print as "v xN". A run rising by one prints
    // as "a .. b" only from three values up; two rising values stay separate.
    for (int i = 0; i < progress.size();) {
        const Progress p = progress.at(i);
        if (p.max) {
            items.append(QStringLiteral("max %1").arg(p.value));
            ++i;
            continue;
        }
        int end = i + 1;
        while (end < progress.size() && progress.at(end) == p)
            ++end;
        if (end - i > 1) {
            items.append(QStringLiteral("%1 x%2").arg(p.value).arg(end - i));
            i = end;
            continue;
        }
        // Only reached for a value that differs from its successor, so the rising run begins at p.
        while (end < progress.size() && !progress.at(end).max
               && progress.at(end).value == progress.at(end - 1).value + 1)
            ++end;
        if (end - i > 2) {
            items.append(QStringLiteral("%1 .. %2").arg(p.value).arg(progress.at(end - 1).value));
            i = end;
        } else {
            items.append(QString::number(p.value));
            ++i;
        }
    }
    QCOMPARE(items.join(QStringLiteral(", ")), expected);
}

void tst_NumberEngineEquivalence::deletingLargeModelKeepsSharedCopies()
{
    // Large contents are released on another thread; copies taken before stay whole.
    const Entries input = randomEntries(21, 150000, 400, 2, 10000);
    auto model = makeModel(input);
    const QStringList segments = model->getSegments();
    const QList<QStringList> numbers = model->getNumbers();
    model.reset();
    // Waits for the global pool to finish, bounded by the test's remaining time, before checking
    // the copies.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(TestBound::remainingMs()));
    QVERIFY(segments == input.segments);
    QVERIFY(numbers == input.numbers);
}

QTEST_GUILESS_MAIN(tst_NumberEngineEquivalence)

#include "tst_NumberEngineEquivalence.moc"
