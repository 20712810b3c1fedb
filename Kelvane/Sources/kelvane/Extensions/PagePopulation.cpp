#include <kelvane/Extensions/PagePopulation.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <utility>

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

// The whole pages inside [data, data + size), if they come to 64 KB or more.
std::pair<std::uintptr_t, std::uintptr_t> wholePagesInside(void* data, std::size_t size) {
    // A few pages cost less than the call.
    constexpr std::size_t smallest = std::size_t{64} << 10;
    if (size < smallest) return {0, 0};
    static const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (start + pageSize - 1) & ~(pageSize - 1);
    const std::uintptr_t end = (start + size) & ~(pageSize - 1);
    return end > begin ? std::pair{begin, end} : std::pair<std::uintptr_t, std::uintptr_t>{0, 0};
}

}  // namespace

void populatePages(void* data, std::size_t size) noexcept {
    if (!populationWorks.load(std::memory_order_relaxed)) return;
    const auto [begin, end] = wholePagesInside(data, size);
    if (end <= begin) return;
    if (::madvise(reinterpret_cast<void*>(begin), end - begin, populateWrite) != 0 && errno == EINVAL) {
        populationWorks.store(false, std::memory_order_relaxed);
    }
}

void releasePages(void* data, std::size_t size) noexcept {
    const auto [begin, end] = wholePagesInside(data, size);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

}  // namespace kelvane
