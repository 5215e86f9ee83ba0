// Records, for LD_PRELOAD of a start, whether each file given another name had reached the disk
// (fdatasync or fsync of it succeeded) before: a line "synced <name>" or "unsynced <name>" a
// link made, appended to the file KOV_LINKS_RECORD names.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <utility>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex synced;
// Device and inode of each file synced.
std::set<std::pair<dev_t, ino_t>> syncedFiles;

template <typename Call>
Call next(const char *name)
{
    return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

void noteSynced(int fd, int result)
{
    struct stat status;
    if (result != 0 || ::fstat(fd, &status) != 0)
        return;
    const std::lock_guard<std::mutex> locker(synced);
    syncedFiles.insert({status.st_dev, status.st_ino});
}

} // namespace

extern "C" __attribute__((visibility("default"))) int fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    const int result = real(fd);
    noteSynced(fd, result);
    return result;
}

extern "C" __attribute__((visibility("default"))) int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    const int result = real(fd);
    noteSynced(fd, result);
    return result;
}

extern "C" __attribute__((visibility("default"))) int link(const char *from, const char *to)
{
    static const auto real = next<int (*)(const char *, const char *)>("link");
    struct stat status;
    bool wasSynced = false;
    if (::lstat(from, &status) == 0) {
        const std::lock_guard<std::mutex> locker(synced);
        wasSynced = syncedFiles.count({status.st_dev, status.st_ino}) > 0;
    }
    const int result = real(from, to);
    const int error = errno;
    const char *record = std::getenv("KOV_LINKS_RECORD");
    if (result == 0 && record) {
        if (FILE *file = std::fopen(record, "a")) {
            std::fprintf(file, "%s %s\n", wasSynced ? "synced" : "unsynced", to);
            std::fclose(file);
        }
    }
    errno = error;
    return result;
}
