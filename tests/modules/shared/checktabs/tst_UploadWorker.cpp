#include <shared/checktabs/UploadWorker.h>

#include "UploadRow.h"

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <FileTestHelpers.h>
#include <HeldDatabase.h>
#include <ServiceTestHelpers.h>
#include <SqlTestHelpers.h>
#include <StorageFault.h>
#include <TestBound.h>

#include <core/engine/FilePrepare.h>
#include <database/TempFolder.h>
#include <sqlcipher/SqlCipherDriver.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

#include <csignal>
#include <unistd.h>

using UploadRow::Row;

namespace {

const QString Aborted = QStringLiteral("操作被系统中止或暂停");
const QString FullyTaken = QStringLiteral("上传成功，号码全部接收。");
const QString PartlyTaken = QStringLiteral("上传成功，文件中含有部分非法数据。");
const QString ServerId = QStringLiteral("T-1");
const QString Detail = QStringLiteral("共8000个，无效3个");

// What keeps the upload rows from taking a write.
enum class RowFault {
    ReadOnly,      // the connection refuses every write
    Held,          // another program reads user.db: every commit is refused past the bound
    ServerIdOnly,  // only writes of the service's task id fail, the rest is stored
};

// A fault of kind on the rows while it lives.
class RowFaultScope
{
public:
    RowFaultScope(RowFault kind, const QString &userDatabase)
        : m_kind(kind)
    {
        switch (kind) {
        case RowFault::ReadOnly:
            m_readOnly.emplace(StorageFault::ReadOnly);
            m_active = m_readOnly->isActive();
            break;
        case RowFault::Held:
            m_held.emplace(userDatabase);
            m_active = m_held->isHeld();
            break;
        case RowFault::ServerIdOnly:
            m_active = SqlTest::exec("create trigger user.refuse_server_id before update of server_fid on FILE_UPLOAD "
                                     "begin select raise(abort, 'refused'); end");
            break;
        }
    }
    ~RowFaultScope()
    {
        if (m_kind == RowFault::ServerIdOnly)
            SqlTest::exec("drop trigger if exists user.refuse_server_id");
    }
    RowFaultScope(const RowFaultScope &) = delete;
    RowFaultScope &operator=(const RowFaultScope &) = delete;

    bool isActive() const { return m_active; }

private:
    RowFault m_kind;
    bool m_active = false;
    std::optional<StorageFault> m_readOnly;
    std::optional<HeldDatabase> m_held;
};

QStringList repeated(const QString &text, int count)
{
    return QVector<QString>(count, text).toList();
}

// The calls of a full pass over a file of packs packs.
QStringList fullPass(int packs)
{
    return QStringList{UploadRow::FeeMethod} + repeated("PackTran", packs)
           + QStringList{"PackMerge", UploadRow::SubmitMethod};
}

} // namespace

// The upload pass of a check module (UploadWorker and the module's AutoUploadFile) against
// the SOAP test server, on private copies of the databases: one body, the module's row in
// UploadRow.
class tst_UploadWorker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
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
    void aSubmissionItsRowCannotTakeIsNeverSentAgain_data();
    void aSubmissionItsRowCannotTakeIsNeverSentAgain();
    void aRowThatCannotBeMarkedUploadingIsNotSent();
    void anAnswerOutlivesAKillAtEachStep_data();
    void anAnswerOutlivesAKillAtEachStep();
    void aKeptAnswerGoesToItsOwnRowOnly_data();
    void aKeptAnswerGoesToItsOwnRowOnly();
    void aStoreThatFailsEndsThePass_data();
    void aStoreThatFailsEndsThePass();
    void accountChangedDuringAPassKeepsThePassValues();
    void replacedAccountKeepsRunningPassOnItsValues();
    void destructorLogs();

private:
    UploadRow::File file(const QString &kind) { return UploadRow::file(kind, m_files.path()); }
    int queue(const UploadRow::File &file, const QString &clientId = UploadRow::ClientId,
              const QString &userCode = UploadRow::UserCode, const QString &module = UploadRow::ModuleId);
    static Row row(int fileId);
    static int stateOf(int fileId);
    std::unique_ptr<UploadWorker> worker(const Row &account = UploadRow::account(),
                                         const QString &clientId = UploadRow::ClientId);
    static bool runPass(UploadWorker &worker);
    // The percents stored when each progress signal came.
    static void collectPercents(UploadWorker &worker, int fileId, QList<double> &percents);
    static void comparePercents(const QList<double> &percents, const QList<double> &expected);
    QVector<SoapTestServer::Request> requestsOf(const QString &method) const
    {
        return ServiceTest::requestsOf(*m_server, method);
    }
    QStringList methods() const { return ServiceTest::methods(*m_server); }
    static QString packsFolder() { return TempFolder::path() + QStringLiteral("/kovsplit"); }
    // The files of kept answers beside user.db.
    QStringList keptFiles() const
    {
        return QDir(m_database->userDir()).entryList({QStringLiteral("upload-*")}, QDir::Files);
    }

    QTemporaryDir m_temp;
    QTemporaryDir m_files;
    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_UploadWorker::initTestCase()
{
    // Work and pack folders of this process only.
    QVERIFY(m_temp.isValid());
    qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_UploadWorker::init()
{
    QVERIFY(SqlTest::exec("delete from user.FILE_UPLOAD"));
    for (const QString &kept : keptFiles())
        QVERIFY(QFile::remove(m_database->userDir() + QLatin1Char('/') + kept));
    QDir(packsFolder()).removeRecursively();
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(UploadRow::answerAll(*m_server, ServerId));
}

void tst_UploadWorker::cleanup()
{
    m_server.reset();
}

int tst_UploadWorker::queue(const UploadRow::File &file, const QString &clientId, const QString &userCode,
                            const QString &module)
{
    if (KOVDataBase::addFileUpload(module, clientId, userCode, QFileInfo(file.path).fileName(), file.path, file.type,
                                   "1", UploadRow::Memo)
        != 0)
        return -1;
    return SqlTest::value("select max(FILE_ID) from user.FILE_UPLOAD").toInt();
}

Row tst_UploadWorker::row(int fileId)
{
    return SqlTest::rowsBy(KOVDataBase::getAllUpload(UploadRow::ModuleId, UploadRow::ClientId, UploadRow::UserCode),
                           "fileid")
        .value(QString::number(fileId));
}

int tst_UploadWorker::stateOf(int fileId)
{
    return SqlTest::value("select UPLOAD_STATE from user.FILE_UPLOAD where FILE_ID = ?", {fileId}).toInt();
}

std::unique_ptr<UploadWorker> tst_UploadWorker::worker(const Row &account, const QString &clientId)
{
    return std::unique_ptr<UploadWorker>(UploadRow::makeWorker(account, clientId));
}

bool tst_UploadWorker::runPass(UploadWorker &worker)
{
    worker.startPass();
    return TestBound::waitForThread(worker, QStringLiteral("the pass"));
}

void tst_UploadWorker::collectPercents(UploadWorker &worker, int fileId, QList<double> &percents)
{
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
    QTest::newRow("all numbers taken") << 2 << FullyTaken;
    QTest::newRow("some numbers not valid") << 1 << PartlyTaken;
}

void tst_UploadWorker::fileIsVerifiedSentInPacksMergedAndSubmitted()
{
    QFETCH(int, code);
    QFETCH(QString, message);
    m_server->answerReturn(UploadRow::SubmitMethod, UploadRow::submitReply(code, Detail, ServerId));
    const UploadRow::File main = file("main");
    const int id = queue(main);
    auto pass = worker();
    QList<double> percents;
    collectPercents(*pass, id, percents);
    QSignalSpy succeeded(pass.get(), &UploadWorker::uploadSucceed);
    QSignalSpy failed(pass.get(), &UploadWorker::uploadFailed);
    DebugCapture capture;
    QVERIFY(runPass(*pass));

    QVERIFY(!capture.text().contains(UploadRow::LoginKey));
    QCOMPARE(methods(), fullPass(main.packs));
    QCOMPARE(ServiceTest::arguments(requestsOf(UploadRow::FeeMethod).first()), UploadRow::feeArguments());
    const auto packs = requestsOf("PackTran");
    QStringList numbers;
    QStringList expectedNumbers;
    for (const auto &pack : packs) {
        const Row arguments = ServiceTest::arguments(pack);
        numbers << arguments.value("packNo");
        expectedNumbers << QString::number(expectedNumbers.size() + 1);
        QCOMPARE(arguments.value("packKey"), ServiceTest::arguments(packs.first()).value("packKey"));
        QCOMPARE(arguments.value("userHash"), UploadRow::LoginKey);
        QCOMPARE(arguments.value("fileName"), ServiceTest::arguments(packs.first()).value("fileName"));
    }
    QCOMPARE(numbers, expectedNumbers);
    const SoapTestServer::Request merge = requestsOf("PackMerge").first();
    const Row mergeArguments = ServiceTest::arguments(merge);
    QCOMPARE(mergeArguments.value("packCount"), QString::number(main.packs));
    QCOMPARE(mergeArguments.value("packKey"), ServiceTest::arguments(packs.last()).value("packKey"));
    QCOMPARE(mergeArguments.value("fileName"), ServiceTest::arguments(packs.last()).value("fileName"));
    QCOMPARE(mergeArguments.value("userHash"), UploadRow::LoginKey);
    UploadRow::checkMerge(merge, packs.last());
    UploadRow::checkSubmission(requestsOf(UploadRow::SubmitMethod).first(), main);
    if (QTest::currentTestFailed())
        return;

    QList<double> expected;
    for (int i = 1; i <= main.packs; ++i)
        expected << 100.0 * i / main.packs;
    comparePercents(percents, expected);
    const Row stored = row(id);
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
    if (calls == QStringList{"<all>"})
        calls = fullPass(queued.packs);
    if (answer == "fault")
        m_server->answerFault(method, "Server", "busy");
    else if (answer == "stall")
        m_server->answerStall(method);
    else if (!method.isEmpty())
        m_server->answerReturn(method, answer);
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
    connect(pass.get(), &UploadWorker::uploadFailed, pass.get(),
            [id, &stateAtSignal] { stateAtSignal << row(id).value("uploadstate"); }, Qt::DirectConnection);
    DebugCapture capture;
    pass->startPass();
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
    for (auto it = sent.cbegin(); it != sent.cend(); ++it) {
        const Row arguments = ServiceTest::arguments(requestsOf(it.key()).value(0));
        for (auto argument = it.value().cbegin(); argument != it.value().cend(); ++argument)
            QCOMPARE(arguments.value(argument.key()), argument.value());
    }
    if (state == "3")
        UploadRow::checkAccepted(serverId, message == PartlyTaken, detail);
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
                if (percents.size() == 1)
                    running->abort();
            },
            Qt::DirectConnection);
    QVERIFY(runPass(*pass));
    QCOMPARE(methods(), (QStringList{UploadRow::FeeMethod, "PackTran"}));
    QCOMPARE(row(id).value("uploadstate"), QString("2"));
    QCOMPARE(row(id).value("rtnmsg"), QString());

    // The next pass sends the two packs left, and counts over them.
    QVERIFY(runPass(*pass));
    QCOMPARE(methods().mid(2), (QStringList{UploadRow::FeeMethod, "PackTran", "PackTran", "PackMerge",
                                            UploadRow::SubmitMethod}));
    const auto packs = requestsOf("PackTran");
    QCOMPARE(ServiceTest::arguments(packs.at(1)).value("packNo"), QString("2"));
    QCOMPARE(ServiceTest::arguments(packs.at(2)).value("packNo"), QString("3"));
    QCOMPARE(ServiceTest::arguments(requestsOf("PackMerge").first()).value("packCount"), QString("3"));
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
    QCOMPARE(DebugCapture::countTransportFaults(capture.lines()), 0);
    QCOMPARE(methods(), (QStringList{UploadRow::FeeMethod, "PackTran", "PackTran", "PackTran"}));
    const Row stored = row(id);
    QCOMPARE(stored.value("uploadstate"), QString("2"));
    QCOMPARE(stored.value("percent").toDouble(), 40.0);
    QCOMPARE(stored.value("rtnmsg"), Aborted);

    // The next pass asks again and sends the three packs left, counting over them.
    m_server->answerReturn("PackTran", R"({"rtnCode":1})");
    percents.clear();
    QVERIFY(runPass(*pass));
    QCOMPARE(methods().mid(4), fullPass(3));
    const auto packs = requestsOf("PackTran");
    QCOMPARE(ServiceTest::arguments(packs.at(2)).value("packNo"), QString("3"));
    QCOMPARE(ServiceTest::arguments(packs.at(3)).value("packNo"), QString("3"));
    QCOMPARE(ServiceTest::arguments(packs.at(5)).value("packNo"), QString("5"));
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
    QVERIFY(m_server->waitForRequests(2));
    pass->abort();
    KOV_WAIT_THREAD(*pass);
    QCOMPARE(row(first).value("uploadstate"), QString("2"));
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
    QTest::newRow("queued row deleted while another uploads") << false << fullPass(5);
    // The deleted row stops after its first pack; the other row goes out whole.
    QTest::newRow("row deleted while it uploads")
        << true << QStringList{UploadRow::FeeMethod, "PackTran"} + fullPass(3);
}

void tst_UploadWorker::rowDeletedDuringAPassIsNeitherSentNorSubmitted()
{
    QFETCH(bool, deleteRunning);
    QFETCH(QStringList, methods);
    const int second = queue(file("three"));
    // Read first: the row queued last.
    const int first = queue(file("five"));
    auto pass = worker();
    // The user deletes a row in the upload tab after the first pack went out.
    bool deleted = false;
    bool deleteStored = false;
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

void tst_UploadWorker::aSubmissionItsRowCannotTakeIsNeverSentAgain_data()
{
    QTest::addColumn<int>("fault");
    QTest::newRow("read-only") << int(RowFault::ReadOnly);
    QTest::newRow("held by another program") << int(RowFault::Held);
    // The next pass puts the row back as interrupted, and still does not send it.
    QTest::newRow("task id refused") << int(RowFault::ServerIdOnly);
}

void tst_UploadWorker::aSubmissionItsRowCannotTakeIsNeverSentAgain()
{
    QFETCH(int, fault);
    const UploadRow::File three = file("three");
    const int id = queue(three);
    QVERIFY(id > 0);
    auto pass = worker();
    QSignalSpy succeeded(pass.get(), &UploadWorker::uploadSucceed);
    QSignalSpy failed(pass.get(), &UploadWorker::uploadFailed);
    QSignalSpy notRecorded(pass.get(), &UploadWorker::uploadNotRecorded);
    // The rows take no write from the last pack on: the worker waits at it until the fault is set.
    QSemaphore atLastPack;
    QSemaphore faultSet;
    int packs = 0;
    connect(pass.get(), &UploadWorker::uploadProgressUpdated, pass.get(),
            [&] {
                if (++packs == three.packs) {
                    atLastPack.release();
                    faultSet.tryAcquire(1, TestBound::remainingMs());
                }
            },
            Qt::DirectConnection);
    pass->startPass();
    QVERIFY(atLastPack.tryAcquire(1, TestBound::remainingMs()));
    auto rows = std::make_unique<RowFaultScope>(RowFault(fault), m_database->userDir() + "/user.db");
    faultSet.release();
    QVERIFY(rows->isActive());
    KOV_WAIT_THREAD(*pass);
    QCOMPARE(methods(), fullPass(three.packs));
    QCOMPARE(notRecorded.size(), 1);
    QCOMPARE(succeeded.size(), 0);
    QCOMPARE(failed.size(), 0);
    QCOMPARE(row(id).value("srvfid"), QString());

    // While the rows still take nothing, a pass sends nothing.
    QVERIFY(runPass(*pass));
    QCOMPARE(methods(), fullPass(three.packs));
    QCOMPARE(notRecorded.size(), 1);
    QCOMPARE(succeeded.size(), 0);

    // Once they do, the next pass completes the row from what the worker kept.
    rows.reset();
    QVERIFY(runPass(*pass));
    QCOMPARE(methods(), fullPass(three.packs));
    const Row stored = row(id);
    QCOMPARE(stored.value("uploadstate"), QString("3"));
    QCOMPARE(stored.value("srvfid"), ServerId);
    QCOMPARE(stored.value("srvrtime"), QString("2026-12-12 10:00:00"));
    QCOMPARE(stored.value("rtnmsg"), FullyTaken);
    QCOMPARE(succeeded.size(), 1);
    QCOMPARE(failed.size(), 0);
    QCOMPARE(notRecorded.size(), 1);

    // Completed, the row is the service's like any submitted one.
    QVERIFY(runPass(*pass));
    QCOMPARE(methods(), fullPass(three.packs));
    QCOMPARE(succeeded.size(), 1);
}

void tst_UploadWorker::aRowThatCannotBeMarkedUploadingIsNotSent()
{
    const int id = queue(file("three"));
    QVERIFY(id > 0);
    auto pass = worker();
    {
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

void tst_UploadWorker::anAnswerOutlivesAKillAtEachStep_data()
{
    // The moments, in turn, at which a process running a pass is killed (see passKilled()).
    QTest::addColumn<QStringList>("moments");
    QTest::newRow("the row taking the answer") << QStringList{"recording"};
    QTest::newRow("the row refused the answer") << QStringList{"refused"};
    QTest::newRow("the row took the answer") << QStringList{"recorded"};
    QTest::newRow("the next start storing the kept answer") << QStringList{"refused", "recorded"};
}

// The service has the file once it answered its submission: whatever moment ends the process
// after that, the next start stores the answer in the row and never sends the file again.
void tst_UploadWorker::anAnswerOutlivesAKillAtEachStep()
{
    QFETCH(QStringList, moments);
    const UploadRow::File three = file("three");
    const int id = queue(three);
    QVERIFY(id > 0);
    for (const QString &moment : qAsConst(moments)) {
        const bool refused = moment == QLatin1String("refused");
        if (refused)
            QVERIFY(SqlTest::exec("create trigger user.refuse_answer before update of server_fid on FILE_UPLOAD "
                                  "begin select raise(abort, 'refused'); end"));
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--pass-killed"), m_database->programDir(), m_database->userDir(), moment,
                     QString::number(three.packs)});
        QVERIFY(TestBound::waitForProcess(child, QStringLiteral("the uploading child")));
        if (refused)
            QVERIFY(SqlTest::exec("drop trigger user.refuse_answer"));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    }
    QCOMPARE(requestsOf(UploadRow::SubmitMethod).size(), 1);
    // The answer waits beside user.db, the user's alone as user.db is.
    const QStringList kept = keptFiles();
    QCOMPARE(kept.size(), 1);
    QCOMPARE(QFile::permissions(m_database->userDir() + QLatin1Char('/') + kept.first())
                 & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());

    auto pass = worker();
    QVERIFY(runPass(*pass));
    QCOMPARE(methods(), fullPass(three.packs));
    const Row stored = row(id);
    QCOMPARE(stored.value("uploadstate"), QString("3"));
    QCOMPARE(stored.value("srvfid"), ServerId);
    QCOMPARE(stored.value("rtnmsg"), FullyTaken);
    QCOMPARE(keptFiles(), QStringList());
}

void tst_UploadWorker::aKeptAnswerGoesToItsOwnRowOnly_data()
{
    QTest::addColumn<QString>("next"); // the file the user queues after deleting the row
    QTest::addColumn<int>("state"); // the new row's
    QTest::newRow("another file") << "five" << 0;
    QTest::newRow("the same file again") << "three" << 0;
    // As a restored user.db may hold it: a row of that id in an attempt of its own.
    QTest::newRow("another file, interrupted") << "five" << 2;
}

void tst_UploadWorker::aKeptAnswerGoesToItsOwnRowOnly()
{
    QFETCH(QString, next);
    QFETCH(int, state);
    const UploadRow::File three = file("three");
    const int id = queue(three);
    QVERIFY(id > 0);
    auto pass = worker();
    QSignalSpy notRecorded(pass.get(), &UploadWorker::uploadNotRecorded);
    {
        const RowFaultScope refused(RowFault::ServerIdOnly, QString());
        QVERIFY(refused.isActive());
        QVERIFY(runPass(*pass));
    }
    QCOMPARE(notRecorded.size(), 1);
    // The user deletes the row and queues another file, which takes the row's id.
    QCOMPARE(KOVDataBase::deleteFileByFileID(id), 0);
    const UploadRow::File queued = next == "three" ? three : file(next);
    QCOMPARE(queue(queued), id);
    QVERIFY(SqlTest::exec("update user.FILE_UPLOAD set UPLOAD_STATE = ? where FILE_ID = ?", {state, id}));

    // The answer has no row left: the new row's file is sent and takes its own.
    QVERIFY(runPass(*pass));
    QCOMPARE(requestsOf(UploadRow::SubmitMethod).size(), 2);
    QCOMPARE(requestsOf("PackTran").size(), three.packs + queued.packs);
    QCOMPARE(row(id).value("uploadstate"), QString("3"));
    QCOMPARE(keptFiles(), QStringList());
}

void tst_UploadWorker::aStoreThatFailsEndsThePass_data()
{
    QTest::addColumn<QString>("fault"); // a trigger refusing a store of the first attempt
    QTest::addColumn<QStringList>("calls"); // of the pass that meets it
    QTest::addColumn<QStringList>("callsAfter"); // of the next pass, the fault gone
    const QStringList three = fullPass(3);
    QTest::newRow("marked uploading") << "update of UPLOAD_STATE on FILE_UPLOAD when new.UPLOAD_STATE = 1"
                                      << QStringList() << three + three;
    QTest::newRow("progress") << "update of percent on FILE_UPLOAD when new.percent > 50"
                              << QStringList{UploadRow::FeeMethod, "PackTran", "PackTran"}
                              << QStringList{UploadRow::FeeMethod, "PackTran", "PackMerge", UploadRow::SubmitMethod} + three;
}

// A store refused (as one is by another program holding user.db, after the whole bound of its
// tries) ends the pass: no further row, pack or store is tried; the next pass goes on.
void tst_UploadWorker::aStoreThatFailsEndsThePass()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, callsAfter);
    const int older = queue(file("three"));
    // A pass takes the newest row first.
    const int newest = queue(file("three"));
    QVERIFY(older > 0 && newest > older);
    auto pass = worker();
    QVERIFY(SqlTest::exec("create trigger user.refuse_store before " + fault + " and old.FILE_ID = "
                          + QString::number(newest) + " begin select raise(abort, 'refused'); end"));
    const bool passed = runPass(*pass);
    QVERIFY(SqlTest::exec("drop trigger user.refuse_store"));
    QVERIFY(passed);
    QCOMPARE(methods(), calls);
    QCOMPARE(stateOf(older), 0);

    QVERIFY(runPass(*pass));
    QCOMPARE(methods().mid(calls.size()), callsAfter);
    QCOMPARE(stateOf(older), 3);
    QCOMPARE(stateOf(newest), 3);
}

void tst_UploadWorker::accountChangedDuringAPassKeepsThePassValues()
{
    const int id = queue(file("five"));
    // Each pack's answer takes a few hundred milliseconds: time for many changes during the pass.
    m_server->answerTrickle("PackTran", R"({"rtnCode":1})", 4);
    auto pass = worker();
    DebugCapture capture;
    pass->startPass();
    // The pass has taken its account once its first call arrived; the page then replaces
    // the map while the packs go up.
    QVERIFY(m_server->waitForRequests(1));
    int round = 0;
    while (!pass->wait(5) && !TestBound::deadline().hasExpired()) {
        pass->setAccountInfo(round % 2 ? Row{} : Row{{"usercode", "u9"}, {"ssohash", "other"}, {"userhash", "other"}});
        ++round;
    }
    KOV_WAIT_THREAD(*pass);
    QVERIFY(round > 0);
    for (const auto &request : m_server->requests())
        QCOMPARE(ServiceTest::arguments(request).value("userHash"), UploadRow::LoginKey);
    QCOMPARE(row(id).value("uploadstate"), QString("3"));
    QVERIFY(!capture.text().contains(UploadRow::LoginKey));
}

void tst_UploadWorker::replacedAccountKeepsRunningPassOnItsValues()
{
    const UploadRow::File five = file("five");
    const int id = queue(five);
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
    QCOMPARE(row(id).value("uploadstate"), QString("2"));

    // Signed out, the next pass takes nothing.
    QVERIFY(runPass(*pass));
    QCOMPARE(m_server->requests().size(), calls);
}

void tst_UploadWorker::destructorLogs()
{
    DebugCapture capture;
    worker().reset();
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), UploadRow::DestroyedLine), 1);
}

namespace {

// The child of anAnswerOutlivesAKillAtEachStep ends by SIGKILL at the first change to the upload
// rows once armed.
bool killAtRowChange = false;

void killAtChange(void *, SqlCipherDriver::Change, const char *, const char *table, qint64)
{
    if (killAtRowChange && table && QByteArray(table).toLower() == "file_upload")
        ::kill(::getpid(), SIGKILL);
}

// Runs one upload pass of the user's queue on the databases of the program folder and the user
// folder given, against the service the parent points at, and ends by SIGKILL at the moment
// named: inside the row's write of the service's answer (the file of packs packs sent),
// once the row refused the answer, or once the row took it and it was told.
int passKilled(const QStringList &args)
{
    QDir::setCurrent(args.value(0));
    if (!KOVDataBase::createConnection(DbTestFixture::password(), args.value(1)))
        return 2;
    const QString moment = args.value(2);
    const int packs = args.value(3).toInt();
    std::unique_ptr<UploadWorker> pass(UploadRow::makeWorker(UploadRow::account()));
    const auto kill = [] { ::kill(::getpid(), SIGKILL); };
    int sent = 0;
    if (moment == QLatin1String("recording")) {
        auto *driver = qobject_cast<SqlCipherDriver *>(QSqlDatabase::database().driver());
        driver->setChangeCallback(&killAtChange, nullptr);
        QObject::connect(pass.get(), &UploadWorker::uploadProgressUpdated, pass.get(),
                         [&sent, packs] { killAtRowChange = ++sent == packs; }, Qt::DirectConnection);
    } else if (moment == QLatin1String("refused")) {
        QObject::connect(pass.get(), &UploadWorker::uploadNotRecorded, pass.get(), kill, Qt::DirectConnection);
    } else if (moment == QLatin1String("recorded")) {
        QObject::connect(pass.get(), &UploadWorker::uploadSucceed, pass.get(), kill, Qt::DirectConnection);
    }
    pass->startPass();
    pass->wait();
    return 3;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--pass-killed"))
        return passKilled(args.mid(2));
    tst_UploadWorker test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_UploadWorker.moc"
