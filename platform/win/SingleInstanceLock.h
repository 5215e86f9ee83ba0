#pragma once

#include "kovwin_global.h"

#include <QString>

// A named lock that one process of the user holds at a time, standing in for a named mutex:
// the lock of the file "<name>.lock" in the user's configuration folder "Halvane"
// (~/.config/Halvane), which is made 0700 so that no other local user can create it first or
// take the lock. The file is never removed, so a start between the file's creation and its
// lock can never lose it to another start; it holds the holder's number (for people reading
// it) in the layout of Qt's lock files, which the build before held it by and which a client
// of that build, still running or started, reads. The lock goes with its process, however that
// ends, or when the object is destroyed.
class KOVWIN_EXPORT SingleInstanceLock
{
public:
    enum Result {
        Acquired,     // this object now holds the lock
        HeldElsewhere,// another live process (or another object of this one) holds it
        Failed        // the lock file cannot be made at all (the folder is another user's
                      // or cannot be made, a folder in the file's place)
    };

    explicit SingleInstanceLock(const QString &name);
    ~SingleInstanceLock();

    // Tries once, without waiting. Calling it again while holding the lock gives Acquired.
    Result tryLock();
    bool isLocked() const;

    // The lock file of a name, in the user's configuration folder "Halvane".
    static QString lockFilePath(const QString &name);

    // For tests: a step every lock runs between opening its file (creating it, where there was
    // none) and locking it; null for none.
    static void setBeforeLocking(void (*step)());

private:
    // Writes this process's number into the file, in the layout of Qt's lock files.
    void writeHolder();

    QString m_path;
    bool m_folderMade = false;
    int m_fd = -1;

    Q_DISABLE_COPY(SingleInstanceLock)
};
