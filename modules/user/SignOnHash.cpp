/*
 * Builds an Account from the map; a signed-on account gives its SSO hash, any other gives its
 * provider hash.
 */
#include "SignOnHash.h"

#include <page/Account.h>

QString SignOnHash::of(const QMap<QString, QString> &info)
{
    const Account account = Account::fromMap(info);
    return account.isSignedOn() ? account.ssoHash() : account.providerHash();
}
