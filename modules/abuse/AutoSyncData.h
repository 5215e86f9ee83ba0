#pragma once

#include <shared/checktabs/SyncWorker.h>

class ReplyOutcome;

namespace wool {
class WoolLink;
}

// Keeps the user's anti-abuse task tables in step with the service (see SyncWorker): when
// something is outstanding (checkSynCondition()) a pass stores the running tasks, which takes
// their rows off the upload queue, then the tasks finished in the last three days, and emits
// dataSync() once when either list was stored. A list of a code below 0 is not stored; the
// debug line names it with its code and memo. Calls carry the sign-on hash.
class AutoSyncData : public SyncWorker
{
    Q_OBJECT

public:
    explicit AutoSyncData(QObject *parent = nullptr);
    ~AutoSyncData() override;

protected:
    void syncData(const Account &account) override;
    void cancelCall() override;

private:
    bool checkSynCondition(const Account &account) const;
    static void writeRefusal(const char *method, const ReplyOutcome &reply);
    static void writeStoreFailure(const char *method);

    wool::WoolLink *m_wool;
};
