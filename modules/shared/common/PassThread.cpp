#include "PassThread.h"

#include <database/KOVDataBase.h>

#include <QMutexLocker>

PassThread::PassThread(QObject *parent)
    : QThread(parent)
{
}

PassThread::~PassThread()
{
    unmarkWaitedFor();
}

void PassThread::setPause(bool pause)
{
    m_pause = pause;
}

void PassThread::setPaused(bool paused)
{
    setPause(paused);
}

void PassThread::startPass()
{
    // A running pass keeps its abort flag and its inputs.
    if (isRunning())
        return;
    m_abort = false;
    unmarkWaitedFor();
    passStarting();
    start(QThread::InheritPriority);
}

void PassThread::abort()
{
    m_abort = true;
    // A write in parts of the pass ends at its next part (a pass's rows are each whole), a
    // read in parts at once.
    requestInterruption();
    if (isRunning() && !m_waitedFor.exchange(true))
        KOVDataBase::setWaitedFor(this, true);
    cancelCall();
}

void PassThread::unmarkWaitedFor()
{
    if (m_waitedFor.exchange(false))
        KOVDataBase::setWaitedFor(this, false);
}

void PassThread::setAccountInfo(QMap<QString, QString> accountInfo)
{
    QMutexLocker lock(&m_inputLock);
    m_accountInfo = accountInfo;
    m_newAccount = true;
}

void PassThread::takeAsNewAccount()
{
    QMutexLocker lock(&m_inputLock);
    m_newAccount = true;
}

bool PassThread::takeNewAccount()
{
    const bool taken = m_newAccount;
    m_newAccount = false;
    return taken;
}

void PassThread::run()
{
    if (!m_pause)
        runPass();
}
