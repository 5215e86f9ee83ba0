/*
 * Carries quick-check uploads to the real-number service for the shared upload worker. For a
 * number count it checks the fee, sends each pack, merges the packs into a file hash, and submits
 * the file, each call carrying the account's login key. The worker decides the order of these
 * steps; each method here maps its step onto one call of the single service client and turns the
 * reply into a Reply or a submit result. cancelCall() aborts that client's call in progress.
 */
#include "AutoUploadFile.h"

#include "ShkjFiles_p.h"
#include "constants.h"

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <vorn-client/RespPackMerge.h>
#include <vorn-client/RespPackTran.h>
#include <vorn-client/RespSubmitShkjFile.h>
#include <vorn-client/RespUserServiceVerify.h>
#include <vorn-client/VornLink2.h>

#include <QDebug>

using namespace RiddleConstants;

AutoUploadFile::AutoUploadFile(QObject *parent)
    : UploadWorker(QLatin1String(ModuleId), AccountLogin::SignOn, false, parent)
    , m_vornLink(new vorn::VornLink2(KOVDataBase::getVornHost(), QLatin1String(VornPort)))
{
    setClientID(QString(QLatin1String(ClientId)));
}

AutoUploadFile::~AutoUploadFile()
{
    m_vornLink->abort();
    delete m_vornLink;
    DebugLine::write(QStringLiteral("FormRiddle.AutoUpload Destroyed."));
}

void AutoUploadFile::useHost(const QString &, const QString &)
{
    // The client was made for the real-number host when the worker was built.
}

void AutoUploadFile::cancelCall()
{
    m_vornLink->abort();
}

UploadWorker::Reply AutoUploadFile::checkFees(int count, const Account &account)
{
    qDebug().noquote() << "sumit" << count;
    // The service to verify is named as the submit call, and the count is sent as text. The
    // reply's code and memo go back to the worker unchanged.
    const QString text = m_vornLink->userServiceVerify(QStringLiteral("SubmitShkjFile"),
                                                       QString::number(count), account.loginKey);
    qDebug().noquote() << text;
    const vorn::RespUserServiceVerify reply(text);
    return {reply.getRtnCode(), reply.getRtnMemo()};
}

UploadWorker::Reply AutoUploadFile::sendPack(const QString &packPath, const Account &account)
{
    const vorn::RespPackTran reply(m_vornLink->packTran(packPath, account.loginKey));
    return {reply.getRtnCode(), reply.getRtnMemo()};
}

UploadWorker::Reply AutoUploadFile::mergePacks(const QString &lastPackPath, const Account &account,
                                               QString *fileHash)
{
    // The merge is asked for through the path of the last pack sent.
    const QString text = m_vornLink->packMerge(lastPackPath, account.loginKey);
    qDebug().noquote() << lastPackPath;
    const vorn::RespPackMerge reply(text);
    *fileHash = reply.getFileHash();
    return {reply.getRtnCode(), reply.getRtnMemo()};
}

int AutoUploadFile::submit(const QString &fileName, const QString &fileHash,
                           const QString &fileType, const QString &, const QString &memo,
                           const Account &account)
{
    // "PackMerge" is sent along with the hash from mergePacks(). The unnamed fourth parameter is
    // not sent.
    const vorn::RespSubmitShkjFile reply(m_vornLink->submitShkjFile(
        fileName, fileHash, QStringLiteral("PackMerge"), fileType, memo, account.loginKey));
    // The sign-on hash stays out of the debug output.
    qDebug().noquote() << fileName << fileHash << fileType << memo;
    // Code 2 means every number was taken. Code 1 means the file held some invalid data, and its
    // detail is saved first. Any other code, negative ones included, is refused with its code and
    // memo.
    switch (reply.getRtnCode()) {
    case 2:
        return accepted(QStringLiteral("上传成功，号码全部接收。"), reply.getRtnMemo(),
                        reply.getLtfid(), reply.getInsertTime());
    case 1:
        saveSubmitDetail(account.userCode, reply.getLtfid(), reply.getRtnMemo());
        return accepted(QStringLiteral("上传成功，文件中含有部分非法数据。"),
                        reply.getRtnMemo(), reply.getLtfid(), reply.getInsertTime());
    default:
        qDebug().noquote() << "AutoUploadFile" << reply.getRtnMemo();
        return refused({reply.getRtnCode(), reply.getRtnMemo()});
    }
}

void AutoUploadFile::saveSubmitDetail(const QString &userCode, const QString &ltfId,
                                      const QString &detail)
{
    // Failing to write the result file is only logged; the submit is still accepted.
    if (!ShkjFiles::writeRtn(userCode, ltfId, detail))
        qDebug().noquote() << "AutoUploadFile cannot write the result file of" << ltfId;
}
