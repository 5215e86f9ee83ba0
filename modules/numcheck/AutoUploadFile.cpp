/*
 * Adapts the shared upload worker to the number-check service. Each overridden step sends one
 * NumChkLink request and turns the reply into the worker's return code and memo. The link is built
 * with an empty host and port and gets a real one through useHost. Every request carries the
 * account's login key. mergePacks also hands back the merged file's hash through its
 * out-parameter, and submit sorts the service's codes into an accepted or a refused result.
 */
#include "AutoUploadFile.h"

#include "constants.h"

#include <base/DebugLine.h>
#include <numchk-client/NumChkLink.h>
#include <numchk-client/RespChkUserFeeStatus.h>
#include <numchk-client/RespPackMerge.h>
#include <numchk-client/RespPackTran.h>
#include <numchk-client/RespSubminPNum.h>

#include <QFileInfo>

AutoUploadFile::AutoUploadFile(QObject *parent)
    : UploadWorker(QLatin1String(NumCheckConstants::ModuleId), AccountLogin::Provider, true, parent)
    , m_numChk(new numchk::NumChkLink(QString(), QString()))
{
}

AutoUploadFile::~AutoUploadFile()
{
    // The running request is stopped before the link that carries it is deleted.
    m_numChk->abort();
    delete m_numChk;
    DebugLine::write(QStringLiteral("FormNumChk.AutoUpload Destroyed."));
}

void AutoUploadFile::useHost(const QString &host, const QString &port)
{
    m_numChk->setHost(host, port);
}

void AutoUploadFile::cancelCall()
{
    m_numChk->abort();
}

UploadWorker::Reply AutoUploadFile::checkFees(int count, const Account &account)
{
    // The count goes to the service as decimal text; for example, 1500 is sent as "1500".
    const numchk::RespChkUserFeeStatus reply(
        m_numChk->chkUserFeeStatus(QString::number(count), account.loginKey));
    return {reply.getRtnCode(), reply.getRtnMemo()};
}

UploadWorker::Reply AutoUploadFile::sendPack(const QString &packPath, const Account &account)
{
    const numchk::RespPackTran reply(m_numChk->PackTran(packPath, account.loginKey));
    return {reply.getRtnCode(), reply.getRtnMemo()};
}

UploadWorker::Reply AutoUploadFile::mergePacks(const QString &lastPackPath, const Account &account,
                                               QString *fileHash)
{
    // fileHash is written whatever the return code is, so it must point to a valid string even
    // when the merge fails.
    const numchk::RespPackMerge reply(m_numChk->PackMerge(lastPackPath, account.loginKey));
    *fileHash = reply.getFileHash();
    return {reply.getRtnCode(), reply.getRtnMemo()};
}

int AutoUploadFile::submit(const QString &fileName, const QString &fileHash,
                           const QString &fileType, const QString &taskType, const QString &memo,
                           const Account &account)
{
    // The service learns the file's name, never the folders of this machine.
    const numchk::RespSubminPNum reply(m_numChk->submitPnumFile(
        QFileInfo(fileName).fileName(), fileHash, fileType, taskType, memo, account.loginKey));
    // Code 2 means every number was taken, and code 1 means the file held some invalid rows. Both
    // yield an accepted batch with the service's batch id and submit time. Any other code, such as
    // 0 or a negative one, goes to refused with the code and memo unchanged.
    switch (reply.getRtnCode()) {
    case 2:
        return accepted(QStringLiteral("上传成功，号码全部接收。"), reply.getRtnMemo(),
                        reply.getBatchID(), reply.getSubmitTime());
    case 1:
        return accepted(QStringLiteral("上传成功，文件中含有部分非法数据。"),
                        reply.getRtnMemo(), reply.getBatchID(), reply.getSubmitTime());
    default:
        return refused({reply.getRtnCode(), reply.getRtnMemo()});
    }
}
