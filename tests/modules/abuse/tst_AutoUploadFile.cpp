/*
 * Tests an upload worker that takes the current user's queued wool rows from FILE_UPLOAD and
 * prepares each file into packs. It then calls UserServiceVerify, one PackTran per pack, PackMerge
 * and SubmitfhymFile in that order, and stores the state, messages and server ids on the row.
 * Tests queue rows pointing at generated number files whose pack count is known, and answer, fault
 * or stall each method on a fresh SOAP test server. They then compare the calls made, the stored
 * row and the signals. Abort, delete and account-change cases act from inside the worker's own
 * progress signal, or hold the database exclusively to fix the order of events.
 */
#include <abuse/AutoUploadFile.h>

#include "WoolService.h"

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <FileTestHelpers.h>
#include <SqlTestHelpers.h>

#include <core/FilePrepare.h>
#include <database/TempFolder.h>

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Row = QMap<QString, QString>;

namespace {

const QString UserCode = QStringLiteral("u1");
const QString SsoHash = QStringLiteral("S-5c3e");
const QString Memo = QStringLiteral("双十一名单");
// The rtnmsg that a row keeps after an abort.
const QString Aborted = QStringLiteral("操作被系统中止或暂停");
// FullyTaken and PartlyTaken are the rtnmsg values stored for submission codes 2 and 1
// respectively.
const QString FullyTaken = QStringLiteral("上传成功，号码全部接收。");
const QString PartlyTaken = QStringLiteral("上传成功，文件中含有部分非法数据。");
const Row Account{{"usercode", UserCode}, {"ssohash", SsoHash}, {"userhash", "H"}};

// The method order for a full upload of a three-pack file: the check, three packs, the merge and
// the submission.
const QStringList ThreePacks{"UserServiceVerify", "PackTran", "PackTran", "PackTran", "PackMerge",
                             "SubmitfhymFile"};

// Numbers of a file whose archive needs three packs, and one of five.
constexpr int ThreePackNumbers = 5200;
constexpr int FivePackNumbers = 9000;

} // namespace

class tst_AutoUploadFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void numberFileIsSentInPacksMergedAndSubmitted_data();
    void numberFileIsSentInPacksMergedAndSubmitted();
    void failures_data();
    void failures();
    void abortDuringAStalledPackResumesWithTheRest();
    void abortJustAfterStartTouchesNothing();
    void abortDuringTheFirstRowLeavesTheSecond();
    void onlyQueuedAndInterruptedRowsAreTaken();
    void rowDeletedDuringAPassIsNeitherSentNorSubmitted_data();
    void rowDeletedDuringAPassIsNeitherSentNorSubmitted();
    void passWithoutAccountOrPausedChangesNothing_data();
    void passWithoutAccountOrPausedChangesNothing();
    void accountChangedDuringAPassKeepsThePassValues();
    void destructorLogs();

private:
    // A number file of count numbers, spread so that its archive keeps its size.
    QString numberFile(int count);
    // Adds a row with memo Memo and returns the newest FILE_ID as its id.
    int queue(const QString &path, const QString &fileType = QStringLiteral("1"),
              const QString &userCode = UserCode, const QString &module = QStringLiteral("wool"));
    // The row as getAllUpload reports it for wool and u1; an empty map once the row is deleted.
    static Row row(int fileId);
    // Starts a pass and waits up to 60 s; returns false if the pass didn't finish.
    static bool runPass(AutoUploadFile &worker);
    // The percents stored when each progress signal came.
    static void collectPercents(AutoUploadFile &worker, int fileId, QList<double> &percents);
    QVector<SoapTestServer::Request> requestsOf(const QString &method) const
    {
        return WoolService::requestsOf(*m_server, method);
    }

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
}

void tst_AutoUploadFile::init()
{
    QVERIFY(SqlTest::exec("delete from user.FILE_UPLOAD"));
    // Packs left by an earlier test would otherwise show up in the kovsplit checks.
    QDir(TempFolder::path() + "/kovsplit").removeRecursively();
    m_server = std::make_unique<SoapTestServer>();
    WoolService::pointAt(*m_server);
    // Defaults: every step succeeds, and the submission returns code 2 with task 77.
    m_server->answerReturn("UserServiceVerify", R"({"rtnCode":1,"rtnMemo":"ok"})");
    m_server->answerReturn("PackTran", R"({"rtnCode":1})");
    m_server->answerReturn("PackMerge", R"({"rtnCode":1,"fileHash":"FH-9"})");
    m_server->answerReturn("SubmitfhymFile",
                           R"({"rtnCode":2,"rtnMemo":"共5200个","taskid":"77","inserttime":"2026-12-12 10:00:00"})");
}

void tst_AutoUploadFile::cleanup()
{
    m_server.reset();
}

QString tst_AutoUploadFile::numberFile(int count)
{
    QStringList numbers;
    // A fixed seed makes each count always give the same file, so pack counts repeat.
    quint64 seed = 12345;
    for (int i = 0; i < count; ++i) {
        // A linear congruential step on unsigned 64-bit values, which wrap on overflow.
        seed = (seed * 6364136223846793005ULL + 1442695040888963407ULL);
        // The bits above 20 pick a number in the range 13000000000 to 13899999999.
        numbers << QString::number(13000000000LL + qint64((seed >> 20) % 900000000LL));
    }
    // Named by count, so two calls with the same count rewrite one file with identical content.
    const QString path = m_files.filePath(QStringLiteral("numbers%1.txt").arg(count));
    FileTest::writeText(path, FileTest::lines(numbers));
    return path;
}

int tst_AutoUploadFile::queue(const QString &path, const QString &fileType, const QString &userCode,
                              const QString &module)
{
    KOVDataBase::addFileUpload(module, "", userCode, QFileInfo(path).fileName(), path, fileType, "1", Memo);
    return SqlTest::value("select max(FILE_ID) from user.FILE_UPLOAD").toInt();
}

Row tst_AutoUploadFile::row(int fileId)
{
    return SqlTest::rowsBy(KOVDataBase::getAllUpload("wool", "", UserCode), "fileid").value(QString::number(fileId));
}

bool tst_AutoUploadFile::runPass(AutoUploadFile &worker)
{
    worker.startPass();
    return worker.wait(60000);
}

void tst_AutoUploadFile::collectPercents(AutoUploadFile &worker, int fileId, QList<double> &percents)
{
    // A direct connection runs the lambda on the emitting thread during the emission, so it reads
    // the percent that was stored before that signal.
    connect(&worker, &UploadWorker::uploadProgressUpdated, &worker,
            [fileId, &percents] { percents << row(fileId).value("percent").toDouble(); },
            Qt::DirectConnection);
}

void tst_AutoUploadFile::numberFileIsSentInPacksMergedAndSubmitted_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("all numbers taken") << 2 << FullyTaken;
    QTest::newRow("some numbers not valid") << 1 << PartlyTaken;
}

void tst_AutoUploadFile::numberFileIsSentInPacksMergedAndSubmitted()
{
    QFETCH(int, code);
    QFETCH(QString, message);
    m_server->answerReturn(
        "SubmitfhymFile",
        QStringLiteral(R"({"rtnCode":%1,"rtnMemo":"共5200个","taskid":"77","inserttime":"2026-12-12 10:00:00"})")
            .arg(code));
    const int id = queue(numberFile(ThreePackNumbers));
    AutoUploadFile worker;
    worker.setAccountInfo(Account);
    QList<double> percents;
    collectPercents(worker, id, percents);
    QSignalSpy succeeded(&worker, &UploadWorker::uploadSucceed);
    QSignalSpy failed(&worker, &UploadWorker::uploadFailed);
    DebugCapture capture;
    QVERIFY(runPass(worker));

    QVERIFY(!capture.text().contains(SsoHash));
    // A ThreePackNumbers file makes exactly the calls in ThreePacks.
    QCOMPARE(WoolService::methods(*m_server), ThreePacks);
    // The check names the method it guards and the number count.
    QCOMPARE(WoolService::arguments(requestsOf("UserServiceVerify").first()),
             (Row{{"funcName", "SubmitfhymFile"},
                  {"paraList", QString::number(ThreePackNumbers)},
                  {"userHash", SsoHash}}));
    const auto packs = requestsOf("PackTran");
    QStringList numbers;
    for (const auto &pack : packs) {
        const Row arguments = WoolService::arguments(pack);
        numbers << arguments.value("packNo");
        // Each pack uses the first pack's key, and packNo counts 1, 2, 3.
        QCOMPARE(arguments.value("packKey"), WoolService::arguments(packs.first()).value("packKey"));
        QCOMPARE(arguments.value("userHash"), SsoHash);
    }
    QCOMPARE(numbers, (QStringList{"1", "2", "3"}));
    const Row merge = WoolService::arguments(requestsOf("PackMerge").first());
    QCOMPARE(merge.value("packCount"), QString("3"));
    // The merge repeats the packs' key and file name and gives the pack count.
    QCOMPARE(merge.value("packKey"), WoolService::arguments(packs.last()).value("packKey"));
    QCOMPARE(merge.value("fileName"), WoolService::arguments(packs.last()).value("fileName"));
    QCOMPARE(merge.value("userHash"), SsoHash);

    const Row submit = WoolService::arguments(requestsOf("SubmitfhymFile").first());
    QCOMPARE(submit.value("userHash"), SsoHash);
    const QJsonObject params = QJsonDocument::fromJson(submit.value("params").toUtf8()).object();
    // The prepared archive, by its path in this user's work folder.
    const QString archive = params.value("fileName").toString();
    QVERIFY2(archive.startsWith(TempFolder::path() + "/KOVUnzipFile/wool/"), qPrintable(archive));
    // fileContent is the fileHash that PackMerge returned.
    QCOMPARE(params.value("fileContent").toString(), QString("FH-9"));
    QCOMPARE(params.value("fcEncodeType").toString(), QString("PackMerge"));
    QCOMPARE(params.value("fileType").toString(), QString("1"));
    QCOMPARE(params.value("memo").toString(), Memo);
    QCOMPARE(params.value("src").toString(), QString("1"));
    QCOMPARE(params.value("dealstate").toString(), QString("0"));

    // One percent per pack, stored before its signal: 100/3, 200/3, then exactly 100.
    QCOMPARE(percents.size(), 3);
    QVERIFY(qFuzzyCompare(percents.at(0), 100.0 / 3));
    QVERIFY(qFuzzyCompare(percents.at(1), 200.0 / 3));
    QCOMPARE(percents.at(2), 100.0);
    const Row stored = row(id);
    // Codes 2 and 1 both end in state 3 and differ only in rtnmsg. rtnMemo, taskid and inserttime
    // go to rtndetail, srvfid and srvrtime.
    QCOMPARE(stored.value("uploadstate"), QString("3"));
    QCOMPARE(stored.value("rtnmsg"), message);
    QCOMPARE(stored.value("rtndetail"), QString("共5200个"));
    QCOMPARE(stored.value("srvfid"), QString("77"));
    QCOMPARE(stored.value("srvrtime"), QString("2026-12-12 10:00:00"));
    QCOMPARE(succeeded.size(), 1);
    QCOMPARE(failed.size(), 0);
}

void tst_AutoUploadFile::failures_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("answer"); // "fault", or the reply
    QTest::addColumn<bool>("missingFile");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("serverId");
    QTest::addColumn<QStringList>("calls");

    const QStringList verifyOnly{"UserServiceVerify"};
    // A missing file fails before any call with state -1. The test fills in its message from
    // FilePrepare.
    QTest::newRow("missing file") << "" << "" << true << "-1" << "" << "" << "" << QStringList();
    // Code 0 from the check stores -4 with the reply's rtnMemo. A SOAP fault stores -2 with a
    // fixed message instead.
    QTest::newRow("permission code 0") << "UserServiceVerify" << R"({"rtnCode":0,"rtnMemo":"余额不足"})" << false
                                       << "-4" << "余额不足" << "" << "" << verifyOnly;
    QTest::newRow("permission fault") << "UserServiceVerify" << "fault" << false << "-2" << "网络连接不可用"
                                      << "" << "" << verifyOnly;
    QTest::newRow("pack code 3") << "PackTran" << R"({"rtnCode":3,"rtnMemo":"包校验失败"})" << false << "-4"
                                 << "包校验失败" << "" << "" << QStringList{"UserServiceVerify", "PackTran"};
    // ThreePacks.mid(0, 5) drops only the submission, since the merge failed before it.
    QTest::newRow("merge fault") << "PackMerge" << "fault" << false << "-2" << "网络连接不可用" << "" << ""
                                 << QStringList(ThreePacks.mid(0, 5));
    // Negative submission codes store -1, with rtnMemo as both message and detail and the taskid
    // as srvfid.
    QTest::newRow("submission -5") << "SubmitfhymFile"
                                   << R"({"rtnCode":-5,"rtnMemo":"号码不足","taskid":"78","inserttime":"t"})"
                                   << false << "-1" << "号码不足" << "号码不足" << "78" << ThreePacks;
    QTest::newRow("submission -4") << "SubmitfhymFile"
                                   << R"({"rtnCode":-4,"rtnMemo":"格式错误","taskid":"79","inserttime":"t"})"
                                   << false << "-1" << "格式错误" << "格式错误" << "79" << ThreePacks;
    // Submission code 0 stores -4 with neither detail nor server id.
    QTest::newRow("submission 0") << "SubmitfhymFile"
                                  << R"({"rtnCode":0,"rtnMemo":"拒绝","taskid":"80","inserttime":"t"})" << false
                                  << "-4" << "拒绝" << "" << "" << ThreePacks;
}

void tst_AutoUploadFile::failures()
{
    QFETCH(QString, method);
    QFETCH(QString, answer);
    QFETCH(bool, missingFile);
    QFETCH(QString, state);
    QFETCH(QString, message);
    QFETCH(QString, detail);
    QFETCH(QString, serverId);
    QFETCH(QStringList, calls);
    // "fault" answers with a SOAP fault. An empty method keeps every default reply.
    if (answer == "fault")
        m_server->answerFault(method, "Server", "busy");
    else if (!method.isEmpty())
        m_server->answerReturn(method, answer);
    const QString path = missingFile ? m_files.filePath("gone.txt") : numberFile(ThreePackNumbers);
    if (missingFile) {
        // Preparing the missing path gives the message that the row is expected to store.
        FilePrepare prepare(path, "1", false, "wool", "");
        QVERIFY(!prepare.prepare());
        message = prepare.getRtnMsg();
        QVERIFY(!message.isEmpty());
    }
    const int id = queue(path);

    AutoUploadFile worker;
    worker.setAccountInfo(Account);
    QSignalSpy succeedSpy(&worker, &UploadWorker::uploadSucceed);
    // The row's state when each failure signal came.
    QStringList stateAtSignal;
    // Reading the state inside the signal shows the row was written before uploadFailed was
    // emitted.
    connect(&worker, &UploadWorker::uploadFailed, &worker,
            [id, &stateAtSignal] { stateAtSignal << row(id).value("uploadstate"); }, Qt::DirectConnection);
    QVERIFY(runPass(worker));

    const Row stored = row(id);
    QCOMPARE(stored.value("uploadstate"), state);
    QCOMPARE(stored.value("rtnmsg"), message);
    QCOMPARE(stored.value("rtndetail"), detail);
    QCOMPARE(stored.value("srvfid"), serverId);
    QCOMPARE(WoolService::methods(*m_server), calls);
    // Exactly one failure signal, and it came after the final state was stored.
    QCOMPARE(stateAtSignal, QStringList{state});
    QCOMPARE(succeedSpy.size(), 0);
    if (method == "PackTran") {
        // The refused pack and those after it wait for a later attempt.
        QDirIterator folders(TempFolder::path() + "/kovsplit", QDir::Dirs | QDir::NoDotAndDotDot);
        QVERIFY(folders.hasNext());
        // All three pack files stay, because the refused pack was the first one sent.
        QCOMPARE(QDir(folders.next()).entryList(QDir::Files).size(), 3);
    }
}

void tst_AutoUploadFile::abortDuringAStalledPackResumesWithTheRest()
{
    const int id = queue(numberFile(FivePackNumbers));
    AutoUploadFile worker;
    worker.setAccountInfo(Account);
    QList<double> percents;
    collectPercents(worker, id, percents);
    // The service stalls on the third pack of the first pass.
    bool stalled = false;
    connect(&worker, &UploadWorker::uploadProgressUpdated, &worker,
            [this, &percents, &stalled] {
                // After two packs are stored, the next PackTran, the third, stalls.
                if (percents.size() == 2 && !stalled) {
                    stalled = true;
                    m_server->answerStall("PackTran");
                }
            },
            Qt::DirectConnection);
    worker.startPass();
    // Four requests: the check and packs 1 to 3, the third of them stalled.
    QVERIFY(m_server->waitForRequests(4, 60000));
    // The cancel reaches the stalled call at once.
    worker.abort();
    // A one-second wait holds only if the abort cancels the stalled call.
    QVERIFY(worker.wait(1000));
    QCOMPARE(WoolService::methods(*m_server),
             (QStringList{"UserServiceVerify", "PackTran", "PackTran", "PackTran"}));
    Row stored = row(id);
    QCOMPARE(stored.value("uploadstate"), QString("2"));
    // Two of five packs are done, so the row stores 40 percent, state 2 and the Aborted message.
    QCOMPARE(stored.value("percent").toDouble(), 40.0);
    QCOMPARE(stored.value("rtnmsg"), Aborted);

    // The next pass asks again and sends the three packs left, counting over them.
    m_server->answerReturn("PackTran", R"({"rtnCode":1})");
    percents.clear();
    QVERIFY(runPass(worker));
    // mid(4) skips the first pass's four calls. The second pass checks again and then sends the
    // packs still outstanding.
    QCOMPARE(WoolService::methods(*m_server).mid(4),
             (QStringList{"UserServiceVerify", "PackTran", "PackTran", "PackTran", "PackMerge", "SubmitfhymFile"}));
    const auto packs = requestsOf("PackTran");
    // Pack 3 appears twice: the stalled attempt and its resend.
    QCOMPARE(WoolService::arguments(packs.at(2)).value("packNo"), QString("3"));
    QCOMPARE(WoolService::arguments(packs.at(3)).value("packNo"), QString("3"));
    QCOMPARE(WoolService::arguments(packs.at(5)).value("packNo"), QString("5"));
    // The percent counts over the three packs sent in this pass, not over all five.
    QCOMPARE(percents.size(), 3);
    QVERIFY(qFuzzyCompare(percents.at(0), 100.0 / 3));
    QVERIFY(qFuzzyCompare(percents.at(1), 200.0 / 3));
    QCOMPARE(percents.at(2), 100.0);
    QCOMPARE(row(id).value("uploadstate"), QString("3"));
}

void tst_AutoUploadFile::abortJustAfterStartTouchesNothing()
{
    const int id = queue(numberFile(ThreePackNumbers));
    AutoUploadFile worker;
    worker.setAccountInfo(Account);
    QSignalSpy failSpy(&worker, &UploadWorker::uploadFailed);
    // The pass reads the queue first: holding the database makes the abort come before it
    // could take the row, however the threads are scheduled.
    KOVDataBase::runExclusive([&worker] {
        worker.startPass();
        worker.abort();
        return true;
    });
    QVERIFY(worker.wait(60000));
    // State 0 means the row was never taken.
    QCOMPARE(row(id).value("uploadstate"), QString("0"));
    QVERIFY(m_server->requests().isEmpty());
    QCOMPARE(failSpy.size(), 0);
}

void tst_AutoUploadFile::abortDuringTheFirstRowLeavesTheSecond()
{
    const int second = queue(numberFile(ThreePackNumbers));
    // Read first: the row queued last.
    const int first = queue(numberFile(FivePackNumbers));
    // Every pack stalls, so the first row is aborted at its first pack.
    m_server->answerStall("PackTran");
    AutoUploadFile worker;
    worker.setAccountInfo(Account);
    worker.startPass();
    QVERIFY(m_server->waitForRequests(2, 60000));
    worker.abort();
    QVERIFY(worker.wait(60000));
    QCOMPARE(row(first).value("uploadstate"), QString("2"));
    // The second row stays queued with no message: the abort ends the pass without marking the
    // rows after it.
    QCOMPARE(row(second).value("uploadstate"), QString("0"));
    QCOMPARE(row(second).value("rtnmsg"), QString());
    // Only the check and the first row's first pack.
    QCOMPARE(m_server->requests().size(), 2);
}

void tst_AutoUploadFile::onlyQueuedAndInterruptedRowsAreTaken()
{
    // One pack each: a segment file sent as it is.
    const QString small = m_files.filePath("small.txt");
    FileTest::writeText(small, "1390001\r\n");
    QMap<QString, int> ids;
    // left(2).trimmed() turns each label into its state, so "1 with server id" gives 1 and "-4"
    // gives -4.
    for (const QString &state : {"0", "2", "1", "1 with server id", "3", "-1", "-2", "-4"}) {
        const int id = queue(small, "2");
        KOVDataBase::updateFileUploadState(id, state.left(2).trimmed().toInt(), "before", "");
        if (state.endsWith("server id"))
            KOVDataBase::updateFileUploadSrvInfo(id, "old", "t");
        ids.insert(state, id);
    }
    // Another user's and module's queued rows are theirs.
    const int otherUser = queue(small, "2", "u2");
    const int otherModule = queue(small, "2", UserCode, "bzjc");

    AutoUploadFile worker;
    worker.setAccountInfo(Account);
    QVERIFY(runPass(worker));

    // Rows in states 0, 2 and 1 are sent. The state-1 row with a server id goes to 3 without a
    // submission and keeps srvfid "old". Negative states and state 3 stay as they were.
    QCOMPARE(requestsOf("SubmitfhymFile").size(), 3);
    const QMap<QString, QString> expected{{"0", "3"}, {"2", "3"}, {"1", "3"}, {"1 with server id", "3"},
                                          {"3", "3"}, {"-1", "-1"}, {"-2", "-2"}, {"-4", "-4"}};
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(row(ids.value(it.key())).value("uploadstate"), it.value());
    QCOMPARE(row(ids.value("1 with server id")).value("srvfid"), QString("old"));
    QCOMPARE(row(ids.value("-4")).value("rtnmsg"), QString("before"));
    // Other users' and other modules' queued rows stay at state 0.
    QCOMPARE(SqlTest::value("select UPLOAD_STATE from user.FILE_UPLOAD where FILE_ID = ?", {otherUser}).toInt(), 0);
    QCOMPARE(SqlTest::value("select UPLOAD_STATE from user.FILE_UPLOAD where FILE_ID = ?", {otherModule}).toInt(), 0);
}

void tst_AutoUploadFile::rowDeletedDuringAPassIsNeitherSentNorSubmitted_data()
{
    QTest::addColumn<bool>("deleteRunning"); // else the other queued row
    QTest::addColumn<QStringList>("methods");
    // When the queued second row is deleted, the first row's five packs go out and nothing of the
    // second row does.
    QTest::newRow("queued row deleted while another uploads")
        << false << QStringList{"UserServiceVerify", "PackTran", "PackTran", "PackTran", "PackTran", "PackTran",
                                "PackMerge", "SubmitfhymFile"};
    // The deleted row stops after its first pack; the other row goes out whole.
    QTest::newRow("row deleted while it uploads")
        << true << QStringList{"UserServiceVerify", "PackTran", "UserServiceVerify", "PackTran", "PackTran", "PackTran",
                               "PackMerge", "SubmitfhymFile"};
}

void tst_AutoUploadFile::rowDeletedDuringAPassIsNeitherSentNorSubmitted()
{
    QFETCH(bool, deleteRunning);
    QFETCH(QStringList, methods);
    const int second = queue(numberFile(ThreePackNumbers));
    // Read first: the row queued last.
    const int first = queue(numberFile(FivePackNumbers));
    AutoUploadFile worker;
    worker.setAccountInfo(Account);
    // The user deletes a row in the upload tab after the first pack went out.
    bool deleted = false;
    // Runs once, on the first progress signal, which comes after the first row's pack 1.
    connect(&worker, &UploadWorker::uploadProgressUpdated, &worker,
            [&] {
                if (!deleted) {
                    deleted = true;
                    KOVDataBase::deleteFileByFileID(deleteRunning ? first : second);
                }
            },
            Qt::DirectConnection);
    QSignalSpy failSpy(&worker, &UploadWorker::uploadFailed);
    QVERIFY(runPass(worker));

    QCOMPARE(WoolService::methods(*m_server), methods);
    // The deleted row is gone, was never submitted and raised no failure signal.
    QVERIFY(row(deleteRunning ? first : second).isEmpty());
    QCOMPARE(row(deleteRunning ? second : first).value("uploadstate"), QString("3"));
    QCOMPARE(requestsOf("SubmitfhymFile").size(), 1);
    QCOMPARE(failSpy.size(), 0);
    // No pack of the deleted file is left behind.
    QVERIFY(!QDirIterator(TempFolder::path() + "/kovsplit", QDir::Files, QDirIterator::Subdirectories).hasNext());
}

void tst_AutoUploadFile::passWithoutAccountOrPausedChangesNothing_data()
{
    QTest::addColumn<Row>("account");
    QTest::addColumn<bool>("paused");
    QTest::newRow("paused") << Account << true;
    QTest::newRow("no sso hash") << Row{{"usercode", UserCode}, {"userhash", "H"}} << false;
    QTest::newRow("no user code") << Row{{"ssohash", SsoHash}} << false;
}

void tst_AutoUploadFile::passWithoutAccountOrPausedChangesNothing()
{
    QFETCH(Row, account);
    QFETCH(bool, paused);
    // One queued row and one in state 1, both of which an unpaused pass with a full account would
    // take.
    const int queued = queue(numberFile(ThreePackNumbers));
    const int left = queue(numberFile(ThreePackNumbers));
    KOVDataBase::updateFileUploadState(left, 1);
    AutoUploadFile worker;
    worker.setAccountInfo(account);
    worker.setPause(paused);
    QVERIFY(runPass(worker));
    QCOMPARE(row(queued).value("uploadstate"), QString("0"));
    QCOMPARE(row(left).value("uploadstate"), QString("1"));
    QVERIFY(m_server->requests().isEmpty());

    // Resumed, the same worker takes the rows.
    if (paused) {
        worker.setPause(false);
        QVERIFY(runPass(worker));
        QCOMPARE(row(queued).value("uploadstate"), QString("3"));
    }
}

void tst_AutoUploadFile::accountChangedDuringAPassKeepsThePassValues()
{
    const int id = queue(numberFile(FivePackNumbers));
    // Slowed pack replies keep the pass running while the map changes.
    m_server->answerTrickle("PackTran", R"({"rtnCode":1})", 20);
    AutoUploadFile worker;
    worker.setAccountInfo(Account);
    DebugCapture capture;
    worker.startPass();
    // The pass has taken its account once its first call arrived; the page then replaces
    // the map while the packs go up.
    QVERIFY(m_server->waitForRequests(1, 20000));
    int round = 0;
    while (!worker.wait(5)) {
        // Alternates an empty map with another user's map; every request must still carry the
        // original hash.
        worker.setAccountInfo(round % 2 ? Row{} : Row{{"usercode", "u9"}, {"ssohash", "other"}});
        ++round;
    }
    QVERIFY(round > 0);
    for (const auto &request : m_server->requests())
        QCOMPARE(WoolService::arguments(request).value("userHash"), SsoHash);
    // The upload completes, though the map last set is not the original account.
    QCOMPARE(row(id).value("uploadstate"), QString("3"));
    QVERIFY(!capture.text().contains(SsoHash));
}

void tst_AutoUploadFile::destructorLogs()
{
    DebugCapture capture;
    // Creating and deleting at once isolates the destructor's log line.
    delete new AutoUploadFile;
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "FormWool.AutoUpload Destroyed."), 1);
}

QTEST_GUILESS_MAIN(tst_AutoUploadFile)
#include "tst_AutoUploadFile.moc"
