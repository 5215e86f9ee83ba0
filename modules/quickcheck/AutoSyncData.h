#pragma once

#include <QMap>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>

namespace vorn {
class VornLink2;
}

// Keeps the user's quick-check records in step with the real-number service, one pass per
// start: while something is outstanding (checkSynCondition()) it fetches the records with
// GetShkjInfo, stores them (ShkjDB::updateShkjCheckInfos, which takes the uploaded files'
// queue rows off) and emits dataSync().
//
// Built in the graphical thread, which makes its service client for the real-number host.
// The setters are called from the graphical thread. Start passes with startPass(): unless a
// pass is running, it copies the account, clears the abort flag and starts one, so the pass
// runs on the account it began with and an abort() that follows it ends that pass before its
// call begins.
class AutoSyncData : public QThread
{
    Q_OBJECT

public:
    explicit AutoSyncData(QObject *parent = nullptr);
    ~AutoSyncData() override;

    // Read when a pass starts: a paused pass returns at once, without reading a table.
    void setPaused(bool paused);
    void startPass();
    void abort();

public slots:
    // Every map makes the next pass with a signed-in account call the service.
    void setAccountInfo(QMap<QString, QString> accountInfo);

signals:
    void dataSync();

protected:
    void run() override;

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
    QMutex m_inputLock;
    QMap<QString, QString> m_accountInfo;
    bool m_force = true;
    std::atomic_bool m_abort{false};
    std::atomic_bool m_pause{false};
    vorn::VornLink2 *m_vornLink;
};
