// A disk as some FUSE and network file systems show it: every file under the same number, each
// with one name. Put in LD_PRELOAD.

#include <dlfcn.h>
#include <sys/stat.h>

namespace {

template <typename Status>
int alike(int result, Status *status)
{
    if (result == 0) {
        status->st_ino = 1;
        status->st_nlink = 1;
    }
    return result;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int lstat(const char *path, struct stat *status)
{
    static const auto real = reinterpret_cast<int (*)(const char *, struct stat *)>(::dlsym(RTLD_NEXT, "lstat"));
    return alike(real(path, status), status);
}

extern "C" __attribute__((visibility("default"))) int lstat64(const char *path, struct stat64 *status)
{
    static const auto real = reinterpret_cast<int (*)(const char *, struct stat64 *)>(::dlsym(RTLD_NEXT, "lstat64"));
    return alike(real(path, status), status);
}
