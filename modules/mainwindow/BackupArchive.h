#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The backup's side of an archive, without widgets: copies each database file whole into a
// private folder (DatabaseFileCopy: under SQLite's shared lock, which keeps every writer's pages
// out), checks each copy (every page reads back), and only then zips the copies under the files'
// names. Blocks its thread; any thread.
class BackupArchive
{
public:
    enum class Failure {
        None,
        Stopped,      // stopped answered true
        TempFolder,   // the private folder of the copies could not be made or lacked room
        TargetFolder, // the archive's folder could not be written or lacked room
        NameTooLong,  // the file system refuses the archive's name, or its path, as too long
        Database,     // a database file could not be read whole (damaged, locked, missing)
    };
    struct Result
    {
        Failure failure = Failure::None;
        QString where; // the folder, the archive or the database file that failed
    };

    // Writes the archive at path holding a whole, checked copy of every file, password their key.
    // On failure path is as it was, and the result says why; the details go to the logging
    // category "kov.mainwindow.backup" (off by default). stopped, when given, is asked between
    // two blocks of the copies and of the archive, and after each copy's check: a true answer
    // ends the backup there (a check in progress runs to its end, a second for 200 MB). No copy is
    // left either way.
    static Result write(const QString &path, const QStringList &files, const QString &password,
                        const std::function<bool()> &stopped = {});
};
