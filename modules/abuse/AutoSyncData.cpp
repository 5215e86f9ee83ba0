#include "AutoSyncData.h"

#include "constants.h"

#include <abuse-client/RespGetFhymHt.h>
#include <abuse-client/RespGetFhymTask.h>
#include <abuse-client/WoolLink.h>
#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <database/RowMapReader.h>

#include <QStringList>

using namespace WoolConstants;

namespace {

// The finished tasks asked for are those of the last days.
constexpr int kFinishedDays = 3;
constexpr int kSubmittedState = 3;

} // namespace

AutoSyncData::AutoSyncData(QObject *parent)
    : SyncWorker(AccountLogin::SignOn, parent)
    , m_wool(new wool::WoolLink)
{
}

AutoSyncData::~AutoSyncData()
{
    m_wool->abort();
    delete m_wool;
    DebugLine::write(QStringLiteral("FormWool.AutoSyncData Destroyed."));
}

void AutoSyncData::cancelCall()
{
    m_wool->abort();
}

void AutoSyncData::syncData(const Account &account)
{
    if (!checkSynCondition(account) || aborted())
        return;

    bool stored = false;
    // The first store that fails ends the pass: a file another program holds fails every store
    // after it too, each once its own bound of tries has passed. The next pass writes the rest.
    bool failed = false;
    const wool::RespGetFhymTask running(m_wool->GetfhymTask(account.loginKey));
    if (running.getRtnCode() >= 0) {
        failed = KOVDataBase::updateWoolCheckDealInfos(running.getRs(), account.userCode) != 0;
        if (failed)
            writeStoreFailure("GetfhymTask");
        stored = true;
    } else {
        writeRefusal("GetfhymTask", running);
    }
    if (!failed && !aborted()) {
        const wool::RespGetFhymHt finished(m_wool->GetfhymHt(kFinishedDays, account.loginKey));
        if (finished.getRtnCode() >= 0) {
            const QMultiMap<QString, QString> rows = finished.getRs();
            if (KOVDataBase::deleteWoolFinishExceptSrvIDs(account.userCode, rows.values(QStringLiteral("taskid"))) != 0
                || KOVDataBase::updateWoolCheckFinishInfos(rows, account.userCode) != 0)
                writeStoreFailure("GetfhymHt");
            stored = true;
        } else {
            writeRefusal("GetfhymHt", finished);
        }
    }
    if (stored)
        emit dataSync();
}

// A list that is not stored says why in the debug line: its tasks would otherwise stay as
// they were without a word.
void AutoSyncData::writeRefusal(const char *method, const ReplyOutcome &reply)
{
    DebugLine::write(QStringLiteral("AutoSyncData: %1 not stored: %2 \"%3\"")
                         .arg(QLatin1String(method))
                         .arg(reply.getRtnCode())
                         .arg(reply.getRtnMemo()));
}

// A list stored in part (a commit failed: a full disk, another program holding the file) is
// not a pass done; the next pass writes what is missing.
void AutoSyncData::writeStoreFailure(const char *method)
{
    DebugLine::write(QStringLiteral("AutoSyncData: %1 failed: the list is stored in part").arg(QLatin1String(method)));
}

bool AutoSyncData::checkSynCondition(const Account &account) const
{
    if (account.forced)
        return true;
    const RowMapReader uploads(
        KOVDataBase::getAllUpload(QLatin1String(ModuleId), noClientId(), account.userCode));
    for (int i = 0; i < uploads.rowCount(); ++i) {
        if (uploads.value(QStringLiteral("uploadstate"), i).toInt() == kSubmittedState)
            return true;
    }
    if (!KOVDataBase::getWoolCheckDealingInfos(account.userCode).isEmpty())
        return true;
    const RowMapReader finished(KOVDataBase::getWoolCheckFinishInfos(account.userCode, QString()));
    for (int i = 0; i < finished.rowCount(); ++i) {
        // An empty or non-numeric mark reads as 0: not yet downloaded.
        if (finished.value(QStringLiteral("isdeliver"), i).toInt() == 0)
            return true;
    }
    DebugLine::write(QStringLiteral("AutoSyncData::checkSynCondition() return false "));
    return false;
}
