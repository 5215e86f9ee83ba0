#include "BatchFolder.h"

#include <database/TempFolder.h>

#include <QTemporaryDir>

BatchFolder::BatchFolder()
{
    const QString root = TempFolder::path();
    if (root.isEmpty())
        return;
    QTemporaryDir folder(root + QStringLiteral("/batch-XXXXXX"));
    if (!folder.isValid())
        return;
    folder.setAutoRemove(false);
    m_path = folder.path();
}

QString BatchFolder::fileName(const QString &key, const QString &outsideName, const QString &defaultSuffix)
{
    if (!TempFolder::isPlainName(key))
        return QString();
    QString baseName = outsideName;
    baseName.replace(QLatin1Char('\\'), QLatin1Char('/'));
    baseName = baseName.section(QLatin1Char('/'), -1);
    if (!TempFolder::isPlainName(baseName))
        return key + defaultSuffix;
    return key + QLatin1Char('_') + baseName;
}
