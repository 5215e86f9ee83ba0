#pragma once

#include <page/Account.h>

#include <QMap>
#include <QString>

class QWidget;

namespace checktabs {

// What a check tab may do with the provider account map it was given.
class AccountState
{
public:
    enum State {
        Usable = 0,      // signed on and the service's login key present
        NotSignedOn = 1, // not signed on
        NotOpened = 2,   // no login key and no provider user code
        Unreachable = 3  // a provider user code but no login key
    };

    // login: whose login key the service's calls carry.
    static State fromMap(const QMap<QString, QString> &info, Account::Login login = Account::Login::Provider);

    // Whose login key a service's calls carry: the sign-on's or the provider account's.
    static Account::Login login(bool signOnKey);

    // True in state 0; otherwise the state's refusal in a critical "提示" box and false.
    static bool admit(int state, QWidget *parent);

    // The refusal text of states 1 to 3; empty for the others.
    static QString refusal(int state);
};

} // namespace checktabs
