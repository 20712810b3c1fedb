#include <kelvane/Extensions/HugePages.h>

#include <cstdint>

#include <sys/mman.h>

namespace kelvane {

void adviseHugePages(void* data, std::size_t size) noexcept {
    constexpr std::uintptr_t hugePage = std::uintptr_t{2} << 20;
    if (size < hugePage) return;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (start + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t end = (start + size) & ~(hugePage - 1);
    // Only advice: where the kernel has no huge pages, nothing changes.
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace kelvane
