#pragma once

#include <shared/common/PassThread.h>

#include <QString>

namespace vorn {
class VornLink2;
}

// One sync pass of the self-selected module per start (see PassThread), for the signed-on
// user of the last account map. A pass takes a copy of the map, and the pass flag with it,
// under a lock at its start; every map sets the pass flag, so the next pass with a signed-on
// user calls the service. An abort() that follows startPass() ends that pass: a pass that
// has not yet called the service makes no call, a blocked call returns at once.
class ZxshSyncThread : public PassThread
{
    Q_OBJECT

public:
    ~ZxshSyncThread() override;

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
    vorn::VornLink2 *client() const { return m_vorn; }

private:
    void runPass() final;
    void cancelCall() final;

    const QString m_destroyedLine;
    vorn::VornLink2 *m_vorn;
};
