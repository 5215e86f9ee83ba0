#pragma once

#include <QString>
#include <QStringList>

// The files SQLite keeps beside a database file and names after it: the rollback journal
// ("-journal") and a write-ahead log with its index ("-wal", "-shm"). SQLite takes such a file
// for the database's own whatever file has the database's name then: a journal left hot by a
// crash is rolled back into it, a log read as its newest pages. So a database file that is
// copied to a new name, replaced or removed meets none of another file's and leaves none of its
// own.
class DatabaseSideFiles
{
public:
    // Those of the database file at path, whether they exist or not.
    static QStringList of(const QString &path);
    // Removes those that exist; true when none is left.
    static bool remove(const QString &path);
};
