// The processors on Linux, through the scheduler's calls; other systems leave threads where
// their scheduler puts them.
#include "system/processors.hpp"

#if defined(__linux__)
#include <sched.h>
#endif

namespace quarlow::system::processors {

#if defined(__linux__)

int current() {
    return ::sched_getcpu();
}

void move_off(int processor) {
    if (processor < 0 || processor >= CPU_SETSIZE || ::sched_getcpu() != processor) {
        return;
    }
    cpu_set_t allowed;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2) {
        return;
    }
    cpu_set_t others = allowed;
    CPU_CLR(processor, &others);
    // Only the calling thread's set changes (0 is the caller); each call moves it at once.
    if (::sched_setaffinity(0, sizeof others, &others) == 0) {
        (void)::sched_setaffinity(0, sizeof allowed, &allowed);
    }
}

#else

int current() {
    return -1;
}

void move_off(int) {}

#endif

} // namespace quarlow::system::processors
