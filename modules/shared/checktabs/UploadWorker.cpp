#include "UploadWorker.h"

#include <core/engine/FilePrepare.h>
#include <core/engine/FileSplitter.h>
#include <base/DebugLine.h>
#include <base/DurableFile.h>
#include <database/KOVDataBase.h>
#include <database/RowMapReader.h>
#include <database/UserFolder.h>
#include <page/Account.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

namespace {

constexpr int kPackSize = 10240;

// uploadFile()'s outcome for a row deleted during its attempt: nothing more is written.
constexpr int kRowGone = 2;
// uploadFile()'s outcome for a row whose progress, or the record that its submission begins,
// was not stored: the pass ends.
constexpr int kNotStored = 3;

// Reply codes of the reply-text convention.
constexpr int kNoReply = -10000;
constexpr int kCancelled = -10001;

enum UploadState {
    Queued = 0,
    Running = 1,
    Interrupted = 2,
    Submitted = 3,
    PrepareFailed = -1,
    ServiceDown = -2,
    HeldBack = -3,
    Refused = -4
};

// The held-back row's message, which its details show.
QString heldBackMessage()
{
    return QStringLiteral("文件可能已上传，但未能得知上传结果，为免重复扣费，未再次上传。"
                          "请在下次同步后查看任务列表中是否已有该文件的任务；如需重新上传，请重新添加该文件。");
}

// The array of kept outcomes in the file at path; false when it cannot be read whole.
bool readWhole(const QString &path, QJsonArray *answers)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return false;
    *answers = document.array();
    return true;
}

} // namespace

UploadWorker::UploadWorker(const QString &moduleId, AccountLogin login, bool clientIdRequired,
                           QObject *parent)
    : PassThread(parent)
    , m_moduleID(moduleId)
    , m_login(login)
    , m_clientIdRequired(clientIdRequired)
{
}

void UploadWorker::setClientID(const QString &clientId)
{
    QMutexLocker lock(&m_inputLock);
    m_clientID = clientId;
}

void UploadWorker::setHost(const QString &host, const QString &port)
{
    QMutexLocker lock(&m_inputLock);
    m_host = host;
    m_port = port;
}

UploadWorker::Account UploadWorker::takeAccount()
{
    QMutexLocker lock(&m_inputLock);
    const ::Account account = ::Account::fromMap(accountInfo());
    return {account.userCode(), account.loginKey(m_login), m_clientID, m_host, m_port};
}

void UploadWorker::runPass()
{
    const Account account = takeAccount();
    if (account.loginKey.isEmpty() || account.userCode.isEmpty()
        || (m_clientIdRequired && account.clientId.isEmpty()))
        return;
    useHost(account.host, account.port);

    if (!readKept() || !recordKept())
        return;
    // A row that an ended process left uploading would otherwise stay so for ever. Not stored,
    // such rows stay uploading, which no pass takes, until a later pass puts them back.
    if (KOVDataBase::updateFileUploadInterrupted(m_moduleID, account.clientId, account.userCode) < 0) {
        DebugLine::write(QStringLiteral("UploadWorker: rows left uploading not put back: a later pass does"));
        return;
    }
    const RowMapReader rows(KOVDataBase::getAllUpload(m_moduleID, account.clientId, account.userCode));
    for (int i = 0; i < rows.rowCount() && !aborted(); ++i) {
        const int state = rows.value(QStringLiteral("uploadstate"), i).toInt();
        if (state != Queued && state != Interrupted)
            continue;
        const int fileId = rows.value(QStringLiteral("fileid"), i).toInt();
        // The service has answered for this file: the row takes that answer, never a second upload.
        if (m_unrecorded.contains(fileId))
            continue;
        // The queue was read once: a row deleted since (while another file uploaded) is not sent.
        if (!rowIn(fileId, state, account))
            continue;
        m_outcome = Outcome();
        // A row that is not marked uploading is not sent: the checks during the attempt would
        // take it for deleted. It stays as it is for a later pass.
        if (KOVDataBase::updateFileUploadState(fileId, Running, QString(), QString()) != 0) {
            DebugLine::write(QStringLiteral("UploadWorker: file %1 not marked uploading: a later pass sends it").arg(fileId));
            return;
        }
        const QString filePath = rows.value(QStringLiteral("filepath"), i);
        const int result = uploadFile(fileId, filePath, rows.value(QStringLiteral("filetype"), i),
                                      rows.value(QStringLiteral("tasktype"), i),
                                      rows.value(QStringLiteral("memo"), i), account);
        if (result == kRowGone)
            continue;
        if (result == kNotStored)
            return;
        if (result == 0)
            m_outcome.state = Interrupted;
        m_outcome.filePath = filePath;
        // The outcome of a submission takes the place of the record that it began, on disk before
        // the row is written: a process that ends meanwhile leaves it to the next.
        const bool kept = m_outcome.began && keep(fileId, m_outcome);
        const int recorded = record(fileId, m_outcome);
        if (recorded < 0) {
            if (!m_outcome.began) {
                // The row stays uploading: the next pass puts it back and sends the file again,
                // which the service has not taken.
                DebugLine::write(QStringLiteral("UploadWorker: the outcome of file %1 is not stored: a later pass sends it again").arg(fileId));
            } else if (kept) {
                DebugLine::write(QStringLiteral("UploadWorker: the answer to file %1 is not stored: kept").arg(fileId));
                if (m_outcome.submitted)
                    emit uploadNotRecorded();
            } else {
                // In memory only: a later pass of this process stores it; after an exit the record
                // that the submission began holds the row back.
                DebugLine::write(QStringLiteral("UploadWorker: the answer to file %1 is neither stored nor kept: the file is not sent again").arg(fileId));
                if (m_outcome.submitted)
                    emit uploadAnswerNotKept();
            }
            return;
        }
        if (recorded > 0 && result != 0)
            tell(m_outcome);
        // Left in the file, the outcome would wait for a row of that id and file in an attempt.
        if (m_outcome.began && !drop(fileId))
            return;
    }
}

int UploadWorker::record(int fileId, const Outcome &outcome)
{
    if (outcome.began)
        return KOVDataBase::updateFileUploadAnswer(fileId, outcome.filePath, outcome.state, outcome.message,
                                                   outcome.detail, outcome.serverId, outcome.serverTime);
    return KOVDataBase::updateFileUploadState(fileId, outcome.state, outcome.message, outcome.detail) == 0 ? 1 : -1;
}

bool UploadWorker::recordKept()
{
    // Those stored leave the file in one write at the end, not one write of all the others each:
    // a file of many is written once, and a full disk, which takes no write, still takes them
    // all. A process that ends before that write tries them again: a row that took one is out of
    // its attempt and takes nothing more.
    bool stored = true;
    bool dropped = false;
    while (!m_unrecorded.isEmpty()) {
        const int fileId = m_unrecorded.firstKey();
        const Outcome outcome = m_unrecorded.first();
        const int recorded = record(fileId, outcome);
        if (recorded < 0) {
            DebugLine::write(QStringLiteral("UploadWorker: the answer to file %1 is still not stored").arg(fileId));
            stored = false;
            break;
        }
        if (recorded > 0)
            tell(outcome);
        m_unrecorded.remove(fileId);
        dropped = true;
    }
    return (!dropped || writeKept()) && stored;
}

void UploadWorker::tell(const Outcome &outcome)
{
    if (outcome.state == Submitted)
        emit uploadSucceed();
    else
        emit uploadFailed();
}

bool UploadWorker::keep(int fileId, const Outcome &outcome)
{
    m_unrecorded.insert(fileId, outcome);
    return writeKept();
}

bool UploadWorker::drop(int fileId)
{
    m_unrecorded.remove(fileId);
    return writeKept();
}

bool UploadWorker::readKept()
{
    if (!m_keptPath.isEmpty())
        return true;
    const QString folder = KOVDataBase::getUserFolder();
    if (folder.isEmpty())
        return false;
    const QString path = folder + QStringLiteral("/upload-") + m_moduleID + QStringLiteral(".answers");
    QFileInfo existing(path);
    if (existing.exists() || existing.isSymLink()) {
        QJsonArray answers;
        bool whole = readWhole(path, &answers);
        for (int i = 0; whole && i < answers.size(); ++i) {
            const QJsonObject answer = answers.at(i).toObject();
            const int fileId = answer.value(QStringLiteral("fileId")).toInt();
            whole = answers.at(i).isObject() && fileId > 0;
            // An answer (an older build's too), or the record that a submission began: the
            // held-back outcome.
            const int state = answer.value(QStringLiteral("state")).toInt();
            if (whole && !m_unrecorded.contains(fileId))
                m_unrecorded.insert(fileId, {state, answer.value(QStringLiteral("message")).toString(),
                                             answer.value(QStringLiteral("detail")).toString(),
                                             answer.value(QStringLiteral("serverId")).toString(),
                                             answer.value(QStringLiteral("serverTime")).toString(), state != HeldBack,
                                             answer.value(QStringLiteral("filePath")).toString(), true});
        }
        if (!whole) {
            m_unrecorded.clear();
            if (!holdUnreadable(path))
                return false;
        }
    }
    m_keptPath = path;
    return true;
}

bool UploadWorker::holdUnreadable(const QString &path)
{
    // Held first: put aside before, the file would leave these rows to be sent again after an exit.
    QStringList held;
    if (KOVDataBase::holdFileUploadsInAttempt(m_moduleID, HeldBack, heldBackMessage(), &held) < 0) {
        DebugLine::write(QStringLiteral("UploadWorker: %1 cannot be read and the rows left uploading are not held back: a later pass does").arg(path));
        return false;
    }
    // Kept for a look at what it held; its name is never read again.
    const QString aside = path + QStringLiteral(".unreadable-")
                          + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    if (DurableFile::rename(path, aside))
        DebugLine::write(QStringLiteral("UploadWorker: %1 cannot be read: put aside as %2, %3 rows held back").arg(path, aside).arg(held.size()));
    else
        DebugLine::write(QStringLiteral("UploadWorker: %1 cannot be read nor put aside: %2 rows held back").arg(path).arg(held.size()));
    if (!held.isEmpty()) {
        emit uploadFailed();
        emit answersUnreadable(held);
    }
    return true;
}

bool UploadWorker::writeKept() const
{
    if (m_keptPath.isEmpty())
        return false;
    bool written;
    if (m_unrecorded.isEmpty()) {
        written = !QFileInfo::exists(m_keptPath) || DurableFile::remove(m_keptPath);
    } else {
        QJsonArray answers;
        for (auto kept = m_unrecorded.cbegin(); kept != m_unrecorded.cend(); ++kept) {
            answers.append(QJsonObject{{QStringLiteral("fileId"), kept.key()},
                                       {QStringLiteral("filePath"), kept->filePath},
                                       {QStringLiteral("state"), kept->state},
                                       {QStringLiteral("message"), kept->message},
                                       {QStringLiteral("detail"), kept->detail},
                                       {QStringLiteral("serverId"), kept->serverId},
                                       {QStringLiteral("serverTime"), kept->serverTime}});
        }
        // The user's alone before its first byte, as user.db is.
        const QString temporary = m_keptPath + QStringLiteral(".new");
        QFile made(temporary);
        written = made.open(QIODevice::WriteOnly | QIODevice::Truncate) && UserFolder::makeFilePrivate(temporary);
        made.close();
        written = written
                  && DurableFile::replace(m_keptPath, QJsonDocument(answers).toJson(QJsonDocument::Compact), temporary);
    }
    // Still kept in memory: the next change writes them again.
    if (!written)
        DebugLine::write(QStringLiteral("UploadWorker: the kept answers are not written to %1").arg(m_keptPath));
    return written;
}

int UploadWorker::uploadFile(int fileId, const QString &filePath, const QString &fileType,
                             const QString &taskType, const QString &memo, const Account &account)
{
    FilePrepare prepare(filePath, fileType, taskType != QLatin1String("1"), m_moduleID,
                        account.clientId);
    if (!prepare.prepare()) {
        m_outcome.state = PrepareFailed;
        m_outcome.message = prepare.getRtnMsg();
        return -1;
    }
    if (aborted())
        return 0;
    const Reply fees = checkFees(prepare.getCount(), account);
    if (fees.code < 1)
        return refused(fees);

    // Accepted packs are removed at once, so an interrupted file resumes with the rest.
    FileSplitter splitter(prepare.getLastUploadFileName(), QString::number(fileId), kPackSize);
    const QStringList packs = splitter.getSplitResult();
    int sent = 0;
    for (const QString &pack : packs) {
        if (aborted())
            return 0;
        if (!rowIn(fileId, Running, account)) {
            splitter.cleanup();
            return kRowGone;
        }
        const Reply reply = sendPack(pack, account);
        if (reply.code != 1)
            return refused(reply);
        QFile::remove(pack);
        ++sent;
        // The packs left on disk say where a later attempt goes on.
        if (KOVDataBase::updateFileUploadPercent(fileId, sent * 100.0 / packs.size()) != 0) {
            DebugLine::write(QStringLiteral("UploadWorker: the progress of file %1 is not stored: a later pass goes on").arg(fileId));
            return kNotStored;
        }
        emit uploadProgressUpdated();
    }
    splitter.cleanup();

    if (aborted())
        return 0;
    QString fileHash;
    const Reply merged = mergePacks(packs.isEmpty() ? QString() : packs.last(), account, &fileHash);
    if (merged.code != 1)
        return refused(merged);
    if (aborted())
        return 0;
    if (!rowIn(fileId, Running, account))
        return kRowGone;
    // On disk before the submission goes out: from here a process that ends leaves the row held back.
    const Outcome heldBack{HeldBack, heldBackMessage(), QString(), QString(), QString(), false, filePath, true};
    if (!keep(fileId, heldBack)) {
        m_unrecorded.remove(fileId);
        DebugLine::write(QStringLiteral("UploadWorker: the submission of file %1 cannot be recorded: a later pass sends it").arg(fileId));
        return kNotStored;
    }
    int result = submit(prepare.getLastUploadFileName(), fileHash, fileType, taskType, memo, account);
    // No answer (a cancel, no reply): the service may have taken the file.
    if (result == 0 || m_outcome.state == ServiceDown) {
        m_outcome = heldBack;
        result = -1;
    }
    m_outcome.began = true;
    return result;
}

bool UploadWorker::rowIn(int fileId, int state, const Account &account) const
{
    const RowMapReader rows(KOVDataBase::getAllUpload(m_moduleID, account.clientId, account.userCode));
    for (int i = 0; i < rows.rowCount(); ++i) {
        if (rows.value(QStringLiteral("fileid"), i).toInt() == fileId)
            return rows.value(QStringLiteral("uploadstate"), i).toInt() == state;
    }
    return false;
}

int UploadWorker::accepted(const QString &message, const QString &detail, const QString &serverId,
                           const QString &serverTime)
{
    m_outcome = {Submitted, message, detail, serverId, serverTime, true};
    return 1;
}

int UploadWorker::rejected(const QString &message, const QString &detail, const QString &serverId,
                           const QString &serverTime)
{
    m_outcome = {PrepareFailed, message, detail, serverId, serverTime, true};
    return -1;
}

int UploadWorker::refused(const Reply &reply)
{
    m_outcome.message = reply.memo;
    m_outcome.state = Refused;
    // A call that began just as the pass was aborted missed the cancel and ran on: the file
    // is interrupted all the same, not failed for good.
    if (reply.code == kCancelled || aborted())
        return 0;
    if (reply.code == kNoReply)
        m_outcome.state = ServiceDown;
    return -1;
}
