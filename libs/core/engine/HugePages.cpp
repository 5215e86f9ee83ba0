#include "HugePages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

constexpr char kTunables[] = "GLIBC_TUNABLES";
constexpr char kHugePageTunable[] = "glibc.malloc.hugetlb";
constexpr char kHugePageSetting[] = "glibc.malloc.hugetlb=1";
// GLIBC_TUNABLES's value before the restart (empty when it had none), for the restarted program.
constexpr char kEarlierTunables[] = "KOV_EARLIER_GLIBC_TUNABLES";

// Transparent huge pages are there and may be asked for ("always" or "madvise").
bool hugePagesAvailable()
{
    FILE *file = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (!file)
        return false;
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    return read && std::strstr(line, "[never]") == nullptr;
}

void restoreTunables(const char *earlier)
{
    if (*earlier != '\0')
        setenv(kTunables, earlier, 1);
    else
        unsetenv(kTunables);
    unsetenv(kEarlierTunables);
}

} // namespace

void HugePages::restartWithHugePages(char *argv[])
{
    if (const char *earlier = std::getenv(kEarlierTunables)) {
        // The restarted program: the allocator has read its tunables.
        restoreTunables(std::string(earlier).c_str());
        return;
    }
    const char *current = std::getenv(kTunables);
    const std::string tunables = current ? current : "";
    if (tunables.find(kHugePageTunable) != std::string::npos || !hugePagesAvailable())
        return;
    setenv(kEarlierTunables, tunables.c_str(), 1);
    const std::string wanted =
        tunables.empty() ? kHugePageSetting : tunables + ':' + kHugePageSetting;
    setenv(kTunables, wanted.c_str(), 1);
    // Started by its own path, not through /proc/self/exe, so the process keeps its name.
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0) {
        path[length] = '\0';
        execv(path, argv);
    }
    restoreTunables(tunables.c_str());
}
