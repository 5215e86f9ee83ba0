#pragma once

#include <QString>
#include <QStringList>

// The backup's side of an archive, without widgets: copies each database file whole into a
// private folder (DatabaseFileCopy: under SQLite's shared lock, which keeps another program's
// writes out, with this process's operations held back meanwhile), checks each copy (every
// page reads back), and only then zips the copies under the files' names. Blocks its thread.
class BackupArchive
{
public:
    // True when the archive at path holds a whole, checked copy of every file, password their
    // key. False otherwise, with path as it was; why goes to the logging category
    // "kov.mainwindow.backup" (off by default). No copy is left either way.
    static bool write(const QString &path, const QStringList &files, const QString &password);
};
