#include <kelvane/Extensions/GrowingArray.h>
#include <kelvane/Extensions/PagePopulation.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace kelvane::growing_array {

namespace {

constexpr std::size_t hugePage = std::size_t{2} << 20;

void* mapFresh(std::size_t size) {
    void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    return block;
}

// A block of megabytes starts on a 2 MB boundary, so the room made resident
// in it can be huge pages (see `populate`), and a block moved into a larger
// one keeps them, as both ends are aligned.
void* mapOnHugePages(std::size_t size) {
    if (size > SIZE_MAX - hugePage) throw std::bad_alloc();
    auto* wide = static_cast<char*>(mapFresh(size + hugePage));
    const auto start = reinterpret_cast<std::uintptr_t>(wide);
    auto* aligned = reinterpret_cast<char*>((start + hugePage - 1) & ~std::uintptr_t{hugePage - 1});
    if (aligned > wide) ::munmap(wide, static_cast<std::size_t>(aligned - wide));
    const std::size_t after = static_cast<std::size_t>(wide + size + hugePage - (aligned + size));
    if (after > 0) ::munmap(aligned + size, after);
    return aligned;
}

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
    void* grown = size >= hugePage ? mapOnHugePages(size) : mapFresh(size);
    if (bytes >= mappedFrom) {
        // The old pages move in whole, table entries only: no byte is copied.
        if (::mremap(data, bytes, bytes, MREMAP_MAYMOVE | MREMAP_FIXED, grown) == MAP_FAILED) {
            ::munmap(grown, size);
            throw std::bad_alloc();
        }
    } else {
        if (bytes > 0) std::memcpy(grown, data, bytes);
        std::free(data);
    }
    bytes = size;
    return grown;
}

void populate(void* block, std::size_t blockBytes, std::size_t from, std::size_t to) noexcept {
    // Filling megabytes of fresh memory is mostly its page faults, and a
    // huge page takes one per 2 MB rather than one per 4 KB. Only the whole
    // 2 MB pages of the room asked for are advised, so no more becomes
    // resident than was asked. Only advice: where the kernel has no huge
    // pages, the room fills page by page.
    if (blockBytes >= hugePage && to >= hugePage) ::madvise(block, to / hugePage * hugePage, MADV_HUGEPAGE);
    populatePages(static_cast<char*>(block) + from, to - from);
}

void release(void* data, std::size_t bytes) noexcept {
    if (bytes >= mappedFrom) {
        ::munmap(data, bytes);
    } else {
        std::free(data);
    }
}

}  // namespace kelvane::growing_array
