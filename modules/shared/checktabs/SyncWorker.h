#pragma once

#include <page/AccountLogin.h>
#include <shared/common/PassThread.h>

#include <QString>

// The sync pass that the sync threads of the check modules share: each start runs one pass
// (see PassThread) that brings the module's local task tables in step with its service and
// emits dataSync() when a table was stored. A subclass makes the calls and the stores.
//
// A pass copies the account (and the subclass's inputs) at its start and works with that
// copy. Every new account map forces the next pass that has all its inputs to call the
// service whatever the tables hold; a pass without them leaves the force for a later one.
class SyncWorker : public PassThread
{
    Q_OBJECT

signals:
    void dataSync();

protected:
    // What one pass works with.
    struct Account
    {
        QString userCode;
        QString loginKey;
        // The first pass after a new account map.
        bool forced = false;
    };

    // login: whose login key the service calls carry.
    SyncWorker(AccountLogin login, QObject *parent);

    // The module's pass, in the worker thread.
    virtual void syncData(const Account &account) = 0;
    // Called with m_inputLock held at the start of a pass that has an account: copies the
    // subclass's own inputs for the pass; false when one is missing (nothing runs).
    virtual bool copyInputs() { return true; }

private:
    void runPass() final;

    const AccountLogin m_login;
};
