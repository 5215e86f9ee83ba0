#pragma once

#include <shared/checktabs/SyncWorker.h>

namespace numchk {
class NumChkLink;
}

// Keeps one provider's local task tables in step with the number-check service (see
// SyncWorker): when something is outstanding (checkSynCondition()) a pass stores the running
// batches, which takes their rows off the upload queue, then the finished batches of the last
// three days, and emits dataSync() once when either list was stored; an aborted pass emits
// nothing. Calls carry the provider's login key; a pass needs the client id as well.
class AutoSyncData : public SyncWorker
{
    Q_OBJECT

public:
    explicit AutoSyncData(QObject *parent = nullptr);
    ~AutoSyncData() override;

    void setClientID(QString clientId);
    void setHost(QString host, QString port);

protected:
    void syncData(const Account &account) override;
    void cancelCall() override;
    bool copyInputs() override;

private:
    bool checkSynCondition(const Account &account) const;

    QString m_clientID;
    QString m_host;
    QString m_port;
    // The client id of the pass in progress.
    QString m_passClientId;
    numchk::NumChkLink *m_numChk;
};
