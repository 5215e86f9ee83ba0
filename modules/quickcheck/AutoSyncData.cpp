#include "AutoSyncData.h"

#include "constants.h"

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <database/RowMapReader.h>
#include <database/ShkjDB.h>
#include <page/Account.h>
#include <vorn-client/RespGetShkjInfo.h>
#include <vorn-client/VornLink2.h>

#include <QMutexLocker>

using namespace RiddleConstants;

namespace {

constexpr int kSubmittedState = 3;

} // namespace

AutoSyncData::AutoSyncData(QObject *parent)
    : PassThread(parent)
    , m_vornLink(new vorn::VornLink2(KOVDataBase::getVornHost(), QLatin1String(VornPort)))
{
}

AutoSyncData::~AutoSyncData()
{
    m_vornLink->abort();
    delete m_vornLink;
    DebugLine::write(QStringLiteral("FormRiddle.AutoSyncData Destroyed."));
}

void AutoSyncData::passStarting()
{
    m_pass = paused() ? Pass{} : takePass();
}

void AutoSyncData::cancelCall()
{
    m_vornLink->abort();
}

AutoSyncData::Pass AutoSyncData::takePass()
{
    QMutexLocker lock(&m_inputLock);
    const Account account = Account::fromMap(accountInfo());
    if (account.ssoHash().isEmpty() || account.userCode().isEmpty())
        return {};
    // Taken together with the map it was set for; a pass without an account leaves it.
    return {account.userCode(), account.ssoHash(), takeNewAccount()};
}

void AutoSyncData::runPass()
{
    if (!m_pass.userCode.isEmpty())
        syncData(m_pass);
}

void AutoSyncData::syncData(const Pass &pass)
{
    if (!checkSynCondition(pass.userCode, pass.forced) || aborted())
        return;

    const QString text = m_vornLink->getShkjInfo(QStringLiteral("3"), pass.userHash,
                                                 QStringLiteral("hv-") + KOVDataBase::getAppVersion());
    // A stop as the answer came: its records are neither read nor stored. Their read looks at
    // the stop too (the thread's interruption), every few thousand values and records.
    if (aborted())
        return;
    const vorn::RespGetShkjInfo reply(text);
    if (reply.getRtnCode() < 0 || aborted())
        return;
    // Stored in part (a commit failed) is not a pass done; the next pass writes what is missing.
    if (ShkjDB::updateShkjCheckInfos(reply.getRs(), pass.userCode) != 0)
        DebugLine::write(QStringLiteral("AutoSyncData: getShkjInfo failed: the list is stored in part"));
    emit dataSync();
}

bool AutoSyncData::checkSynCondition(const QString &userCode, bool forced) const
{
    if (forced)
        return true;
    const RowMapReader uploads(KOVDataBase::getAllUpload(QLatin1String(ModuleId), QString(QLatin1String(ClientId)), userCode));
    for (int i = 0; i < uploads.rowCount(); ++i) {
        if (uploads.value(QStringLiteral("uploadstate"), i).toInt() == kSubmittedState
            && uploads.value(QStringLiteral("optstatus"), i).toInt() >= 0)
            return true;
    }
    const QStringList states = ShkjDB::getShkjCheckInfos(userCode).values(QStringLiteral("dealstatus"));
    return states.contains(QStringLiteral("0")) || states.contains(QStringLiteral("1"));
}
