#pragma once

#include <QByteArray>
#include <QtGlobal>

// What tells a task's published file from any other file under its name: its size and the
// digest (SHA-1) of its content, and, on a file system that keeps them (stable), its inode and
// the change time read right after it took the name. No tool sets a change time back, so an
// edit in place that keeps the modification time (touch -r, cp -p) is seen; FAT and exFAT,
// through FUSE or not, give a file another inode across a remount or even a rename and keep no
// change time, so there the size and the digest alone tell (FileSystemKind).
class FileIdentity
{
public:
    qint64 size = -1;
    // Hexadecimal SHA-1 of the content.
    QByteArray digest;
    // 0: not known.
    qulonglong inode = 0;
    // The change time, in nanoseconds, after the file took its name; 0: not known (the task
    // was killed before it could tell).
    qint64 changed = 0;

    // Reads size, digest and inode of the regular file at path (a link is not followed);
    // false when there is none or it cannot be read.
    static bool read(const QByteArray &path, FileIdentity &identity);
    // The same, the digest of its content given (taken of the bytes as they were written):
    // the file is not read.
    static bool read(const QByteArray &path, const QByteArray &digest, FileIdentity &identity);
    // Whether path holds this file: a regular file (not followed) of the size whose inode is
    // the recorded one where stable, and whose change time is the recorded one or, where that
    // is not known, not stable or differs, whose digest is. Reads the file only then.
    bool heldAt(const QByteArray &path, bool stable) const;
    // The change time of the file at path (not followed), 0 when there is none.
    static qint64 changedAt(const QByteArray &path);

private:
    // The digest of what fd holds from its start; empty when it cannot be read.
    static QByteArray digestOf(int fd);
};
