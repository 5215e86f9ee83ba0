#pragma once

#include "kovdatabase_global.h"

#include <QString>

// A byte copy of a database file that holds its last committed state, whoever writes it: the
// file is read under SQLite's shared lock, which keeps every writer's pages out of it (another
// program's too) and lets SQLite roll back first a write that a crash left half done. The lock
// is held for the byte copy alone. Opens a connection of its own; any thread. A write of this
// process may hold the file for as long as SQLite waits for a lock (run it where none is under
// way: KOVDataBase::runExclusive).
class KOVDATABASE_EXPORT DatabaseFileCopy
{
public:
    // Copies the file at path, opened with the password, to target, which must not exist and
    // is made readable by its owner alone. False when the file does not open as a database, its
    // lock is not had within SQLite's wait, or the copy fails; no target is left then.
    static bool copy(const QString &path, const QString &target, const QString &password);
};
