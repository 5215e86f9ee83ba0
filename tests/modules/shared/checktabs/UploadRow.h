#pragma once

#include <FileTestHelpers.h>
#include <SoapTestServer.h>

#include <shared/checktabs/UploadWorker.h>

#include <QDir>

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

// One check module's row of the upload pass test (tst_UploadWorker.cpp): its identity, its
// service's answers and its files. Each module's row source defines these for its own
// AutoUploadFile; the test program of a module links that source and the module's objects.
namespace UploadRow {

using Row = QMap<QString, QString>;
// Arguments of requests by method.
using Sent = QMap<QString, Row>;

// A queued file and what its pass sends.
struct File
{
    QString path;
    QString type;
    // Packs its upload takes.
    int packs = 0;
};

// Identity of the module's rows and calls.
extern const QString ModuleId;
// Empty: the module has no client ids.
extern const QString ClientId;
// Another provider's client id, empty without client ids.
extern const QString OtherClientId;
// A module whose queued rows a pass leaves alone.
extern const QString OtherModuleId;
extern const QString UserCode;
// The login key the calls carry.
extern const QString LoginKey;
extern const QString FeeMethod;
extern const QString SubmitMethod;
extern const QString Memo;
// The debug line of the worker's destructor.
extern const QString DestroyedLine;

// A signed-on account.
Row account();
// What a pass takes nothing with: the account map and the client id.
struct Incomplete
{
    QString name;
    Row account;
    QString clientId;
};
QList<Incomplete> incompleteAccounts();

// Points the module's clients at the server and answers every step with success; the
// submission's reply carries "共…个" as its memo, the task id serverId and "2026-12-12 10:00:00".
bool answerAll(SoapTestServer &server, const QString &serverId);
// A submission reply with code and memo, the task id serverId and time t.
QString submitReply(int code, const QString &memo, const QString &serverId);

// The message of a row held back: submitted without an answer that could be known.
const QString HeldBackMessage = QStringLiteral("文件可能已上传，但未能得知上传结果，为免重复扣费，未再次上传。"
                                               "请在下次同步后查看任务列表中是否已有该文件的任务；如需重新上传，请重新添加该文件。");

// A worker of the module for clientId (ignored without client ids), handed account; each of its
// submissions first runs beforeSubmit, when given, in the worker's thread.
UploadWorker *makeWorker(const Row &account, const QString &clientId = ClientId,
                         std::function<void()> beforeSubmit = {});

// The module's worker Worker whose submissions first run a hook: once the pass has recorded that
// the submission begins, before the service hears of it.
template <class Worker>
class HookedWorker : public Worker
{
public:
    explicit HookedWorker(std::function<void()> beforeSubmit)
        : m_beforeSubmit(std::move(beforeSubmit))
    {
    }

protected:
    int submit(const QString &fileName, const QString &fileHash, const QString &fileType, const QString &taskType,
               const QString &memo, const UploadWorker::Account &account) override
    {
        if (m_beforeSubmit)
            m_beforeSubmit();
        return Worker::submit(fileName, fileHash, fileType, taskType, memo, account);
    }

private:
    const std::function<void()> m_beforeSubmit;
};

// The file a full pass sends ("main"), files of three and five packs ("three", "five"), and
// the module's own kinds.
File file(const QString &kind, const QString &folder);
// What the fee check sends for the main file.
Row feeArguments();
// The module's own checks (QCOMPARE) of the main file's last pack and merge, and of its
// submission.
void checkMerge(const SoapTestServer::Request &merge, const SoapTestServer::Request &lastPack);
void checkSubmission(const SoapTestServer::Request &request, const File &file);
// Checks what the module keeps of an accepted submission beyond its row.
void checkAccepted(const QString &serverId, bool partly, const QString &memo);

// Rows of the module's failures and submission outcomes (columns of the test's _data()).
void addFailureRows();
void addOutcomeRows();

// A segment file of bytes bytes: five segments, then lines of padding.
inline QString segmentFile(const QString &folder, const QString &name, int bytes)
{
    QByteArray text = "1380000\r\n1380001\r\n1380002\r\n1380003\r\n1380004\r\n";
    while (text.size() < bytes)
        text += QByteArray(99, '#') + "\r\n";
    const QString path = QDir(folder).filePath(name);
    FileTest::writeText(path, text.left(bytes));
    return path;
}

// A file of lines.
inline QString textFile(const QString &folder, const QString &name, const QStringList &lines)
{
    const QString path = QDir(folder).filePath(name);
    FileTest::writeText(path, FileTest::lines(lines));
    return path;
}

} // namespace UploadRow
