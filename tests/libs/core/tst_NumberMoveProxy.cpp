/*
 * Tests NumberMoveProxy, which splits a source NumberListModel's numbers into a new staying model
 * and a new destination model, by move type: 0 moves every segment, 1 moves numbers that match all
 * expressions, and 2 moves numbers within a text range. Each case builds its models from compact
 * "segment:suffix" text with setEntries. It runs the proxy to completion through runMove inside a
 * WorkerLoop, then turns the delivered models back into text with entries and compares them with
 * the expected text, sorted where batch order is free. runMove also counts worker children from
 * their destruction log lines and collects progress, so batching, aborting and progress are
 * checked alongside the move results.
 */
#include "DebugCapture.h"
#include "WorkerLoop.h"

#include <core/engine/NumberListModel.h>
#include <core/engine/NumberMoveProxy.h>
#include <core/engine/NumberReg.h>

#include <QtTest>

#include <memory>

namespace {

// Entries written as "segment:suffix,suffix;segment:" (a segment without numbers ends in ":").
void setEntries(NumberListModel &model, const QString &text)
{
    // Parallel lists in which segments[i] owns numbers[i]. An entry such as "1500000:" gives a
    // segment with an empty suffix list, and empty text gives an empty model.
    QStringList segments;
    QList<QStringList> numbers;
    for (const QString &entry : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int colon = entry.indexOf(QLatin1Char(':'));
        segments.append(entry.left(colon));
        numbers.append(entry.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts));
    }
    model.setNumberList(segments, numbers);
}

// Inverse of setEntries: one "segment:suffixes" string per stored segment, in storage order. A
// segment without numbers reads like "1500000:", and a segment stored twice gives two strings.
QStringList entries(const NumberListModel &model)
{
    QStringList list;
    const QStringList segments = model.getSegments();
    const QList<QStringList> numbers = model.getNumbers();
    for (int i = 0; i < segments.size(); ++i)
        list.append(segments.at(i) + QLatin1Char(':') + numbers.at(i).join(QLatin1Char(',')));
    return list;
}

// Works on a copy, so callers can compare contents regardless of the order in which batches were
// appended.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Outcome of one runMove: the models delivered by numberMoved (owned here), the progress maxima
// and values seen by the loop, how many results arrived and how many children logged their
// destruction.
struct Run
{
    std::unique_ptr<NumberListModel> source;
    std::unique_ptr<NumberListModel> destination;
    QList<int> maxima;
    QList<int> progress;
    int results = 0;
    int children = 0;
};

// Inputs for runMove. type is cast to NumberMoveType, and the expressions and range are always
// passed to the proxy, whatever the type.
struct MoveSettings
{
    int type = 0;
    QList<QRegExp> expressions;
    QString low;
    QString high;
    bool abortAtStart = false;
    int batchSize = 0; // 0: not set
};

// Runs one move on the current thread's event loop and returns what it delivered; the moves test
// expects both input models to be left unchanged.
Run runMove(NumberListModel *source, NumberListModel *destination, const MoveSettings &settings)
{
    Run run;
    // Each child writes one line when destroyed.
    DebugCapture capture;
    {
        NumberMoveProxy proxy(source, destination);
        proxy.setMoveType(NumberMoveType(settings.type));
        proxy.setRegexpList(settings.expressions);
        proxy.setRange(settings.low, settings.high);
        // Only a positive batchSize calls the setter, so 0 leaves the proxy's own default in
        // place.
        if (settings.batchSize > 0)
            proxy.setBatchSize(settings.batchSize);
        WorkerLoop loop(proxy);
        loop.collectProgress(run.maxima, run.progress);
        // Each numberMoved emission counts once and hands both new models to the unique_ptrs. A
        // second emission would delete the first pair, which is why the tests assert a single
        // result.
        loop.quitOn(&NumberMoveProxy::numberMoved,
                    [&run](NumberListModel *newSource, NumberListModel *newDestination) {
                        ++run.results;
                        run.source.reset(newSource);
                        run.destination.reset(newDestination);
                    });
        loop.exec(settings.abortAtStart ? WorkerAbort::AfterStart : WorkerAbort::None);
        // Counted while still inside the block, before the proxy is destroyed, so only children
        // already deleted when exec returns are counted.
        run.children = DebugCapture::countEndingWith(capture.lines(),
                                                     QStringLiteral("NumberMove Destroyed."));
    }
    return run;
}

// count segments, each with two numbers.
QString segmentsText(int count)
{
    // Gives numbers such as 13800000001. As text each number lies between "0" and "2", which the
    // range cases use to move everything.
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QStringLiteral("%1:0001,0002").arg(1380000 + i));
    return list.join(QLatin1Char(';'));
}

} // namespace

class tst_NumberMoveProxy : public QObject
{
    Q_OBJECT

private slots:
    void children_data();
    void children();
    void moves_data();
    void moves();
    void allKeepsDisplayOrderIntoEmptyList();
    void abortLeavesNoResultNorThread();
    void batchSizeSetterLeavesBatches_data();
    void batchSizeSetterLeavesBatches();
    void updateProgressCountsOneMoreFinishedChild();
};

void tst_NumberMoveProxy::children_data()
{
    QTest::addColumn<int>("segments");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("children");

    // Expected counts fit batches of segments / 20 segments (at least 1) and one child per batch
    // (at least one child). For example, 21 segments give batches of 1 and 21 children, and 40
    // give batches of 2 and 20 children.
    QTest::newRow("empty source") << 0 << 1 << 1;
    QTest::newRow("1") << 1 << 1 << 1;
    QTest::newRow("20") << 20 << 1 << 20;
    QTest::newRow("21") << 21 << 2 << 21;
    QTest::newRow("39") << 39 << 1 << 39;
    QTest::newRow("40") << 40 << 1 << 20;
    // 59 / 20 = 2 per batch gives 30 children, the last holding one segment. 380 / 20 = 19 gives
    // exactly 20 children, and 399 / 20 = 19 gives 21 batches of 19.
    QTest::newRow("59") << 59 << 2 << 30;
    QTest::newRow("380") << 380 << 1 << 20;
    QTest::newRow("399") << 399 << 1 << 21;
    // Type 0 expects a single child for all 59 segments, whatever the batch rule above gives.
    QTest::newRow("all numbers in one child") << 59 << 0 << 1;
}

void tst_NumberMoveProxy::children()
{
    QFETCH(int, segments);
    QFETCH(int, type);
    QFETCH(int, children);

    NumberListModel source;
    NumberListModel destination;
    setEntries(source, segmentsText(segments));
    MoveSettings settings;
    settings.type = type;
    settings.low = QStringLiteral("0");
    settings.high = QStringLiteral("2");
    // As text, "0" is below and "2" above every number, so type 2 moves all of them. Type 1 gets
    // no expressions, so it moves all of them too.
    const Run run = runMove(&source, &destination, settings);

    QCOMPARE(run.results, 1);
    QCOMPARE(run.children, children);
    // Every number moved, whatever the batches.
    QCOMPARE(run.source->getCount(), 0);
    // The local source is unchanged, so its entries are exactly what the destination should hold;
    // sorting allows any batch order.
    QCOMPARE(sorted(entries(*run.destination)), sorted(entries(source)));
    // Progress uses a 0 to 100 scale whatever the number of children, and it ends at 100.
    QCOMPARE(run.maxima, QList<int>{100});
    QCOMPARE(run.progress.last(), 100);
    for (int value : run.progress)
        QVERIFY(value >= 0 && value <= 100);
}

void tst_NumberMoveProxy::moves_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("expressions");
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("staying");
    QTest::addColumn<QString>("moved");

    // Segment 1500000 has no numbers. The other segments mix numbers that each filter below either
    // keeps or moves.
    const QString mixed = QStringLiteral(
        "1380013:0008,0001,1238;1390000:0008,0018;1500000:;1380014:5558,5550;1860000:0001");
    const QStringList none;

    // Type 0 carries the empty segment 1500000 along with the rest.
    QTest::newRow("all moves every segment, empty ones too")
        << 0 << none << QString() << QString() << mixed << QString() << QString() << mixed;
    QTest::newRow("all into a list: moved first, then the list's own")
        << 0 << none << QString() << QString() << "1380013:0001;1390000:" << "1380013:0002"
        << QString() << "1380013:0001;1390000:;1380013:0002";
    // Under type 1 the empty segment 1500000 appears in neither list: a side lists only the
    // segments that hold numbers on it.
    QTest::newRow("empty expression list moves every number")
        << 1 << none << QString() << QString() << mixed << QString()
        << QString() << "1380013:0008,0001,1238;1390000:0008,0018;1380014:5558,5550;1860000:0001";
    // A number moves only if it matches both expressions. 13800130008 does, 13800130001 fails the
    // ending and 13900000008 fails the prefix.
    QTest::newRow("every expression must match")
        << 1 << QStringList{"138\\d{8}", "\\d{10}8"} << QString() << QString() << mixed
        << QString() << "1380013:0001;1390000:0008,0018;1380014:5550;1860000:0001"
        << "1380013:0008,1238;1380014:5558";
    // The unbalanced "(138" blocks every move, yet the empty segment still drops out.
    QTest::newRow("an invalid expression moves nothing")
        << 1 << QStringList{"\\d{11}", "(138"} << QString() << QString() << mixed << QString()
        << "1380013:0008,0001,1238;1390000:0008,0018;1380014:5558,5550;1860000:0001"
        << QString();
    QTest::newRow("carrier pattern") << 1 << QStringList{"^(1349)[0-9]{7}$"} << QString()
                                     << QString() << "1349000:0001;1348000:0001" << QString()
                                     << "1348000:0001" << "1349000:0001";
    // The carriers' own patterns are answered once per segment: a number whose segment is not
    // 7 characters or whose suffix is not 4 digits is still tested whole.
    const QString mobile = NumberReg::getCMCCReg().pattern();
    // 13400000001 moves, and so does 134000 + 00001, tested whole. 134000012345 has 12 digits and
    // 1340000abcd has letters, so both stay.
    QTest::newRow("carrier of the number type filter")
        << 1 << QStringList{mobile} << QString() << QString()
        << "1340000:0001,12345,abcd;1349000:0001;134000:00001;1380013:0008" << QString()
        << "1340000:12345,abcd;1349000:0001" << "1340000:0001;134000:00001;1380013:0008";
    // 13800130001 fails the second expression, and 13000000008 fails the carrier pattern.
    QTest::newRow("carrier with a number pattern")
        << 1 << QStringList{mobile, "\\d{10}8"} << QString() << QString()
        << "1380013:0008,0001;1300000:0008" << QString() << "1380013:0001;1300000:0008"
        << "1380013:0008";
    // The value filter's positions and the endings within the suffix are digit tests; a number
    // that is not 7 and 4 ASCII digits is still tested by the expression.
    QTest::newRow("value filter by position")
        << 1 << QStringList{"^1\\d8\\d\\d\\d\\d\\d\\d\\d8$"} << QString() << QString()
        << "1380013:0008,0009;1390000:0008;1380:0013008;138001a:0008" << QString()
        << "1380013:0009;1390000:0008;138001a:0008" << "1380013:0008;1380:0013008";
    // Both ending patterns must match, and of the suffixes given only 1111 is expected to satisfy
    // both.
    QTest::newRow("endings within the suffix")
        << 1
        << QStringList{NumberReg::getLastAAA().pattern(), NumberReg::getLastAABB().pattern()}
        << QString() << QString() << "1380013:0111,1111,1122,2111;1380014:011a;1234567:8111"
        << QString() << "1380013:0111,1122,2111;1380014:011a;1234567:8111" << "1380013:1111";
    // 13000005555 has the ending but its segment fails the carrier pattern, and 13800135556 has
    // the carrier but not the ending.
    QTest::newRow("carrier and an ending: the segment alone does not decide")
        << 1 << QStringList{mobile, NumberReg::getLastAAAA().pattern()} << QString() << QString()
        << "1380013:5555,5556;1300000:5555" << QString() << "1380013:5556;1300000:5555"
        << "1380013:5555";
    // The second expression tests the last digit, so 13800135555 moves and 13800135556 stays.
    QTest::newRow("carrier and a value by position")
        << 1 << QStringList{mobile, "^\\d\\d\\d\\d\\d\\d\\d\\d\\d\\d5$"} << QString()
        << QString() << "1380013:5555,5556" << QString() << "1380013:5556" << "1380013:5555";
    // All three must hold: 1300000 fails the carrier pattern and 1580000 fails ^13.
    QTest::newRow("endings with a carrier and a value")
        << 1 << QStringList{mobile, NumberReg::getLastAAAA().pattern(), "^13\\d{9}$"}
        << QString() << QString() << "1380013:5555,5556;1300000:5555;1580000:5555" << QString()
        << "1380013:5556;1300000:5555;1580000:5555" << "1380013:5555";
    // Numbers equal to low or high move, so 0002 and 0011 are inside the range and only 0001 and
    // 0012 stay.
    QTest::newRow("range includes both ends")
        << 2 << none << "13800130002" << "13800130011"
        << "1380013:0001,0002,0003,0004,0005,0006,0007,0008,0009,0010,0011,0012" << QString()
        << "1380013:0001,0012"
        << "1380013:0002,0003,0004,0005,0006,0007,0008,0009,0010,0011";
    QTest::newRow("range low above high moves nothing")
        << 2 << none << "13800130011" << "13800130002" << "1380013:0005" << QString()
        << "1380013:0005" << QString();
    // As text, 13800130001 sorts before "139" and stays, while 13900000001 sorts after it and
    // moves, although numerically both are far above 139.
    QTest::newRow("range compares text")
        << 2 << none << "139" << "19999999999" << "1380013:0001;1390000:0001" << QString()
        << "1380013:0001" << "1390000:0001";
    // 13800130001 starts with low "1380013" and is longer, so it lies above low; it is also a
    // prefix of high "138001300015", so it lies below high. 13800130002 differs from high at its
    // 11th character, '2' against '1', so it lies above high and stays.
    QTest::newRow("range bounds that a number starts with or extends")
        << 2 << none << "1380013" << "138001300015" << "1380013:0001,0002" << QString()
        << "1380013:0002" << "1380013:0001";
    // Moved entries are added as their own segment entry, not merged into the destination's
    // segment of the same name.
    QTest::newRow("a segment in both lists is listed twice")
        << 1 << none << QString() << QString() << "1380013:0001" << "1380013:0002"
        << QString() << "1380013:0001;1380013:0002";
    // With nothing to move, the destination's own entries come back as they were.
    QTest::newRow("empty source") << 1 << none << QString() << QString() << QString()
                                  << "1380013:0002" << QString() << "1380013:0002";
}

void tst_NumberMoveProxy::moves()
{
    QFETCH(int, type);
    QFETCH(QStringList, expressions);
    QFETCH(QString, low);
    QFETCH(QString, high);
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QString, staying);
    QFETCH(QString, moved);

    NumberListModel from;
    NumberListModel to;
    setEntries(from, source);
    setEntries(to, destination);
    MoveSettings settings;
    settings.type = type;
    for (const QString &expression : expressions)
        settings.expressions.append(QRegExp(expression));
    settings.low = low;
    settings.high = high;
    const Run run = runMove(&from, &to, settings);

    QCOMPARE(run.results, 1);
    NumberListModel expectedStaying;
    NumberListModel expectedMoved;
    setEntries(expectedStaying, staying);
    setEntries(expectedMoved, moved);
    // Batches arrive in any order; within one, entries keep their order.
    QCOMPARE(sorted(entries(*run.source)), sorted(entries(expectedStaying)));
    QCOMPARE(sorted(entries(*run.destination)), sorted(entries(expectedMoved)));
    // The destination's own entries follow the moved ones, as they were.
    const QStringList own = entries(to);
    // Compares the last own.size() entries of the result with the original destination in order,
    // which also shows that the moved entries come first.
    QCOMPARE(entries(*run.destination).mid(run.destination->getSegments().size() - own.size()),
             own);
    // Results arrive with no parent and belong to the test thread, so the unique_ptrs can delete
    // them here.
    for (NumberListModel *model : {run.source.get(), run.destination.get()}) {
        QCOMPARE(model->parent(), nullptr);
        QCOMPARE(model->thread(), QThread::currentThread());
    }
    // Neither input changes.
    NumberListModel originalFrom;
    NumberListModel originalTo;
    setEntries(originalFrom, source);
    setEntries(originalTo, destination);
    QCOMPARE(entries(from), entries(originalFrom));
    QCOMPARE(entries(to), entries(originalTo));
}

void tst_NumberMoveProxy::allKeepsDisplayOrderIntoEmptyList()
{
    NumberListModel from;
    setEntries(from, QStringLiteral("1380013:0001,0002;1390000:0003"));
    // Storage holds 13800130001, 13800130002 and 13900000003, and the order {2, 0, 1} shows the
    // last of these first.
    from.setOrderIndex({2, 0, 1});
    NumberListModel emptyList;
    NumberListModel notEmpty;
    setEntries(notEmpty, QStringLiteral("1500000:0009"));
    MoveSettings settings;

    const Run intoEmpty = runMove(&from, &emptyList, settings);
    // Into an empty list, type 0 keeps the source's display order, so row 0 still shows
    // 13900000003.
    QCOMPARE(intoEmpty.destination->getOrderIndex(), (QList<int>{2, 0, 1}));
    QCOMPARE(intoEmpty.destination->getNumber(0), QStringLiteral("13900000003"));

    const Run intoList = runMove(&from, &notEmpty, settings);
    // Into a non-empty list, the display order becomes the identity over all four numbers, and row
    // 3 is the destination's own number after the three moved ones.
    QCOMPARE(intoList.destination->getOrderIndex(), (QList<int>{0, 1, 2, 3}));
    QCOMPARE(intoList.destination->getNumber(3), QStringLiteral("15000000009"));
}

void tst_NumberMoveProxy::abortLeavesNoResultNorThread()
{
    // 200 segments of 5000 numbers: long enough that the children are still working.
    QStringList segments;
    QList<QStringList> numbers;
    QStringList suffixes;
    for (int i = 0; i < 5000; ++i)
        suffixes.append(QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')));
    for (int i = 0; i < 200; ++i) {
        segments.append(QString::number(1380000 + i));
        numbers.append(suffixes);
    }
    NumberListModel from;
    from.setNumberList(segments, numbers);
    NumberListModel to;
    MoveSettings settings;
    settings.type = 1;
    // An odd last digit selects half of the 1000000 numbers. 200 segments give batches of 10,
    // hence the 20 children expected below.
    settings.expressions = {QRegExp(QStringLiteral("\\d{10}[13579]"))};
    settings.abortAtStart = true;
    const Run run = runMove(&from, &to, settings);

    // An abort means no numberMoved emission at all, and progress never reaches 100.
    QCOMPARE(run.results, 0);
    QVERIFY(!run.progress.contains(100));
    // Every child was started, stopped, waited for and deleted before the run ended.
    QCOMPARE(run.children, 20);
}

void tst_NumberMoveProxy::batchSizeSetterLeavesBatches_data()
{
    QTest::addColumn<int>("batchSize");
    QTest::newRow("1") << 1;
    QTest::newRow("40") << 40;
    QTest::newRow("1000") << 1000;
}

// The run works out its own batches: 40 segments always go to 20 children of two.
void tst_NumberMoveProxy::batchSizeSetterLeavesBatches()
{
    QFETCH(int, batchSize);
    NumberListModel source;
    NumberListModel destination;
    setEntries(source, segmentsText(40));
    MoveSettings settings;
    settings.type = 2;
    settings.low = QStringLiteral("0");
    settings.high = QStringLiteral("2");
    settings.batchSize = batchSize;
    const Run run = runMove(&source, &destination, settings);
    QCOMPARE(run.results, 1);
    // Every requested size still yields 20 children, and all 80 numbers move because each lies
    // between "0" and "2".
    QCOMPARE(run.children, 20);
    QCOMPARE(run.destination->getCount(), 80);
}

void tst_NumberMoveProxy::updateProgressCountsOneMoreFinishedChild()
{
    NumberListModel source;
    NumberListModel destination;
    setEntries(source, segmentsText(1));

    // No child is running before the run: counted, nothing sent.
    {
        NumberMoveProxy idle(&source, &destination);
        QSignalSpy progress(&idle, &NumberMoveProxy::progressUpdated);
        idle.updateProgress();
        QCOMPARE(progress.count(), 0);
    }

    // While the one child runs (its start sends 2), the count of finished children is sent.
    NumberMoveProxy proxy(&source, &destination);
    proxy.setMoveType(NumberMoveType(1));
    QList<int> sent;
    // Guards the nested call: updateProgress emits progressUpdated again through this direct
    // connection, which would otherwise call it again without end.
    bool called = false;
    QObject::connect(&proxy, &NumberMoveProxy::progressUpdated, &proxy,
                     [&](int value) {
                         sent.append(value);
                         if (!called) {
                             called = true;
                             proxy.updateProgress();
                         }
                     },
                     Qt::DirectConnection);
    WorkerLoop loop(proxy);
    int results = 0;
    // There is no Run here, so the handler deletes the delivered models itself.
    loop.quitOn(&NumberMoveProxy::numberMoved,
                [&results](NumberListModel *newSource, NumberListModel *newDestination) {
                    ++results;
                    delete newSource;
                    delete newDestination;
                });
    loop.exec();
    QCOMPARE(results, 1);
    // The child's start sends 2, and the nested updateProgress counts one finished child and sends
    // 1, so the first two values are 2 then 1.
    QCOMPARE(sent.mid(0, 2), (QList<int>{2, 1}));
}

QTEST_GUILESS_MAIN(tst_NumberMoveProxy)

#include "tst_NumberMoveProxy.moc"
