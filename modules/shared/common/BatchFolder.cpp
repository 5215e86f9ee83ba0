/*
 * Makes a uniquely named batch folder under the application's temporary root and builds file names
 * inside it that cannot collide. Each name combines a key with an outside name.
 */
#include "BatchFolder.h"

#include <database/TempFolder.h>

#include <QTemporaryDir>

BatchFolder::BatchFolder(Lifetime lifetime)
{
    const QString root = TempFolder::path();
    if (root.isEmpty())
        return;
    m_folder = std::make_unique<QTemporaryDir>(root + QStringLiteral("/batch-XXXXXX"));
    if (!m_folder->isValid())
        return;
    // A Kept folder survives the QTemporaryDir; a Removed one is deleted with m_folder.
    m_folder->setAutoRemove(lifetime == Removed);
    m_path = m_folder->path();
}

BatchFolder::~BatchFolder() = default;

QString BatchFolder::filePath(const QString &key, const QString &outsideName, const QString &defaultSuffix) const
{
    const QString name = fileName(key, outsideName, defaultSuffix);
    return m_path.isEmpty() || name.isEmpty() ? QString() : m_path + QLatin1Char('/') + name;
}

QString BatchFolder::fileName(const QString &key, const QString &outsideName, const QString &defaultSuffix)
{
    if (!TempFolder::isPlainName(key))
        return QString();
    // Both '/' and '\\' count as separators, so "a\\b/c.pdf" gives "c.pdf". With neither present,
    // cut is -1 and the whole name stays.
    const int cut = qMax(outsideName.lastIndexOf(QLatin1Char('/')), outsideName.lastIndexOf(QLatin1Char('\\')));
    const QString baseName = outsideName.mid(cut + 1);
    if (!TempFolder::isPlainName(baseName))
        return key + defaultSuffix;
    return key + QLatin1Char('_') + baseName;
}
