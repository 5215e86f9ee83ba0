#pragma once

#include <shared/checktabs/AccountService.h>

namespace wool {
class WoolLink;
}

// The anti-abuse service behind the account strip: the balance keyed by the sign-on; the
// service needs no binding, so the strip's "开通" does nothing.
class WoolAccountService : public checktabs::AccountService
{
public:
    WoolAccountService();
    ~WoolAccountService() override;

    void setHost(const QString &host, const QString &port) override;
    Balance userBalance(const QString &userHash) override;
    void abort() override;
    void bindService(QWidget *parent, const QString &sysCode, const QString &ssoHash) override;

private:
    wool::WoolLink *m_wool;
};
