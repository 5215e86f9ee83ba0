#pragma once

#include "kovwin_global.h"

#include <QString>

#include <memory>

class QLockFile;

// A named lock that one process of the user holds at a time, standing in for a named mutex:
// the lock file "<name>.lock" in the user's configuration folder "Halvane" (~/.config/Halvane),
// which is made 0700 so that no other local user can create it first or take the lock. A lock
// left behind by a process that ended is taken over, also one whose file it left empty. The
// lock is held until the object is destroyed.
class KOVWIN_EXPORT SingleInstanceLock
{
public:
    enum Result {
        Acquired,     // this object now holds the lock
        HeldElsewhere,// another live process (or another object of this one) holds it
        Failed        // the lock file cannot be created at all (the folder is another user's
                      // or cannot be made, a folder in the file's place)
    };

    explicit SingleInstanceLock(const QString &name);
    ~SingleInstanceLock();

    // Tries once, without waiting. Calling it again while holding the lock gives Acquired.
    Result tryLock();
    bool isLocked() const;

    // The lock file of a name, in the user's configuration folder "Halvane".
    static QString lockFilePath(const QString &name);

private:
    // Takes over a lock file that names no holder when no live process holds it.
    bool takeOverUnnamedLock();

    QString m_path;
    std::unique_ptr<QLockFile> m_file;

    Q_DISABLE_COPY(SingleInstanceLock)
};
