#include "UploadWorker.h"

#include <core/FilePrepare.h>
#include <core/FileSplitter.h>
#include <database/KOVDataBase.h>
#include <database/RowMapReader.h>
#include <page/Account.h>

#include <QFile>
#include <QMutexLocker>

namespace {

constexpr int kPackSize = 10240;

// uploadFile()'s outcome for a row deleted during its attempt: nothing more is written.
constexpr int kRowGone = 2;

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
    Refused = -4
};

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

    // A row that an ended process left uploading would otherwise stay so for ever.
    KOVDataBase::updateFileUploadInterrupted(m_moduleID, account.clientId, account.userCode);
    const RowMapReader rows(KOVDataBase::getAllUpload(m_moduleID, account.clientId, account.userCode));
    for (int i = 0; i < rows.rowCount() && !aborted(); ++i) {
        const int state = rows.value(QStringLiteral("uploadstate"), i).toInt();
        if (state != Queued && state != Interrupted)
            continue;
        const int fileId = rows.value(QStringLiteral("fileid"), i).toInt();
        // The queue was read once: a row deleted since (while another file uploaded) is not sent.
        if (!rowIn(fileId, state, account))
            continue;
        m_state = 0;
        m_rtnMsg.clear();
        m_rtnDetail.clear();
        KOVDataBase::updateFileUploadState(fileId, Running, m_rtnMsg, m_rtnDetail);
        const int result = uploadFile(fileId, rows.value(QStringLiteral("filepath"), i),
                                      rows.value(QStringLiteral("filetype"), i),
                                      rows.value(QStringLiteral("tasktype"), i),
                                      rows.value(QStringLiteral("memo"), i), account);
        if (result == kRowGone) {
            continue;
        } else if (result == 1) {
            KOVDataBase::updateFileUploadState(fileId, Submitted, m_rtnMsg, m_rtnDetail);
            emit uploadSucceed();
        } else if (result == 0) {
            KOVDataBase::updateFileUploadState(fileId, Interrupted, m_rtnMsg, m_rtnDetail);
        } else {
            KOVDataBase::updateFileUploadState(fileId, m_state, m_rtnMsg, m_rtnDetail);
            emit uploadFailed();
        }
    }
}

int UploadWorker::uploadFile(int fileId, const QString &filePath, const QString &fileType,
                             const QString &taskType, const QString &memo, const Account &account)
{
    FilePrepare prepare(filePath, fileType, taskType != QLatin1String("1"), m_moduleID,
                        account.clientId);
    if (!prepare.prepare()) {
        m_state = PrepareFailed;
        m_rtnMsg = prepare.getRtnMsg();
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
        KOVDataBase::updateFileUploadPercent(fileId, sent * 100.0 / packs.size());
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
    return submit(fileId, prepare.getLastUploadFileName(), fileHash, fileType, taskType, memo,
                  account);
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

int UploadWorker::accepted(int fileId, const QString &message, const QString &detail,
                           const QString &serverId, const QString &serverTime)
{
    m_state = 1;
    m_rtnMsg = message;
    m_rtnDetail = detail;
    KOVDataBase::updateFileUploadSrvInfo(fileId, serverId, serverTime);
    return 1;
}

int UploadWorker::rejected(int fileId, const QString &message, const QString &detail,
                           const QString &serverId, const QString &serverTime)
{
    m_state = PrepareFailed;
    m_rtnMsg = message;
    m_rtnDetail = detail;
    KOVDataBase::updateFileUploadSrvInfo(fileId, serverId, serverTime);
    return -1;
}

int UploadWorker::refused(const Reply &reply)
{
    m_rtnMsg = reply.memo;
    m_state = Refused;
    // A call that began just as the pass was aborted missed the cancel and ran on: the file
    // is interrupted all the same, not failed for good.
    if (reply.code == kCancelled || aborted())
        return 0;
    if (reply.code == kNoReply)
        m_state = ServiceDown;
    return -1;
}
