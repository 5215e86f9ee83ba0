/*
 * Records what identifies a regular file, opened without following a link: its size, its inode and
 * a hexadecimal SHA-1 of its content. read() fills an identity by hashing the file, or from a
 * digest it is given. heldAt() checks a path against a recorded identity and hashes again only
 * when a recorded change time cannot vouch for the content. read() leaves changed at 0, and
 * changedAt() gives the value a caller stores there.
 */
#include "FileIdentity_p.h"

#include "Sha1Digest_p.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Read at a time for the digest.
constexpr size_t kChunk = 1 << 20;

qint64 changedNs(const struct stat &status)
{
    return qint64(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec;
}

// An open regular file at path, never through a link, nor blocking on a FIFO; -1 otherwise.
int openRegular(const QByteArray &path, struct stat &status)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO, and fstat on this descriptor judges the
    // very file that is later hashed.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool FileIdentity::read(const QByteArray &path, FileIdentity &identity)
{
    struct stat status;
    const int fd = openRegular(path, status);
    if (fd < 0)
        return false;
    identity.size = status.st_size;
    identity.inode = status.st_ino;
    identity.changed = 0;
    identity.digest = digestOf(fd);
    ::close(fd);
    return !identity.digest.isEmpty();
}

bool FileIdentity::read(const QByteArray &path, const QByteArray &digest, FileIdentity &identity)
{
    struct stat status;
    const int fd = openRegular(path, status);
    if (fd < 0)
        return false;
    ::close(fd);
    identity.size = status.st_size;
    identity.inode = status.st_ino;
    identity.changed = 0;
    identity.digest = digest;
    return !identity.digest.isEmpty();
}

bool FileIdentity::heldAt(const QByteArray &path, bool stable) const
{
    struct stat status;
    const int fd = openRegular(path, status);
    if (fd < 0)
        return false;
    // When stable is set, the recorded change time is 5 and the file's change time is 5, the
    // content is not read; with changed at 0 or another time, the content is hashed and compared.
    bool held = status.st_size == size && (!stable || status.st_ino == inode);
    // The change time spares the reading where it is the one recorded.
    if (held && !(stable && changed != 0 && changedNs(status) == changed))
        held = digestOf(fd) == digest;
    ::close(fd);
    return held;
}

qint64 FileIdentity::changedAt(const QByteArray &path)
{
    struct stat status;
    // Any failure gives 0, the same as not known.
    return ::lstat(path.constData(), &status) == 0 ? changedNs(status) : 0;
}

QByteArray FileIdentity::digestOf(int fd)
{
    Sha1Digest hash;
    std::vector<char> chunk(kChunk);
    off_t offset = 0;
    for (;;) {
        // EINTR is retried; any other error gives an empty digest, and a read of 0 bytes gives the
        // result.
        const ssize_t got = ::pread(fd, chunk.data(), chunk.size(), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return QByteArray();
        if (got == 0)
            return hash.hexResult();
        hash.addData(chunk.data(), got);
        offset += got;
    }
}
