#include "platform/posix/PosixProcessors.h"

#include <sched.h>
#include <unistd.h>

namespace lumetra::posix {

int32_t processorCount()
{
    // The affinity mask, not the machine's total: containers and taskset limit it.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0)
            return count;
    }
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int32_t>(online) : 1;
}

} // namespace lumetra::posix
