#pragma once

#include <QString>

#include <atomic>
#include <vector>

// The folder of one task's files for the user while they are written: ".kovwork-" and 8 random
// hexadecimal digits, made afresh inside the folder the files are meant for (a name that exists
// is never taken) and holding "1.part", "2.part", … So a task never opens a file of the user's
// for writing, and a task that is killed leaves nothing that looks like a result. Whole files
// move out to their final names (publish(), publishFree()); a file they replace is kept here as
// "N.kept" until the task ends, so that undo() can put it back; whatever is left goes with the
// object.
//
// The task holds a lock on its folder while it lives; clearAbandoned(), which every task runs
// before it makes its own, removes the working folders whose task is gone.
//
// What a killed task can leave besides its working files:
// - killed inside publish() with hard links: the final name holds the user's file or the whole
//   new one, and "N.kept" is a second name of the user's file;
// - killed inside publish() where links are refused, between moving the user's file aside and
//   moving the new one in: the final name is missing and the user's file is "N.kept";
// - killed inside publishFree() where a name is reserved (see there): an empty file under the
//   final name;
// - killed between two publications or after the last: the files published so far under their
//   final names, the files they replaced as "N.kept".
// clearAbandoned() removes only the "N.part" files, so a folder holding a kept file stays.
class WorkingFolder
{
public:
    // The calls that take a name without replacing what is there, which some file systems
    // (exFAT through FUSE) refuse: rename(2) with RENAME_NOREPLACE and link(2). Each returns 0 or
    // -1 with errno set; a null one is the system's own.
    struct NameCalls
    {
        int (*renameNoReplace)(const char *from, const char *to) = nullptr;
        int (*link)(const char *from, const char *to) = nullptr;
    };
    // For tests: the calls every working folder makes from then on; {} restores the system's.
    // Set while no task runs.
    static void setNameCalls(const NameCalls &calls);

    // Clears the abandoned working folders of folder, then makes this task's one there.
    explicit WorkingFolder(const QString &folder);
    // Removes the folder and what is still in it, but for a replaced file undo() could not put
    // back (the folder stays then).
    ~WorkingFolder();

    WorkingFolder(const WorkingFolder &) = delete;
    WorkingFolder &operator=(const WorkingFolder &) = delete;

    // A new name for a working file, from any thread; empty when the folder could not be made,
    // so that creating the file fails.
    QString newFile();

    // The publications and undo() run on the task's thread, one at a time.

    // Moves the whole file from to finalPath, replacing a file of that name (never a folder).
    // The final name holds either the file before or the whole new one, except where hard links
    // are refused: there the file before moves aside first, and the name is missing until the
    // new one moves in.
    bool publish(const QString &from, const QString &finalPath);
    // Moves the whole file from to finalPath or, when that name is taken, to the first free
    // one of finalPath with " (2)", " (3)", … before its ".txt"; never replaces a file. The
    // path it took, or an empty text when it could not move.
    QString publishFree(const QString &from, const QString &finalPath);
    // Takes back every publication, the last first: each replaced file returns under its name,
    // each file published where there was none is removed.
    void undo();

    // Removes the working folders in folder that no running task holds and that have not
    // changed for a minute (one just made may not be locked yet), with the working files in
    // them; anything else stays.
    static void clearAbandoned(const QString &folder);

private:
    // A final name a publication took, and where the file it replaced is kept (empty: it
    // replaced none).
    struct Published
    {
        QByteArray finalPath;
        QByteArray kept;
    };

    // A new name in the folder with the ending; empty when the folder could not be made.
    QString newName(const QLatin1String &ending);

    QString m_path;
    int m_lock = -1;
    std::atomic_int m_files{0};
    std::vector<Published> m_published;
    // Replaced files undo() could not put back: they stay in the folder.
    std::vector<QByteArray> m_stranded;
};
