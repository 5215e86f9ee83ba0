#pragma once

#include <QMap>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>

// The background thread of a service module: each start runs one pass of the subclass's work
// (runPass()) on the account map the page handed over last.
//
// The setters and abort() are called from the graphical thread at any time. Start passes with
// startPass() (graphical thread): unless a pass is running, it clears the abort flag and
// starts one, so an abort() that follows it ends that pass; no service call may begin once
// the flag is set (aborted()).
class PassThread : public QThread
{
    Q_OBJECT

public:
    // Read when a pass begins: a paused pass returns at once, without reading a table.
    void setPause(bool pause);
    // setPause() under the name of the quick check's threads.
    void setPaused(bool paused);
    void startPass();
    // Ends the pass at its next step; a service call in progress returns "ABORT", a write in
    // parts ends at its next part and a read in parts at once (QThread::requestInterruption,
    // which the next pass's start clears). The window
    // waits for the pass then: until the next pass starts, the thread's waits for the database
    // count as the window's (KOVDataBase::setWaitedFor).
    void abort();

public slots:
    // Every map makes the next pass that takes a signed-on account the first with it
    // (takeNewAccount()).
    void setAccountInfo(QMap<QString, QString> accountInfo);
    // The next pass that takes a signed-on account counts as the first with the map, as after
    // setAccountInfo() (a subclass's pass then calls its service whatever its tables hold).
    void takeAsNewAccount();

protected:
    explicit PassThread(QObject *parent = nullptr);
    ~PassThread() override;

    // The pass, in the thread; not run while paused.
    virtual void runPass() = 0;
    // From any thread: ends the service call in progress.
    virtual void cancelCall() = 0;
    // Graphical thread, in startPass() just before the pass starts: a thread whose pass must
    // not see inputs given after its start copies them here.
    virtual void passStarting() {}

    bool aborted() const { return m_abort; }
    bool paused() const { return m_pause; }

    // With m_inputLock held: the map given last.
    const QMap<QString, QString> &accountInfo() const { return m_accountInfo; }
    // With m_inputLock held: whether a map came since the last call, which clears the mark.
    // Call it only with an account the pass can use, so that the mark waits for one.
    bool takeNewAccount();

    // Guards the account map, its mark and a subclass's own inputs.
    QMutex m_inputLock;

private:
    void run() final;
    // Takes back the mark of abort(), if it set one.
    void unmarkWaitedFor();

    QMap<QString, QString> m_accountInfo;
    bool m_newAccount = true;
    std::atomic_bool m_abort{false};
    std::atomic_bool m_pause{false};
    std::atomic_bool m_waitedFor{false};
};
