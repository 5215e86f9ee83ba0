#include "UploadTest.h"

#include <shared/checktabs/UploadWorker.h>

#include <FileSizeLimit.h>
#include <FileTestHelpers.h>
#include <HeldDatabase.h>
#include <SqlTestHelpers.h>
#include <StorageFault.h>
#include <TestBound.h>

#include <sqlcipher/SqlCipherDriver.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <optional>

#include <csignal>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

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

// While it lives, the thread that made it, and each thread it starts meanwhile (a pass's), reads
// and writes files as their modes allow, as a user who is not root does: root's overrides are
// set aside, and taken back at the end.
class WithoutOverrides
{
public:
    WithoutOverrides() { m_active = set(false); }
    ~WithoutOverrides() { set(true); }
    WithoutOverrides(const WithoutOverrides &) = delete;
    WithoutOverrides &operator=(const WithoutOverrides &) = delete;

    bool isActive() const { return m_active; }

private:
    static bool set(bool effective)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (::syscall(SYS_capget, &header, data) != 0)
            return false;
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
            const quint32 bit = 1u << (capability % 32);
            if (effective)
                data[capability / 32].effective |= data[capability / 32].permitted & bit;
            else
                data[capability / 32].effective &= ~bit;
        }
        return ::syscall(SYS_capset, &header, data) == 0;
    }

    bool m_active = false;
};

} // namespace

// What the service answers a submission of the upload pass (UploadWorker), against the SOAP test
// server, on private copies of the databases: its row takes the answer, or the worker keeps it
// beside user.db; a submission without a known answer, or whose record is lost, is never sent
// again. One body, the module's row in UploadRow; processes that end by a kill are children of
// this program (main()).
class tst_UploadAnswers : public UploadTest
{
    Q_OBJECT

private slots:
    void aSubmissionItsRowCannotTakeIsNeverSentAgain_data();
    void aSubmissionItsRowCannotTakeIsNeverSentAgain();
    void anAnswerOutlivesAKillAtEachStep_data();
    void anAnswerOutlivesAKillAtEachStep();
    void aKeptAnswerGoesToItsOwnRowOnly_data();
    void aKeptAnswerGoesToItsOwnRowOnly();
    void aSubmissionWithoutAKnownAnswerIsHeldBack_data();
    void aSubmissionWithoutAKnownAnswerIsHeldBack();
    void aSubmissionThatCannotBeRecordedIsNotSent();
    void anAnswersFileThatCannotBeRewrittenEndsThePass_data();
    void anAnswersFileThatCannotBeRewrittenEndsThePass();
    void keptAnswersAreAllStoredBeforeTheirFileIsRewritten();
    void anUnreadableAnswersFileHoldsBackTheRowsLeftInAnAttempt_data();
    void anUnreadableAnswersFileHoldsBackTheRowsLeftInAnAttempt();
    void anUnreadableAnswersFileWhoseRowsCannotBeHeldIsReadAgain();

private:
    // Runs this program as a child on this test's databases (see main()): arguments, the mode
    // first; whileRunning runs once it has started. False when it did not end by the bound.
    bool runChild(const QStringList &arguments, QProcess &child, const std::function<void()> &whileRunning = {});
};

bool tst_UploadAnswers::runChild(const QStringList &arguments, QProcess &child,
                                 const std::function<void()> &whileRunning)
{
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{arguments.first(), m_database->programDir(), m_database->userDir()} + arguments.mid(1));
    if (whileRunning)
        whileRunning();
    return TestBound::waitForProcess(child, QStringLiteral("the uploading child"));
}

void tst_UploadAnswers::aSubmissionItsRowCannotTakeIsNeverSentAgain_data()
{
    QTest::addColumn<int>("fault");
    QTest::newRow("read-only") << int(RowFault::ReadOnly);
    QTest::newRow("held by another program") << int(RowFault::Held);
    // The next pass puts the row back as interrupted, and still does not send it.
    QTest::newRow("task id refused") << int(RowFault::ServerIdOnly);
}

void tst_UploadAnswers::aSubmissionItsRowCannotTakeIsNeverSentAgain()
{
    QFETCH(int, fault);
    const UploadRow::File small = file("small");
    const int id = queue(small);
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
                if (++packs == small.packs) {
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
    QCOMPARE(methods(), fullPass(small.packs));
    QCOMPARE(notRecorded.size(), 1);
    QCOMPARE(succeeded.size(), 0);
    QCOMPARE(failed.size(), 0);
    QCOMPARE(row(id).value("srvfid"), QString());

    // While the rows still take nothing, a pass sends nothing.
    QVERIFY(runPass(*pass));
    QCOMPARE(methods(), fullPass(small.packs));
    QCOMPARE(notRecorded.size(), 1);
    QCOMPARE(succeeded.size(), 0);

    // Once they do, the next pass completes the row from what the worker kept.
    rows.reset();
    QVERIFY(runPass(*pass));
    QCOMPARE(methods(), fullPass(small.packs));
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
    QCOMPARE(methods(), fullPass(small.packs));
    QCOMPARE(succeeded.size(), 1);
}

void tst_UploadAnswers::anAnswerOutlivesAKillAtEachStep_data()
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
void tst_UploadAnswers::anAnswerOutlivesAKillAtEachStep()
{
    QFETCH(QStringList, moments);
    const UploadRow::File small = file("small");
    const int id = queue(small);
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
                     QString::number(small.packs)});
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
    QCOMPARE(methods(), fullPass(small.packs));
    const Row stored = row(id);
    QCOMPARE(stored.value("uploadstate"), QString("3"));
    QCOMPARE(stored.value("srvfid"), ServerId);
    QCOMPARE(stored.value("rtnmsg"), FullyTaken);
    QCOMPARE(keptFiles(), QStringList());
}

void tst_UploadAnswers::aKeptAnswerGoesToItsOwnRowOnly_data()
{
    QTest::addColumn<QString>("next"); // the file the user queues after deleting the row
    QTest::addColumn<int>("state"); // the new row's
    QTest::newRow("another file") << "three" << 0;
    QTest::newRow("the same file again") << "small" << 0;
    // As a restored user.db may hold it: a row of that id in an attempt of its own.
    QTest::newRow("another file, interrupted") << "three" << 2;
}

void tst_UploadAnswers::aKeptAnswerGoesToItsOwnRowOnly()
{
    QFETCH(QString, next);
    QFETCH(int, state);
    const UploadRow::File small = file("small");
    const int id = queue(small);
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
    const UploadRow::File queued = next == "small" ? small : file(next);
    QCOMPARE(queue(queued), id);
    QVERIFY(SqlTest::exec("update user.FILE_UPLOAD set UPLOAD_STATE = ? where FILE_ID = ?", {state, id}));

    // The answer has no row left: the new row's file is sent and takes its own.
    QVERIFY(runPass(*pass));
    QCOMPARE(requestsOf(UploadRow::SubmitMethod).size(), 2);
    QCOMPARE(requestsOf("PackTran").size(), small.packs + queued.packs);
    QCOMPARE(row(id).value("uploadstate"), QString("3"));
    QCOMPARE(keptFiles(), QStringList());
}

void tst_UploadAnswers::aSubmissionWithoutAKnownAnswerIsHeldBack_data()
{
    QTest::addColumn<QString>("end"); // how the submission ends
    QTest::newRow("stalled, then the pass aborted") << "abort";
    QTest::newRow("no reply") << "fault";
    QTest::newRow("the process killed during it") << "kill";
    // The service answers, but neither the row nor the answers file takes it (a full disk); the
    // worker then goes as at an exit, and what it held in memory with it.
    QTest::newRow("its answer not stored nor kept, then an exit") << "answer lost";
}

// A file the service may have taken is never sent again on its own: the row is held back with a
// message saying so, in this process or, from the record that the submission began, in the next.
void tst_UploadAnswers::aSubmissionWithoutAKnownAnswerIsHeldBack()
{
    QFETCH(QString, end);
    const UploadRow::File small = file("small");
    const int id = queue(small);
    QVERIFY(id > 0);
    const int calls = fullPass(small.packs).size();
    if (end == "abort" || end == "kill")
        m_server->answerStall(UploadRow::SubmitMethod);
    else if (end == "fault")
        m_server->answerFault(UploadRow::SubmitMethod, "Server", "busy");
    if (end == "kill") {
        QProcess child;
        // Killed as the submission waits for its answer.
        QVERIFY(runChild({QStringLiteral("--pass-killed"), QStringLiteral("submitting"), QString::number(small.packs)},
                         child, [&] {
                             if (m_server->waitForRequests(calls))
                                 child.kill();
                         }));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    } else {
        std::optional<StorageFault> full;
        std::unique_ptr<UploadWorker> pass = end == "answer lost"
                                                 ? worker(UploadRow::account(), UploadRow::ClientId,
                                                          [&full] { full.emplace(StorageFault::Full); })
                                                 : worker();
        QSignalSpy failed(pass.get(), &UploadWorker::uploadFailed);
        QSignalSpy notRecorded(pass.get(), &UploadWorker::uploadNotRecorded);
        QSignalSpy notKept(pass.get(), &UploadWorker::uploadAnswerNotKept);
        pass->startPass();
        if (end == "abort") {
            QVERIFY(m_server->waitForRequests(calls));
            pass->abort();
        }
        KOV_WAIT_THREAD(*pass);
        const bool wasFull = full && full->isActive();
        full.reset();
        // Told as it is: the file reached the service, its answer is recorded nowhere.
        QCOMPARE(notKept.size(), end == "answer lost" ? 1 : 0);
        QCOMPARE(notRecorded.size(), 0);
        QCOMPARE(failed.size(), end == "answer lost" ? 0 : 1);
        QCOMPARE(wasFull, end == "answer lost");
    }
    if (end == "kill" || end == "answer lost") {
        // What an older build reads too: an answer that holds the row back.
        const QJsonObject kept = keptAnswers().value(id);
        QCOMPARE(kept.value("state").toInt(), -3);
        QCOMPARE(kept.value("message").toString(), UploadRow::HeldBackMessage);
        QCOMPARE(kept.value("filePath").toString(), small.path);
        QCOMPARE(stateOf(id), 1);
    }
    QCOMPARE(requestsOf(UploadRow::SubmitMethod).size(), 1);

    // The next start holds it back and sends nothing, whatever the service would say.
    QVERIFY(UploadRow::answerAll(*m_server, ServerId));
    auto next = worker();
    QVERIFY(runPass(*next));
    QCOMPARE(requestsOf(UploadRow::SubmitMethod).size(), 1);
    QCOMPARE(m_server->requests().size(), calls);
    const Row stored = row(id);
    QCOMPARE(stored.value("uploadstate"), QString("-3"));
    QCOMPARE(stored.value("rtnmsg"), UploadRow::HeldBackMessage);
    QCOMPARE(stored.value("srvfid"), QString());
    QCOMPARE(keptFiles(), QStringList());
}

// The disk cannot take the record that a submission begins (a full disk): the file is not
// submitted, and the pass ends; a later pass with room sends it once.
void tst_UploadAnswers::aSubmissionThatCannotBeRecordedIsNotSent()
{
    const UploadRow::File small = file("small");
    const int second = queue(small);
    const int first = queue(small);
    auto pass = worker();
    std::optional<FileSizeLimit> full;
    int packs = 0;
    // From the last pack on, no file takes a byte.
    connect(pass.get(), &UploadWorker::uploadProgressUpdated, pass.get(),
            [&] {
                if (++packs == small.packs)
                    full.emplace(0);
            },
            Qt::DirectConnection);
    const bool passed = runPass(*pass);
    const bool wasFull = full && full->isActive();
    full.reset();
    QVERIFY(passed);
    QVERIFY(wasFull);
    QCOMPARE(methods(), fullPass(small.packs).mid(0, small.packs + 2));
    QCOMPARE(stateOf(first), 1);
    QCOMPARE(stateOf(second), 0);
    QCOMPARE(keptFiles(), QStringList());

    QVERIFY(runPass(*pass));
    QCOMPARE(requestsOf(UploadRow::SubmitMethod).size(), 2);
    QCOMPARE(stateOf(first), 3);
    QCOMPARE(stateOf(second), 3);
    QCOMPARE(keptFiles(), QStringList());
}

void tst_UploadAnswers::anAnswersFileThatCannotBeRewrittenEndsThePass_data()
{
    QTest::addColumn<bool>("kept"); // the answer was kept by an earlier pass
    QTest::newRow("its row took the answer") << false;
    QTest::newRow("a kept answer stored") << true;
}

// An answer stored in its row cannot leave the answers file (a folder took the file's place): the
// pass ends rather than submit a file it could not record; the next pass goes on.
void tst_UploadAnswers::anAnswersFileThatCannotBeRewrittenEndsThePass()
{
    QFETCH(bool, kept);
    // A pass takes the newest row first: the second waits behind the first.
    int second = kept ? 0 : queue(file("small"));
    const int first = queue(file("small"));
    auto pass = worker();
    if (kept) {
        const RowFaultScope refused(RowFault::ServerIdOnly, QString());
        QVERIFY(refused.isActive());
        QVERIFY(runPass(*pass));
        QCOMPARE(keptAnswers().keys(), QList<int>{first});
        second = queue(file("small"));
    }
    bool replaced = false;
    connect(pass.get(), &UploadWorker::uploadSucceed, pass.get(),
            [&] {
                if (!replaced)
                    replaced = QFile::remove(keptPath()) && QDir().mkpath(keptPath() + "/inside");
            },
            Qt::DirectConnection);
    QVERIFY(runPass(*pass));
    QVERIFY(replaced);
    QCOMPARE(methods(), fullPass(1));
    QCOMPARE(stateOf(first), 3);
    QCOMPARE(stateOf(second), 0);

    QVERIFY(QDir(keptPath()).removeRecursively());
    QVERIFY(runPass(*pass));
    QCOMPARE(methods(), fullPass(1) + fullPass(1));
    QCOMPARE(stateOf(second), 3);
}

// The answers kept for several rows (another start's, or a file of many) go to their rows in one
// pass, and their file is written once after: it leaves the disk even when no file can be written
// there (a full disk), and a file of many is not written again for each.
void tst_UploadAnswers::keptAnswersAreAllStoredBeforeTheirFileIsRewritten()
{
    const UploadRow::File small = file("small");
    QJsonArray answers;
    QList<int> ids;
    for (int i = 0; i < 3; ++i) {
        const int id = queue(small);
        QCOMPARE(KOVDataBase::updateFileUploadState(id, 1), 0);
        ids << id;
        answers.append(QJsonObject{{"fileId", id},
                                   {"filePath", small.path},
                                   {"state", 3},
                                   {"message", FullyTaken},
                                   {"detail", Detail},
                                   {"serverId", ServerId + QString::number(i)},
                                   {"serverTime", "t"}});
    }
    // No answers file of one byte more can be written; removed, it needs none.
    FileTest::writeText(keptPath(), QJsonDocument(answers).toJson(QJsonDocument::Compact));
    QVERIFY(QDir().mkpath(keptPath() + ".new/inside"));
    auto pass = worker();
    QSignalSpy succeeded(pass.get(), &UploadWorker::uploadSucceed);
    QVERIFY(runPass(*pass));
    QVERIFY(m_server->requests().isEmpty());
    for (int i = 0; i < ids.size(); ++i) {
        const Row stored = row(ids.at(i));
        QCOMPARE(stored.value("uploadstate"), QString("3"));
        QCOMPARE(stored.value("srvfid"), ServerId + QString::number(i));
    }
    QCOMPARE(succeeded.size(), ids.size());
    QVERIFY(!QFileInfo::exists(keptPath()));
}

void tst_UploadAnswers::anUnreadableAnswersFileHoldsBackTheRowsLeftInAnAttempt_data()
{
    QTest::addColumn<QString>("shape");
    QTest::newRow("cut short") << "cut short";
    QTest::newRow("empty") << "empty";
    QTest::newRow("garbled") << "garbled";
    QTest::newRow("a list of something else") << "other list";
    QTest::newRow("a folder in its place") << "folder";
    // Mode 000 and another owner; root reads it too, so the passes run without root's overrides.
    QTest::newRow("not the user's") << "not the user's";
}

// The answers file may have held the answer of the row an ended process left in its attempt: that
// row is held back, never sent again, the file is put aside as it was, and the user is told once.
void tst_UploadAnswers::anUnreadableAnswersFileHoldsBackTheRowsLeftInAnAttempt()
{
    QFETCH(QString, shape);
    const UploadRow::File three = file("three");
    const int left = queue(three);
    QCOMPARE(KOVDataBase::updateFileUploadState(left, 1), 0);
    // A row queued meanwhile goes out as ever.
    const int queued = queue(file("small"));
    const QByteArray whole = QJsonDocument(QJsonArray{QJsonObject{{"fileId", left},
                                                                  {"filePath", three.path},
                                                                  {"state", 3},
                                                                  {"message", FullyTaken},
                                                                  {"detail", Detail},
                                                                  {"serverId", ServerId},
                                                                  {"serverTime", "t"}}})
                                 .toJson(QJsonDocument::Compact);
    const QByteArray written = shape == "cut short"    ? whole.left(whole.size() / 2)
                         : shape == "garbled"    ? QByteArray::fromHex("1f8b0800ff7b5b2266696c")
                         : shape == "other list" ? QByteArray("[1,2]")
                         : shape == "empty"      ? QByteArray()
                                                 : whole;
    if (shape == "folder") {
        QVERIFY(QDir().mkpath(keptPath()));
        FileTest::writeText(keptPath() + "/answers", whole);
    } else {
        FileTest::writeText(keptPath(), written);
    }
    if (shape == "not the user's") {
        QVERIFY(::chmod(QFile::encodeName(keptPath()).constData(), 0) == 0);
        if (::geteuid() == 0)
            QVERIFY(::chown(QFile::encodeName(keptPath()).constData(), 65534, 65534) == 0);
    }

    QStringList told;
    {
        std::optional<WithoutOverrides> asAUser;
        if (shape == "not the user's") {
            asAUser.emplace();
            QVERIFY(asAUser->isActive());
            if (QFile(keptPath()).open(QIODevice::ReadOnly))
                QSKIP("The file of mode 000 can be read: root's overrides could not be set aside.");
        }
        auto pass = worker();
        connect(pass.get(), &UploadWorker::answersUnreadable, pass.get(),
                [&told](const QStringList &names) { told << names; }, Qt::DirectConnection);
        for (int i = 0; i < 3; ++i)
            QVERIFY(runPass(*pass));
    }
    QCOMPARE(told, QStringList{QFileInfo(three.path).fileName()});
    QCOMPARE(requestsOf(UploadRow::SubmitMethod).size(), 1);
    QCOMPARE(requestsOf("PackTran").size(), 1);
    QCOMPARE(stateOf(queued), 3);
    const Row held = row(left);
    QCOMPARE(held.value("uploadstate"), QString("-3"));
    QCOMPARE(held.value("rtnmsg"), UploadRow::HeldBackMessage);
    // Put aside as it was, for a look at what it held.
    QVERIFY(!QFileInfo::exists(keptPath()));
    const QStringList aside = putAside();
    QCOMPARE(aside.size(), 1);
    const QString asidePath = m_database->userDir() + QLatin1Char('/') + aside.first();
    if (shape == "folder")
        QCOMPARE(FileTest::content(asidePath + "/answers"), whole);
    else
        QCOMPARE(FileTest::content(asidePath), written);

    // Never read again: the next start tells nothing and sends nothing more.
    auto next = worker();
    QSignalSpy toldAgain(next.get(), &UploadWorker::answersUnreadable);
    QVERIFY(runPass(*next));
    QCOMPARE(toldAgain.size(), 0);
    QCOMPARE(requestsOf(UploadRow::SubmitMethod).size(), 1);
    QCOMPARE(stateOf(left), -3);
    QCOMPARE(putAside(), aside);
}

// The rows that an unreadable answers file may answer cannot be held back (another program holds
// user.db): the pass ends, the file stays where it is, and the next start reads it again.
void tst_UploadAnswers::anUnreadableAnswersFileWhoseRowsCannotBeHeldIsReadAgain()
{
    const int left = queue(file("three"));
    QCOMPARE(KOVDataBase::updateFileUploadState(left, 1), 0);
    FileTest::writeText(keptPath(), "[{\"fileId\":");
    auto pass = worker();
    QSignalSpy told(pass.get(), &UploadWorker::answersUnreadable);
    QVERIFY(SqlTest::exec("create trigger user.refuse_hold before update of UPLOAD_STATE on FILE_UPLOAD "
                          "when new.UPLOAD_STATE = -3 begin select raise(abort, 'refused'); end"));
    const bool passed = runPass(*pass);
    QVERIFY(SqlTest::exec("drop trigger user.refuse_hold"));
    QVERIFY(passed);
    QVERIFY(m_server->requests().isEmpty());
    QCOMPARE(stateOf(left), 1);
    QCOMPARE(told.size(), 0);
    QCOMPARE(FileTest::content(keptPath()), QByteArray("[{\"fileId\":"));
    QCOMPARE(putAside(), QStringList());

    auto next = worker();
    QSignalSpy toldNext(next.get(), &UploadWorker::answersUnreadable);
    QVERIFY(runPass(*next));
    QVERIFY(m_server->requests().isEmpty());
    QCOMPARE(stateOf(left), -3);
    QCOMPARE(toldNext.size(), 1);
    QCOMPARE(putAside().size(), 1);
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
// named: inside the row's write of the service's answer (the file of packs packs sent), once
// the row refused the answer, or once the row took it and it was told. At "submitting" the
// parent kills it.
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
    tst_UploadAnswers test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_UploadAnswers.moc"
