// Mode changes as where the file system refuses them (a folder mounted with bindfs
// --chmod-deny): every call fails with EPERM, whatever the mode asked. Put in LD_PRELOAD.

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

extern "C" __attribute__((visibility("default"))) int fchmod(int, mode_t)
{
    errno = EPERM;
    return -1;
}

extern "C" __attribute__((visibility("default"))) int chmod(const char *, mode_t)
{
    errno = EPERM;
    return -1;
}

extern "C" __attribute__((visibility("default"))) int fchmodat(int, const char *, mode_t, int)
{
    errno = EPERM;
    return -1;
}
