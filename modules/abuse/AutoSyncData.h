#pragma once

#include <QMap>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>

namespace wool {
class WoolLink;
}

// Keeps the user's anti-abuse task tables in step with the service, one pass per start: when
// something is outstanding (checkSynCondition()) it stores the running tasks, which takes
// their rows off the upload queue, then the tasks finished in the last three days, and emits
// dataSync() once when either list was stored.
//
// setAccountInfo(), setPause() and abort() are called from the graphical thread; a pass
// copies the account at its start. Start passes with startPass(): unless a pass is running,
// it clears the abort flag and starts one, so an abort() that follows it ends that pass; no
// service call begins once the flag is set.
class AutoSyncData : public QThread
{
    Q_OBJECT

public:
    explicit AutoSyncData(QObject *parent = nullptr);
    ~AutoSyncData() override;

    // Read when a pass begins: a paused pass returns at once, without reading a table.
    void setPause(bool pause);
    void startPass();
    void abort();

public slots:
    // Every map makes the next pass with a sign-on fetch both lists whatever the tables hold.
    void setAccountInfo(QMap<QString, QString> accountInfo);

signals:
    void dataSync();

protected:
    void run() override;

private:
    struct Inputs
    {
        QString ssoHash;
        QString userCode;
        bool forced = false;
    };

    void syncData();
    bool checkSynCondition(const Inputs &inputs) const;

    QMutex m_inputLock;
    QMap<QString, QString> m_accountInfo;
    bool m_force = true;
    std::atomic_bool m_abort{false};
    std::atomic_bool m_pause{false};
    wool::WoolLink *m_wool;
};
