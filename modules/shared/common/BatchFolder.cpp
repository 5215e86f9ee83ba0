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
    QString piece = outsideName;
    piece.replace(QLatin1Char('\\'), QLatin1Char('/'));
    piece = piece.section(QLatin1Char('/'), -1);
    if (!TempFolder::isPlainName(piece))
        return key + defaultSuffix;
    return key + QLatin1Char('_') + piece;
}
