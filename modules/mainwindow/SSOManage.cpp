/*
 * Fetches the user's service list, then one account for each listed system "1" or "2", and emits
 * both accounts as maps tagged with the sign-on hash. The object owns the link and deletes it.
 * abort() sets a flag and cuts the pending call, and run() returns without a signal when it sees
 * the flag after a call.
 */
#include "SSOManage_p.h"

#include <page/Account.h>
#include <sso-client/RespGetSysAccount.h>
#include <sso-client/RespGetUserSSO.h>
#include <sso-client/SsoLink.h>

SSOManage::SSOManage(QString userHash)
    : m_userHash(std::move(userHash))
    , m_link(new sso::SsoLink)
{
}

SSOManage::~SSOManage()
{
    m_link->abort();
    delete m_link;
}

void SSOManage::abort()
{
    m_aborted = true;
    m_link->abort();
}

void SSOManage::run()
{
    const sso::RespGetUserSSO services(m_link->getUserSSO(m_userHash));
    if (m_aborted)
        return;
    if (services.getRtnCode() != 1) {
        emit message(QStringLiteral("获取登录信息失败!"));
        return;
    }
    Account first;
    Account second;
    // A system listed twice is fetched twice, and the later answer overwrites the earlier one.
    // Codes other than "1" and "2" are skipped without a call.
    for (const QString &system : services.getRs().values(QStringLiteral("sysCode"))) {
        Account *target = system == QLatin1String("1") ? &first
                          : system == QLatin1String("2") ? &second
                                                         : nullptr;
        if (!target)
            continue;
        const sso::RespGetSysAccount account(m_link->getSysAccount(system, m_userHash));
        if (m_aborted)
            return;
        target->setUserCode(account.getUserCode());
        target->setPassword(account.getUserPwd());
    }
    // The result names the sign-on it belongs to: the receiver needs no look at this thread,
    // which may be gone by the time the result arrives.
    first.setSsoHash(m_userHash);
    second.setSsoHash(m_userHash);
    emit accountInfoUpdated(first.toMap(), second.toMap());
}
