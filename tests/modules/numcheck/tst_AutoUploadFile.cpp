/*
 * Tests AutoUploadFile, a worker that takes FILE_UPLOAD rows of its module, client and user in
 * state 0, 1 or 2 and uploads each through the SOAP service: ChkUserFeeStatus, one PackTran per
 * pack, PackMerge, then SubmitPnumFile. Results are stored back in the row as a state (3 for done,
 * 2 for interrupted, negative for failures), messages and the service's batch id. Each test starts
 * with an empty table, no kovsplit folder and a fresh server whose default replies let a whole
 * upload succeed; a test overrides one method with a reply, a fault or a stall. Helpers build
 * input files, queue rows and read a row back, and progress and failure signals are observed on
 * the worker's own thread.
 */
#include <numcheck/AutoUploadFile.h>

#include "NumCheckService.h"

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <FileTestHelpers.h>
#include <SqlTestHelpers.h>

#include <database/TempFolder.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Row = QMap<QString, QString>;

namespace {

// Rows are queued for this user, and passes use it in the account map.
const QString UserCode = QStringLiteral("u1");
const QString UserHash = QStringLiteral("H-77d1");
// Sent back as the memo argument of SubmitPnumFile.
const QString Memo = QStringLiteral("三月名单");
// Message stored, with state 2, when a stalled call is aborted.
const QString Aborted = QStringLiteral("操作被系统中止或暂停");
// Stored for SubmitPnumFile rtnCode 2; PartlyTaken is stored for rtnCode 1.
const QString FullyTaken = QStringLiteral("上传成功，号码全部接收。");
const QString PartlyTaken = QStringLiteral("上传成功，文件中含有部分非法数据。");

// The full request sequence for the three-pack segment file, in order.
const QStringList ThreePacks{"ChkUserFeeStatus", "PackTran", "PackTran", "PackTran", "PackMerge",
                             "SubmitPnumFile"};

} // namespace

class tst_AutoUploadFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void fileOfThreePacksIsSentMergedAndSubmitted();
    void submissionOutcomes_data();
    void submissionOutcomes();
    void failures_data();
    void failures();
    void abortAfterTheFirstPackResumesWithTheRest();
    void abortJustAfterStartTouchesNothing();
    void onlyQueuedAndInterruptedRowsAreTaken();
    void passWithoutAccountOrPausedChangesNothing_data();
    void passWithoutAccountOrPausedChangesNothing();
    void destructorLogs();

private:
    // A segment file of five segments padded to three packs (24,790 bytes).
    QString segmentFile();
    // A number file of count numbers.
    QString numberFile(int count);
    // Queues a row under the file's own name with memo Memo, and returns its FILE_ID as the
    // highest id in the emptied table.
    int queue(const QString &path, const QString &fileType,
              const QString &clientId = NumCheckService::ClientId, const QString &userCode = UserCode,
              const QString &module = QStringLiteral("bzjc"));
    // Looks the row up among the "bzjc" rows of UserCode for clients "tekh" and "dukh", and
    // returns an empty map when neither holds it.
    static Row row(int fileId);
    // The default account has all three keys; passWithoutAccountOrPausedChangesNothing drops some
    // of them.
    void prepare(AutoUploadFile &worker, const Row &account = {{"usercode", UserCode}, {"userhash", UserHash}, {"ssohash", "S"}},
                 const QString &clientId = NumCheckService::ClientId);
    static bool runPass(AutoUploadFile &worker);
    // The percents stored when each progress signal came.
    static void collectPercents(AutoUploadFile &worker, int fileId, QList<double> &percents);
    // Requests of one method, in the order the server received them.
    QVector<SoapTestServer::Request> requestsOf(const QString &method) const;

    // m_temp holds the work and pack folders, and m_files holds the input files.
    QTemporaryDir m_temp;
    QTemporaryDir m_files;
    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_AutoUploadFile::initTestCase()
{
    // Work and pack folders of this process only.
    QVERIFY(m_temp.isValid());
    qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    // The 999 and 1000 number cases rely on this minimum count being 1000.
    QCOMPARE(KOVDataBase::getJSJCpnumMinSize(), QString("1000"));
}

void tst_AutoUploadFile::init()
{
    QVERIFY(SqlTest::exec("delete from user.FILE_UPLOAD"));
    // Removes pack folders left by a previous test, so the emptiness check only sees this test's
    // leftovers.
    QDir(TempFolder::path() + "/kovsplit").removeRecursively();
    m_server = std::make_unique<SoapTestServer>();
    NumCheckService::pointAt(*m_server);
    // Default replies make every upload succeed; SubmitPnumFile's rtnCode 2 means all numbers were
    // taken.
    m_server->answerReturn("ChkUserFeeStatus", R"({"rtnCode":1,"rtnMemo":"ok"})");
    m_server->answerReturn("PackTran", R"({"rtnCode":1})");
    m_server->answerReturn("PackMerge", R"({"rtnCode":1,"fileHash":"FH-9"})");
    m_server->answerReturn("SubmitPnumFile",
                           R"({"rtnCode":2,"rtnMemo":"共50000个","batchid":"B-1","submittime":"2026-12-12 10:00:00"})");
}

void tst_AutoUploadFile::cleanup()
{
    m_server.reset();
}

QString tst_AutoUploadFile::segmentFile()
{
    // Five segment lines, padded with 101-byte lines of '#' and CRLF until past the target, then
    // cut to exactly 24,790 bytes.
    QByteArray text = "1380000\r\n1380001\r\n1380002\r\n1380003\r\n1380004\r\n";
    while (text.size() < 24790)
        text += QByteArray(99, '#') + "\r\n";
    const QString path = m_files.filePath("segments.txt");
    FileTest::writeText(path, text.left(24790));
    return path;
}

QString tst_AutoUploadFile::numberFile(int count)
{
    QStringList numbers;
    for (int i = 0; i < count; ++i)
        numbers << QString::number(13800000000LL + i * 7919LL);
    const QString path = m_files.filePath(QStringLiteral("numbers%1.txt").arg(count));
    FileTest::writeText(path, FileTest::lines(numbers));
    return path;
}

int tst_AutoUploadFile::queue(const QString &path, const QString &fileType, const QString &clientId,
                              const QString &userCode, const QString &module)
{
    // File type "1" marks a number file and "2" a segment file, as the tests pass them.
    KOVDataBase::addFileUpload(module, clientId, userCode, QFileInfo(path).fileName(), path, fileType,
                               "1", Memo);
    return SqlTest::value("select max(FILE_ID) from user.FILE_UPLOAD").toInt();
}

Row tst_AutoUploadFile::row(int fileId)
{
    for (const QString &client : {QString("tekh"), QString("dukh")}) {
        const auto rows = SqlTest::rowsBy(KOVDataBase::getAllUpload("bzjc", client, UserCode), "fileid");
        if (rows.contains(QString::number(fileId)))
            return rows.value(QString::number(fileId));
    }
    return {};
}

void tst_AutoUploadFile::prepare(AutoUploadFile &worker, const Row &account, const QString &clientId)
{
    worker.setAccountInfo(account);
    worker.setClientID(clientId);
    worker.setHost(NumCheckService::host(), NumCheckService::port());
}

bool tst_AutoUploadFile::runPass(AutoUploadFile &worker)
{
    worker.startPass();
    return worker.wait(60000);
}

void tst_AutoUploadFile::collectPercents(AutoUploadFile &worker, int fileId, QList<double> &percents)
{
    // A direct connection runs in the emitting thread, so the percent is read from the row at the
    // moment of the signal.
    connect(&worker, &UploadWorker::uploadProgressUpdated, &worker,
            [fileId, &percents] { percents << row(fileId).value("percent").toDouble(); },
            Qt::DirectConnection);
}

QVector<SoapTestServer::Request> tst_AutoUploadFile::requestsOf(const QString &method) const
{
    QVector<SoapTestServer::Request> found;
    for (const SoapTestServer::Request &request : m_server->requests()) {
        if (request.method == method)
            found << request;
    }
    return found;
}

void tst_AutoUploadFile::fileOfThreePacksIsSentMergedAndSubmitted()
{
    const int id = queue(segmentFile(), "2");
    AutoUploadFile worker;
    prepare(worker);
    QList<double> percents;
    collectPercents(worker, id, percents);
    QSignalSpy succeeded(&worker, &UploadWorker::uploadSucceed);
    QSignalSpy failed(&worker, &UploadWorker::uploadFailed);
    DebugCapture capture;
    QVERIFY(runPass(worker));

    // The user hash is sent to the service but must not reach the debug output.
    QVERIFY(!capture.text().contains(UserHash));
    QCOMPARE(NumCheckService::methods(*m_server), ThreePacks);
    const auto fee = requestsOf("ChkUserFeeStatus").first();
    // The fee check reports 50000 numbers for the five segments.
    QCOMPARE(NumCheckService::arguments(fee), (Row{{"pnum", "50000"}, {"userHash", UserHash}}));
    const auto packs = requestsOf("PackTran");
    QStringList numbers;
    for (const auto &pack : packs) {
        numbers << NumCheckService::argument(pack, "packNo");
        QCOMPARE(NumCheckService::argument(pack, "fileName"), QString("segments.txt"));
        // Every pack of one file carries the same packKey as the first.
        QCOMPARE(NumCheckService::argument(pack, "packKey"), NumCheckService::argument(packs.first(), "packKey"));
        QCOMPARE(NumCheckService::argument(pack, "userHash"), UserHash);
    }
    // Packs are numbered from 1.
    QCOMPARE(numbers, (QStringList{"1", "2", "3"}));
    QCOMPARE(NumCheckService::argument(requestsOf("PackMerge").first(), "packCount"), QString("3"));
    // The submission sends PackMerge's fileHash as fileContent, with fcEncodeType "PackMerge", the
    // queued type and memo, and submitWay "1".
    QCOMPARE(NumCheckService::arguments(requestsOf("SubmitPnumFile").first()),
             (Row{{"fileName", "segments.txt"}, {"fileContent", "FH-9"}, {"fcEncodeType", "PackMerge"},
                  {"fileType", "2"}, {"submitWay", "1"}, {"memo", Memo}, {"userHash", UserHash}}));

    // One progress signal per pack, each storing done/total: 1/3, 2/3 and 3/3 as 33.3, 66.7 and
    // 100.
    QCOMPARE(percents.size(), 3);
    QVERIFY(qFuzzyCompare(percents.at(0), 100.0 / 3));
    QVERIFY(qFuzzyCompare(percents.at(1), 200.0 / 3));
    QCOMPARE(percents.at(2), 100.0);
    const Row stored = row(id);
    // State 3 with rtnmsg from the reply's code, rtndetail from rtnMemo, and server id and time
    // from batchid and submittime.
    QCOMPARE(stored.value("uploadstate"), QString("3"));
    QCOMPARE(stored.value("rtnmsg"), FullyTaken);
    QCOMPARE(stored.value("rtndetail"), QString("共50000个"));
    QCOMPARE(stored.value("srvfid"), QString("B-1"));
    QCOMPARE(stored.value("srvrtime"), QString("2026-12-12 10:00:00"));
    QCOMPARE(succeeded.size(), 1);
    QCOMPARE(failed.size(), 0);
    // The pack folder is gone.
    QVERIFY(QDir(TempFolder::path() + "/kovsplit").entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

void tst_AutoUploadFile::submissionOutcomes_data()
{
    QTest::addColumn<bool>("numbers"); // a number file of 1,000 numbers, else the segment file
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("serverId");
    QTest::addColumn<int>("succeeded");
    QTest::addColumn<int>("failed");

    // rtnCode 2 gives state 3 with FullyTaken; rtnCode 1 in the next row gives state 3 with
    // PartlyTaken.
    QTest::newRow("all taken") << false << R"({"rtnCode":2,"rtnMemo":"m","batchid":"B-2","submittime":"t"})"
                               << "3" << FullyTaken << "m" << "B-2" << 1 << 0;
    QTest::newRow("partly taken") << false << R"({"rtnCode":1,"rtnMemo":"m","batchid":"B-3","submittime":"t"})"
                                  << "3" << PartlyTaken << "m" << "B-3" << 1 << 0;
    // rtnCode 0 gives state -4 with rtnMemo as the message, and the batchid in the reply is not
    // stored.
    QTest::newRow("refused") << false << R"({"rtnCode":0,"rtnMemo":"文件重复","batchid":"B-4"})"
                             << "-4" << "文件重复" << "" << "" << 0 << 1;
    // A reply that is not JSON also gives -4, with a fixed message.
    QTest::newRow("no JSON") << false << "oops" << "-4" << "参数无效或非法的数据格式" << "" << "" << 0 << 1;
    // 1000 numbers is exactly the minimum, so the file is accepted.
    QTest::newRow("number file packed by 7z")
        << true << R"({"rtnCode":2,"rtnMemo":"m","batchid":"B-5","submittime":"t"})"
        << "3" << FullyTaken << "m" << "B-5" << 1 << 0;
}

void tst_AutoUploadFile::submissionOutcomes()
{
    QFETCH(bool, numbers);
    QFETCH(QString, reply);
    QFETCH(QString, state);
    QFETCH(QString, message);
    QFETCH(QString, detail);
    QFETCH(QString, serverId);
    QFETCH(int, succeeded);
    QFETCH(int, failed);
    m_server->answerReturn("SubmitPnumFile", reply);
    const int id = numbers ? queue(numberFile(1000), "1") : queue(segmentFile(), "2");
    AutoUploadFile worker;
    prepare(worker);
    QSignalSpy succeedSpy(&worker, &UploadWorker::uploadSucceed);
    QSignalSpy failSpy(&worker, &UploadWorker::uploadFailed);
    QVERIFY(runPass(worker));

    const Row stored = row(id);
    QCOMPARE(stored.value("uploadstate"), state);
    QCOMPARE(stored.value("rtnmsg"), message);
    QCOMPARE(stored.value("rtndetail"), detail);
    QCOMPARE(stored.value("srvfid"), serverId);
    QCOMPARE(succeedSpy.size(), succeeded);
    QCOMPARE(failSpy.size(), failed);
    if (numbers) {
        // The preparation's archive is what goes up, under its own name.
        QCOMPARE(NumCheckService::argument(requestsOf("ChkUserFeeStatus").first(), "pnum"), QString("1000"));
        // The prepared archive's name, not the text file's, is submitted, while fileType stays
        // "1".
        QCOMPARE(NumCheckService::argument(requestsOf("SubmitPnumFile").first(), "fileName"),
                 QString("numbers1000.zip"));
        QCOMPARE(NumCheckService::argument(requestsOf("SubmitPnumFile").first(), "fileType"), QString("1"));
    }
}

void tst_AutoUploadFile::failures_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("answer"); // "fault", "stall" (then abort), or the reply
    QTest::addColumn<bool>("tooFewNumbers");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("failed");

    const QStringList feeOnly{"ChkUserFeeStatus"};
    // A SOAP fault gives state -2, and nothing after the fee check is sent.
    QTest::newRow("fee check fault") << "ChkUserFeeStatus" << "fault" << false << "-2" << "网络连接不可用"
                                     << feeOnly << 1;
    QTest::newRow("fee check code 0") << "ChkUserFeeStatus" << R"({"rtnCode":0,"rtnMemo":"余额不足"})" << false
                                      << "-4" << "余额不足" << feeOnly << 1;
    // A JSON array is not an object reply, so it is treated like text that is not JSON.
    QTest::newRow("fee check no JSON") << "ChkUserFeeStatus" << "[1]" << false << "-4"
                                       << "参数无效或非法的数据格式" << feeOnly << 1;
    // An abort during a stalled call gives state 2 with Aborted and no failure signal.
    QTest::newRow("fee check stalled and aborted") << "ChkUserFeeStatus" << "stall" << false << "2" << Aborted
                                                   << feeOnly << 0;
    // One number below the minimum fails with -1 before any request is made.
    QTest::newRow("999 numbers") << "" << "" << true << "-1"
                                 << "每个号码文件号码数量至少1000,号码总数最多500000" << QStringList() << 1;
    // A refused pack stops the upload after the first PackTran.
    QTest::newRow("pack refused") << "PackTran" << R"({"rtnCode":0,"rtnMemo":"包校验失败"})" << false << "-4"
                                  << "包校验失败" << QStringList{"ChkUserFeeStatus", "PackTran"} << 1;
    // A merge fault comes after all three packs, so the calls are ThreePacks without the
    // submission.
    QTest::newRow("merge fault") << "PackMerge" << "fault" << false << "-2" << "网络连接不可用"
                                 << QStringList(ThreePacks.mid(0, 5)) << 1;
    QTest::newRow("submission stalled and aborted") << "SubmitPnumFile" << "stall" << false << "2" << Aborted
                                                    << ThreePacks << 0;
}

void tst_AutoUploadFile::failures()
{
    QFETCH(QString, method);
    QFETCH(QString, answer);
    QFETCH(bool, tooFewNumbers);
    QFETCH(QString, state);
    QFETCH(QString, message);
    QFETCH(QStringList, calls);
    QFETCH(int, failed);
    // The 999-number row has an empty method, so every default reply stays.
    if (answer == "fault")
        m_server->answerFault(method, "Server", "busy");
    else if (answer == "stall")
        m_server->answerStall(method);
    else if (!method.isEmpty())
        m_server->answerReturn(method, answer);
    const int id = tooFewNumbers ? queue(numberFile(999), "1") : queue(segmentFile(), "2");

    AutoUploadFile worker;
    prepare(worker);
    QSignalSpy succeedSpy(&worker, &UploadWorker::uploadSucceed);
    QSignalSpy failSpy(&worker, &UploadWorker::uploadFailed);
    // The row's state when each failure signal came.
    QStringList stateAtSignal;
    connect(&worker, &UploadWorker::uploadFailed, &worker,
            [id, &stateAtSignal] { stateAtSignal << row(id).value("uploadstate"); }, Qt::DirectConnection);
    worker.startPass();
    if (answer == "stall") {
        // Waits until the stalled call has arrived (its position in calls), so the abort hits that
        // call.
        QVERIFY(NumCheckService::waitForRequests(*m_server, calls.size()));
        worker.abort();
    }
    QVERIFY(worker.wait(60000));

    const Row stored = row(id);
    QCOMPARE(stored.value("uploadstate"), state);
    QCOMPARE(stored.value("rtnmsg"), message);
    QCOMPARE(NumCheckService::methods(*m_server), calls);
    QCOMPARE(failSpy.size(), failed);
    // Expects `failed` copies of the final state, e.g. {"-2"} for one failure and an empty list
    // for none, so each failure signal came after the row was stored.
    QCOMPARE(stateAtSignal, QStringList(QVector<QString>(failed, state).toList()));
    QCOMPARE(succeedSpy.size(), 0);
}

void tst_AutoUploadFile::abortAfterTheFirstPackResumesWithTheRest()
{
    const int id = queue(segmentFile(), "2");
    AutoUploadFile worker;
    prepare(worker);
    QList<double> percents;
    collectPercents(worker, id, percents);
    // Seen in the worker between the first and the second pack.
    connect(&worker, &UploadWorker::uploadProgressUpdated, &worker,
            [&worker, &percents] {
                // Connected after collectPercents, so it runs after that slot has counted the
                // first pack, and aborts before the second pack is sent.
                if (percents.size() == 1)
                    worker.abort();
            },
            Qt::DirectConnection);
    QVERIFY(runPass(worker));
    QCOMPARE(NumCheckService::methods(*m_server), (QStringList{"ChkUserFeeStatus", "PackTran"}));
    // A pass aborted between packs leaves state 2 and an empty rtnmsg.
    QCOMPARE(row(id).value("uploadstate"), QString("2"));
    QCOMPARE(row(id).value("rtnmsg"), QString());

    // The next pass sends the two packs left, and counts over them.
    QVERIFY(runPass(worker));
    // mid(2) skips the first pass's requests; the resumed pass checks the fee again but sends only
    // packs 2 and 3.
    QCOMPARE(NumCheckService::methods(*m_server).mid(2),
             (QStringList{"ChkUserFeeStatus", "PackTran", "PackTran", "PackMerge", "SubmitPnumFile"}));
    const auto packs = requestsOf("PackTran");
    QCOMPARE(NumCheckService::argument(packs.at(1), "packNo"), QString("2"));
    QCOMPARE(NumCheckService::argument(packs.at(2), "packNo"), QString("3"));
    QCOMPARE(NumCheckService::argument(requestsOf("PackMerge").first(), "packCount"), QString("3"));
    QCOMPARE(percents.size(), 3);
    QVERIFY(qFuzzyCompare(percents.at(0), 100.0 / 3));
    // The resumed pass counts over the two packs left: 1/2 and 2/2 give 50 and 100, after the
    // first pass's 33.3.
    QCOMPARE(percents.mid(1), (QList<double>{50.0, 100.0}));
    QCOMPARE(row(id).value("uploadstate"), QString("3"));
}

void tst_AutoUploadFile::abortJustAfterStartTouchesNothing()
{
    const int id = queue(segmentFile(), "2");
    AutoUploadFile worker;
    prepare(worker);
    QSignalSpy failSpy(&worker, &UploadWorker::uploadFailed);
    worker.startPass();
    worker.abort();
    QVERIFY(worker.wait(60000));
    // Aborting straight after startPass leaves the row queued, sends nothing and emits no failure.
    QCOMPARE(row(id).value("uploadstate"), QString("0"));
    QVERIFY(m_server->requests().isEmpty());
    QCOMPARE(failSpy.size(), 0);
}

void tst_AutoUploadFile::onlyQueuedAndInterruptedRowsAreTaken()
{
    // One pack each: a segment file without padding.
    const QString small = m_files.filePath("small.txt");
    // A single segment line fits one pack, so each upload needs few requests.
    FileTest::writeText(small, "1390001\r\n");
    QMap<QString, int> ids;
    for (const QString &state : {"0", "2", "1", "1 with server id", "3", "-1", "-2", "-4"}) {
        const int id = queue(small, "2");
        // left(2).trimmed() maps "1 with server id" to 1, "-4" to -4 and "0" to 0; rtnmsg becomes
        // "before".
        KOVDataBase::updateFileUploadState(id, state.left(2).trimmed().toInt(), "before", "");
        if (state.endsWith("server id"))
            KOVDataBase::updateFileUploadSrvInfo(id, "B-old", "t");
        ids.insert(state, id);
    }
    // Another provider's, user's and module's queued rows are theirs.
    const int otherClient = queue(small, "2", "dukh");
    const int otherUser = queue(small, "2", NumCheckService::ClientId, "u2");
    const int otherModule = queue(small, "2", NumCheckService::ClientId, UserCode, "shkj");

    AutoUploadFile worker;
    prepare(worker);
    QVERIFY(runPass(worker));

    // A row that an ended process left uploading is tried again, or counts as submitted
    // when the service's id was stored.
    QCOMPARE(requestsOf("SubmitPnumFile").size(), 3);
    const QMap<QString, QString> expected{{"0", "3"}, {"2", "3"}, {"1", "3"}, {"1 with server id", "3"},
                                          {"3", "3"}, {"-1", "-1"}, {"-2", "-2"}, {"-4", "-4"}};
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(row(ids.value(it.key())).value("uploadstate"), it.value());
    QCOMPARE(row(ids.value("1 with server id")).value("srvfid"), QString("B-old"));
    // Failed rows are not taken, so their message stays.
    QCOMPARE(row(ids.value("-4")).value("rtnmsg"), QString("before"));
    QCOMPARE(row(otherClient).value("uploadstate"), QString("0"));
    // row() only looks at UserCode's "bzjc" rows, so the other user's and module's rows are read
    // with SQL.
    QCOMPARE(SqlTest::value("select UPLOAD_STATE from user.FILE_UPLOAD where FILE_ID = ?", {otherUser}).toInt(), 0);
    QCOMPARE(SqlTest::value("select UPLOAD_STATE from user.FILE_UPLOAD where FILE_ID = ?", {otherModule}).toInt(), 0);
}

void tst_AutoUploadFile::passWithoutAccountOrPausedChangesNothing_data()
{
    QTest::addColumn<Row>("account");
    QTest::addColumn<QString>("clientId");
    QTest::addColumn<bool>("paused");
    const Row account{{"usercode", UserCode}, {"userhash", UserHash}};
    // Of the account maps given here only this one is complete, and it still has no ssohash.
    QTest::newRow("paused") << account << NumCheckService::ClientId << true;
    QTest::newRow("no user hash") << Row{{"usercode", UserCode}, {"ssohash", "S"}} << NumCheckService::ClientId
                                  << false;
    QTest::newRow("no user code") << Row{{"userhash", UserHash}} << NumCheckService::ClientId << false;
    QTest::newRow("no client id") << account << QString() << false;
}

void tst_AutoUploadFile::passWithoutAccountOrPausedChangesNothing()
{
    QFETCH(Row, account);
    QFETCH(QString, clientId);
    QFETCH(bool, paused);
    const int queued = queue(segmentFile(), "2");
    const int left = queue(segmentFile(), "2");
    // A row in state 1, left uploading, which an active pass would also take.
    KOVDataBase::updateFileUploadState(left, 1);
    AutoUploadFile worker;
    prepare(worker, account, clientId);
    worker.setPause(paused);
    QVERIFY(runPass(worker));
    QCOMPARE(row(queued).value("uploadstate"), QString("0"));
    QCOMPARE(row(left).value("uploadstate"), QString("1"));
    // The pass still finishes, yet changes no row and sends nothing.
    QVERIFY(m_server->requests().isEmpty());

    // Resumed, the same worker takes the rows.
    if (paused) {
        // Unpausing is enough for the next pass of the same worker to upload the queued row.
        worker.setPause(false);
        QVERIFY(runPass(worker));
        QCOMPARE(row(queued).value("uploadstate"), QString("3"));
    }
}

void tst_AutoUploadFile::destructorLogs()
{
    DebugCapture capture;
    delete new AutoUploadFile;
    // Exactly one matching log line comes from destroying a worker that never ran a pass.
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "FormNumChk.AutoUpload Destroyed."), 1);
}

QTEST_GUILESS_MAIN(tst_AutoUploadFile)
#include "tst_AutoUploadFile.moc"
