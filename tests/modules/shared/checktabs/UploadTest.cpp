/*
 * Shared fixture for the upload tests. initTestCase gives the process its own temp folder and
 * private databases. init empties the upload queue, removes kept answers files and packs, and
 * starts a new SOAP test server that answers every step for the linked module. The helpers then
 * queue a file, read back its row or state, build a worker and run one pass with a bounded wait.
 */
#include "UploadTest.h"

#include <FileTestHelpers.h>
#include <SqlTestHelpers.h>
#include <TestBound.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

void UploadTest::initTestCase()
{
    // Work and pack folders of this process only.
    QVERIFY(m_temp.isValid());
    // TMPDIR is set before the database fixture is built and before any worker runs.
    qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void UploadTest::init()
{
    QVERIFY(SqlTest::exec("delete from user.FILE_UPLOAD"));
    // Matches every upload-* entry beside user.db, including the kept answers file and the copies
    // put aside. The System flag also lists entries that are neither files nor folders.
    const QFileInfoList kept = QDir(m_database->userDir())
                                   .entryInfoList({QStringLiteral("upload-*")},
                                                  QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo &leftOver : kept)
        QVERIFY(leftOver.isDir() ? QDir(leftOver.filePath()).removeRecursively() : QFile::remove(leftOver.filePath()));
    // Packs left by an earlier test would otherwise still be in the folder.
    QDir(packsFolder()).removeRecursively();
    // A new server each time, so requestsOf and methods only see this test's calls.
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(UploadRow::answerAll(*m_server, ServerId));
}

void UploadTest::cleanup()
{
    m_server.reset();
}

QStringList UploadTest::repeated(const QString &text, int count)
{
    // For example, repeated("PackTran", 3) gives three "PackTran" entries.
    return QVector<QString>(count, text).toList();
}

QStringList UploadTest::fullPass(int packs)
{
    // fullPass(3) gives six calls: the fee method, PackTran three times, PackMerge and the submit
    // method.
    return QStringList{UploadRow::FeeMethod} + repeated("PackTran", packs)
           + QStringList{"PackMerge", UploadRow::SubmitMethod};
}

int UploadTest::queue(const UploadRow::File &file, const QString &clientId, const QString &userCode,
                      const QString &module)
{
    // A non-zero result from addFileUpload counts as a failure and gives -1. The stored name is
    // the file name part of the path.
    if (KOVDataBase::addFileUpload(module, clientId, userCode, QFileInfo(file.path).fileName(), file.path, file.type,
                                   "1", UploadRow::Memo)
        != 0)
        return -1;
    // The new id is read back as the largest FILE_ID.
    return SqlTest::value("select max(FILE_ID) from user.FILE_UPLOAD").toInt();
}

UploadTest::Row UploadTest::row(int fileId)
{
    // Only rows of ModuleId, ClientId and UserCode are searched, so a file queued under other ids
    // gives an empty Row.
    return SqlTest::rowsBy(KOVDataBase::getAllUpload(UploadRow::ModuleId, UploadRow::ClientId, UploadRow::UserCode),
                           "fileid")
        .value(QString::number(fileId));
}

int UploadTest::stateOf(int fileId)
{
    // Reads the table directly, so it works for files of any module or client. A missing id reads
    // as 0.
    return SqlTest::value("select UPLOAD_STATE from user.FILE_UPLOAD where FILE_ID = ?", {fileId}).toInt();
}

std::unique_ptr<UploadWorker> UploadTest::worker(const Row &account, const QString &clientId,
                                                 std::function<void()> beforeSubmit)
{
    // Takes ownership of the raw pointer that makeWorker returns.
    return std::unique_ptr<UploadWorker>(UploadRow::makeWorker(account, clientId, std::move(beforeSubmit)));
}

bool UploadTest::runPass(UploadWorker &worker)
{
    worker.startPass();
    return TestBound::waitForThread(worker, QStringLiteral("the pass"));
}

QString UploadTest::keptPath() const
{
    // For module bzjc, this is <userDir>/upload-bzjc.answers.
    return m_database->userDir() + QStringLiteral("/upload-") + UploadRow::ModuleId + QStringLiteral(".answers");
}

QMap<int, QJsonObject> UploadTest::keptAnswers() const
{
    QMap<int, QJsonObject> answers;
    // A missing or unparsable file gives an empty array and so an empty map. A later entry with
    // the same fileId replaces an earlier one.
    for (const QJsonValue &answer : QJsonDocument::fromJson(FileTest::content(keptPath())).array())
        answers.insert(answer.toObject().value("fileId").toInt(), answer.toObject());
    return answers;
}

QStringList UploadTest::putAside() const
{
    // Unlike keptFiles, this also lists hidden entries and folders.
    return QDir(m_database->userDir())
        .entryList({QStringLiteral("upload-%1.answers.unreadable-*").arg(UploadRow::ModuleId)},
                   QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
}
