#include <kelvane/Extensions/PagePopulation.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace kelvane {

namespace {

#ifdef MADV_POPULATE_WRITE
constexpr int populateWrite = MADV_POPULATE_WRITE;
#else
constexpr int populateWrite = 23;
#endif

// Cleared once the kernel refuses the advice, so later buffers skip the call.
std::atomic<bool> populationWorks{true};

}  // namespace

void populatePages(void* data, std::size_t size) noexcept {
    // A few pages fault in for less than the call costs.
    constexpr std::size_t smallest = std::size_t{64} << 10;
    if (size < smallest || !populationWorks.load(std::memory_order_relaxed)) return;
    static const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (start + pageSize - 1) & ~(pageSize - 1);
    const std::uintptr_t end = (start + size) & ~(pageSize - 1);
    if (end <= begin) return;
    if (::madvise(reinterpret_cast<void*>(begin), end - begin, populateWrite) != 0 && errno == EINVAL) {
        populationWorks.store(false, std::memory_order_relaxed);
    }
}

}  // namespace kelvane
