/*
 * Reads a whole file and returns it as Base64 Latin-1 text, setting ok to whether the open
 * succeeded.
 */
#include "FileBase64.h"

#include <QFile>

QString FileBase64::encode(const QString &path, bool *ok)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    if (!opened)
        return QString();
    return QString::fromLatin1(file.readAll().toBase64());
}
