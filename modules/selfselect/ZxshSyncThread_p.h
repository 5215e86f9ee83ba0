#pragma once

#include <QMap>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>

namespace vorn {
class VornLink2;
}

// One sync pass of the self-selected module per start, for the signed-on user of the last
// account map. The setters run in the graphical thread, the pass in the thread; a pass takes
// a copy of the map, and the pass flag with it, under a lock at its start.
//
// Start passes with startPass(): unless a pass is running it clears the abort flag and
// starts one, so an abort() that follows ends that pass: a pass that has not yet called the
// service makes no call, a blocked call returns at once.
class ZxshSyncThread : public QThread
{
    Q_OBJECT

public:
    ~ZxshSyncThread() override;

    void setPause(bool pause);
    void startPass();
    void abort();

public slots:
    // Sets the pass flag: the next pass with a signed-on user calls the service.
    void setAccountInfo(QMap<QString, QString> accountInfo);

signals:
    void dataSync();

protected:
    struct Inputs
    {
        QString userHash;
        QString userCode;
        bool passFlag = false;
    };

    // destroyedLine: the text of the destructor's debug line.
    explicit ZxshSyncThread(const QString &destroyedLine);

    // One pass with a signed-on user; inputs.passFlag was taken (and cleared) with the map.
    virtual void syncPass(const Inputs &inputs) = 0;
    bool isAborted() const { return m_abort; }
    vorn::VornLink2 *client() const { return m_vorn; }

private:
    void run() override;

    const QString m_destroyedLine;
    QMutex m_inputLock;
    QMap<QString, QString> m_accountInfo;
    bool m_passFlag = true;
    std::atomic_bool m_pause{false};
    std::atomic_bool m_abort{false};
    vorn::VornLink2 *m_vorn;
};
