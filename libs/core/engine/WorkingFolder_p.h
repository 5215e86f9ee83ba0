#pragma once

#include <QString>

#include <atomic>

// The folder of one task's files for the user while they are written: ".kovwork-" and 8 random
// hexadecimal digits, made afresh inside the folder the files are meant for (a name that exists
// is never taken) and holding "1.part", "2.part", … So a task never opens a file of the user's
// for writing, and a task that is killed leaves nothing that looks like a result. Whole files
// move out to their final names (publish(), publishFree()); whatever is left goes with the object.
//
// The task holds a lock on its folder while it lives; clearAbandoned(), which every task runs
// before it makes its own, removes the working folders whose task is gone.
class WorkingFolder
{
public:
    // Clears the abandoned working folders of folder, then makes this task's one there.
    explicit WorkingFolder(const QString &folder);
    // Removes the folder and what is still in it.
    ~WorkingFolder();

    WorkingFolder(const WorkingFolder &) = delete;
    WorkingFolder &operator=(const WorkingFolder &) = delete;

    // A new name for a working file, from any thread; empty when the folder could not be made,
    // so that creating the file fails.
    QString newFile();

    // Moves the whole file from to finalPath, replacing a file of that name.
    static bool publish(const QString &from, const QString &finalPath);
    // Moves the whole file from to finalPath or, when that name is taken, to the first free
    // one of finalPath with " (2)", " (3)", … before its ".txt"; never replaces a file. The
    // path it took, or an empty text when it could not move.
    static QString publishFree(const QString &from, const QString &finalPath);

    // Removes the working folders in folder that no running task holds and that have not
    // changed for a minute (one just made may not be locked yet), with the working files in
    // them; anything else stays.
    static void clearAbandoned(const QString &folder);

private:
    QString m_path;
    int m_lock = -1;
    std::atomic_int m_files{0};
};
