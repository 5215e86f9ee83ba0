#pragma once

#include <QByteArray>
#include <QString>

// Keeps remembered sign-in passwords out of the user database in the clear.
//
// A password is sealed with AES-256-GCM under a random key kept in a file of its own
// (owner-only permissions), bound to the user code so a sealed value cannot be moved to
// another row. The key file stays outside the database file, so a copied or backed-up
// database does not carry readable passwords. Not thread-safe: callers hold the database lock.
class PasswordCipher
{
public:
    explicit PasswordCipher(const QString &keyFile);

    // The stored form of password: "" for "", and "" when no key can be made, so a password
    // is never stored readable.
    QString seal(const QString &password, const QString &userCode) const;

    // The password of a stored value. A value without the sealed form's prefix is returned
    // unchanged (rows written before passwords were sealed); "" when the key is missing or
    // the value was altered.
    QString open(const QString &stored, const QString &userCode) const;

private:
    QByteArray readKey() const;
    QByteArray createKey() const;

    QString m_keyFile;
};
