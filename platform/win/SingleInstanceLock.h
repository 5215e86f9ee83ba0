#pragma once

#include "kovwin_global.h"

#include <QString>

// A named lock that one process of the user holds at a time, standing in for a named mutex,
// in the user's configuration folder "Halvane" (~/.config/Halvane), which is made 0700 so that
// no other local user can create anything there first or take the lock. This build's starts
// take turns by the lock of "<name>.instance", a file that is never written and never removed,
// so that a start between a file's creation and its lock can never lose it to another; then
// they take "<name>.lock", the file a client of the build before holds in the layout of Qt's
// lock files (and removes at its end), and write their number into it for that build and for
// people reading it. A link or anything but a file of its own in that place is replaced, never
// written through. Where the file system takes no locks, a lock file naming a live process of
// the user counts as held, as it did for the build before, and one whom it names cannot be told
// (another user's, or one the start cannot read) as naming no one; a start then writes its own
// whole under a private name and links it into the place, so that of starts racing one alone
// holds, and one lock file naming no live holder is cleared at a time, by numbered turn files
// ("<name>.lock.turn.<n>") that are only ever linked into place, or replaced whole by one naming
// no one.
// The lock goes with its process, however that ends, or when the object is destroyed.
class KOVWIN_EXPORT SingleInstanceLock
{
public:
    enum Result {
        Acquired,     // this object now holds the lock
        HeldElsewhere,// another live process (or another object of this one) holds it
        Failed        // the lock files cannot be made at all (the folder is another user's
                      // or cannot be made, a folder in the place of "<name>.lock", a link
                      // in the place of "<name>.instance" that names no file, where locks
                      // work a "<name>.instance" or "<name>.lock" the start cannot open)
    };

    explicit SingleInstanceLock(const QString &name);
    ~SingleInstanceLock();

    // Tries once, without waiting. Calling it again while holding the lock gives Acquired.
    Result tryLock();
    bool isLocked() const;

    // The lock file of a name, in the user's configuration folder "Halvane".
    static QString lockFilePath(const QString &name);

    // For tests: a step every lock runs between opening "<name>.lock" (creating it, where there
    // was none) and locking it, once it holds "<name>.instance", and where the file system takes
    // no locks between reading a lock file that names no live holder and taking its place; null
    // for none.
    static void setBeforeLocking(void (*step)());
    // For tests: a step a start runs where the file system takes no locks once it has its turn
    // to clear a lock file naming no live holder, before it reads that file again; null for none.
    static void setBeforeClearing(void (*step)());
    // For tests: a step a start runs where the file system takes no locks between reading the
    // last turn file as naming no live start and linking its own at the next number; null for
    // none.
    static void setBeforePassing(void (*step)());
    // For tests: a step a start runs where the file system takes no locks and it finds no number
    // to follow the last turn file's, before each of its looks for other starts clearing; null for
    // none.
    static void setBeforeRecounting(void (*step)());
    // For tests: a step a start runs where the file system takes no locks between looking at a
    // file beside the lock (the lock file, a turn file, another start's private turn file) and
    // opening it to read whom it names, given its path; null for none.
    static void setBeforeReading(void (*step)(const char *path));

private:
    // Takes "<name>.lock" under the lock of "<name>.instance".
    Result lockHolderFile();
    // Takes "<name>.lock" where the file system takes no locks.
    Result takeHolderFileWithoutLocks();
    // Writes the holder's text into the file.
    void writeHolder();

    QString m_path;
    QString m_instancePath;
    bool m_folderMade = false;
    int m_instanceFd = -1;
    int m_fd = -1;

    Q_DISABLE_COPY(SingleInstanceLock)
};
