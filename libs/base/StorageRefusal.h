#pragma once

#include <QString>

// Why the system refused to write a file, as the user is told it: no room on its disk, a folder
// or file it may not write (a read-only mount, no permission), or another fault of the disk.
class StorageRefusal
{
public:
    enum Cause { NoRoom, CannotWrite, DiskFault };

    Cause cause = DiskFault;
    // Absolute: the folder whose disk is full; the folder that cannot be written, or else the
    // file; the file at fault.
    QString where;

    // What the system's error (errno) at the file at path tells: ENOSPC and EDQUOT no room;
    // EROFS, EACCES and EPERM cannot write; any other a fault of the disk.
    static StorageRefusal ofError(int error, const QString &path);
    // A write to the file at path refused, the system's error unknown: a folder on a read-only
    // mount or that may not be written, or a file that may not be read or written, cannot be
    // written; a disk without LeastRoom bytes free has no room; else a fault of the disk.
    static StorageRefusal ofPlace(const QString &path);
    // A write to the file at path refused as read-only: where is its folder when that cannot be
    // written, else the file.
    static StorageRefusal cannotWrite(const QString &path);

    // Less room than this on a disk is none: a database write needs a page for its journal and
    // one for the file at least.
    static constexpr qint64 LeastRoom = 64 * 1024;
};
