#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// Puts the database copies that a restore staged during the last run in place, before the
// connection opens: "sys.kovbak" and "mseg.kovbak" in the program folder, "user.kovbak" in
// the user folder ("../Data"), as one set (StagedSet: a set committed but not yet at its
// staged names is put there first; copies of a set never committed go). Each live file is
// kept under its base name and a 14-digit stamp ("sys.20240101120000"), never deleted here.
//
// The set is applied whole or not at all, whatever moment a kill or a power loss hits: a
// journal in the program folder ("restore.kovapply": the stamp, whether the set goes back,
// the databases it holds), on the disk before the first step and removed after the last,
// lets the next start end an apply cut short as this one would have, under the same stamp.
// Every rename is on the disk before the next step.
//
// SQLite takes the journal, log and log index beside a database file ("-journal", "-wal",
// "-shm") for that file's own, so none of the old file's may stay beside the copy put in its
// place: a journal that a crash left would be rolled back into the copy. The live file is
// settled first, so that it keeps what its journal undoes, then what is left beside it goes,
// then it moves aside and the copy takes its name.
class StagedRestores
{
public:
    // Renames from to to, never replacing a file: 0 once done, else the system's error (errno).
    // Where to already names the file from names (a rename cut short between a second name and
    // the first's removal), from goes.
    using Rename = std::function<int(const QString &from, const QString &to)>;
    // True when the file at path is a whole database of the name ("sys.db", "mseg.db",
    // "user.db") that the client can open.
    using Check = std::function<bool(const QString &path, const QString &name)>;
    // Opens the database file at path as the connection does and closes it again, so that
    // SQLite rolls back a write that a crash left half done (and takes in a log's commits).
    using Settle = std::function<void(const QString &path)>;
    // Brings the bytes of the file at path onto the disk: 0 once done, else the system's error.
    using Sync = std::function<int(const QString &path)>;

    // What a start did with the restore staged.
    struct Outcome
    {
        enum Kind {
            NothingStaged,
            Applied,
            // A step failed: the set waits, staged whole, for a later start.
            Waiting,
            // A file put in place failed the check: the set lies under its refused names, the
            // databases are those the client had.
            Refused,
            // A step failed and the files could not all go back: some live files are the set's,
            // some the client's, or missing. The journal stays, so that a later start that can
            // rename them ends the apply as this one would have.
            Unfinished,
        };
        Kind kind = NothingStaged;
        // Waiting, Unfinished: the system's error (errno) of the step that failed, 0 where it is
        // not known, and the file it failed at.
        int error = 0;
        QString path;
        // Refused: the files of the set where they lie now.
        QStringList refusedAs;
    };

    // When what lies beside a live file cannot go, or a staged file cannot take the live
    // file's place, every file of the set goes back to its staged name and the set-aside files
    // return: the set waits whole for a later start. When a file put in place fails check,
    // every file of the set goes to its staged name followed by the stamp
    // ("sys.kovbak.20240101120000") and the set-aside files return, so the client starts with
    // the databases it had. Where the files cannot all go back, the apply is unfinished and its
    // journal stays for a later start.
    // Every staged file is brought onto the disk (sync) before the first takes a live name: an
    // older build left its staged files without. One that cannot be leaves the set staged whole,
    // as do a copy of a committed set that cannot take its staged name and a journal that cannot
    // be written. Says what it did, and where a step failed, with the system's error.
    static Outcome apply(const QString &programFolder, const QDateTime &now, const Check &check,
                         const Settle &settle, const Rename &rename = defaultRename(),
                         const Sync &sync = defaultSync());

    // rename(2) without replacing a file (RENAME_NOREPLACE, or a second name and the first
    // removed where the file system has no such rename, or a rename after a look that the name
    // is free where it has no second names either), then the folder brought onto the disk.
    static Rename defaultRename();
    // DurableFile::sync.
    static Sync defaultSync();
};
