#include "ZxshSyncThread_p.h"

#include "constants.h"

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <page/Account.h>
#include <vorn-client/VornLink2.h>

#include <QMutexLocker>

using namespace ZxshConstants;

ZxshSyncThread::ZxshSyncThread(const QString &destroyedLine)
    : m_destroyedLine(destroyedLine)
    , m_vorn(new vorn::VornLink2(KOVDataBase::getVornHost(), QLatin1String(VornPort)))
{
}

ZxshSyncThread::~ZxshSyncThread()
{
    // The owner has waited for the pass before deleting the thread.
    m_vorn->abort();
    delete m_vorn;
    DebugLine::write(m_destroyedLine);
}

void ZxshSyncThread::cancelCall()
{
    m_vorn->abort();
}

void ZxshSyncThread::runPass()
{
    Inputs inputs;
    {
        QMutexLocker lock(&m_inputLock);
        inputs.userHash = Account::fromMap(accountInfo()).ssoHash();
        inputs.userCode = Account::fromMap(accountInfo()).userCode();
        // Signed off: the flag waits for a pass with a user.
        if (inputs.userHash.isEmpty() || inputs.userCode.isEmpty())
            return;
        inputs.passFlag = takeNewAccount();
    }
    if (aborted())
        return;
    syncPass(inputs);
}
