// A disk as a FAT or exFAT one mounted through FUSE shows it: a rename that must not replace a
// file fails with EINVAL, and a second name for a file (link(2)) with EPERM. Put in LD_PRELOAD.

#include <cerrno>

#include <dlfcn.h>
#include <stdio.h>
#include <unistd.h>

extern "C" __attribute__((visibility("default"))) int renameat2(int fromFolder, const char *from, int toFolder,
                                                                const char *to, unsigned int flags)
{
    if (flags != 0) {
        errno = EINVAL;
        return -1;
    }
    static const auto real =
        reinterpret_cast<int (*)(int, const char *, int, const char *, unsigned int)>(::dlsym(RTLD_NEXT, "renameat2"));
    return real(fromFolder, from, toFolder, to, flags);
}

extern "C" __attribute__((visibility("default"))) int link(const char *, const char *)
{
    errno = EPERM;
    return -1;
}

extern "C" __attribute__((visibility("default"))) int linkat(int, const char *, int, const char *, int)
{
    errno = EPERM;
    return -1;
}
