/*
 * Maps part of a file shared and read-only, and ties the mapping to a shared_ptr whose last holder
 * unmaps it.
 */
#include <kelvane/Extensions/FileMapping.h>

#include <cstdint>
#include <new>

#include <sys/mman.h>

namespace kelvane {

std::shared_ptr<const FileMapping> FileMapping::map(int fd, std::size_t offset, std::size_t room) noexcept {
    // Address space only: nothing is reserved or read until a page is touched.
    void* data = ::mmap(nullptr, room, PROT_READ, MAP_SHARED | MAP_NORESERVE, fd, static_cast<off_t>(offset));
    if (data == MAP_FAILED) return nullptr;
    auto* mapping = new (std::nothrow) FileMapping(static_cast<const char*>(data), room);
    // No object owns the mapping yet, so nothing else would unmap it.
    if (!mapping) {
        ::munmap(data, room);
        return nullptr;
    }
    try {
        return std::shared_ptr<const FileMapping>(mapping);
    } catch (const std::bad_alloc&) {
        return nullptr;  // the shared_ptr constructor has deleted it
    }
}

FileMapping::~FileMapping() { ::munmap(const_cast<char*>(data_), room_); }

bool FileMapping::holds(const char* text, std::size_t size) const {
    const auto start = reinterpret_cast<std::uintptr_t>(data_);
    const auto at = reinterpret_cast<std::uintptr_t>(text);
    // Subtracting instead of adding keeps a huge size from wrapping: in a room of 100, at 90, size
    // 10 fits and 11 does not.
    return at >= start && at - start <= room_ && size <= room_ - (at - start);
}

}  // namespace kelvane
