/*
 * Runs AutoUploadFile passes over queued shkj FILE_UPLOAD rows against a SOAP server, and checks
 * the calls, the stored row and the signals. A row goes through UserServiceVerify, one PackTran
 * per pack, PackMerge and SubmitShkjFile. Progress is stored as a percent per pack and announced
 * by uploadProgressUpdated, and the submission's ltfid, time and memo are stored with state 3.
 * init answers every method with success and clears the upload table, the kovsplit folder and the
 * rtn folder. Failure, abort and account-replacement slots override single answers to see which
 * state a row is left in and what a later pass sends.
 */
#include <quickcheck/AutoUploadFile.h>
#include <quickcheck/ShkjFiles_p.h>

#include "RiddleService.h"

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <FileTestHelpers.h>
#include <SqlTestHelpers.h>

#include <core/FilePrepare.h>
#include <database/TempFolder.h>

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Row = QMap<QString, QString>;

namespace {

const QString UserCode = QStringLiteral("u1");
const QString SsoHash = QStringLiteral("S-5ec2e7");
const QString Memo = QStringLiteral("四月名单");
const QString Aborted = QStringLiteral("操作被系统中止或暂停");
const QString FullyTaken = QStringLiteral("上传成功，号码全部接收。");
const QString PartlyTaken = QStringLiteral("上传成功，文件中含有部分非法数据。");
// Memo goes into each queued row and is expected back in the submission. Aborted, FullyTaken and
// PartlyTaken are the texts compared against rtnmsg.
const Row Account{{"usercode", UserCode}, {"ssohash", SsoHash}};

} // namespace

class tst_AutoUploadFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void numberFileOfFourPacksIsVerifiedSentMergedAndSubmitted_data();
    void numberFileOfFourPacksIsVerifiedSentMergedAndSubmitted();
    void failures_data();
    void failures();
    void onlyQueuedInterruptedAndLeftRowsAreTaken();
    void abortDuringThirdOfFivePacksResumesWithTheRest();
    void abortJustAfterStartTouchesNothing();
    void abortDuringFirstRowLeavesSecondUnattempted();
    void replacedAccountKeepsRunningPassOnItsValues();
    void serverIdThatIsNoPlainNameWritesNoFile();
    void destructorLogs();

private:
    // Numbers that 7z cannot squeeze much: their archive takes four packs.
    QString numberFile(int count);
    // A segment file of five packs (45,000 bytes).
    QString segmentFile(const QString &name = QStringLiteral("segments.txt"));
    // Adds a shkj row for the file; a queued row reads back in state 0 until a pass takes it.
    int queue(const QString &path, const QString &fileType);
    static Row row(int fileId);
    static bool runPass(AutoUploadFile &worker);
    void collectPercents(AutoUploadFile &worker, int fileId, QList<double> &percents);
    QString rtnFolder() const;

    // m_temp backs TMPDIR for the whole run. m_files holds the source files, which each slot that
    // makes them rewrites by name.
    QTemporaryDir m_temp;
    QTemporaryDir m_files;
    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_AutoUploadFile::initTestCase()
{
    QVERIFY(m_temp.isValid());
    // QDir::tempPath on Unix follows TMPDIR, so it is set before the fixture opens the database
    // and anything is written.
    qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_AutoUploadFile::init()
{
    QVERIFY(SqlTest::exec("delete from user.FILE_UPLOAD"));
    // Removes split output and rtn files left by an earlier slot, so none of them carries into
    // this one.
    QDir(TempFolder::path() + "/kovsplit").removeRecursively();
    QDir(rtnFolder()).removeRecursively();
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(RiddleService::pointAt(*m_server));
    // The default answers all succeed. A SubmitShkjFile rtnCode of 2 is the all-taken case, as the
    // data rows of the four-pack slot show.
    m_server->answerReturn("UserServiceVerify", R"({"rtnCode":1,"rtnMemo":"ok"})");
    m_server->answerReturn("PackTran", R"({"rtnCode":1})");
    m_server->answerReturn("PackMerge", R"({"rtnCode":1,"fileHash":"FH-4"})");
    m_server->answerReturn("SubmitShkjFile",
                           R"({"rtnCode":2,"rtnMemo":"共8000个","ltfid":"L-1","insertTime":"2026-12-12 10:00:00"})");
}

void tst_AutoUploadFile::cleanup()
{
    m_server.reset();
}

QString tst_AutoUploadFile::numberFile(int count)
{
    // The fixed seed gives the same numbers, and so the same pack count, on each run. Each number
    // is 13000000000 plus a value below 999999999, so it always has 11 digits.
    QRandomGenerator random(20261212);
    QStringList numbers;
    for (int i = 0; i < count; ++i)
        numbers << QString::number(13000000000LL + random.bounded(999999999));
    const QString path = m_files.filePath(QStringLiteral("numbers.txt"));
    FileTest::writeText(path, FileTest::lines(numbers));
    return path;
}

QString tst_AutoUploadFile::segmentFile(const QString &name)
{
    QByteArray text = "1380000\r\n1380001\r\n";
    // Adds 100-byte filler lines until the text holds at least 45000 bytes. Cutting to exactly
    // 45000 may leave the last filler line partial.
    while (text.size() < 45000)
        text += QByteArray(98, '#') + "\r\n";
    const QString path = m_files.filePath(name);
    FileTest::writeText(path, text.left(45000));
    return path;
}

int tst_AutoUploadFile::queue(const QString &path, const QString &fileType)
{
    // Stores the file's name, full path, type and Memo for UserCode, then reads the new row's id
    // back as the largest FILE_ID.
    KOVDataBase::addFileUpload("shkj", "", UserCode, QFileInfo(path).fileName(), path, fileType, "1", Memo);
    return SqlTest::value("select max(FILE_ID) from user.FILE_UPLOAD").toInt();
}

Row tst_AutoUploadFile::row(int fileId)
{
    // Reads the rows through getAllUpload for this user and indexes them by fileid.
    return SqlTest::rowsBy(KOVDataBase::getAllUpload("shkj", "", UserCode), "fileid").value(QString::number(fileId));
}

bool tst_AutoUploadFile::runPass(AutoUploadFile &worker)
{
    worker.startPass();
    // Returns false if the pass is still running after 60 seconds.
    return worker.wait(60000);
}

void tst_AutoUploadFile::collectPercents(AutoUploadFile &worker, int fileId, QList<double> &percents)
{
    // DirectConnection runs the lambda on the worker's thread as the signal fires, so each percent
    // is read from the row before the next pack starts.
    connect(&worker, &UploadWorker::uploadProgressUpdated, &worker,
            [fileId, &percents] { percents << row(fileId).value("percent").toDouble(); },
            Qt::DirectConnection);
}

QString tst_AutoUploadFile::rtnFolder() const
{
    // The rtn folder is the parent folder of the rtn path of any id; "x" only fills the name.
    return QFileInfo(ShkjFiles::rtnFilePath(UserCode, "x")).absolutePath();
}

void tst_AutoUploadFile::numberFileOfFourPacksIsVerifiedSentMergedAndSubmitted_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("rtnFile");
    // rtnCode 2 stores the all-taken message and writes no rtn file. rtnCode 1 stores the
    // partly-taken message and writes the reply memo into an rtn file named by ltfid.
    QTest::newRow("all taken") << 2 << FullyTaken << false;
    QTest::newRow("some invalid") << 1 << PartlyTaken << true;
}

void tst_AutoUploadFile::numberFileOfFourPacksIsVerifiedSentMergedAndSubmitted()
{
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(bool, rtnFile);
    m_server->answerReturn("SubmitShkjFile", QStringLiteral(R"({"rtnCode":%1,"rtnMemo":"共8000个，无效3个","ltfid":"L-1","insertTime":"2026-12-12 10:00:00"})").arg(code));
    // 6400 numbers of 13 bytes each (11 digits plus CRLF) make 83200 bytes, whose archive takes
    // four packs. The count 6400 is also what UserServiceVerify receives as funcArgs.
    const int id = queue(numberFile(6400), "1");
    AutoUploadFile worker;
    worker.setAccountInfo(Account);
    QList<double> percents;
    collectPercents(worker, id, percents);
    QSignalSpy succeeded(&worker, &UploadWorker::uploadSucceed);
    QSignalSpy failed(&worker, &UploadWorker::uploadFailed);
    DebugCapture capture;
    QVERIFY(runPass(worker));

    QVERIFY(!capture.text().contains(SsoHash));
    QCOMPARE(RiddleService::methods(*m_server),
             (QStringList{"UserServiceVerify", "PackTran", "PackTran", "PackTran", "PackTran", "PackMerge",
                          "SubmitShkjFile"}));
    // The permission check names the method it is for and gives the count of numbers.
    QCOMPARE(RiddleService::arguments(RiddleService::requestsOf(*m_server, "UserServiceVerify").first()),
             (Row{{"funcName", "SubmitShkjFile"}, {"funcArgs", "6400"}, {"userHash", SsoHash}}));
    const auto packs = RiddleService::requestsOf(*m_server, "PackTran");
    const Row lastPack = RiddleService::arguments(packs.last());
    QCOMPARE(lastPack.value("packNo"), QString("4"));
    Row merge = RiddleService::arguments(RiddleService::requestsOf(*m_server, "PackMerge").first());
    // fileMD5 depends on the archive bytes, so it is only checked to be present and is then
    // removed before the rest is compared.
    QVERIFY(!merge.take("fileMD5").isEmpty());
    // PackMerge repeats the last pack's fileName and packKey, and its packCount equals the four
    // PackTran calls.
    QCOMPARE(merge, (Row{{"fileName", lastPack.value("fileName")}, {"packKey", lastPack.value("packKey")},
                         {"packCount", "4"}, {"userHash", SsoHash}}));
    // The submission names the archive numbers.zip and sends the merge's fileHash as content with
    // encode type PackMerge. It keeps the row's type and memo.
    QCOMPARE(RiddleService::arguments(RiddleService::requestsOf(*m_server, "SubmitShkjFile").first()),
             (Row{{"fileName", "numbers.zip"}, {"fileContent", "FH-4"}, {"fcEncodeType", "PackMerge"},
                  {"fileType", "1"}, {"memo", Memo}, {"userHash", SsoHash}}));

    // There is one stored percent per pack, and 100 / 4 gives steps of 25.
    QCOMPARE(percents, (QList<double>{25, 50, 75, 100}));
    const Row stored = row(id);
    // Both codes store state 3. rtnmsg follows the code, rtndetail keeps the server's rtnMemo, and
    // srvfid and srvrtime come from ltfid and insertTime.
    QCOMPARE(stored.value("uploadstate"), QString("3"));
    QCOMPARE(stored.value("rtnmsg"), message);
    QCOMPARE(stored.value("rtndetail"), QString("共8000个，无效3个"));
    QCOMPARE(stored.value("srvfid"), QString("L-1"));
    QCOMPARE(stored.value("srvrtime"), QString("2026-12-12 10:00:00"));
    QCOMPARE(succeeded.size(), 1);
    QCOMPARE(failed.size(), 0);
    QCOMPARE(QFile::exists(ShkjFiles::rtnFilePath(UserCode, "L-1")), rtnFile);
    if (rtnFile)
        QCOMPARE(ShkjFiles::readRtn(UserCode, "L-1"), QString("共8000个，无效3个"));
}

void tst_AutoUploadFile::failures_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("answer"); // "fault", or the reply
    QTest::addColumn<bool>("missingFile");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("calls");

    const QStringList verifyOnly{"UserServiceVerify"};
    // A segment file takes five packs, so a refused submission follows five PackTran calls.
    const QStringList allPacks{"UserServiceVerify", "PackTran", "PackTran", "PackTran", "PackTran", "PackTran",
                               "PackMerge", "SubmitShkjFile"};
    // The preparation's own message.
    QTest::newRow("missing file") << "" << "" << true << "-1" << "" << QStringList();
    // A refusal (rtnCode 0) stores -4 with the server's rtnMemo, and a SOAP fault stores -2 with a
    // fixed message. A missing file stores -1 before any call.
    QTest::newRow("verify code 0") << "UserServiceVerify" << R"({"rtnCode":0,"rtnMemo":"余额不足"})" << false
                                   << "-4" << "余额不足" << verifyOnly;
    QTest::newRow("verify fault") << "UserServiceVerify" << "fault" << false << "-2" << "网络连接不可用"
                                  << verifyOnly;
    QTest::newRow("pack refused") << "PackTran" << R"({"rtnCode":0,"rtnMemo":"包校验失败"})" << false << "-4"
                                  << "包校验失败" << QStringList{"UserServiceVerify", "PackTran"};
    QTest::newRow("submission refused") << "SubmitShkjFile" << R"({"rtnCode":0,"rtnMemo":"重复提交"})" << false
                                        << "-4" << "重复提交" << allPacks;
}

void tst_AutoUploadFile::failures()
{
    QFETCH(QString, method);
    QFETCH(QString, answer);
    QFETCH(bool, missingFile);
    QFETCH(QString, state);
    QFETCH(QString, message);
    QFETCH(QStringList, calls);
    if (answer == "fault")
        m_server->answerFault(method, "Server", "busy");
    else if (!method.isEmpty())
        m_server->answerReturn(method, answer);
    // The missing-file row points at a path that is never written.
    const int id = missingFile ? queue(m_files.filePath("gone.txt"), "1") : queue(segmentFile(), "2");
    if (missingFile) {
        // A FilePrepare on the missing path gives the message expected in rtnmsg. It must fail,
        // and its message must not be empty.
        FilePrepare prepare(m_files.filePath("gone.txt"), "1", false, "shkj", "");
        QVERIFY(!prepare.prepare());
        message = prepare.getRtnMsg();
        QVERIFY(!message.isEmpty());
    }

    AutoUploadFile worker;
    worker.setAccountInfo(Account);
    QSignalSpy succeeded(&worker, &UploadWorker::uploadSucceed);
    QSignalSpy failed(&worker, &UploadWorker::uploadFailed);
    QVERIFY(runPass(worker));

    const Row stored = row(id);
    QCOMPARE(stored.value("uploadstate"), state);
    QCOMPARE(stored.value("rtnmsg"), message);
    QCOMPARE(RiddleService::methods(*m_server), calls);
    // Each failure emits uploadFailed once and uploadSucceed not at all.
    QCOMPARE(failed.size(), 1);
    QCOMPARE(succeeded.size(), 0);
}

void tst_AutoUploadFile::onlyQueuedInterruptedAndLeftRowsAreTaken()
{
    const QString small = m_files.filePath("small.txt");
    FileTest::writeText(small, "1390001\r\n");
    QMap<QString, int> ids;
    for (const QString &state : {"0", "2", "1", "1 with server id", "3", "-2"}) {
        const int id = queue(small, "2");
        // The label's first two characters give the state: "-2" gives -2, and "1 with server id"
        // gives "1 ", trimmed to 1.
        KOVDataBase::updateFileUploadState(id, state.left(2).trimmed().toInt(), "before", "");
        if (state.endsWith("server id"))
            KOVDataBase::updateFileUploadSrvInfo(id, "L-old", "t");
        ids.insert(state, id);
    }
    AutoUploadFile worker;
    worker.setAccountInfo(Account);
    QVERIFY(runPass(worker));

    // A row left uploading by an ended process is tried again, or counts as submitted when
    // the service's id was stored.
    QCOMPARE(RiddleService::requestsOf(*m_server, "SubmitShkjFile").size(), 3);
    const QMap<QString, QString> expected{{"0", "3"}, {"2", "3"}, {"1", "3"}, {"1 with server id", "3"},
                                          {"3", "3"}, {"-2", "-2"}};
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(row(ids.value(it.key())).value("uploadstate"), it.value());
    QCOMPARE(row(ids.value("1 with server id")).value("srvfid"), QString("L-old"));
    QCOMPARE(row(ids.value("3")).value("rtnmsg"), QString("before"));
}

void tst_AutoUploadFile::abortDuringThirdOfFivePacksResumesWithTheRest()
{
    const int id = queue(segmentFile(), "2");
    AutoUploadFile worker;
    worker.setAccountInfo(Account);
    // The server stops answering from the third pack on.
    connect(&worker, &UploadWorker::uploadProgressUpdated, &worker,
            [this] {
                // Runs after each stored percent. Once the second pack is answered, PackTran is
                // switched to stall, so the third pack hangs.
                if (RiddleService::requestsOf(*m_server, "PackTran").size() == 2)
                    m_server->answerStall("PackTran");
            },
            Qt::DirectConnection);
    worker.startPass();
    // Four requests: the verify call, two packs, and the stalled third pack.
    QVERIFY(m_server->waitForRequests(4, 20000));
    QElapsedTimer clock;
    clock.start();
    worker.abort();
    QVERIFY(worker.wait(5000));
    // The abort must end the stalled call in under one second.
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    Row stored = row(id);
    QCOMPARE(stored.value("uploadstate"), QString("2"));
    // Two of five packs are done: 2 / 5 gives 40 percent, kept with state 2 and the aborted
    // message.
    QCOMPARE(stored.value("percent").toDouble(), 40.0);
    QCOMPARE(stored.value("rtnmsg"), Aborted);

    // The next pass starts at the permission check and sends the three packs left.
    m_server->answerReturn("PackTran", R"({"rtnCode":1})");
    // Removes the stall switch so that it cannot act during the resumed pass.
    disconnect(&worker, &UploadWorker::uploadProgressUpdated, &worker, nullptr);
    QVERIFY(runPass(worker));
    // mid(4) skips the first pass's four requests. The second pass verifies again and then sends
    // only packs 3, 4 and 5.
    QCOMPARE(RiddleService::methods(*m_server).mid(4),
             (QStringList{"UserServiceVerify", "PackTran", "PackTran", "PackTran", "PackMerge", "SubmitShkjFile"}));
    const auto packs = RiddleService::requestsOf(*m_server, "PackTran");
    // packs.at(3) is the first PackTran of the second pass.
    QCOMPARE(RiddleService::arguments(packs.at(3)).value("packNo"), QString("3"));
    QCOMPARE(RiddleService::arguments(packs.last()).value("packNo"), QString("5"));
    QCOMPARE(row(id).value("uploadstate"), QString("3"));
}

void tst_AutoUploadFile::abortJustAfterStartTouchesNothing()
{
    const int id = queue(segmentFile(), "2");
    AutoUploadFile worker;
    worker.setAccountInfo(Account);
    QSignalSpy failed(&worker, &UploadWorker::uploadFailed);
    // The abort comes before the pass takes a row, so the row stays in state 0, no request is made
    // and no uploadFailed is emitted.
    worker.startPass();
    worker.abort();
    QVERIFY(worker.wait(60000));
    QCOMPARE(row(id).value("uploadstate"), QString("0"));
    QVERIFY(m_server->requests().isEmpty());
    QCOMPARE(failed.size(), 0);
}

void tst_AutoUploadFile::abortDuringFirstRowLeavesSecondUnattempted()
{
    const int first = queue(segmentFile("a.txt"), "2");
    const int second = queue(segmentFile("b.txt"), "2");
    AutoUploadFile worker;
    worker.setAccountInfo(Account);
    // Stalling the first pack makes the abort land during the first row attempted. Which of the
    // two rows goes first is not fixed, so the states are sorted before comparing.
    m_server->answerStall("PackTran");
    worker.startPass();
    QVERIFY(m_server->waitForRequests(2, 20000));
    worker.abort();
    QVERIFY(worker.wait(5000));
    // One row was attempted and went back to 2; the other was not touched.
    QStringList states{row(first).value("uploadstate"), row(second).value("uploadstate")};
    states.sort();
    QCOMPARE(states, (QStringList{"0", "2"}));
    QCOMPARE(RiddleService::methods(*m_server), (QStringList{"UserServiceVerify", "PackTran"}));
}

void tst_AutoUploadFile::replacedAccountKeepsRunningPassOnItsValues()
{
    const int id = queue(segmentFile(), "2");
    AutoUploadFile worker;
    worker.setAccountInfo(Account);
    m_server->answerStall("PackMerge");
    worker.startPass();
    // The pass copies the account when it starts: its first request shows it has.
    QVERIFY(m_server->waitForRequests(1, 20000));
    // Replaces the account every 10 ms, for up to 200 rounds, until seven requests (verify, five
    // packs, merge) have arrived. This way replacements land while the pass is between calls.
    for (int i = 0; i < 200 && !m_server->waitForRequests(7, 10); ++i)
        worker.setAccountInfo({});
    QVERIFY(m_server->waitForRequests(7, 20000));
    worker.setAccountInfo({});
    // The merge answer is restored before the abort, and the aborted row is left in state 2.
    m_server->answerReturn("PackMerge", R"({"rtnCode":1,"fileHash":"FH-4"})");
    worker.abort();
    QVERIFY(worker.wait(5000));
    // Every request of the pass, before and after the replacements, carries the SsoHash it started
    // with.
    for (const auto &request : m_server->requests())
        QCOMPARE(RiddleService::arguments(request).value("userHash"), SsoHash);
    QCOMPARE(row(id).value("uploadstate"), QString("2"));

    // Signed out, the next pass takes nothing.
    QVERIFY(runPass(worker));
    // The request count stays at seven.
    QCOMPARE(m_server->requests().size(), 7);
}

void tst_AutoUploadFile::serverIdThatIsNoPlainNameWritesNoFile()
{
    // rtnCode 1 is the case that writes an rtn file named by ltfid, and here the ltfid holds
    // parent-folder steps.
    m_server->answerReturn("SubmitShkjFile", R"({"rtnCode":1,"rtnMemo":"无效3个","ltfid":"../../x","insertTime":"t"})");
    const int id = queue(segmentFile(), "2");
    AutoUploadFile worker;
    worker.setAccountInfo(Account);
    DebugCapture capture;
    QVERIFY(runPass(worker));
    // The upload still counts as submitted (state 3).
    QCOMPARE(row(id).value("uploadstate"), QString("3"));
    const QString program = QCoreApplication::applicationDirPath();
    // The places under the program's Data folder that the id could lead to must not exist, and the
    // rtn folder must be missing or empty.
    for (const QString &path : {program + "/../Data/u1/cache/shkj/x.rtn", program + "/../Data/u1/cache/x.rtn",
                                program + "/../Data/u1/x.rtn"})
        QVERIFY2(!QFile::exists(path), qPrintable(path));
    QVERIFY(!QDir(rtnFolder()).exists() || QDir(rtnFolder()).isEmpty());
    QVERIFY(!capture.text().contains(SsoHash));
}

void tst_AutoUploadFile::destructorLogs()
{
    DebugCapture capture;
    // A worker that never ran writes one destruction line when deleted.
    delete new AutoUploadFile;
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "FormRiddle.AutoUpload Destroyed."), 1);
}

QTEST_GUILESS_MAIN(tst_AutoUploadFile)
#include "tst_AutoUploadFile.moc"
