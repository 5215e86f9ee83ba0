/*
 * Runs a NumberBuild worker through WorkerLoop and checks the model it emits and its progress
 * signals. runBuild sets the segments, regular expressions and optional relation, collects the
 * progress maximum and values, counts results, takes ownership of the emitted model and aborts the
 * worker from the result handler. build checks that every segment gets the same suffixes, with the
 * count and bounds each row gives, and that progress walks the 10000 four-digit suffixes once.
 * abortEndsWithoutResult checks that an abort before the start emits nothing.
 */
#include "WorkerLoop.h"

#include <core/engine/NumberBuild.h>
#include <core/engine/NumberListModel.h>

#include <QtTest>

#include <memory>

namespace {

struct Run
{
    // Owns the emitted model, so it is deleted when the Run goes out of scope.
    std::unique_ptr<NumberListModel> model;
    QList<int> maxima;
    QList<int> progress;
    int results = 0;
    // Progress signals that came after the result.
    int late = 0;
};

// A relation below 0 leaves setRelation uncalled, so the worker's default is tested.
Run runBuild(const QStringList &segments, const QStringList &expressions, int relation,
          bool abortFirst = false)
{
    Run run;
    NumberBuild worker;
    worker.setList(segments);
    worker.setRegList(expressions);
    if (relation >= 0)
        worker.setRelation(relation);
    WorkerLoop loop(worker);
    loop.collectProgress(run.maxima, run.progress);
    // Each progress signal adds the number of results so far, so late stays 0 only if no progress
    // follows numberBuilt.
    loop.on(&NumberBuild::progressUpdated, [&run](int) { run.late += run.results; });
    loop.quitOn(&NumberBuild::numberBuilt, [&](NumberListModel *model) {
        ++run.results;
        run.model.reset(model);
        // As the scheme builder does.
        worker.abort();
    });
    loop.exec(abortFirst ? WorkerAbort::BeforeStart : WorkerAbort::None);
    return run;
}

} // namespace

class tst_NumberBuild : public QObject
{
    Q_OBJECT

private slots:
    void build_data();
    void build();
    void abortEndsWithoutResult();
};

void tst_NumberBuild::build_data()
{
    QTest::addColumn<QStringList>("expressions");
    QTest::addColumn<int>("relation");
    QTest::addColumn<int>("perSegment");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");

    // "\d{3}8" matches the 1000 suffixes ending in 8 and "6\d{3}" the 1000 beginning with 6. AND
    // leaves the 100 of the form 6xx8 (6008 to 6998); OR gives 1000 + 1000 - 100 = 1900 (0008 to
    // 9998).
    const QStringList rules{"\\d{3}8", "6\\d{3}"};
    QTest::newRow("AND of no rule takes every suffix")
        << QStringList() << 0 << 10000 << "0000" << "9999";
    QTest::newRow("relation 0 unless set") << QStringList() << -1 << 10000 << "0000" << "9999";
    QTest::newRow("OR of no rule takes none") << QStringList() << 1 << 0 << "" << "";
    QTest::newRow("AND of two rules") << rules << 0 << 100 << "6008" << "6998";
    QTest::newRow("OR of two rules") << rules << 1 << 1900 << "0008" << "9998";
    QTest::newRow("AND with an invalid rule takes none")
        << QStringList{"\\d{4}", "[12"} << 0 << 0 << "" << "";
    QTest::newRow("OR with an invalid rule takes the others")
        << QStringList{"[12", "\\d{3}8"} << 1 << 1000 << "0008" << "9998";
    // "1380\d{4}" needs eight digits, so it matches no four-digit suffix and the OR takes all
    // 10000 through "\d{4}".
    QTest::newRow("rules see the suffix only") << QStringList{"1380\\d{4}", "\\d{4}"} << 1
                                               << 10000 << "0000" << "9999";
}

void tst_NumberBuild::build()
{
    QFETCH(QStringList, expressions);
    QFETCH(int, relation);
    QFETCH(int, perSegment);
    QFETCH(QString, first);
    QFETCH(QString, last);

    // 1500000 appears twice, and both entries are kept in the model's segments.
    const QStringList segments{"1500000", "1380013", "1500000"};
    const Run run = runBuild(segments, expressions, relation);

    QCOMPARE(run.results, 1);
    // No parent and the test's thread confirm that the model handed over is owned by the receiver.
    QCOMPARE(run.model->parent(), nullptr);
    QCOMPARE(run.model->thread(), QThread::currentThread());
    QCOMPARE(run.model->getSegments(), segments);
    const QList<QStringList> numbers = run.model->getNumbers();
    for (const QStringList &suffixes : numbers) {
        QCOMPARE(suffixes, numbers.first());
        QCOMPARE(suffixes.size(), perSegment);
    }
    if (perSegment > 0) {
        QCOMPARE(numbers.first().first(), first);
        QCOMPARE(numbers.first().last(), last);
    }
    if (relation == 0 && !expressions.isEmpty()) {
        for (const QString &suffix : numbers.first())
            QVERIFY(suffix.startsWith(QLatin1Char('6')) && suffix.endsWith(QLatin1Char('8')));
    }
    // For example, three segments times 100 for the AND of two rules gives 300.
    QCOMPARE(run.model->getCount(), segments.size() * perSegment);

    // 10000 steps in all, 0 to 9999 against 9999, whatever the number of segments, and none
    // after the result.
    QCOMPARE(run.maxima, QList<int>{9999});
    QCOMPARE(run.progress.size(), 10000);
    for (int i = 0; i < run.progress.size(); ++i)
        QCOMPARE(run.progress.at(i), i);
    QCOMPARE(run.late, 0);
}

void tst_NumberBuild::abortEndsWithoutResult()
{
    // Aborted before the start, the worker never emits, so the model stays null.
    const Run run = runBuild({QStringLiteral("1500000")}, {}, 0, true);
    QCOMPARE(run.results, 0);
    QVERIFY(run.model == nullptr);
}

QTEST_GUILESS_MAIN(tst_NumberBuild)

#include "tst_NumberBuild.moc"
