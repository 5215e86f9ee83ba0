#pragma once

#include <page/AccountLogin.h>

#include <QMap>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>

// The sync pass that the sync threads of the check modules share: each start runs one pass
// that brings the module's local task tables in step with its service and emits dataSync()
// when a table was stored. A subclass makes the calls and the stores.
//
// The setters and abort() are called from the graphical thread at any time; a pass copies
// the account (and the subclass's inputs) at its start and works with that copy. Every new
// account map forces the next pass that has all its inputs to call the service whatever the
// tables hold; a pass without them leaves the force for a later one. Start passes with
// startPass() (graphical thread): unless a pass is running, it clears the abort flag and
// starts one, so an abort() that follows it ends that pass; no call may begin once the flag
// is set (aborted()).
class SyncWorker : public QThread
{
    Q_OBJECT

public:
    // Read when a pass begins: a paused pass returns at once, without reading a table.
    void setPause(bool pause);
    void startPass();
    // Ends the pass at its next step; a service call in progress returns "ABORT".
    void abort();

public slots:
    void setAccountInfo(QMap<QString, QString> accountInfo);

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

    void run() override;
    bool aborted() const { return m_abort; }

    // The module's pass, in the worker thread.
    virtual void syncData(const Account &account) = 0;
    // From any thread: ends the call in progress.
    virtual void cancelCall() = 0;
    // Called with m_inputLock held at the start of a pass that has an account: copies the
    // subclass's own inputs for the pass; false when one is missing (nothing runs).
    virtual bool copyInputs() { return true; }

    // Guards the account map and the subclass's inputs.
    QMutex m_inputLock;

private:
    const AccountLogin m_login;
    QMap<QString, QString> m_accountInfo;
    bool m_force = true;
    std::atomic_bool m_abort{false};
    std::atomic_bool m_pause{false};
};
