// Asks after a process as when its number ends and is given to a new process between two asks:
// kill(pid, 0) of the number KOV_ENDED_NUMBER names answers ESRCH the first time, and
// truly after. Put in LD_PRELOAD.

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <dlfcn.h>

extern "C" __attribute__((visibility("default"))) int kill(pid_t pid, int signal)
{
    static std::atomic_bool asked{false};
    static const char *const ended = std::getenv("KOV_ENDED_NUMBER");
    if (signal == 0 && ended && pid == pid_t(std::atoll(ended)) && !asked.exchange(true)) {
        errno = ESRCH;
        return -1;
    }
    static const auto real = reinterpret_cast<int (*)(pid_t, int)>(::dlsym(RTLD_NEXT, "kill"));
    return real(pid, signal);
}
