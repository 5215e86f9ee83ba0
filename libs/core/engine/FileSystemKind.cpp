#include "FileSystemKind_p.h"

#include <linux/magic.h>
#include <sys/vfs.h>

namespace {

constexpr long kZfsMagic = 0x2fc12fc1;
constexpr long kNtfsMagic = 0x5346544e;

// The kind of the file system of folder; 0 when it cannot be told.
long kindOf(const QByteArray &folder)
{
    struct statfs system;
    return ::statfs(folder.constData(), &system) == 0 ? long(system.f_type) : 0;
}

} // namespace

// The local file systems that keep inodes and change times.
bool FileSystemKind::keepsIdentityOfKind(long kind)
{
    switch (kind) {
    case EXT4_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case kZfsMagic:
        return true;
    default:
        return false;
    }
}

bool FileSystemKind::keepsIdentity(const QByteArray &folder)
{
    return keepsIdentityOfKind(kindOf(folder));
}

bool FileSystemKind::writtenHereAlone(const QByteArray &folder)
{
    return writtenHereAloneOfKind(kindOf(folder));
}

bool FileSystemKind::writtenHereAloneOfKind(long kind)
{
    if (keepsIdentityOfKind(kind))
        return true;
    switch (kind) {
    case RAMFS_MAGIC:
    case NILFS_SUPER_MAGIC:
    case REISERFS_SUPER_MAGIC:
    case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC:
    case kNtfsMagic:
        return true;
    default:
        return false;
    }
}
