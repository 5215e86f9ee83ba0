#include "SyncWorker.h"

#include <QMutexLocker>

namespace {

const char kUserCodeKey[] = "usercode";

} // namespace

SyncWorker::SyncWorker(const QString &loginKeyName, QObject *parent)
    : QThread(parent)
    , m_loginKeyName(loginKeyName)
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
        account.userCode = m_accountInfo.value(QLatin1String(kUserCodeKey));
        account.loginKey = m_accountInfo.value(m_loginKeyName);
        if (account.userCode.isEmpty() || account.loginKey.isEmpty() || !copyInputs())
            return;
        // Taken together with the map it was set for.
        account.forced = m_force;
        m_force = false;
    }
    if (!m_abort)
        syncData(account);
}
