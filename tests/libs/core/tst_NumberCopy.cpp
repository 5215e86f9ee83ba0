/*
 * Runs a NumberCopy worker over a NumberListModel and checks the text it emits and its progress.
 * copy wires WorkerLoop to collect the progress maximum and values and to quit on numberCopyed,
 * keeping the text. text checks that rows follow the model's order index, each full number being
 * segment plus suffix followed by "\r\n". progressAboutFiftyTimes checks how often progress is
 * reported over 1230 rows.
 */
#include "WorkerLoop.h"

#include <core/engine/NumberCopy.h>
#include <core/engine/NumberListModel.h>

#include <QtTest>

namespace {

struct Run
{
    QString text;
    QList<int> maxima;
    QList<int> progress;
    int results = 0;
};

Run copy(NumberListModel *source)
{
    Run run;
    NumberCopy worker(source);
    WorkerLoop loop(worker);
    loop.collectProgress(run.maxima, run.progress);
    loop.quitOn(&NumberCopy::numberCopyed, [&run](const QString &text) {
        ++run.results;
        run.text = text;
    });
    loop.exec();
    return run;
}

} // namespace

class tst_NumberCopy : public QObject
{
    Q_OBJECT

private slots:
    void text_data();
    void text();
    void progressAboutFiftyTimes();
};

void tst_NumberCopy::text_data()
{
    QTest::addColumn<QList<int>>("order");
    QTest::addColumn<QString>("expected");

    // Row 0 is "1380013" + "8000" = 13800138000. The order index 2, 0, 1 in the next row puts
    // 13900000005 first.
    QTest::newRow("storage order") << QList<int>{0, 1, 2}
                                   << "13800138000\r\n13800138001\r\n13900000005\r\n";
    QTest::newRow("display order") << QList<int>{2, 0, 1}
                                   << "13900000005\r\n13800138000\r\n13800138001\r\n";
    // With no numbers, the text is empty, the maximum is 0 and the last progress value is 0.
    QTest::newRow("empty") << QList<int>() << QString();
}

void tst_NumberCopy::text()
{
    QFETCH(QList<int>, order);
    QFETCH(QString, expected);

    NumberListModel model;
    if (!order.isEmpty()) {
        model.setNumberList({QStringLiteral("1380013"), QStringLiteral("1390000")},
                            {{QStringLiteral("8000"), QStringLiteral("8001")},
                             {QStringLiteral("0005")}});
        model.setOrderIndex(order);
    }
    const Run run = copy(&model);

    QCOMPARE(run.results, 1);
    QCOMPARE(run.text, expected);
    QCOMPARE(run.maxima, QList<int>{order.size()});
    QCOMPARE(run.progress.last(), order.size());
    // The list itself is not changed.
    QCOMPARE(model.getOrderIndex(), order);
}

void tst_NumberCopy::progressAboutFiftyTimes()
{
    QStringList segments;
    QList<QStringList> numbers;
    for (int s = 0; s < 10; ++s) {
        segments.append(QString::number(1380000 + s));
        numbers.append(QStringList());
        for (int i = 0; i < 123; ++i)
            numbers.last().append(QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')));
    }
    NumberListModel model;
    model.setNumberList(segments, numbers);
    const Run run = copy(&model);

    // 10 segments of 123 suffixes give 1230 rows, each 11 digits plus "\r\n" for 13 characters.
    QCOMPARE(run.text.size(), 1230 * 13);
    // The last segment is 1380009 and its last suffix is 0122.
    QVERIFY(run.text.endsWith(QLatin1String("13800090122\r\n")));
    // Every 24th row (1230 / 50), the last row, and the count once more.
    QCOMPARE(run.progress.size(), 1230 / 24 + 2);
    // That is 51 + 2 = 53 signals, and their values never go down.
    QVERIFY(std::is_sorted(run.progress.cbegin(), run.progress.cend()));
    QCOMPARE(run.progress.last(), 1230);
}

QTEST_GUILESS_MAIN(tst_NumberCopy)

#include "tst_NumberCopy.moc"
