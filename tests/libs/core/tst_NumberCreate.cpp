/*
 * Runs NumberCreate on a source NumberListModel with new segments and a multimap of filters, and
 * checks the model it emits. runCreate sets an optional filter type, the filters and the segments,
 * collects progress and takes ownership of the emitted model. create checks that each new segment
 * gets, in ascending order, exactly the four-digit suffixes that some filter under key 0 matches,
 * and that the source's entries follow unchanged with one progress step per segment. The other
 * tests check an abort before the start and that the filter type leaves the result unchanged.
 */
#include "WorkerLoop.h"

#include <core/engine/NumberCreate.h>
#include <core/engine/NumberListModel.h>

#include <QtTest>

#include <memory>
#include <optional>

namespace {

struct Run
{
    std::unique_ptr<NumberListModel> model;
    QList<int> maxima;
    QList<int> progress;
    int results = 0;
};

// The source may be nullptr, as in the abort and filter type tests. Without filterType,
// setFilterType is not called.
Run runCreate(NumberListModel *source, const QStringList &segments,
           const QMultiMap<int, QString> &filters, bool abortFirst = false,
           std::optional<int> filterType = std::nullopt)
{
    Run run;
    NumberCreate worker(source);
    if (filterType)
        worker.setFilterType(*filterType);
    worker.setFilters(filters);
    worker.setSegments(segments);
    WorkerLoop loop(worker);
    loop.collectProgress(run.maxima, run.progress);
    loop.quitOn(&NumberCreate::numberCreated, [&run](NumberListModel *model) {
        ++run.results;
        run.model.reset(model);
    });
    loop.exec(abortFirst ? WorkerAbort::BeforeStart : WorkerAbort::None);
    return run;
}

// Every suffix from "0000" to "9999" in ascending order, the full set that "\d{4}" should give.
QStringList allSuffixes()
{
    QStringList suffixes;
    for (int value = 0; value < 10000; ++value)
        suffixes.append(QStringLiteral("%1").arg(value, 4, 10, QLatin1Char('0')));
    return suffixes;
}

} // namespace

class tst_NumberCreate : public QObject
{
    Q_OBJECT

private slots:
    void create_data();
    void create();
    void abortEndsWithoutResult();
    void filterTypeChangesNoResult_data();
    void filterTypeChangesNoResult();
};

void tst_NumberCreate::create_data()
{
    QTest::addColumn<QStringList>("segments");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<int>("perSegment");

    const QStringList two{"1500000", "1510000"};
    QTest::newRow("every suffix into two segments") << two << QList<int>{0}
                                                    << QStringList{"\\d{4}"} << 10000;
    // Only key 0 is used, so "\d{4}" under key 1 gives nothing.
    QTest::newRow("filters under other keys are not used")
        << two << QList<int>{1} << QStringList{"\\d{4}"} << 0;
    // The key 0 filters give 1000 + 1000 - 100 = 1900. The "\d{4}" under key 1 would give 10000 if
    // it were used.
    QTest::newRow("any filter under key 0 adds")
        << two << QList<int>{0, 0, 1} << QStringList{"\\d{3}8", "6\\d{3}", "\\d{4}"} << 1900;
    QTest::newRow("an invalid filter adds nothing")
        << two << QList<int>{0} << QStringList{"(\\d{4}"} << 0;
    // 1380013 is already in the source, so the result lists it twice: once generated, once from
    // the source.
    QTest::newRow("a segment the list holds is listed twice")
        << QStringList{"1380013"} << QList<int>{0} << QStringList{"\\d{3}0"} << 1000;
    // With no segments, the per-segment checks do not run, the maximum is 0 and no progress values
    // are collected.
    QTest::newRow("no segments") << QStringList() << QList<int>{0} << QStringList{"\\d{4}"}
                                 << 10000;
}

void tst_NumberCreate::create()
{
    QFETCH(QStringList, segments);
    QFETCH(QList<int>, keys);
    QFETCH(QStringList, filters);
    QFETCH(int, perSegment);

    NumberListModel source;
    // The source's suffixes 0002, 0001 are not sorted, and the result still holds them in that
    // order.
    source.setNumberList({QStringLiteral("1380013"), QStringLiteral("1390000")},
                         {{QStringLiteral("0002"), QStringLiteral("0001")},
                          {QStringLiteral("0003")}});
    QMultiMap<int, QString> filterMap;
    for (int i = 0; i < keys.size(); ++i)
        filterMap.insert(keys.at(i), filters.at(i));
    const Run run = runCreate(&source, segments, filterMap);

    QCOMPARE(run.results, 1);
    QCOMPARE(run.model->parent(), nullptr);
    QCOMPARE(run.model->thread(), QThread::currentThread());
    // The generated segments come first, then the list's own entries as they were.
    QCOMPARE(run.model->getSegments(), segments + source.getSegments());
    const QList<QStringList> numbers = run.model->getNumbers();
    for (int i = 0; i < segments.size(); ++i) {
        QCOMPARE(numbers.at(i).size(), perSegment);
        QVERIFY(std::is_sorted(numbers.at(i).cbegin(), numbers.at(i).cend()));
        for (const QString &suffix : numbers.at(i)) {
            bool matches = false;
            // A suffix passes if any key 0 filter matches it in full.
            for (int f = 0; f < keys.size(); ++f)
                matches = matches || (keys.at(f) == 0 && QRegExp(filters.at(f)).exactMatch(suffix));
            QVERIFY2(matches, qPrintable(suffix));
        }
    }
    if (perSegment == 10000 && !segments.isEmpty())
        QCOMPARE(numbers.first(), allSuffixes());
    QCOMPARE(numbers.mid(segments.size()), source.getNumbers());
    QCOMPARE(run.model->getCount(), segments.size() * perSegment + source.getCount());
    // For two segments of 10000 plus the source's 3 numbers, the count is 20003 and the last order
    // index is 20002.
    QCOMPARE(run.model->getOrderIndex().last(), run.model->getCount() - 1);

    // One step per generated segment: two segments give a maximum of 2 and progress values 1, 2.
    QCOMPARE(run.maxima, QList<int>{segments.size()});
    QList<int> steps;
    for (int i = 1; i <= segments.size(); ++i)
        steps.append(i);
    QCOMPARE(run.progress, steps);
}

void tst_NumberCreate::abortEndsWithoutResult()
{
    QMultiMap<int, QString> filters;
    filters.insert(0, QStringLiteral("\\d{4}"));
    const Run run = runCreate(nullptr, {QStringLiteral("1500000")}, filters, true);
    QCOMPARE(run.results, 0);
}

void tst_NumberCreate::filterTypeChangesNoResult_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("0") << 0;
    QTest::newRow("1") << 1;
    QTest::newRow("negative") << -1;
}

// The type is stored; the generation reads only the filters.
void tst_NumberCreate::filterTypeChangesNoResult()
{
    QFETCH(int, type);
    QMultiMap<int, QString> filters;
    filters.insert(0, QStringLiteral("\\d{3}8"));
    // The run without a type is the reference that the typed run must match in segments, numbers
    // and progress.
    const Run plain = runCreate(nullptr, {QStringLiteral("1500000")}, filters);
    const Run typed = runCreate(nullptr, {QStringLiteral("1500000")}, filters, false, type);
    QCOMPARE(typed.results, 1);
    QCOMPARE(typed.model->getSegments(), plain.model->getSegments());
    QCOMPARE(typed.model->getNumbers(), plain.model->getNumbers());
    QCOMPARE(typed.progress, plain.progress);
}

QTEST_GUILESS_MAIN(tst_NumberCreate)

#include "tst_NumberCreate.moc"
