/*
 * Runs whole upload passes of UploadWorker against the test server held by UploadTest, and checks
 * both the requests sent and what each queued row stores. In the tests, a pass first calls the fee
 * method, then sends a file's packs with PackTran numbered from 1, joins them with PackMerge, and
 * submits. The states seen are 0 for queued, 1 for uploading, 2 for interrupted, 3 for submitted,
 * and negative for failures. UploadTest helpers queue rows, start passes, and read the server's
 * request log and the database. The cases cover aborts at several points, rows deleted mid-pass,
 * stores refused by a trigger, and account changes during a pass.
 */
#include "UploadTest.h"

#include <shared/checktabs/UploadWorker.h>

#include <DebugCapture.h>
#include <SqlTestHelpers.h>
#include <StorageFault.h>
#include <TestBound.h>

#include <core/engine/FilePrepare.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

// The upload pass of a check module (UploadWorker and the module's AutoUploadFile) against
// the SOAP test server, on private copies of the databases: one body, the module's row in
// UploadRow. What the service answered, and how it is kept, is tst_UploadAnswers.cpp's.
class tst_UploadWorker : public UploadTest
{
    Q_OBJECT

private slots:
    void fileIsVerifiedSentInPacksMergedAndSubmitted_data();
    void fileIsVerifiedSentInPacksMergedAndSubmitted();
    void outcomes_data();
    void outcomes();
    void abortBetweenPacksResumesWithTheRest();
    void abortDuringAStalledPackResumesWithTheRest();
    void abortJustAfterStartTouchesNothing();
    void abortDuringTheFirstRowLeavesTheSecond();
    void onlyQueuedAndInterruptedRowsAreTaken();
    void rowDeletedDuringAPassIsNeitherSentNorSubmitted_data();
    void rowDeletedDuringAPassIsNeitherSentNorSubmitted();
    void passWithoutAccountOrPausedChangesNothing_data();
    void passWithoutAccountOrPausedChangesNothing();
    void aRowThatCannotBeMarkedUploadingIsNotSent();
    void aStoreThatFailsEndsThePass_data();
    void aStoreThatFailsEndsThePass();
    void accountChangedDuringAPassKeepsThePassValues();
    void replacedAccountKeepsRunningPassOnItsValues();
    void destructorLogs();

private:
    // The percents stored when each progress signal came.
    static void collectPercents(UploadWorker &worker, int fileId, QList<double> &percents);
    // The sizes are compared first, so a missing or extra progress signal fails before the
    // per-index checks. qFuzzyCompare absorbs the rounding in values such as 100/3.
    static void comparePercents(const QList<double> &percents, const QList<double> &expected);
};

void tst_UploadWorker::collectPercents(UploadWorker &worker, int fileId, QList<double> &percents)
{
    // The direct connection runs the lambda on the worker's thread at the moment of the signal, so
    // the value read is the percent stored just before that signal.
    connect(&worker, &UploadWorker::uploadProgressUpdated, &worker,
            [fileId, &percents] { percents << row(fileId).value("percent").toDouble(); },
            Qt::DirectConnection);
}

void tst_UploadWorker::comparePercents(const QList<double> &percents, const QList<double> &expected)
{
    QCOMPARE(percents.size(), expected.size());
    for (int i = 0; i < percents.size(); ++i)
        QVERIFY2(qFuzzyCompare(percents.at(i), expected.at(i)),
                 qPrintable(QStringLiteral("%1: %2, not %3").arg(i).arg(percents.at(i)).arg(expected.at(i))));
}

void tst_UploadWorker::fileIsVerifiedSentInPacksMergedAndSubmitted_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // Submit code 2 must store FullyTaken and code 1 PartlyTaken. checkAccepted also gets code 1
    // as the partly-taken case.
    QTest::newRow("all numbers taken") << 2 << FullyTaken;
    QTest::newRow("some numbers not valid") << 1 << PartlyTaken;
}

void tst_UploadWorker::fileIsVerifiedSentInPacksMergedAndSubmitted()
{
    QFETCH(int, code);
    QFETCH(QString, message);
    // Only the submit answer is set here. The fee, pack and merge calls get the server's default
    // answers, which this test expects to succeed.
    m_server->answerReturn(UploadRow::SubmitMethod, UploadRow::submitReply(code, Detail, ServerId));
    const UploadRow::File main = file("main");
    const int id = queue(main);
    auto pass = worker();
    QList<double> percents;
    collectPercents(*pass, id, percents);
    QSignalSpy succeeded(pass.get(), &UploadWorker::uploadSucceed);
    QSignalSpy failed(pass.get(), &UploadWorker::uploadFailed);
    // Collects the log output of the pass, so the test can show the login key never appears in it.
    DebugCapture capture;
    QVERIFY(runPass(*pass));

    QVERIFY(!capture.text().contains(UploadRow::LoginKey));
    // The calls must come in exactly the order of a full pass over main.packs packs.
    QCOMPARE(methods(), fullPass(main.packs));
    QCOMPARE(ServiceTest::arguments(requestsOf(UploadRow::FeeMethod).first()), UploadRow::feeArguments());
    const auto packs = requestsOf("PackTran");
    QStringList numbers;
    QStringList expectedNumbers;
    for (const auto &pack : packs) {
        const Row arguments = ServiceTest::arguments(pack);
        numbers << arguments.value("packNo");
        // expectedNumbers grows 1, 2, 3 in step with the packs seen, so packNo must count from 1
        // without gaps. Every pack must also share the first pack's packKey and fileName and carry
        // the login key.
        expectedNumbers << QString::number(expectedNumbers.size() + 1);
        QCOMPARE(arguments.value("packKey"), ServiceTest::arguments(packs.first()).value("packKey"));
        QCOMPARE(arguments.value("userHash"), UploadRow::LoginKey);
        QCOMPARE(arguments.value("fileName"), ServiceTest::arguments(packs.first()).value("fileName"));
    }
    QCOMPARE(numbers, expectedNumbers);
    const SoapTestServer::Request merge = requestsOf("PackMerge").first();
    const Row mergeArguments = ServiceTest::arguments(merge);
    // The merge names the count of packs sent, plus the key and file name of the last pack.
    QCOMPARE(mergeArguments.value("packCount"), QString::number(main.packs));
    QCOMPARE(mergeArguments.value("packKey"), ServiceTest::arguments(packs.last()).value("packKey"));
    QCOMPARE(mergeArguments.value("fileName"), ServiceTest::arguments(packs.last()).value("fileName"));
    QCOMPARE(mergeArguments.value("userHash"), UploadRow::LoginKey);
    UploadRow::checkMerge(merge, packs.last());
    UploadRow::checkSubmission(requestsOf(UploadRow::SubmitMethod).first(), main);
    // QCOMPARE inside a helper only returns from that helper, so this stops the test before the
    // stored-row checks when a request check has already failed.
    if (QTest::currentTestFailed())
        return;

    // After pack i the stored percent is 100·i/packs. For three packs that gives 33.33, 66.67 and
    // 100.
    QList<double> expected;
    for (int i = 1; i <= main.packs; ++i)
        expected << 100.0 * i / main.packs;
    comparePercents(percents, expected);
    const Row stored = row(id);
    // A submitted row holds state 3 and the message, detail, server id and server time taken from
    // the submit reply.
    QCOMPARE(stored.value("uploadstate"), QString("3"));
    QCOMPARE(stored.value("rtnmsg"), message);
    QCOMPARE(stored.value("rtndetail"), Detail);
    QCOMPARE(stored.value("srvfid"), ServerId);
    QCOMPARE(stored.value("srvrtime"), QString("2026-12-12 10:00:00"));
    QCOMPARE(succeeded.size(), 1);
    QCOMPARE(failed.size(), 0);
    UploadRow::checkAccepted(ServerId, code == 1, Detail);
    // The pack folder is gone.
    QVERIFY(!QDirIterator(packsFolder(), QDir::Files, QDirIterator::Subdirectories).hasNext());
}

// The rows come from UploadRow, failure rows first and then outcome rows. The column comments give
// the special values that outcomes() resolves.
void tst_UploadWorker::outcomes_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("answer"); // "fault", "stall" (then abort), the reply, or nothing
    QTest::addColumn<QString>("fileKind");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("message"); // "<prepare>": the preparation's own message
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("serverId");
    QTest::addColumn<QStringList>("calls"); // "<all>": a full pass
    QTest::addColumn<int>("failed");
    QTest::addColumn<int>("packsLeft"); // packs waiting for a later pass; -1: not checked
    // Arguments of the first request of a method, by method.
    QTest::addColumn<UploadRow::Sent>("sent");
    UploadRow::addFailureRows();
    UploadRow::addOutcomeRows();
}

void tst_UploadWorker::outcomes()
{
    QFETCH(QString, method);
    QFETCH(QString, answer);
    QFETCH(QString, fileKind);
    QFETCH(QString, state);
    QFETCH(QString, message);
    QFETCH(QString, detail);
    QFETCH(QString, serverId);
    QFETCH(QStringList, calls);
    QFETCH(int, failed);
    QFETCH(int, packsLeft);
    QFETCH(UploadRow::Sent, sent);
    const UploadRow::File queued = file(fileKind);
    // "<all>" is expanded here, because the pack count depends on the row's file kind and is only
    // known once the file exists.
    if (calls == QStringList{"<all>"})
        calls = fullPass(queued.packs);
    // "fault" answers with a SOAP fault and "stall" holds the call until the pass is aborted. Any
    // other answer is returned as it is, and an empty method leaves the server on its defaults.
    if (answer == "fault")
        m_server->answerFault(method, "Server", "busy");
    else if (answer == "stall")
        m_server->answerStall(method);
    else if (!method.isEmpty())
        m_server->answerReturn(method, answer);
    // For a file that fails preparation, the expected message is the one FilePrepare produces. The
    // test therefore runs the same preparation first and requires it to fail with a non-empty
    // message.
    if (message == "<prepare>") {
        FilePrepare prepare(queued.path, queued.type, false, UploadRow::ModuleId, UploadRow::ClientId);
        QVERIFY(!prepare.prepare());
        message = prepare.getRtnMsg();
        QVERIFY(!message.isEmpty());
    }
    const int id = queue(queued);

    auto pass = worker();
    QSignalSpy succeeded(pass.get(), &UploadWorker::uploadSucceed);
    QSignalSpy failures(pass.get(), &UploadWorker::uploadFailed);
    // The row's state when each failure signal came.
    QStringList stateAtSignal;
    // This runs on the worker's thread at each failure signal, so the row must already hold its
    // final state when the signal is sent. The check below expects that state once per failure.
    connect(pass.get(), &UploadWorker::uploadFailed, pass.get(),
            [id, &stateAtSignal] { stateAtSignal << row(id).value("uploadstate"); }, Qt::DirectConnection);
    DebugCapture capture;
    pass->startPass();
    // A stalled call never returns, so the test waits until every expected call has reached the
    // server, then aborts to let the pass end.
    if (answer == "stall") {
        QVERIFY(m_server->waitForRequests(calls.size()));
        pass->abort();
    }
    KOV_WAIT_THREAD(*pass);

    const Row stored = row(id);
    QCOMPARE(stored.value("uploadstate"), state);
    QCOMPARE(stored.value("rtnmsg"), message);
    QCOMPARE(stored.value("rtndetail"), detail);
    QCOMPARE(stored.value("srvfid"), serverId);
    QCOMPARE(methods(), calls);
    QCOMPARE(failures.size(), failed);
    QCOMPARE(stateAtSignal, repeated(state, failed));
    QCOMPARE(succeeded.size(), state == "3" ? 1 : 0);
    QVERIFY(!capture.text().contains(UploadRow::LoginKey));
    // Only the first request of each method listed in sent is checked, and only for the arguments
    // named there.
    for (auto it = sent.cbegin(); it != sent.cend(); ++it) {
        const Row arguments = ServiceTest::arguments(requestsOf(it.key()).value(0));
        for (auto argument = it.value().cbegin(); argument != it.value().cend(); ++argument)
            QCOMPARE(arguments.value(argument.key()), argument.value());
    }
    if (state == "3")
        UploadRow::checkAccepted(serverId, message == PartlyTaken, detail);
    // packsLeft counts the files in the one pack folder left behind. A negative value skips this
    // check.
    if (packsLeft >= 0) {
        // The refused pack and those after it wait for a later attempt.
        QDirIterator folders(packsFolder(), QDir::Dirs | QDir::NoDotAndDotDot);
        QVERIFY(folders.hasNext());
        QCOMPARE(QDir(folders.next()).entryList(QDir::Files).size(), packsLeft);
    }
}

void tst_UploadWorker::abortBetweenPacksResumesWithTheRest()
{
    const UploadRow::File three = file("three");
    QCOMPARE(three.packs, 3);
    const int id = queue(three);
    auto pass = worker();
    QList<double> percents;
    collectPercents(*pass, id, percents);
    // Seen in the worker between the first and the second pack.
    UploadWorker *running = pass.get();
    connect(running, &UploadWorker::uploadProgressUpdated, running,
            [running, &percents] {
                // percents already holds one value here, because collectPercents connected first
                // and Qt calls directly connected slots in the order they were connected. The
                // abort therefore lands between pack 1 and pack 2.
                if (percents.size() == 1)
                    running->abort();
            },
            Qt::DirectConnection);
    QVERIFY(runPass(*pass));
    QCOMPARE(methods(), (QStringList{UploadRow::FeeMethod, "PackTran"}));
    // An abort between packs leaves state 2 with no message, after one fee call and one pack.
    QCOMPARE(row(id).value("uploadstate"), QString("2"));
    QCOMPARE(row(id).value("rtnmsg"), QString());

    // The next pass sends the two packs left, and counts over them.
    QVERIFY(runPass(*pass));
    // mid(2) skips the two calls of the first pass. The second pass asks for the fee again and
    // sends only packs 2 and 3.
    QCOMPARE(methods().mid(2), (QStringList{UploadRow::FeeMethod, "PackTran", "PackTran", "PackMerge",
                                            UploadRow::SubmitMethod}));
    const auto packs = requestsOf("PackTran");
    QCOMPARE(ServiceTest::arguments(packs.at(1)).value("packNo"), QString("2"));
    QCOMPARE(ServiceTest::arguments(packs.at(2)).value("packNo"), QString("3"));
    QCOMPARE(ServiceTest::arguments(requestsOf("PackMerge").first()).value("packCount"), QString("3"));
    // The second pass counts over the two packs it sends, so its percents are 50 and 100 rather
    // than 66.67 and 100.
    comparePercents(percents, {100.0 / 3, 50.0, 100.0});
    QCOMPARE(row(id).value("uploadstate"), QString("3"));
}

void tst_UploadWorker::abortDuringAStalledPackResumesWithTheRest()
{
    const UploadRow::File five = file("five");
    QCOMPARE(five.packs, 5);
    const int id = queue(five);
    auto pass = worker();
    QList<double> percents;
    collectPercents(*pass, id, percents);
    // The service stalls on the third pack of the first pass.
    bool stalled = false;
    connect(pass.get(), &UploadWorker::uploadProgressUpdated, pass.get(),
            [this, &percents, &stalled] {
                // After the second progress signal, the third PackTran is set to stall.
                // waitForRequests(4) then counts the fee call plus three pack requests.
                if (percents.size() == 2 && !stalled) {
                    stalled = true;
                    m_server->answerStall("PackTran");
                }
            },
            Qt::DirectConnection);
    pass->startPass();
    QVERIFY(m_server->waitForRequests(4));
    // The cancel reaches the stalled call: no deadline or watchdog ends it.
    DebugCapture capture;
    QElapsedTimer clock;
    clock.start();
    pass->abort();
    KOV_WAIT_THREAD(*pass);
    qInfo("the pass ended %lld ms after the abort", clock.elapsed());
    // No transport fault is logged, so the abort ended the stalled call itself instead of it
    // failing on a timeout.
    QCOMPARE(DebugCapture::countTransportFaults(capture.lines()), 0);
    QCOMPARE(methods(), (QStringList{UploadRow::FeeMethod, "PackTran", "PackTran", "PackTran"}));
    const Row stored = row(id);
    QCOMPARE(stored.value("uploadstate"), QString("2"));
    // 40 is two packs out of five, the percent stored before the third pack stalled. The message
    // is Aborted.
    QCOMPARE(stored.value("percent").toDouble(), 40.0);
    QCOMPARE(stored.value("rtnmsg"), Aborted);

    // The next pass asks again and sends the three packs left, counting over them.
    m_server->answerReturn("PackTran", R"({"rtnCode":1})");
    percents.clear();
    QVERIFY(runPass(*pass));
    // mid(4) skips the first pass's four calls. The second pass is a full pass over the three
    // packs left.
    QCOMPARE(methods().mid(4), fullPass(3));
    const auto packs = requestsOf("PackTran");
    // packs.at(2) is the stalled third pack and packs.at(3) its resend, so both carry number 3.
    // The last one sent is number 5, keeping the file's own numbering.
    QCOMPARE(ServiceTest::arguments(packs.at(2)).value("packNo"), QString("3"));
    QCOMPARE(ServiceTest::arguments(packs.at(3)).value("packNo"), QString("3"));
    QCOMPARE(ServiceTest::arguments(packs.at(5)).value("packNo"), QString("5"));
    // This pass counts over its own three packs: 33.33, 66.67, 100.
    comparePercents(percents, {100.0 / 3, 200.0 / 3, 100.0});
    QCOMPARE(row(id).value("uploadstate"), QString("3"));
}

void tst_UploadWorker::abortJustAfterStartTouchesNothing()
{
    const int id = queue(file("three"));
    auto pass = worker();
    QSignalSpy failed(pass.get(), &UploadWorker::uploadFailed);
    // The pass reads the queue first: holding the database makes the abort come before it
    // could take the row, however the threads are scheduled.
    UploadWorker *starting = pass.get();
    KOVDataBase::runExclusive([starting] {
        starting->startPass();
        starting->abort();
        return true;
    });
    KOV_WAIT_THREAD(*pass);
    // The row stays queued, no request reached the server, and no failure was signalled.
    QCOMPARE(row(id).value("uploadstate"), QString("0"));
    QVERIFY(m_server->requests().isEmpty());
    QCOMPARE(failed.size(), 0);
}

void tst_UploadWorker::abortDuringTheFirstRowLeavesTheSecond()
{
    const int second = queue(file("three"));
    // Read first: the row queued last.
    const int first = queue(file("five"));
    m_server->answerStall("PackTran");
    auto pass = worker();
    pass->startPass();
    // The two requests are the fee call and the stalled first pack of the newest row.
    QVERIFY(m_server->waitForRequests(2));
    pass->abort();
    KOV_WAIT_THREAD(*pass);
    QCOMPARE(row(first).value("uploadstate"), QString("2"));
    // The older row is still queued and has no message, so an abort ends the whole pass rather
    // than just the current row.
    QCOMPARE(row(second).value("uploadstate"), QString("0"));
    QCOMPARE(row(second).value("rtnmsg"), QString());
    QCOMPARE(methods(), (QStringList{UploadRow::FeeMethod, "PackTran"}));
}

void tst_UploadWorker::onlyQueuedAndInterruptedRowsAreTaken()
{
    const UploadRow::File small = file("small");
    QMap<QString, int> ids;
    for (const QString &state : {"0", "2", "1", "1 with server id", "3", "-1", "-2", "-4"}) {
        const int id = queue(small);
        // left(2).trimmed().toInt() takes the leading number: "1 with server id" gives 1 and "-4"
        // gives -4. Every row also gets the message "before".
        QCOMPARE(KOVDataBase::updateFileUploadState(id, state.left(2).trimmed().toInt(), "before", ""), 0);
        if (state.endsWith("server id"))
            QCOMPARE(KOVDataBase::updateFileUploadSrvInfo(id, "old", "t"), 0);
        ids.insert(state, id);
    }
    // Another provider's, user's and module's queued rows are theirs.
    const int otherClient = UploadRow::OtherClientId.isEmpty() ? 0 : queue(small, UploadRow::OtherClientId);
    const int otherUser = queue(small, UploadRow::ClientId, "u2");
    const int otherModule = queue(small, UploadRow::ClientId, UploadRow::UserCode, UploadRow::OtherModuleId);

    auto pass = worker();
    QVERIFY(runPass(*pass));

    // A row that an ended process left uploading is tried again, or counts as submitted
    // when the service's id was stored.
    QCOMPARE(requestsOf(UploadRow::SubmitMethod).size(), 3);
    // The rows in 0, 2 and plain 1 are sent, which makes the three submits. A row in 1 with a
    // server id keeps that id and ends in 3 without a request. A row already in 3 and the failed
    // rows keep their state and their message.
    const QMap<QString, QString> expected{{"0", "3"}, {"2", "3"}, {"1", "3"}, {"1 with server id", "3"},
                                          {"3", "3"}, {"-1", "-1"}, {"-2", "-2"}, {"-4", "-4"}};
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(row(ids.value(it.key())).value("uploadstate"), it.value());
    QCOMPARE(row(ids.value("1 with server id")).value("srvfid"), QString("old"));
    QCOMPARE(row(ids.value("-4")).value("rtnmsg"), QString("before"));
    QCOMPARE(row(ids.value("3")).value("rtnmsg"), QString("before"));
    if (otherClient)
        QCOMPARE(stateOf(otherClient), 0);
    QCOMPARE(stateOf(otherUser), 0);
    QCOMPARE(stateOf(otherModule), 0);
}

void tst_UploadWorker::rowDeletedDuringAPassIsNeitherSentNorSubmitted_data()
{
    QTest::addColumn<bool>("deleteRunning"); // else the other queued row
    QTest::addColumn<QStringList>("methods");
    // The newest row, with three packs, goes first. Deleting the older queued row during it leaves
    // only the calls for those three packs.
    QTest::newRow("queued row deleted while another uploads") << false << fullPass(3);
    // The deleted row stops after its first pack; the other row goes out whole.
    QTest::newRow("row deleted while it uploads")
        << true << QStringList{UploadRow::FeeMethod, "PackTran"} + fullPass(1);
}

void tst_UploadWorker::rowDeletedDuringAPassIsNeitherSentNorSubmitted()
{
    QFETCH(bool, deleteRunning);
    QFETCH(QStringList, methods);
    const int second = queue(file("small"));
    // Read first: the row queued last.
    const int first = queue(file("three"));
    auto pass = worker();
    // The user deletes a row in the upload tab after the first pack went out.
    bool deleted = false;
    bool deleteStored = false;
    // Deletes exactly once, on the first progress signal and on the worker's thread, while the
    // pass is between packs.
    connect(pass.get(), &UploadWorker::uploadProgressUpdated, pass.get(),
            [&] {
                if (!deleted) {
                    deleted = true;
                    deleteStored = KOVDataBase::deleteFileByFileID(deleteRunning ? first : second) == 0;
                }
            },
            Qt::DirectConnection);
    QSignalSpy failSpy(pass.get(), &UploadWorker::uploadFailed);
    QVERIFY(runPass(*pass));
    QVERIFY(deleteStored);

    QCOMPARE(this->methods(), methods);
    // Either way the deleted row is gone, the other row is submitted, only one submit is sent, and
    // no failure is signalled for the deleted row.
    QVERIFY(row(deleteRunning ? first : second).isEmpty());
    QCOMPARE(row(deleteRunning ? second : first).value("uploadstate"), QString("3"));
    QCOMPARE(requestsOf(UploadRow::SubmitMethod).size(), 1);
    QCOMPARE(failSpy.size(), 0);
    // No pack of the deleted file is left behind.
    QVERIFY(!QDirIterator(packsFolder(), QDir::Files, QDirIterator::Subdirectories).hasNext());
}

void tst_UploadWorker::passWithoutAccountOrPausedChangesNothing_data()
{
    QTest::addColumn<Row>("account");
    QTest::addColumn<QString>("clientId");
    QTest::addColumn<bool>("paused");
    QTest::newRow("paused") << UploadRow::account() << UploadRow::ClientId << true;
    // One row for each incomplete account that UploadRow provides, each with its matching client
    // id.
    for (const UploadRow::Incomplete &incomplete : UploadRow::incompleteAccounts())
        QTest::newRow(qPrintable(incomplete.name)) << incomplete.account << incomplete.clientId << false;
}

void tst_UploadWorker::passWithoutAccountOrPausedChangesNothing()
{
    QFETCH(Row, account);
    QFETCH(QString, clientId);
    QFETCH(bool, paused);
    const int queued = queue(file("three"));
    const int left = queue(file("three"));
    // A second row set to state 1 checks that a row left uploading is also untouched by such a
    // pass.
    QCOMPARE(KOVDataBase::updateFileUploadState(left, 1), 0);
    auto pass = worker(account, clientId);
    pass->setPause(paused);
    QVERIFY(runPass(*pass));
    QCOMPARE(row(queued).value("uploadstate"), QString("0"));
    QCOMPARE(row(left).value("uploadstate"), QString("1"));
    QVERIFY(m_server->requests().isEmpty());

    // Resumed, the same worker takes the rows.
    if (paused) {
        pass->setPause(false);
        QVERIFY(runPass(*pass));
        QCOMPARE(row(queued).value("uploadstate"), QString("3"));
    }
}

void tst_UploadWorker::aRowThatCannotBeMarkedUploadingIsNotSent()
{
    const int id = queue(file("three"));
    QVERIFY(id > 0);
    auto pass = worker();
    {
        // While storage is read-only the row cannot be set to uploading. The pass must then send
        // nothing and leave the row at 0, yet still end normally.
        const StorageFault readOnly(StorageFault::ReadOnly);
        QVERIFY(readOnly.isActive());
        QVERIFY(runPass(*pass));
    }
    QVERIFY(m_server->requests().isEmpty());
    QCOMPARE(stateOf(id), 0);
    // The next pass sends it.
    QVERIFY(runPass(*pass));
    QCOMPARE(stateOf(id), 3);
}

void tst_UploadWorker::aStoreThatFailsEndsThePass_data()
{
    QTest::addColumn<QString>("newest"); // the kind of the file of the newest row
    QTest::addColumn<QString>("fault"); // a trigger refusing a store of the first attempt
    QTest::addColumn<QStringList>("calls"); // of the pass that meets it
    QTest::addColumn<QStringList>("callsAfter"); // of the next pass, the fault gone
    QTest::addColumn<int>("newestState"); // at the end
    const QStringList three = fullPass(3);
    // The older row's file, of one pack.
    const QStringList older = fullPass(1);
    // When the change of the newest row to state 1 is refused, the first pass makes no call at all
    // and the older row stays queued. The next pass sends both rows.
    QTest::newRow("marked uploading") << "three" << "update of UPLOAD_STATE on FILE_UPLOAD when new.UPLOAD_STATE = 1"
                                      << QStringList() << three + older << 3;
    // The percent store refused here is the one for the second of three packs, 66.67, after two
    // PackTran calls. The next pass sends one more pack, then merges and submits.
    QTest::newRow("progress") << "three" << "update of percent on FILE_UPLOAD when new.percent > 50"
                              << QStringList{UploadRow::FeeMethod, "PackTran", "PackTran"}
                              << QStringList{UploadRow::FeeMethod, "PackTran", "PackMerge", UploadRow::SubmitMethod} + older
                              << 3;
    // The answer is kept and stored by the next pass, which sends the older file only.
    QTest::newRow("the service's answer") << "three" << "update of UPLOAD_STATE on FILE_UPLOAD when new.UPLOAD_STATE = 3"
                                          << three << older << 3;
    // The missing file makes no call. Storing its failure state is refused, so the next pass sends
    // the older file and stores -1 for it.
    QTest::newRow("a failure") << "missing" << "update of UPLOAD_STATE on FILE_UPLOAD when new.UPLOAD_STATE = -1"
                               << QStringList() << older << -1;
}

// A store refused (as one is by another program holding user.db, after the whole bound of its
// tries) ends the pass: no further row, pack or store is tried; the next pass goes on.
void tst_UploadWorker::aStoreThatFailsEndsThePass()
{
    QFETCH(QString, newest);
    QFETCH(QString, fault);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, callsAfter);
    QFETCH(int, newestState);
    const int older = queue(file("small"));
    // A pass takes the newest row first.
    const int newestId = queue(file(newest));
    QVERIFY(older > 0 && newestId > older);
    auto pass = worker();
    // The trigger aborts only the chosen update of the newest row's id, so every other store goes
    // through.
    QVERIFY(SqlTest::exec("create trigger user.refuse_store before " + fault + " and old.FILE_ID = "
                          + QString::number(newestId) + " begin select raise(abort, 'refused'); end"));
    const bool passed = runPass(*pass);
    // The trigger is dropped before passed is checked, so a failed pass does not leave it in place
    // for the next pass or for later tests.
    QVERIFY(SqlTest::exec("drop trigger user.refuse_store"));
    QVERIFY(passed);
    QCOMPARE(methods(), calls);
    QCOMPARE(stateOf(older), 0);

    QVERIFY(runPass(*pass));
    QCOMPARE(methods().mid(calls.size()), callsAfter);
    QCOMPARE(stateOf(older), 3);
    QCOMPARE(stateOf(newestId), newestState);
}

void tst_UploadWorker::accountChangedDuringAPassKeepsThePassValues()
{
    const UploadRow::File three = file("three");
    const int id = queue(three);
    auto pass = worker();
    // The pass waits after each pack until the page has replaced the map a few times.
    QSemaphore atPack;
    QSemaphore changed;
    connect(pass.get(), &UploadWorker::uploadProgressUpdated, pass.get(),
            [&] {
                atPack.release();
                // Waits on the worker's thread until the test has replaced the account four times,
                // so the changes land mid-pass between packs.
                changed.tryAcquire(1, TestBound::remainingMs());
            },
            Qt::DirectConnection);
    DebugCapture capture;
    pass->startPass();
    int round = 0;
    for (int pack = 0; pack < three.packs; ++pack) {
        QVERIFY(atPack.tryAcquire(1, TestBound::remainingMs()));
        for (int i = 0; i < 4; ++i, ++round)
            pass->setAccountInfo(round % 2 ? Row{}
                                           : Row{{"usercode", "u9"}, {"ssohash", "other"}, {"userhash", "other"}});
        changed.release();
    }
    KOV_WAIT_THREAD(*pass);
    QCOMPARE(methods(), fullPass(three.packs));
    for (const auto &request : m_server->requests())
        QCOMPARE(ServiceTest::arguments(request).value("userHash"), UploadRow::LoginKey);
    QCOMPARE(row(id).value("uploadstate"), QString("3"));
    QVERIFY(!capture.text().contains(UploadRow::LoginKey));
}

void tst_UploadWorker::replacedAccountKeepsRunningPassOnItsValues()
{
    const UploadRow::File five = file("five");
    const int id = queue(five);
    // The calls are the fee call, the five packs and the merge, which stalls.
    const int calls = five.packs + 2;
    auto pass = worker();
    m_server->answerStall("PackMerge");
    pass->startPass();
    // The pass copies the account when it starts: its first request shows it has.
    QVERIFY(m_server->waitForRequests(1));
    pass->setAccountInfo({});
    QVERIFY(m_server->waitForRequests(calls));
    pass->setAccountInfo({});
    pass->abort();
    KOV_WAIT_THREAD(*pass);
    for (const auto &request : m_server->requests())
        QCOMPARE(ServiceTest::arguments(request).value("userHash"), UploadRow::LoginKey);
    // After the abort the row is left in state 2 and every request still used the original login
    // key.
    QCOMPARE(row(id).value("uploadstate"), QString("2"));

    // Signed out, the next pass takes nothing.
    QVERIFY(runPass(*pass));
    QCOMPARE(m_server->requests().size(), calls);
}

void tst_UploadWorker::destructorLogs()
{
    DebugCapture capture;
    // Destroying a fresh worker that never ran a pass must log the destroyed line exactly once.
    worker().reset();
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), UploadRow::DestroyedLine), 1);
}

QTEST_GUILESS_MAIN(tst_UploadWorker)
#include "tst_UploadWorker.moc"
