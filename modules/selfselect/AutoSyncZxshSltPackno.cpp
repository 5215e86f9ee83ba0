#include "AutoSyncZxshSltPackno_p.h"

#include <base/DebugLine.h>
#include <database/ZxshDB.h>
#include <vorn-client/RespGetUsrSlfSltPackSltInfo.h>
#include <vorn-client/VornLink2.h>

AutoSyncZxshSltPackno::AutoSyncZxshSltPackno()
    : ZxshSyncThread(QStringLiteral("FormRiddle.AutoSyncZxshSltPackno Destroyed."))
{
}

bool AutoSyncZxshSltPackno::checkSynCondition(bool passFlag, const QString &userCode)
{
    // The flag was cleared when it was taken: a failed fetch waits for the next map.
    return passFlag && !ZxshDB::validateExistUserPackno(userCode);
}

void AutoSyncZxshSltPackno::syncPass(const Inputs &inputs)
{
    if (!checkSynCondition(inputs.passFlag, inputs.userCode) || aborted())
        return;
    const vorn::RespGetUsrSlfSltPackSltInfo reply(client()->getUsrSlfSltPackSltInfo(inputs.userHash));
    if (reply.getRtnCode() != 1)
        DebugLine::write(QStringLiteral("AutoSyncZxshSltPackno: \"%1\"").arg(reply.getRtnMemo()));
    // Stored whole or not at all: a list not stored fails the pass as a refused call does.
    else if (ZxshDB::updateShkjZxshSltPacknos(reply.getRs(), inputs.userCode) != 0)
        DebugLine::write(QStringLiteral("AutoSyncZxshSltPackno: the packs are not stored"));
}
