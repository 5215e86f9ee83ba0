#include "SaveTarget.h"

#include "ShortSaveName.h"

#include <base/FileNameLimit.h>
#include <kovzip/Zip.h>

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
    ShortSaveName place(path);
    QSaveFile file(place.path());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Without commit() the destructor throws the temporary file away. The last bytes are
    // written out first: QSaveFile's commit() takes a file whose buffered bytes did not all reach
    // the disk (a full one) for whole, and would put it in the earlier file's place.
    return file.write(data) == data.size() && file.flush() && file.commit() && place.commit();
}

bool SaveTarget::archive(const QString &path, const QStringList &files)
{
    // A plain WriteOnly open would truncate the file chosen, destroying an earlier one even
    // when this archive then fails.
    if (!probe(path))
        return false;
    ShortSaveName place(path);
    Zip zip;
    if (zip.createArchive(place.path(), true) != Zip::Ok)
        return false;
    // Not closed on failure: closing would commit an archive whose files were not all read;
    // the Zip drops it.
    if (zip.addFiles(files, Zip::AutoFull) != Zip::Ok)
        return false;
    return zip.closeArchive() == Zip::Ok && place.commit();
}

bool SaveTarget::nameTooLong(const QString &path)
{
    return FileNameLimit::exceededBy(path);
}

QString SaveTarget::failureText(const QString &failed, const QString &path)
{
    return failed + (nameTooLong(path) ? QStringLiteral("：文件名或路径太长！") : QStringLiteral("！"));
}
