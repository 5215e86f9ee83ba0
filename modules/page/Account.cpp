/*
 * Wraps the account map. Each accessor reads one key, each setter inserts one, and fromMap() and
 * toMap() copy the whole map, so keys without an accessor survive.
 */
#include "Account.h"

namespace {

// The keys of the account map, as the services' replies are stored in it.
const char kUserId[] = "userid";
const char kUserCode[] = "usercode";
const char kUserName[] = "username";
const char kSsoHash[] = "ssohash";
const char kProviderHash[] = "userhash";
const char kPassword[] = "userpwd";

} // namespace

Account Account::fromMap(const QMap<QString, QString> &map)
{
    Account account;
    account.m_map = map;
    return account;
}

QMap<QString, QString> Account::toMap() const
{
    return m_map;
}

bool Account::isSignedOn() const
{
    // A map whose sign-on hash key is missing or empty counts as signed off.
    return !ssoHash().isEmpty();
}

QString Account::userId() const
{
    // A missing key reads as an empty string, as QMap::value() returns a default-constructed
    // value.
    return m_map.value(QLatin1String(kUserId));
}

QString Account::userCode() const
{
    return m_map.value(QLatin1String(kUserCode));
}

QString Account::userName() const
{
    return m_map.value(QLatin1String(kUserName));
}

QString Account::ssoHash() const
{
    return m_map.value(QLatin1String(kSsoHash));
}

QString Account::providerHash() const
{
    return m_map.value(QLatin1String(kProviderHash));
}

QString Account::password() const
{
    return m_map.value(QLatin1String(kPassword));
}

QString Account::loginKey(Login login) const
{
    // SignOn gives the sign-on hash, and Provider gives the provider hash stored under "userhash".
    return login == Login::SignOn ? ssoHash() : providerHash();
}

void Account::setUserCode(const QString &userCode)
{
    // insert() replaces an existing value for the key.
    m_map.insert(QLatin1String(kUserCode), userCode);
}

void Account::setSsoHash(const QString &hash)
{
    m_map.insert(QLatin1String(kSsoHash), hash);
}

void Account::setProviderHash(const QString &hash)
{
    m_map.insert(QLatin1String(kProviderHash), hash);
}

void Account::setPassword(const QString &password)
{
    m_map.insert(QLatin1String(kPassword), password);
}
