#pragma once

#include "kovwin_global.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QSettings;

// The registry stand-in: one INI file, "Halvane/registry.ini" in the user's XDG configuration
// folder, read and written through QSettings in UTF-8. A key path such as
// "HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft" (either separator) is a group of that file and its
// values are the group's entries. A key exists while it holds a value or a subkey. Every write
// reaches the file before the call returns. Not thread-safe; one object per thread.
class KOVWIN_EXPORT Registry
{
public:
    Registry();
    ~Registry();

    static QString filePath();
    // Removes the lock file of the registry file ("registry.ini.lock"), which a process killed
    // while it wrote the file leaves behind (empty, where the kill came before its holder was
    // written into it) and which holds every later write up for 30 s. Only for a process that
    // knows no other one writes the file: the client holding its single-instance lock.
    static void dropLeftLock();

    bool hasKey(const QString &key) const;
    QVariant value(const QString &key, const QString &name, const QVariant &defaultValue = {}) const;
    // The names of the key's values.
    QStringList names(const QString &key) const;
    bool setValue(const QString &key, const QString &name, const QVariant &value);
    // Removes one value of the key; true when it is gone from the file then.
    bool removeValue(const QString &key, const QString &name);
    // Removes those values of the key in one write of the file; true when they are gone then.
    bool removeValues(const QString &key, const QStringList &names);
    // Removes the key with its values and subkeys; true when it is gone from the file then.
    // The empty key (the whole registry) is never removed.
    bool removeKey(const QString &key);

private:
    bool sync();

    std::unique_ptr<QSettings> m_settings;

    Q_DISABLE_COPY(Registry)
};
