#pragma once

#include <QMap>
#include <QString>

class QWidget;

// What a service tab may do with the account map it was given, and the one home of the
// refusal texts of the states that block it.
class AccountState
{
public:
    enum State {
        Usable = 0,      // signed on and the service's login key present
        NotSignedOn = 1, // not signed on
        NotOpened = 2,   // no login key and no provider user code
        Unreachable = 3  // a provider user code but no login key
    };

    // signOnKey: the service's calls carry the sign-on's login key, not the provider
    // account's.
    static State fromMap(const QMap<QString, QString> &info, bool signOnKey = false);
    // The login key the service's calls carry.
    static QString loginKey(const QMap<QString, QString> &info, bool signOnKey);

    // True in state 0; otherwise the state's refusal in a critical "提示" box and false.
    static bool admit(int state, QWidget *parent);

    // The refusal text of states 1 to 3; empty for the others.
    static QString refusal(int state);
};
