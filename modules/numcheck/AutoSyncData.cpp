#include "AutoSyncData.h"

#include "constants.h"

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <database/RowMapReader.h>
#include <numchk-client/NumChkLink.h>
#include <numchk-client/RespGetDealInfo.h>
#include <numchk-client/RespGetFinishedInfo.h>

#include <QMutexLocker>
#include <QStringList>

using namespace NumCheckConstants;

namespace {

// The finished batches asked for are those of the last days.
constexpr int kFinishedDays = 3;
constexpr int kSubmittedState = 3;

} // namespace

AutoSyncData::AutoSyncData(QObject *parent)
    : QThread(parent)
    , m_numChk(new numchk::NumChkLink(QString(), QString()))
{
}

AutoSyncData::~AutoSyncData()
{
    m_numChk->abort();
    delete m_numChk;
    DebugLine::write(QStringLiteral("FormNumchk.AutoSyncData Destroyed."));
}

void AutoSyncData::setAccountInfo(QMap<QString, QString> accountInfo)
{
    QMutexLocker lock(&m_inputLock);
    m_accountInfo = accountInfo;
    m_force = true;
}

void AutoSyncData::setClientID(QString clientId)
{
    QMutexLocker lock(&m_inputLock);
    m_clientID = clientId;
}

void AutoSyncData::setHost(QString host, QString port)
{
    QMutexLocker lock(&m_inputLock);
    m_host = host;
    m_port = port;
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
    m_numChk->abort();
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
        inputs.userHash = m_accountInfo.value(QLatin1String(UserHashKey));
        inputs.userCode = m_accountInfo.value(QLatin1String(UserCodeKey));
        inputs.clientId = m_clientID;
        if (inputs.userHash.isEmpty() || inputs.userCode.isEmpty() || inputs.clientId.isEmpty())
            return;
        // Taken together with the map it was set for.
        inputs.forced = m_force;
        m_force = false;
        m_numChk->setHost(m_host, m_port);
    }
    if (!checkSynCondition(inputs) || m_abort)
        return;

    bool stored = false;
    const numchk::RespGetDealInfo dealing(m_numChk->getDealInfo(inputs.userHash));
    if (dealing.getRtnCode() >= 0) {
        KOVDataBase::updateBzjcCheckDealInfos(dealing.getRs(), inputs.userCode, inputs.clientId);
        stored = true;
    }
    if (m_abort)
        return;

    const numchk::RespGetFinishedInfo finished(m_numChk->getFinishedInfo(kFinishedDays, inputs.userHash));
    if (m_abort)
        return;
    if (finished.getRtnCode() >= 0) {
        const QMultiMap<QString, QString> rows = finished.getRs();
        KOVDataBase::deleteBzjcFinishExceptSrvIDs(inputs.clientId, inputs.userCode,
                                                  rows.values(QStringLiteral("batchid")));
        KOVDataBase::updateBzjcCheckFinishInfos(rows, inputs.userCode, inputs.clientId);
        stored = true;
    }
    if (stored)
        emit dataSync();
}

bool AutoSyncData::checkSynCondition(const Inputs &inputs) const
{
    if (inputs.forced)
        return true;
    const RowMapReader uploads(KOVDataBase::getAllUpload(QLatin1String(ModuleId), inputs.clientId,
                                                         inputs.userCode));
    for (int i = 0; i < uploads.rowCount(); ++i) {
        if (uploads.value(QStringLiteral("uploadstate"), i).toInt() == kSubmittedState)
            return true;
    }
    if (!KOVDataBase::getBzjcCheckDealingInfos(inputs.userCode, inputs.clientId).isEmpty())
        return true;
    const RowMapReader finished(
        KOVDataBase::getBzjcCheckFinishInfos(inputs.userCode, inputs.clientId, QString()));
    for (int i = 0; i < finished.rowCount(); ++i) {
        // An empty or non-numeric mark reads as 0: not yet confirmed.
        if (finished.value(QStringLiteral("ispass"), i).toInt() == 0)
            return true;
    }
    return false;
}
