/*
 * Splits a pack file's path into its complete base name and the four underscore-separated suffix
 * values; with any other part count those four stay empty.
 */
#include "PackPath.h"

#include <QFileInfo>
#include <QStringList>

namespace wool {

PackPath::PackPath(const QString &path)
{
    const QFileInfo info(path);
    fileName = info.completeBaseName();
    const QStringList parts = info.suffix().split(QLatin1Char('_'), Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return;
    key = parts.at(0);
    count = parts.at(1);
    // Parsing and printing again drops leading zeros: "007" gives "7", and a part that is not a
    // number gives "0".
    number = QString::number(parts.at(2).toLongLong());
    fileMd5 = parts.at(3);
}

} // namespace wool
