#pragma once

#include <QByteArray>

// What the kind of the file system that holds a folder (statfs(2)) tells about its files.
//   kind                                         keeps identity   only this machine writes it
//   ext2/3/4, XFS, Btrfs, F2FS, tmpfs, ZFS       yes              yes
//   ramfs, NILFS2, ReiserFS                      no               yes
//   FAT (vfat, msdos), exFAT, NTFS (kernel)      no               yes
//   FUSE (an exFAT or NTFS stick, or a share     no               not known
//   through sshfs and the like)
//   NFS, CIFS/SMB, Ceph, 9P, AFS, Coda, OCFS2    no               no
//   any other (overlayfs among them)             no               not known
class FileSystemKind
{
public:
    // Whether it keeps inodes and change times, so that they tell a file: a remount or a rename
    // gives a file on FAT or exFAT another inode, and neither keeps a change time.
    static bool keepsIdentity(const QByteArray &folder);
    // Whether it is known that no other machine writes it: a local file system. A network or
    // cluster file system, FUSE (a share as well as a stick) or a kind not known may be
    // written by another machine too.
    static bool writtenHereAlone(const QByteArray &folder);
    // The same by the kind itself, statfs(2)'s f_type.
    static bool keepsIdentityOfKind(long kind);
    static bool writtenHereAloneOfKind(long kind);
};
