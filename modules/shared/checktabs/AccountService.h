#pragma once

#include <QString>

class QWidget;

namespace checktabs {

// The calls of one check service behind the account strip: its balance, and the dialog that
// opens or binds a provider service. Each module gives its own; the strip owns it.
class AccountService
{
public:
    struct Balance
    {
        int code = 0; // 1: the amounts are valid
        QString balance;
        QString gift;
        QString toPay;
        QString valid;
    };

    virtual ~AccountService() = default;

    virtual void setHost(const QString &host, const QString &port) = 0;
    // Blocking, in a local event loop of the graphical thread.
    virtual Balance userBalance(const QString &userHash) = 0;
    // Ends a balance call in progress ("ABORT").
    virtual void abort() = 0;
    // Runs the module's modal binding dialog.
    virtual void bindService(QWidget *parent, const QString &sysCode, const QString &ssoHash) = 0;
};

} // namespace checktabs
