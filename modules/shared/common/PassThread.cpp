#include "PassThread.h"

#include <QMutexLocker>

PassThread::PassThread(QObject *parent)
    : QThread(parent)
{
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
    passStarting();
    start(QThread::InheritPriority);
}

void PassThread::abort()
{
    m_abort = true;
    cancelCall();
}

void PassThread::setAccountInfo(QMap<QString, QString> accountInfo)
{
    QMutexLocker lock(&m_inputLock);
    m_accountInfo = accountInfo;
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
