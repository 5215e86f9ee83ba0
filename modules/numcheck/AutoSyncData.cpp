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

// A list stored in part (a commit failed: a full disk, another program holding the file) is
// not a pass done; the next pass writes what is missing.
void writeStoreFailure(const char *method)
{
    DebugLine::write(QStringLiteral("AutoSyncData: %1 failed: the list is stored in part").arg(QLatin1String(method)));
}

} // namespace

AutoSyncData::AutoSyncData(QObject *parent)
    : SyncWorker(AccountLogin::Provider, parent)
    , m_numChk(new numchk::NumChkLink(QString(), QString()))
{
}

AutoSyncData::~AutoSyncData()
{
    m_numChk->abort();
    delete m_numChk;
    DebugLine::write(QStringLiteral("FormNumchk.AutoSyncData Destroyed."));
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

void AutoSyncData::cancelCall()
{
    m_numChk->abort();
}

bool AutoSyncData::copyInputs()
{
    if (m_clientID.isEmpty())
        return false;
    m_passClientId = m_clientID;
    m_numChk->setHost(m_host, m_port);
    return true;
}

void AutoSyncData::syncData(const Account &account)
{
    if (!checkSynCondition(account) || aborted())
        return;

    bool stored = false;
    // The first store that fails ends the pass: a file another program holds fails every store
    // after it too, each once its own bound of tries has passed. The next pass writes the rest.
    bool failed = false;
    const numchk::RespGetDealInfo dealing(m_numChk->getDealInfo(account.loginKey));
    if (dealing.getRtnCode() >= 0) {
        failed = KOVDataBase::updateBzjcCheckDealInfos(dealing.getRs(), account.userCode, m_passClientId) != 0;
        if (failed)
            writeStoreFailure("getDealInfo");
        stored = true;
    }
    if (aborted())
        return;
    if (failed) {
        emit dataSync();
        return;
    }

    const numchk::RespGetFinishedInfo finished(m_numChk->getFinishedInfo(kFinishedDays, account.loginKey));
    if (aborted())
        return;
    if (finished.getRtnCode() >= 0) {
        const QMultiMap<QString, QString> rows = finished.getRs();
        if (KOVDataBase::deleteBzjcFinishExceptSrvIDs(m_passClientId, account.userCode,
                                                      rows.values(QStringLiteral("batchid")))
                != 0
            || KOVDataBase::updateBzjcCheckFinishInfos(rows, account.userCode, m_passClientId) != 0)
            writeStoreFailure("getFinishedInfo");
        stored = true;
    }
    if (stored)
        emit dataSync();
}

bool AutoSyncData::checkSynCondition(const Account &account) const
{
    if (account.forced)
        return true;
    const RowMapReader uploads(KOVDataBase::getAllUpload(QLatin1String(ModuleId), m_passClientId,
                                                         account.userCode));
    for (int i = 0; i < uploads.rowCount(); ++i) {
        if (uploads.value(QStringLiteral("uploadstate"), i).toInt() == kSubmittedState)
            return true;
    }
    if (!KOVDataBase::getBzjcCheckDealingInfos(account.userCode, m_passClientId).isEmpty())
        return true;
    const RowMapReader finished(
        KOVDataBase::getBzjcCheckFinishInfos(account.userCode, m_passClientId, QString()));
    for (int i = 0; i < finished.rowCount(); ++i) {
        // An empty or non-numeric mark reads as 0: not yet confirmed.
        if (finished.value(QStringLiteral("ispass"), i).toInt() == 0)
            return true;
    }
    return false;
}
