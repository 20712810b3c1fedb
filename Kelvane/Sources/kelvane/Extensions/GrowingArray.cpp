#include <kelvane/Extensions/GrowingArray.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace kelvane::growing_array {

namespace {

std::size_t wholePages(std::size_t bytes) {
    static const auto pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    if (bytes > SIZE_MAX - pageSize) throw std::bad_alloc();
    return (bytes + pageSize - 1) / pageSize * pageSize;
}

}  // namespace

void* resize(void* data, std::size_t& bytes, std::size_t wanted) {
    if (wanted <= bytes) return data;
    if (wanted < mappedFrom) {
        void* grown = std::realloc(data, wanted);
        if (!grown) throw std::bad_alloc();
        bytes = wanted;
        return grown;
    }
    // A mapping grows fourfold: its unused pages cost nothing until touched,
    // and each move of a mapping rewrites all its page table entries.
    const std::size_t size = wholePages(bytes >= mappedFrom ? std::max(wanted, bytes * 4) : wanted);
    void* grown = bytes >= mappedFrom ? ::mremap(data, bytes, size, MREMAP_MAYMOVE)
                                      : ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (grown == MAP_FAILED) throw std::bad_alloc();
    if (bytes < mappedFrom) {
        if (bytes > 0) std::memcpy(grown, data, bytes);
        std::free(data);
    }
    bytes = size;
    return grown;
}

void release(void* data, std::size_t bytes) noexcept {
    if (bytes >= mappedFrom) {
        ::munmap(data, bytes);
    } else {
        std::free(data);
    }
}

}  // namespace kelvane::growing_array
