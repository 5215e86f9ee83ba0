/*
 * Runs the task-state sync pass: it decides whether the service is needed, fetches the tasks,
 * stores them and then signals.
 */
#include "AutoSyncZxshData_p.h"

#include "constants.h"

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <database/RowMapReader.h>
#include <database/ZxshDB.h>
#include <vorn-client/RespGetZxshTaskInfo.h>
#include <vorn-client/VornLink2.h>

using namespace ZxshConstants;

AutoSyncZxshData::AutoSyncZxshData()
    : ZxshSyncThread(QStringLiteral("FormRiddle.AutoSyncZxshData Destroyed."))
{
}

// A set pass flag syncs at once. Otherwise the pass runs only while some local task of the user
// has dealstatus "0" or "1", so a list of finished tasks is left alone.
bool AutoSyncZxshData::checkSynCondition(bool passFlag, const QString &userCode)
{
    if (passFlag)
        return true;
    const RowMapReader tasks(ZxshDB::getShkjZxshTasksByUser(userCode, QStringLiteral("0")));
    for (int i = 0; i < tasks.rowCount(); ++i) {
        const QString state = tasks.value(QStringLiteral("dealstatus"), i);
        if (state == QLatin1String("0") || state == QLatin1String("1"))
            return true;
    }
    return false;
}

void AutoSyncZxshData::syncPass(const Inputs &inputs)
{
    if (!checkSynCondition(inputs.passFlag, inputs.userCode) || aborted())
        return;
    // The source tag is the fixed prefix followed by the application version.
    const QString source = QLatin1String(TaskSource) + KOVDataBase::getAppVersion();
    const vorn::RespGetZxshTaskInfo reply(
        client()->getZxshTaskInfo(QLatin1String(TaskType), inputs.userHash, source));
    // Only return code 1 counts as success; any other code just logs the service memo.
    if (reply.getRtnCode() != 1)
        DebugLine::write(QStringLiteral("AutoSyncZxshData: \"%1\"").arg(reply.getRtnMemo()));
    // Stored whole or not at all: a list not stored fails the pass as a refused call does.
    else if (ZxshDB::updateShkjZxshTaskInfos(reply.getRs(), inputs.userCode) != 0)
        DebugLine::write(QStringLiteral("AutoSyncZxshData: the tasks are not stored"));
    // Reached after success and after either failure, so listeners refresh either way.
    emit dataSync();
}
