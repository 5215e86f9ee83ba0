#pragma once

#include <shared/common/PassThread.h>

#include <QString>

namespace vorn {
class VornLink2;
}

// Keeps the user's quick-check records in step with the real-number service, one pass per
// start: while something is outstanding (checkSynCondition()) it fetches the records with
// GetShkjInfo, stores them (ShkjDB::updateShkjCheckInfos, which takes the uploaded files'
// queue rows off) and emits dataSync().
//
// Built in the graphical thread, which makes its service client for the real-number host.
// A pass (see PassThread) copies the account when startPass() starts it, so the pass runs on
// the account it began with and an abort() that follows it ends that pass before its call
// begins. Every map makes the next pass with a signed-in account call the service.
class AutoSyncData : public PassThread
{
    Q_OBJECT

public:
    explicit AutoSyncData(QObject *parent = nullptr);
    ~AutoSyncData() override;

signals:
    void dataSync();

protected:
    void passStarting() override;
    void runPass() override;
    void cancelCall() override;

private:
    // What one pass works with; empty when it has no signed-in account.
    struct Pass
    {
        QString userCode;
        QString userHash;
        // The first pass after a new account map.
        bool forced = false;
    };

    Pass takePass();
    void syncData(const Pass &pass);
    bool checkSynCondition(const QString &userCode, bool forced) const;

    Pass m_pass;
    vorn::VornLink2 *m_vornLink;
};
