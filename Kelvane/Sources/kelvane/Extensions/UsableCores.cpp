/*
 * Counts the cores in the calling thread's affinity mask, else the hardware's, where an unknown
 * count of 0 becomes 1.
 */
#include <kelvane/Extensions/UsableCores.h>

#include <algorithm>

#include <sched.h>

namespace kelvane {

std::size_t usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return static_cast<std::size_t>(CPU_COUNT(&set));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace kelvane
