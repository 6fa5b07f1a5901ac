#include "system.hpp"

#include <unistd.h>
#if defined(__linux__)
#include <sched.h>
#endif

namespace kestrow {

unsigned runnableProcessors()
{
#if defined(__linux__)
    // taskset and the like leave the program fewer processors than the machine has.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return static_cast<unsigned>(CPU_COUNT(&allowed));
#endif
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1u;
}

} // namespace kestrow
