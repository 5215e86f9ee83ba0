/*
 * Answers the account strip's balance queries through one service link held for the object's
 * lifetime; setting the host and binding do nothing.
 */
#include "WoolAccountService.h"

#include <abuse-client/RespGetUserBlance.h>
#include <abuse-client/WoolLink.h>

WoolAccountService::WoolAccountService()
    : m_wool(new wool::WoolLink)
{
}

WoolAccountService::~WoolAccountService()
{
    // A request still waiting is cancelled before the link is deleted.
    m_wool->abort();
    delete m_wool;
}

void WoolAccountService::setHost(const QString &, const QString &)
{
    // The anti-abuse service has one host, which the client library knows.
}

checktabs::AccountService::Balance WoolAccountService::userBalance(const QString &userHash)
{
    const wool::RespGetUserBlance reply(m_wool->GetUserBalance(userHash));
    return {reply.getRtnCode(), reply.getBlance(), reply.getGiftMoney(), reply.getToPayMoney(), reply.getValidNum()};
}

void WoolAccountService::abort()
{
    m_wool->abort();
}

void WoolAccountService::bindService(QWidget *, const QString &, const QString &)
{
}
