/*
 * Fills in the service steps of UploadWorker for the anti-abuse service, each through one WoolLink
 * call made with the account's sign-on hash. checkFees, sendPack and mergePacks pass the reply's
 * code and memo back unchanged, mergePacks also handing out the merged file's hash, and submit
 * turns the final reply into accepted, rejected or refused by its code.
 */
#include "AutoUploadFile.h"

#include "constants.h"

#include <abuse-client/RespPackMerge.h>
#include <abuse-client/RespPackTran.h>
#include <abuse-client/RespSubmitFhymFile.h>
#include <abuse-client/RespUserServiceVerify.h>
#include <abuse-client/WoolLink.h>
#include <base/DebugLine.h>

AutoUploadFile::AutoUploadFile(QObject *parent)
    : UploadWorker(QLatin1String(WoolConstants::ModuleId), AccountLogin::SignOn, false, parent)
    , m_wool(new wool::WoolLink)
{
    // The same no-client id that AutoSyncData uses to look up this module's uploads.
    setClientID(WoolConstants::noClientId());
}

AutoUploadFile::~AutoUploadFile()
{
    m_wool->abort();
    delete m_wool;
    DebugLine::write(QStringLiteral("FormWool.AutoUpload Destroyed."));
}

void AutoUploadFile::useHost(const QString &, const QString &)
{
    // The anti-abuse service has one host, which the client library knows.
}

void AutoUploadFile::cancelCall()
{
    m_wool->abort();
}

UploadWorker::Reply AutoUploadFile::checkFees(int count, const Account &account)
{
    const wool::RespUserServiceVerify reply(m_wool->UserServiceVerify(
        QStringLiteral("SubmitfhymFile"), QString::number(count), account.loginKey));
    return {reply.getRtnCode(), reply.getRtnMemo()};
}

UploadWorker::Reply AutoUploadFile::sendPack(const QString &packPath, const Account &account)
{
    const wool::RespPackTran reply(m_wool->PackTran(packPath, account.loginKey));
    return {reply.getRtnCode(), reply.getRtnMemo()};
}

UploadWorker::Reply AutoUploadFile::mergePacks(const QString &lastPackPath, const Account &account,
                                               QString *fileHash)
{
    const wool::RespPackMerge reply(m_wool->PackMerge(lastPackPath, account.loginKey));
    *fileHash = reply.getFileHash();
    return {reply.getRtnCode(), reply.getRtnMemo()};
}

int AutoUploadFile::submit(const QString &fileName, const QString &fileHash,
                           const QString &fileType, const QString &, const QString &memo,
                           const Account &account)
{
    const wool::RespSubmitFhymFile reply(
        m_wool->SubmitfhymFile(fileName, fileHash, fileType, memo, account.loginKey));
    const QString serviceMemo = reply.getRtnMemo();
    // Codes 2 and 1 both accept the file with the service's task id and submit time, each with its
    // own fixed user text, and the service memo is passed along.
    switch (reply.getRtnCode()) {
    case 2:
        return accepted(QStringLiteral("上传成功，号码全部接收。"), serviceMemo,
                        reply.getTaskID(), reply.getSubmitTime());
    case 1:
        return accepted(QStringLiteral("上传成功，文件中含有部分非法数据。"), serviceMemo,
                        reply.getTaskID(), reply.getSubmitTime());
    // Codes -4 and -5 reject the file but still pass its task id and time on; the service memo
    // serves as both texts.
    case -4:
    case -5:
        return rejected(serviceMemo, serviceMemo, reply.getTaskID(), reply.getSubmitTime());
    // Any other code, such as 0 or -3, goes back as a refusal with the code and memo unchanged.
    default:
        return refused({reply.getRtnCode(), serviceMemo});
    }
}
