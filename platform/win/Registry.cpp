/*
 * Maps registry-style key paths onto groups of one INI file through a single QSettings. groupOf
 * normalises each key path first. Reads go straight to QSettings, while each write or removal is
 * followed by sync(). The removals then check the file again to confirm the entries are gone.
 * hasKey and names enter a QSettings group and leave it again, so every call shares the object's
 * group state.
 */
#include "Registry.h"

#include "ConfigFolder_p.h"

#include <QFile>
#include <QSettings>

namespace {

// "A\\B/C\\" -> "A/B/C": QSettings groups take "/" only, and empty pieces mean nothing.
QString groupOf(const QString &key)
{
    QString path = key;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An empty key, or one made only of separators, gives "", and every method except value
    // refuses it.
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

} // namespace

Registry::Registry()
    : m_settings(std::make_unique<QSettings>(filePath(), QSettings::IniFormat))
{
    // Keys and values in the file are read and written as UTF-8 text.
    m_settings->setIniCodec("UTF-8");
}

Registry::~Registry() = default;

QString Registry::filePath()
{
    return configFolder() + QStringLiteral("/registry.ini");
}

void Registry::dropLeftLock()
{
    // The result of the removal is ignored, so a lock file that is already absent is not an error.
    QFile::remove(filePath() + QStringLiteral(".lock"));
}

bool Registry::hasKey(const QString &key) const
{
    const QString group = groupOf(key);
    if (group.isEmpty())
        return false;
    // beginGroup changes the shared QSettings state, so endGroup must follow before anything else
    // uses the object.
    m_settings->beginGroup(group);
    const bool found = !m_settings->childKeys().isEmpty() || !m_settings->childGroups().isEmpty();
    m_settings->endGroup();
    return found;
}

QVariant Registry::value(const QString &key, const QString &name, const QVariant &defaultValue) const
{
    // An empty key is not refused here; the lookup path then becomes "/" followed by the name.
    return m_settings->value(groupOf(key) + QLatin1Char('/') + name, defaultValue);
}

QStringList Registry::names(const QString &key) const
{
    const QString group = groupOf(key);
    if (group.isEmpty())
        return {};
    m_settings->beginGroup(group);
    const QStringList names = m_settings->childKeys();
    m_settings->endGroup();
    return names;
}

bool Registry::setValue(const QString &key, const QString &name, const QVariant &value)
{
    const QString group = groupOf(key);
    if (group.isEmpty() || name.isEmpty())
        return false;
    // The result reports the file's status after the write, not whether the value actually
    // changed.
    m_settings->setValue(group + QLatin1Char('/') + name, value);
    return sync();
}

bool Registry::removeValue(const QString &key, const QString &name)
{
    const QString group = groupOf(key);
    if (group.isEmpty() || name.isEmpty())
        return false;
    m_settings->remove(group + QLatin1Char('/') + name);
    // Removing a name that never existed still returns true once the file syncs.
    return sync() && !m_settings->contains(group + QLatin1Char('/') + name);
}

bool Registry::removeValues(const QString &key, const QStringList &names)
{
    const QString group = groupOf(key);
    if (group.isEmpty())
        return false;
    for (const QString &name : names) {
        // Empty names are skipped both when removing and when checking.
        if (!name.isEmpty())
            m_settings->remove(group + QLatin1Char('/') + name);
    }
    if (!sync())
        return false;
    for (const QString &name : names) {
        if (!name.isEmpty() && m_settings->contains(group + QLatin1Char('/') + name))
            return false;
    }
    return true;
}

bool Registry::removeKey(const QString &key)
{
    const QString group = groupOf(key);
    if (group.isEmpty())
        return false;
    // The empty group is refused above because QSettings::remove with an empty key clears every
    // entry of the current group, which here is the whole file.
    m_settings->remove(group);
    return sync() && !hasKey(group);
}

bool Registry::sync()
{
    m_settings->sync();
    // sync() writes pending changes and rereads the file, and status then reports any access or
    // format error.
    return m_settings->status() == QSettings::NoError;
}
