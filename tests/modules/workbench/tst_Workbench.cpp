/*
 * Tests how Workbench hands out its single task gate through WorkbenchTicket. take() returns a
 * ticket and leaves the workbench busy. The ticket is then moved into an operation, which may end
 * in a refusal, a finished signal, both or neither. Each ending must leave the workbench idle with
 * an empty m_worker, so that the next take() succeeds. Other cases cover a second take() while
 * busy, a black-list task that spans two workers, a ticket that outlives its workbench, and a
 * workbench destroyed while its worker runs.
 */
#include <workbench/Workbench_p.h>

#include <core/engine/NumberCreate.h>
#include <core/engine/NumberListModel.h>

#include "NumberModels.h"

#include <DbTestFixture.h>
#include <FileTestHelpers.h>
#include <TestBound.h>

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <functional>
#include <memory>

// Lets QVariant and QSignalSpy hold Refusal, so refused arguments can be read back with
// value<Workbench::Refusal>().
Q_DECLARE_METATYPE(Workbench::Refusal)

namespace {

// A worker that ends without its result, as one that failed would.
class SilentWorker : public QThread
{
    Q_OBJECT

signals:
    void progressMaxUpdated(int max);
    void progressUpdated(int current);
    void numberBuilt(NumberListModel *model);

protected:
    // run() returns at once, so the thread finishes without ever emitting numberBuilt.
    void run() override {}
};

using Operation = std::function<void(Workbench &, WorkbenchTicket, const QString &folder)>;

} // namespace

// Registers the callable type so that it can be a QTest data column.
Q_DECLARE_METATYPE(Operation)

class tst_Workbench : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void gateIsFreedOnEveryEnding_data();
    void gateIsFreedOnEveryEnding();
    void busyWorkbenchRefusesAndKeepsItsTask();
    void blackListTaskHoldsTheGateUntilTheFilteredList();
    void ticketMayOutliveTheWorkbench();
    void destructionStopsTheRunningWorker();

private:
    // Runs until the workbench is idle with an empty worker slot.
    static void waitForEnd(const Workbench &workbench);

    // Database fixture that must be open for every case; initTestCase checks this first.
    DbTestFixture m_db;
};

void tst_Workbench::initTestCase()
{
    QVERIFY(m_db.isOpen());
    // Runtime registration so QSignalSpy can record refused signals that carry a Refusal argument.
    qRegisterMetaType<Workbench::Refusal>();
}

void tst_Workbench::waitForEnd(const Workbench &workbench)
{
    KOV_TRY_VERIFY(workbench.isIdle());
    // Being idle is not enough: the finished worker must also have been released from m_worker.
    QVERIFY(!workbench.m_worker);
}

void tst_Workbench::gateIsFreedOnEveryEnding_data()
{
    QTest::addColumn<Operation>("operation");
    // -1: no refusal.
    QTest::addColumn<int>("refusal");
    QTest::addColumn<int>("finished");
    QTest::addColumn<int>("sourceCount");

    const int none = -1;
    // The ticket is a by-value parameter, so it is destroyed when the empty lambda returns, and
    // that alone must free the gate. No refusal and no finished signal are expected, and the
    // source keeps its 2 numbers.
    QTest::newRow("ticket dropped") << Operation([](Workbench &, WorkbenchTicket, const QString &) {}) << none << 0
                                    << 2;
    // Copying an empty target is refused with NothingToCopy (see the row below). So the NoNumbers
    // refusal expected here must come from hasNumbers, and the ticket is then dropped when the
    // lambda ends.
    QTest::newRow("empty list refused") << Operation([](Workbench &w, WorkbenchTicket t, const QString &) {
        if (w.hasNumbers(t, Workbench::Target))
            w.copy(std::move(t), Workbench::Target);
    }) << int(Workbench::Refusal::NoNumbers) << 0 << 2;
    QTest::newRow("overload refused") << Operation([](Workbench &w, WorkbenchTicket t, const QString &) {
        // A list of 1501 copies of one segment is expected to draw an Overload refusal and no
        // finished signal.
        w.generate(std::move(t), QVector<QString>(1501, QStringLiteral("1390000")).toList());
    }) << int(Workbench::Refusal::Overload) << 0 << 2;
    QTest::newRow("empty text refused") << Operation([](Workbench &w, WorkbenchTicket t, const QString &) {
        w.importText(std::move(t), QString());
    }) << int(Workbench::Refusal::ClipboardEmpty) << 0 << 2;
    QTest::newRow("nothing to copy") << Operation([](Workbench &w, WorkbenchTicket t, const QString &) {
        w.copy(std::move(t), Workbench::Target);
    }) << int(Workbench::Refusal::NothingToCopy) << 0 << 2;
    QTest::newRow("large segment file refused") << Operation([](Workbench &w, WorkbenchTicket t, const QString &dir) {
        const QString path = dir + QStringLiteral("/large.txt");
        // A file of this size is expected to be refused as SegmentFileTooLarge before any worker
        // starts.
        FileTest::writeText(path, QByteArray(52224, '1'));
        w.generateFromFile(std::move(t), path);
    }) << int(Workbench::Refusal::SegmentFileTooLarge) << 0 << 2;
    QTest::newRow("segment file without segments") << Operation([](Workbench &w, WorkbenchTicket t, const QString &dir) {
        const QString path = dir + QStringLiteral("/none.txt");
        // A file with no segment in it ends without a refusal and without a finished signal, and
        // the source is left unchanged.
        FileTest::writeText(path, "no segment\r\n");
        w.generateFromFile(std::move(t), path);
    }) << none << 0 << 2;
    QTest::newRow("result arrives") << Operation([](Workbench &w, WorkbenchTicket t, const QString &) {
        // One segment adds 10000 numbers to the 2 already in the source (2 + 10000 = 10002), and
        // finished is emitted once.
        w.generate(std::move(t), {QStringLiteral("1390000")});
    }) << none << 1 << 10002;
    QTest::newRow("worker ends without result") << Operation([](Workbench &w, WorkbenchTicket t, const QString &) {
        // start receives a newly allocated thread that never reports a result. finished must still
        // come once and the source stay at 2, and waitForEnd then requires that thread to be gone
        // from m_worker.
        w.start(std::move(t), new SilentWorker, &SilentWorker::numberBuilt, &Workbench::onNumberBuilt);
    }) << none << 1 << 2;
    QTest::newRow("export fails") << Operation([](Workbench &w, WorkbenchTicket t, const QString &dir) {
        // The target folder does not exist, so the export fails. The expected outcome is one
        // finished signal and no refusal.
        w.exportList(std::move(t), Workbench::Source, dir + QStringLiteral("/missing/号码"), NumberExportAll);
    }) << none << 1 << 2;
}

void tst_Workbench::gateIsFreedOnEveryEnding()
{
    QFETCH(Operation, operation);
    QFETCH(int, refusal);
    QFETCH(int, finished);
    QFETCH(int, sourceCount);

    QTemporaryDir dir;
    Workbench workbench;
    workbench.setSourceModel(modelOf({QStringLiteral("13800000001"), QStringLiteral("13800000002")}));
    QSignalSpy refusals(&workbench, &Workbench::refused);
    QSignalSpy ends(&workbench, &Workbench::finished);

    WorkbenchTicket ticket = workbench.take();
    QVERIFY(ticket);
    // Holding a ticket alone keeps the workbench busy.
    QVERIFY(!workbench.isIdle());
    // The ticket is moved away, so its lifetime now depends only on the operation and the
    // workbench.
    operation(workbench, std::move(ticket), dir.path());
    waitForEnd(workbench);

    QCOMPARE(refusals.size(), refusal < 0 ? 0 : 1);
    if (refusal >= 0)
        QCOMPARE(int(refusals.first().first().value<Workbench::Refusal>()), refusal);
    QCOMPARE(ends.size(), finished);
    QCOMPARE(workbench.sourceModel()->getCount(), sourceCount);
    // The freed gate admits the next task.
    QVERIFY(workbench.take());
}

void tst_Workbench::busyWorkbenchRefusesAndKeepsItsTask()
{
    Workbench workbench;
    // Spy set up before the second take(), which is expected to emit the Busy refusal.
    QSignalSpy refusals(&workbench, &Workbench::refused);
    workbench.generate(workbench.take(), {QStringLiteral("1390000")});
    QVERIFY(!workbench.isIdle());

    WorkbenchTicket second = workbench.take();
    // A second take() while a task runs returns an empty ticket, and the running task continues.
    QVERIFY(!second);
    QCOMPARE(refusals.size(), 1);
    QCOMPARE(refusals.first().first().value<Workbench::Refusal>(), Workbench::Refusal::Busy);
    // An empty ticket going frees nothing.
    second = WorkbenchTicket();
    QVERIFY(!workbench.isIdle());

    waitForEnd(workbench);
    // The one-segment generation into an empty source gives 10000 numbers.
    QCOMPARE(workbench.sourceModel()->getCount(), 10000);
}

void tst_Workbench::blackListTaskHoldsTheGateUntilTheFilteredList()
{
    QTemporaryDir dir;
    const QString blackList = dir.filePath(QStringLiteral("black.txt"));
    // The black list holds one of the two target numbers, so filtering should leave only
    // 13800000001.
    FileTest::writeText(blackList, "13800000002\r\n");
    Workbench workbench;
    workbench.setTargetModel(modelOf({QStringLiteral("13800000001"), QStringLiteral("13800000002")}));
    QSignalSpy ends(&workbench, &Workbench::finished);

    WorkbenchTicket ticket = workbench.take();
    workbench.removeBlackList(std::move(ticket), Workbench::Target, blackList);
    // The reader's own end must not end the task that its filter continues.
    KOV_TRY_VERIFY(workbench.m_blackListModel && workbench.m_blackListModel->getCount() == 1);
    waitForEnd(workbench);
    // Reading the list and filtering it together give exactly one finished signal.
    QCOMPARE(ends.size(), 1);
    QCOMPARE(workbench.targetModel()->getCount(), 1);
    QCOMPARE(workbench.targetModel()->getNumber(0), QStringLiteral("13800000001"));
}

void tst_Workbench::ticketMayOutliveTheWorkbench()
{
    auto workbench = std::make_unique<Workbench>();
    WorkbenchTicket ticket = workbench->take();
    QVERIFY(ticket);
    workbench.reset();
    // Destroying the workbench turns the held ticket empty.
    QVERIFY(!ticket);
    // Releasing an emptied ticket after its workbench is gone must not touch the deleted
    // workbench.
    ticket.release();
}

void tst_Workbench::destructionStopsTheRunningWorker()
{
    auto workbench = std::make_unique<Workbench>();
    QStringList segments;
    // 1000 segments keep the worker busy long enough for it still to be running when the workbench
    // is destroyed.
    for (int segment = 1390000; segment < 1391000; ++segment)
        segments.append(QString::number(segment));
    workbench->generate(workbench->take(), segments);
    const QPointer<QThread> worker = workbench->m_worker.get();
    QVERIFY(worker);
    workbench.reset();
    // The QPointer becomes null only if destroying the workbench also deleted the running worker
    // thread.
    QVERIFY(worker.isNull());
    // Delivers any events the destruction left queued, so that they run within this test.
    QCoreApplication::processEvents();
}

QTEST_GUILESS_MAIN(tst_Workbench)
#include "tst_Workbench.moc"
