#pragma once

#include <QString>

// Opens a new account at the account service, as both registration dialogs do: send() signs
// the request with the authentication code and waits for the reply in a local event loop
// (callers guard themselves with QPointer across it); showOutcome() shows the reply in a
// message box without parent ("网络连接失败！" for no reply, else the reply's memo).
class UserRegistration
{
public:
    // The seven detail fields, in the order the service joins them.
    struct Details
    {
        QString name;
        QString company;
        QString qq;
        QString wangWang;
        QString email;
        QString phone;
        QString city;
    };

    // The reply text of "UserReg".
    static QString send(const QString &userCode, const QString &password, const Details &details);
    // True when the reply accepts the registration.
    static bool showOutcome(const QString &reply);
    // Lower-case hexadecimal MD5 of user code + the "authcode_seg" setting + client id.
    static QString authCode(const QString &userCode, const QString &clientId);
    // "hv-" followed by the application version.
    static QString clientId();
};
