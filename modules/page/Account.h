#pragma once

#include "AccountLogin.h"
#include "kovpage_global.h"

#include <QMap>
#include <QString>

// A user's account as the window hands it to the pages: the sign-on of the account service
// and, for a number-check provider's page, the provider account and the login key the
// provider's service gave it. A value over the account map that the sign-in dialog, the
// automatic sign-in and the provider-account thread fill; fromMap() and toMap() keep every
// key of that map, including those no accessor names.
class KOVPAGE_EXPORT Account
{
public:
    using Login = AccountLogin;

    Account() = default;

    static Account fromMap(const QMap<QString, QString> &map);
    QMap<QString, QString> toMap() const;

    // A sign-on hash is present; an empty account signs a page off.
    bool isSignedOn() const;

    QString userId() const;
    QString userCode() const;
    QString userName() const;
    QString ssoHash() const;
    // The provider account's login key and password.
    QString providerHash() const;
    QString password() const;
    QString loginKey(Login login) const;

    void setUserCode(const QString &userCode);
    void setSsoHash(const QString &hash);
    void setProviderHash(const QString &hash);
    void setPassword(const QString &password);

    bool operator==(const Account &other) const { return m_map == other.m_map; }
    bool operator!=(const Account &other) const { return !(*this == other); }

private:
    QMap<QString, QString> m_map;
};
