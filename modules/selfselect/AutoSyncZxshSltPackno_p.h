#pragma once

#include "ZxshSyncThread_p.h"

// Fetches the packs the user has selected before, at most once per account map and only
// while the local table holds none of the user's, so that the pack dialog can mark them.
// Declares dataSync() and never emits it.
class AutoSyncZxshSltPackno : public ZxshSyncThread
{
    Q_OBJECT

public:
    AutoSyncZxshSltPackno();

    static bool checkSynCondition(bool passFlag, const QString &userCode);

protected:
    void syncPass(const Inputs &inputs) override;
};
