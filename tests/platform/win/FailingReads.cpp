// Opens as where a network file system fails them (a home mounted soft, whose server answers
// late): every open of another process's private turn file ("<lock>.turn.<pid>.XXXXXX") fails
// with EIO. Put in LD_PRELOAD.

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Whether path names a private turn file of a process other than this one.
bool isOthersPrivateTurnFile(const char *path)
{
    const char *turn = std::strstr(path, ".turn.");
    if (!turn)
        return false;
    const char *digits = turn + 6;
    const char *at = digits;
    long process = 0;
    for (; *at >= '0' && *at <= '9'; ++at)
        process = process * 10 + (*at - '0');
    return at != digits && *at == '.' && std::strlen(at + 1) == 6 && process != long(::getpid());
}

} // namespace

extern "C" __attribute__((visibility("default"))) int open(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    if (isOthersPrivateTurnFile(path)) {
        errno = EIO;
        return -1;
    }
    static const auto real = reinterpret_cast<int (*)(const char *, int, ...)>(::dlsym(RTLD_NEXT, "open"));
    return real(path, flags, mode);
}
