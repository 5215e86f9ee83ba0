#pragma once

#include "kovdatabase_global.h"

#include <QString>
#include <QStringList>

#include <functional>

// Byte copies of database files that hold their last committed state, whoever writes them: each
// file is read under SQLite's shared lock, which keeps every writer's pages out of it (another
// program's too) and lets SQLite roll back first a write that a crash left half done. The locks
// of all the files are taken together at a moment when no operation of this process runs, so
// that the copies hold one state of this process's writes; then they are held for the byte copies
// alone, while this process's operations go on: its reads beside the copies; its writes wait for
// the copies before they begin, so that none is refused by them. Opens connections of its own;
// any thread.
class KOVDATABASE_EXPORT DatabaseFileCopy
{
public:
    enum class Outcome {
        Copied,
        NotRead,    // a file does not open as a database, its lock is not had within 5 s of tries
                    // (another program writes it meanwhile), or reading it failed
        NotWritten, // a copy could not be made or written whole (no room, no right)
        Stopped,    // stopped answered true
    };
    struct Result
    {
        Outcome outcome = Outcome::Copied;
        QString file; // the file not read, or the copy not written
    };

    // Copies the file at each of paths, opened with the password, to the target of the same
    // index, which must not exist and is made readable by its owner alone. stopped, when given, is
    // asked between two blocks. No target is left unless every file is copied.
    static Result copy(const QStringList &paths, const QStringList &targets, const QString &password,
                       const std::function<bool()> &stopped = {});
};
