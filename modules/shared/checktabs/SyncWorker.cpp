/*
 * Runs one sync pass. Under the input lock it copies the user code, the login key and the
 * subclass's inputs, and takes the force flag. Unless the pass was aborted, syncData() then runs
 * outside the lock.
 */
#include "SyncWorker.h"

#include <page/Account.h>

#include <QMutexLocker>

SyncWorker::SyncWorker(AccountLogin login, QObject *parent)
    : PassThread(parent)
    , m_login(login)
{
}

void SyncWorker::runPass()
{
    Account account;
    {
        QMutexLocker lock(&m_inputLock);
        // ::Account is the global account type; the unqualified Account is the pass's own struct.
        const ::Account given = ::Account::fromMap(accountInfo());
        account.userCode = given.userCode();
        account.loginKey = given.loginKey(m_login);
        if (account.userCode.isEmpty() || account.loginKey.isEmpty() || !copyInputs())
            return;
        // Taken together with the map it was set for.
        account.forced = takeNewAccount();
    }
    if (!aborted())
        syncData(account);
}
