// flock(2) as where the file system takes no locks (a network home whose lock service does not
// answer): every call fails with ENOLCK. Put first in LD_PRELOAD.

#include <cerrno>

extern "C" __attribute__((visibility("default"))) int flock(int, int)
{
    errno = ENOLCK;
    return -1;
}
