#pragma once

#include <QMap>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>

namespace numchk {
class NumChkLink;
}

// Keeps one provider's local task tables in step with the number-check service, one pass
// per start: when something is outstanding (checkSynCondition()) it stores the running
// batches, which takes their rows off the upload queue, then the finished batches of the
// last three days, and emits dataSync() once when either list was stored.
//
// The setters are called from the graphical thread; a pass copies its inputs at its start.
// Start passes with startPass(): unless a pass is running, it clears the abort flag and
// starts one, so an abort() that follows it ends that pass; no service call begins once the
// flag is set, and an aborted pass emits nothing.
class AutoSyncData : public QThread
{
    Q_OBJECT

public:
    explicit AutoSyncData(QObject *parent = nullptr);
    ~AutoSyncData() override;

    void setClientID(QString clientId);
    void setHost(QString host, QString port);
    // Read when a pass begins: a paused pass returns at once, without reading a table.
    void setPause(bool pause);
    void startPass();
    void abort();

public slots:
    // Every map, the empty one of a logout included, makes the next pass with a login key
    // fetch both lists whatever the tables hold.
    void setAccountInfo(QMap<QString, QString> accountInfo);

signals:
    void dataSync();

protected:
    void run() override;

private:
    struct Inputs
    {
        QString userHash;
        QString userCode;
        QString clientId;
        bool forced = false;
    };

    void syncData();
    bool checkSynCondition(const Inputs &inputs) const;

    QMutex m_inputLock;
    QMap<QString, QString> m_accountInfo;
    QString m_clientID;
    QString m_host;
    QString m_port;
    bool m_force = true;
    std::atomic_bool m_abort{false};
    std::atomic_bool m_pause{false};
    numchk::NumChkLink *m_numChk;
};
