#pragma once

#include "ZxshSyncThread_p.h"

// Keeps the user's self-selected tasks in step with the service: a pass fetches the task
// states when the pass flag is set or a local task is still unprocessed or in process,
// merges them into the task table and emits dataSync(), also after a failed call.
class AutoSyncZxshData : public ZxshSyncThread
{
    Q_OBJECT

public:
    AutoSyncZxshData();

    // Whether a pass of this user calls the service.
    static bool checkSynCondition(bool passFlag, const QString &userCode);

protected:
    void syncPass(const Inputs &inputs) override;
};
