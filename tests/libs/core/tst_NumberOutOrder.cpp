/*
 * Tests NumberOutOrder, which delivers a new NumberListModel with the same segments and numbers as
 * its source but a shuffled display order. shuffle runs the worker in a WorkerLoop, keeps the
 * model from numberProcessed and records progress. The cases check that the order is a
 * permutation, that every number reaches every row at a rate a chi-square bound accepts, that a
 * shuffled model can be shuffled again, and that an abort before the first step still delivers the
 * starting order.
 */
#include "DebugCapture.h"
#include "WorkerLoop.h"

#include <core/engine/NumberListModel.h>
#include <core/engine/NumberOutOrder.h>

#include <QtTest>

#include <memory>

namespace {

// Result of one shuffle: the delivered model (owned), the progress maxima and values, and how many
// numberProcessed emissions arrived.
struct Run
{
    std::unique_ptr<NumberListModel> model;
    QList<int> maxima;
    QList<int> progress;
    int results = 0;
};

Run shuffle(NumberListModel *source, bool abortFirst = false)
{
    Run run;
    NumberOutOrder worker(source);
    WorkerLoop loop(worker);
    loop.collectProgress(run.maxima, run.progress);
    loop.quitOn(&NumberOutOrder::numberProcessed, [&run](NumberListModel *model) {
        ++run.results;
        run.model.reset(model);
    });
    // BeforeStart aborts before the worker takes a step, yet the tests still expect one result.
    loop.exec(abortFirst ? WorkerAbort::BeforeStart : WorkerAbort::None);
    return run;
}

// getNumber follows the display order, so two models with equal storage but different orders give
// different lists.
QStringList shownNumbers(const NumberListModel &model)
{
    QStringList numbers;
    for (int row = 0; row < model.getCount(); ++row)
        numbers.append(model.getNumber(row));
    return numbers;
}

// count numbers over a few segments, some repeated.
void fill(NumberListModel &model, int count)
{
    // A new segment starts at every seventh number, beginning at i = 0, so numbers.last() always
    // exists. The suffix is i except where i % 5 == 4, which gives 0004; with count 20, segment
    // 1380014 holds 0004 for both i = 14 and i = 19.
    QStringList segments;
    QList<QStringList> numbers;
    for (int i = 0; i < count; ++i) {
        if (i % 7 == 0) {
            segments.append(QString::number(1380000 + i));
            numbers.append(QStringList());
        }
        const int suffix = i % 5 == 4 ? 4 : i;
        numbers.last().append(QStringLiteral("%1").arg(suffix, 4, 10, QLatin1Char('0')));
    }
    model.setNumberList(segments, numbers);
}

} // namespace

class tst_NumberOutOrder : public QObject
{
    Q_OBJECT

private slots:
    void resultIsPermutation_data();
    void resultIsPermutation();
    void everyPositionIsReached_data();
    void everyPositionIsReached();
    void shuffledOrderIsShuffledAgain();
    void abortStillDelivers();
};

void tst_NumberOutOrder::resultIsPermutation_data()
{
    QTest::addColumn<int>("count");

    for (int count : {0, 1, 2, 3, 1000})
        QTest::newRow(qPrintable(QString::number(count))) << count;
}

void tst_NumberOutOrder::resultIsPermutation()
{
    QFETCH(int, count);

    NumberListModel source;
    fill(source, count);
    // Taken before the run, so it can later show both that the result reuses these indices and
    // that the source's own order is left alone.
    const QList<int> sourceOrder = source.getOrderIndex();
    const Run run = shuffle(&source);

    QCOMPARE(run.results, 1);
    QCOMPARE(run.model->parent(), nullptr);
    QCOMPARE(run.model->thread(), QThread::currentThread());
    // Same storage, same numbers, a new display order that is a permutation.
    QCOMPARE(run.model->getSegments(), source.getSegments());
    QCOMPARE(run.model->getNumbers(), source.getNumbers());
    // Sorted, the new order must equal the source's order, so each index appears exactly once.
    QList<int> order = run.model->getOrderIndex();
    std::sort(order.begin(), order.end());
    QCOMPARE(order, sourceOrder);
    QStringList shown = shownNumbers(*run.model);
    QStringList expected = shownNumbers(source);
    shown.sort();
    expected.sort();
    QCOMPARE(shown, expected);
    QCOMPARE(source.getOrderIndex(), sourceOrder);

    // The maximum equals the number count and progress counts steps from 1 to count; an empty
    // model reports no steps.
    QCOMPARE(run.maxima, QList<int>{count});
    if (count == 0) {
        QVERIFY(run.progress.isEmpty());
    } else {
        QCOMPARE(run.progress.first(), 1);
        QCOMPARE(run.progress.last(), count);
    }
}

void tst_NumberOutOrder::everyPositionIsReached_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("runs");
    // Over the count x count table of rows and numbers, Pearson's statistic of a uniform
    // shuffle is about count / (count - 1) times a chi-square with (count - 1)^2 degrees of
    // freedom; the limit is that multiple of the value exceeded once in 10^9.
    QTest::addColumn<double>("limit");

    QTest::newRow("two numbers") << 2 << 400 << 2 * 37.3;
    QTest::newRow("four numbers") << 4 << 2000 << 4.0 / 3 * 63.5;
}

void tst_NumberOutOrder::everyPositionIsReached()
{
    QFETCH(int, count);
    QFETCH(int, runs);
    QFETCH(double, limit);

    NumberListModel source;
    fill(source, count);
    // Keeps the many runs from flooding the log with the workers' lines.
    const DebugCapture quiet;
    // seen[p * count + n]: how often number n was shown at row p.
    QVector<int> seen(count * count);
    for (int i = 0; i < runs; ++i) {
        const Run run = shuffle(&source);
        // order.at(row) is the storage index shown at that row, and with fill it identifies number
        // n.
        const QList<int> order = run.model->getOrderIndex();
        for (int row = 0; row < count; ++row)
            ++seen[row * count + order.at(row)];
    }
    // Each cell expects runs / count hits: 400 runs over 2 numbers give 200 per cell, and 2000
    // runs over 4 give 500.
    const double expected = double(runs) / count;
    double chiSquare = 0;
    for (int cell : qAsConst(seen)) {
        // A zero cell fails outright, because every number must be able to reach every row.
        QVERIFY2(cell > 0, "a number never reached a row");
        chiSquare += (cell - expected) * (cell - expected) / expected;
    }
    QVERIFY2(chiSquare < limit, qPrintable(QStringLiteral("chi-square %1").arg(chiSquare)));
}

void tst_NumberOutOrder::shuffledOrderIsShuffledAgain()
{
    NumberListModel source;
    fill(source, 50);
    const Run first = shuffle(&source);
    // first keeps its model alive while that model serves as the second run's source.
    const Run second = shuffle(first.model.get());

    QList<int> order = second.model->getOrderIndex();
    std::sort(order.begin(), order.end());
    QCOMPARE(order, source.getOrderIndex());
    QCOMPARE(second.model->getNumbers(), source.getNumbers());
}

void tst_NumberOutOrder::abortStillDelivers()
{
    NumberListModel source;
    fill(source, 20);
    // The reversed order, 19 down to 0, is what the aborted run must hand back unchanged.
    source.setOrderIndex([] {
        QList<int> reversed;
        for (int i = 19; i >= 0; --i)
            reversed.append(i);
        return reversed;
    }());
    const Run run = shuffle(&source, true);

    // Stopped before the first step: the display order it started from.
    QCOMPARE(run.results, 1);
    QCOMPARE(run.model->getOrderIndex(), source.getOrderIndex());
    QCOMPARE(shownNumbers(*run.model), shownNumbers(source));
}

QTEST_GUILESS_MAIN(tst_NumberOutOrder)

#include "tst_NumberOutOrder.moc"
