#include "ParallelFor_p.h"

#include <sched.h>

namespace {

// Below this many items starting threads costs more than it saves.
constexpr long long kParallelFrom = 50000;

} // namespace

int parallelWorkerCount()
{
    // The processors this process may run on (taskset narrows them), read once.
    static const int count = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        int cpus = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
        if (cpus <= 0)
            cpus = int(std::thread::hardware_concurrency());
        return cpus > 0 ? cpus : 1;
    }();
    return count;
}

int parallelWorkersFor(long long items)
{
    return items < kParallelFrom ? 1 : parallelWorkerCount();
}
