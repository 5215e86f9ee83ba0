/*
 * Serves the account strip for number check through one service client. setHost() points it at a
 * host, userBalance() reads a balance reply, abort() cancels a call in progress, and bindService()
 * shows the binding dialog modally.
 */
#include "NumCheckAccountService.h"

#include "DialogBindSystem.h"

#include <numchk-client/NumChkLink.h>
#include <numchk-client/RespGetUserBlance.h>

NumCheckAccountService::NumCheckAccountService()
    : m_numChk(new numchk::NumChkLink(QString(), QString()))
{
}

NumCheckAccountService::~NumCheckAccountService()
{
    // A call still in progress is cancelled before its client is deleted.
    m_numChk->abort();
    delete m_numChk;
}

void NumCheckAccountService::setHost(const QString &host, const QString &port)
{
    m_numChk->setHost(host, port);
}

checktabs::AccountService::Balance NumCheckAccountService::userBalance(const QString &userHash)
{
    const numchk::RespGetUserBlance reply(m_numChk->getUserBalance(userHash));
    // The reply's values fill Balance in order: return code, balance, gift money, money to pay and
    // valid number.
    return {reply.getRtnCode(), reply.getBlance(), reply.getGiftMoney(), reply.getToPayMoney(), reply.getValidNum()};
}

void NumCheckAccountService::abort()
{
    m_numChk->abort();
}

void NumCheckAccountService::bindService(QWidget *parent, const QString &sysCode, const QString &ssoHash)
{
    // On the heap: the strip may go while the dialog runs, taking its child along.
    auto *dialog = new DialogBindSystem(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setSysRegInfo(sysCode, ssoHash);
    dialog->exec();
}
