/*
 * Keeps text and segment bounds in two growing buffers that are addressed by 32-bit offsets. Each
 * append returns the offset where its data starts, and readers pass that offset back to decode a
 * bound. A bound packs an end position and a highlight flag into one or two 16-bit slots, and the
 * slots do not record which form was used, so writer and reader must agree on it. A shared
 * reference count decides when the storage deletes itself.
 */
#include "Diffing/SegmentStorage.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

#include <sys/mman.h>

namespace kelvane {

SegmentStorage* SegmentStorage::create(std::size_t textCapacity) {
    auto* storage = new SegmentStorage();
    storage->text_.reserve(textCapacity);
    // Filling megabytes of fresh memory is mostly page faults; in huge pages
    // it takes one fault per 2 MB instead of one per 4 KB. Only the whole huge
    // pages inside the buffer are advised, so nothing else is touched.
    constexpr std::uintptr_t hugePage = std::uintptr_t{2} << 20;
    if (textCapacity >= 2 * hugePage) {
        const auto start = reinterpret_cast<std::uintptr_t>(storage->text_.data());
        // The start is rounded up and the end down to a 2 MB boundary. A 4 MB buffer starting 1 MB
        // past a boundary gives one whole page, from 1 MB to 3 MB into the buffer.
        const std::uintptr_t begin = (start + hugePage - 1) & ~(hugePage - 1);
        const std::uintptr_t end = (start + textCapacity) & ~(hugePage - 1);
        if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
    return storage;
}

void SegmentStorage::retain(const SegmentStorage* storage) noexcept {
    if (storage) storage->references_.fetch_add(1, std::memory_order_relaxed);
}

void SegmentStorage::release(const SegmentStorage* storage) noexcept {
    // The subtraction returns the earlier count, so 1 means this call dropped the last reference.
    // Its acquire-release order makes other threads' earlier use of the storage happen before the
    // delete.
    if (storage && storage->references_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete storage;
}

std::uint32_t SegmentStorage::appendText(std::string_view text) {
    // Offsets are 32 bits; a parse starts a new storage long before that.
    if (text_.size() + text.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("diff text storage is full");
    }
    const auto offset = static_cast<std::uint32_t>(text_.size());
    text_.append(text);
    return offset;
}

// The top bit of the first slot holds the highlight, which leaves 15 bits for a narrow end, so
// ends above 32767 need the wide form. A highlighted wide end of 70000 (0x11170) becomes 0x8001
// and 0x1170.
std::size_t SegmentStorage::encodeBound(std::uint32_t end, bool highlighted, bool wide, std::uint16_t (&slots)[2]) {
    const std::uint16_t mark = highlighted ? 0x8000 : 0;
    if (!wide) {
        slots[0] = static_cast<std::uint16_t>(mark | (end & 0x7fff));
        return 1;
    }
    slots[0] = static_cast<std::uint16_t>(mark | ((end >> 16) & 0x7fff));
    slots[1] = static_cast<std::uint16_t>(end & 0xffff);
    return 2;
}

std::uint32_t SegmentStorage::appendBound(std::uint32_t end, bool highlighted, bool wide) {
    // Room for two slots is checked before the form is known, so either one fits.
    if (bounds_.size() + 2 > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("diff bound storage is full");
    const auto offset = static_cast<std::uint32_t>(bounds_.size());
    std::uint16_t slots[2];
    const std::size_t count = encodeBound(end, highlighted, wide, slots);
    bounds_.insert(bounds_.end(), slots, slots + count);
    return offset;
}

std::uint32_t SegmentStorage::appendBounds(const std::vector<std::uint16_t>& slots) {
    if (bounds_.size() + slots.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("diff bound storage is full");
    }
    const auto offset = static_cast<std::uint32_t>(bounds_.size());
    bounds_.insert(bounds_.end(), slots.begin(), slots.end());
    return offset;
}

std::uint32_t SegmentStorage::boundEnd(std::uint32_t offset, std::size_t i, bool wide) const {
    if (!wide) return bounds_[offset + i] & 0x7fffu;
    // The offset counts slots, not bounds, so a wide bound i starts 2 * i slots further on. The
    // slots 0x8001 and 0x1170 give 65536 + 4464 = 70000 again.
    const std::size_t at = offset + 2 * i;
    return (static_cast<std::uint32_t>(bounds_[at] & 0x7fffu) << 16) | bounds_[at + 1];
}

bool SegmentStorage::boundHighlighted(std::uint32_t offset, std::size_t i, bool wide) const {
    return (bounds_[offset + (wide ? 2 * i : i)] & 0x8000u) != 0;
}

}  // namespace kelvane
