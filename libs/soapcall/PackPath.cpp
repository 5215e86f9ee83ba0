/*
 * Splits a pack file's path into its base name and four underscore-separated suffix fields.
 */
#include "PackPath.h"

#include <QFileInfo>
#include <QStringList>

PackPath::PackPath(const QString &path)
{
    const QFileInfo info(path);
    m_fileName = info.completeBaseName();
    // KeepEmptyParts keeps the field count exact. For example, "a_b__d" gives four parts with an
    // empty third part.
    const QStringList parts = info.suffix().split(QLatin1Char('_'), Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return;
    m_key = parts.at(0);
    m_count = parts.at(1);
    // A non-numeric part converts to 0, giving "0".
    m_number = QString::number(parts.at(2).toLongLong());
    m_fileMd5 = parts.at(3);
}
