/*
 * Names the three side files of a database by their suffixes and removes those that are present.
 */
#include "DatabaseSideFiles.h"

#include <QFile>
#include <QFileInfo>

QStringList DatabaseSideFiles::of(const QString &path)
{
    return {path + QStringLiteral("-journal"), path + QStringLiteral("-wal"),
            path + QStringLiteral("-shm")};
}

bool DatabaseSideFiles::remove(const QString &path)
{
    bool removed = true;
    for (const QString &file : of(path)) {
        // A dangling link is an entry too.
        const QFileInfo entry(file);
        // A failed removal clears the result, but the loop still tries the remaining files.
        if (entry.exists() || entry.isSymLink())
            removed = QFile::remove(file) && removed;
    }
    return removed;
}
