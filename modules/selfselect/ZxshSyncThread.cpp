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

void ZxshSyncThread::setAccountInfo(QMap<QString, QString> accountInfo)
{
    QMutexLocker lock(&m_inputLock);
    m_accountInfo = accountInfo;
    m_passFlag = true;
}

void ZxshSyncThread::setPause(bool pause)
{
    m_pause = pause;
}

void ZxshSyncThread::startPass()
{
    // A running pass keeps its abort flag.
    if (isRunning())
        return;
    m_abort = false;
    start(QThread::InheritPriority);
}

void ZxshSyncThread::abort()
{
    m_abort = true;
    m_vorn->abort();
}

void ZxshSyncThread::run()
{
    if (m_pause)
        return;
    Inputs inputs;
    {
        QMutexLocker lock(&m_inputLock);
        inputs.userHash = Account::fromMap(m_accountInfo).ssoHash();
        inputs.userCode = Account::fromMap(m_accountInfo).userCode();
        // Signed off: the flag waits for a pass with a user.
        if (inputs.userHash.isEmpty() || inputs.userCode.isEmpty())
            return;
        inputs.passFlag = m_passFlag;
        m_passFlag = false;
    }
    if (m_abort)
        return;
    syncPass(inputs);
}
