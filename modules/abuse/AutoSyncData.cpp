#include "AutoSyncData.h"

#include "constants.h"

#include <abuse-client/RespGetFhymHt.h>
#include <abuse-client/RespGetFhymTask.h>
#include <abuse-client/WoolLink.h>
#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <database/RowMapReader.h>

#include <QMutexLocker>
#include <QStringList>

using namespace WoolConstants;

namespace {

// The finished tasks asked for are those of the last days.
constexpr int kFinishedDays = 3;
constexpr int kSubmittedState = 3;

} // namespace

AutoSyncData::AutoSyncData(QObject *parent)
    : QThread(parent)
    , m_wool(new wool::WoolLink)
{
}

AutoSyncData::~AutoSyncData()
{
    m_wool->abort();
    delete m_wool;
    DebugLine::write(QStringLiteral("FormWool.AutoSyncData Destroyed."));
}

void AutoSyncData::setAccountInfo(QMap<QString, QString> accountInfo)
{
    QMutexLocker lock(&m_inputLock);
    m_accountInfo = accountInfo;
    m_force = true;
}

void AutoSyncData::setPause(bool pause)
{
    m_pause = pause;
}

void AutoSyncData::startPass()
{
    // A running pass keeps its abort flag.
    if (isRunning())
        return;
    m_abort = false;
    start(QThread::InheritPriority);
}

void AutoSyncData::abort()
{
    m_abort = true;
    m_wool->abort();
}

void AutoSyncData::run()
{
    if (m_pause)
        return;
    syncData();
}

void AutoSyncData::syncData()
{
    Inputs inputs;
    {
        QMutexLocker lock(&m_inputLock);
        inputs.ssoHash = m_accountInfo.value(QLatin1String(SsoHashKey));
        inputs.userCode = m_accountInfo.value(QLatin1String(UserCodeKey));
        if (inputs.ssoHash.isEmpty() || inputs.userCode.isEmpty())
            return;
        // Taken together with the map it was set for.
        inputs.forced = m_force;
        m_force = false;
    }
    if (!checkSynCondition(inputs) || m_abort)
        return;

    bool stored = false;
    const wool::RespGetFhymTask running(m_wool->GetfhymTask(inputs.ssoHash));
    if (running.getRtnCode() >= 0) {
        KOVDataBase::updateWoolCheckDealInfos(running.getRs(), inputs.userCode);
        stored = true;
    }
    if (!m_abort) {
        const wool::RespGetFhymHt finished(m_wool->GetfhymHt(kFinishedDays, inputs.ssoHash));
        if (finished.getRtnCode() >= 0) {
            const QMultiMap<QString, QString> rows = finished.getRs();
            KOVDataBase::deleteWoolFinishExceptSrvIDs(inputs.userCode,
                                                      rows.values(QStringLiteral("taskid")));
            KOVDataBase::updateWoolCheckFinishInfos(rows, inputs.userCode);
            stored = true;
        }
    }
    if (stored)
        emit dataSync();
}

bool AutoSyncData::checkSynCondition(const Inputs &inputs) const
{
    if (inputs.forced)
        return true;
    const RowMapReader uploads(
        KOVDataBase::getAllUpload(QLatin1String(ModuleId), noClientId(), inputs.userCode));
    for (int i = 0; i < uploads.rowCount(); ++i) {
        if (uploads.value(QStringLiteral("uploadstate"), i).toInt() == kSubmittedState)
            return true;
    }
    if (!KOVDataBase::getWoolCheckDealingInfos(inputs.userCode).isEmpty())
        return true;
    const RowMapReader finished(KOVDataBase::getWoolCheckFinishInfos(inputs.userCode, QString()));
    for (int i = 0; i < finished.rowCount(); ++i) {
        // An empty or non-numeric mark reads as 0: not yet downloaded.
        if (finished.value(QStringLiteral("isdeliver"), i).toInt() == 0)
            return true;
    }
    DebugLine::write(QStringLiteral("AutoSyncData::checkSynCondition() return false "));
    return false;
}
