#include "SyncWorker.h"

#include <page/Account.h>

#include <QMutexLocker>

SyncWorker::SyncWorker(AccountLogin login, QObject *parent)
    : QThread(parent)
    , m_login(login)
{
}

void SyncWorker::setAccountInfo(QMap<QString, QString> accountInfo)
{
    QMutexLocker lock(&m_inputLock);
    m_accountInfo = accountInfo;
    m_force = true;
}

void SyncWorker::setPause(bool pause)
{
    m_pause = pause;
}

void SyncWorker::startPass()
{
    // A running pass keeps its abort flag.
    if (isRunning())
        return;
    m_abort = false;
    start(QThread::InheritPriority);
}

void SyncWorker::abort()
{
    m_abort = true;
    cancelCall();
}

void SyncWorker::run()
{
    if (m_pause)
        return;
    Account account;
    {
        QMutexLocker lock(&m_inputLock);
        const ::Account given = ::Account::fromMap(m_accountInfo);
        account.userCode = given.userCode();
        account.loginKey = given.loginKey(m_login);
        if (account.userCode.isEmpty() || account.loginKey.isEmpty() || !copyInputs())
            return;
        // Taken together with the map it was set for.
        account.forced = m_force;
        m_force = false;
    }
    if (!m_abort)
        syncData(account);
}
