#include "SaveTarget.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

bool SaveTarget::probe(const QString &path)
{
    const QFileInfo info(path);
    const bool existed = info.exists() || info.isSymLink();
    QFile file(path);
    // Append never truncates, unlike a plain WriteOnly open.
    if (!file.open(QIODevice::Append))
        return false;
    file.close();
    if (!existed)
        file.remove();
    return true;
}

bool SaveTarget::write(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Without commit() the destructor throws the temporary file away.
    return file.write(data) == data.size() && file.commit();
}
