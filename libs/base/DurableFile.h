#pragma once

#include <QByteArray>
#include <QString>

// Brings each step done to a file onto the disk before the next step begins, so that after a
// power loss the disk shows the steps in their order: a file's bytes before a name that points
// at them, a name given, taken or removed before whatever the next step writes (fsync(2) of the
// file, then of its folder). Blocks its thread for the disk's time; any thread. A step that
// fails leaves errno as the system set it there (ENOSPC, EROFS, EIO), whatever is undone after.
class DurableFile
{
public:
    // Brings the bytes and mode of the file at path onto the disk; false when that fails (a
    // write the disk refused shows here, as ENOSPC or EIO).
    static bool sync(const QString &path);
    // Brings the folder's names onto the disk: those given, taken and removed in it.
    static bool syncFolder(const QString &folder);
    // Writes content whole into the file at path, replacing what it held, and brings it onto
    // the disk. False, with nothing left at path, when a step fails.
    static bool write(const QString &path, const QByteArray &content);
    // Puts content at path in one step: written whole under temporary, then renamed over path,
    // whose folder is synced. path holds its earlier content or the new one, never a part. True
    // once the rename is done; false, temporary removed, when the new content cannot take its
    // place.
    static bool replace(const QString &path, const QByteArray &content, const QString &temporary);
    // rename(2): from takes the name to in one step, replacing a file there; then the folders
    // of both are synced. True when the rename is done.
    static bool rename(const QString &from, const QString &to);
    // Removes the file at path, then syncs its folder; true when nothing is left there.
    static bool remove(const QString &path);
};
