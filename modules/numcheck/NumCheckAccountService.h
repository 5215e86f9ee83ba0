#pragma once

#include <shared/checktabs/AccountService.h>

namespace numchk {
class NumChkLink;
}

// The number-check service behind the account strip: the balance from the provider's
// service, and this module's binding dialog.
class NumCheckAccountService : public checktabs::AccountService
{
public:
    NumCheckAccountService();
    ~NumCheckAccountService() override;

    void setHost(const QString &host, const QString &port) override;
    Balance userBalance(const QString &userHash) override;
    void abort() override;
    void bindService(QWidget *parent, const QString &sysCode, const QString &ssoHash) override;

private:
    numchk::NumChkLink *m_numChk;
};
