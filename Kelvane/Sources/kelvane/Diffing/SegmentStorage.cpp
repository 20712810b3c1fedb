/*
 * Keeps texts and segment ends behind 32-bit offsets. Copied texts and adopted mappings share one
 * offset space: each chunk or mapping takes a range starting at the next free place boundary, and
 * `places_` records how to turn offsets there into addresses. `end_` and `chunkEnd_` bound the
 * free rest of the last chunk; adding a chunk, adopting and trimming all reset them. Segment ends
 * live apart in `bounds_`, with offsets counted in slots. The appending methods take no lock; only
 * the reference count is atomic.
 */
#include <kelvane/Diffing/SegmentStorage.h>

#include <kelvane/Extensions/PagePopulation.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

namespace kelvane {

SegmentStorage* SegmentStorage::create(std::size_t textCapacity) {
    auto* storage = new SegmentStorage();
    // Only remembered here: the first copied text allocates the chunk, larger if that text needs
    // it.
    storage->firstChunk_ = textCapacity;
    return storage;
}

void SegmentStorage::retain(const SegmentStorage* storage, std::size_t count) noexcept {
    if (storage && count) storage->references_.fetch_add(count, std::memory_order_relaxed);
}

void SegmentStorage::release(const SegmentStorage* storage) noexcept { release(storage, 1); }

void SegmentStorage::release(const SegmentStorage* storage, std::size_t count) noexcept {
    // `fetch_sub` returns the count before the subtraction, so equality means these were the last
    // references. Acquire-release ordering makes what other holders did before releasing visible
    // to the delete.
    if (storage && count && storage->references_.fetch_sub(count, std::memory_order_acq_rel) == count) delete storage;
}

std::uint32_t SegmentStorage::appendText(std::string_view text) {
    // Any offset reads an empty text back.
    if (text.empty()) return 0;
    textSize_ += text.size();
    // Only the latest mapping is checked; a text lying in an earlier one is copied.
    if (!mappings_.empty() && mappings_.back()->holds(text.data(), text.size())) {
        return static_cast<std::uint32_t>(mappedStart_ + static_cast<std::size_t>(text.data() - mappings_.back()->data()));
    }
    if (chunkEnd_ - end_ < text.size()) addChunk(text.size());
    const auto offset = static_cast<std::uint32_t>(end_);
    std::memcpy(chunks_.back().data() + (end_ - lastChunkStart_), text.data(), text.size());
    end_ += text.size();
    return offset;
}

bool SegmentStorage::adopt(std::shared_ptr<const FileMapping> mapping) {
    constexpr std::size_t place = std::size_t{1} << placeBits;
    const std::size_t start = (end_ + place - 1) / place * place;
    // The 1 lets a range end at exactly 2^32, as its last offset still fits 32 bits.
    if (!mapping || start + mapping->room() > std::size_t{std::numeric_limits<std::uint32_t>::max()} + 1) return false;
    const std::size_t lastPlace = (start + mapping->room() - 1) >> placeBits;
    if (places_.size() <= lastPlace) places_.resize(lastPlace + 1, 0);
    for (std::size_t p = start >> placeBits; p <= lastPlace; ++p) {
        // With `start` taken off here, `text` can add the whole offset: for `start` 2097152,
        // offset 2097162 reads byte 10. Unsigned wraparound cancels out if the address is below
        // `start`.
        places_[p] = reinterpret_cast<std::uintptr_t>(mapping->data()) - start;
    }
    // Texts copied from now on go into chunks past the mapping's room.
    end_ = chunkEnd_ = start + mapping->room();
    mappedStart_ = start;
    mappings_.push_back(std::move(mapping));
    return true;
}

void SegmentStorage::addChunk(std::size_t minimum) {
    constexpr std::size_t place = std::size_t{1} << placeBits;
    // The first chunk as the creator asked; then doubling up to a place's size.
    const std::size_t size = chunks_.empty()
                                 ? std::max(firstChunk_, minimum)
                                 : std::max({std::min(2 * chunks_.back().size, place), minimum, std::size_t{4096}});
    const std::size_t start = (end_ + place - 1) / place * place;
    // Offsets are 32 bits; a parse starts a new storage long before that.
    if (start + size > std::size_t{std::numeric_limits<std::uint32_t>::max()} + 1) {
        throw std::length_error("diff text storage is full");
    }
    // Growing the vector moves the `Chunk` objects but not their bytes, so addresses in `places_`
    // stay valid.
    Chunk& chunk = chunks_.emplace_back(makeChunk(size));
    lastChunkStart_ = start;
    // Texts fill a chunk from its start; one past half full is trimmed.
    populatePages(chunk.data(), size);
    const std::size_t lastPlace = (start + size - 1) >> placeBits;
    if (places_.size() <= lastPlace) places_.resize(lastPlace + 1, 0);
    for (std::size_t p = start >> placeBits; p <= lastPlace; ++p) {
        places_[p] = reinterpret_cast<std::uintptr_t>(chunk.data()) - start;
    }
    end_ = start;
    chunkEnd_ = start + size;
}

void SegmentStorage::trimLastChunk() {
    if (chunks_.empty()) return;
    Chunk& last = chunks_.back();
    const std::size_t start = lastChunkStart_;
    // Texts go past a mapping taken after it: the chunk is no longer the last.
    if (chunkEnd_ != start + last.size) return;
    const std::size_t used = end_ - start;
    // Of a chunk of 8192 bytes, 3000 used are moved, 5000 used stay.
    if (used == 0 || used > last.size / 2) return;
    Chunk exact = makeChunk(used);
    std::memcpy(exact.data(), last.data(), used);
    last = std::move(exact);
    // `chunkEnd_` must still be the old end here, so that places wholly past the texts are zeroed:
    // a 5 MB chunk at offset 0 with 1 MB used keeps place 0 and clears 1 and 2.
    for (std::size_t p = start >> placeBits; p < places_.size() && p << placeBits < chunkEnd_; ++p) {
        places_[p] = (p << placeBits) < end_ ? reinterpret_cast<std::uintptr_t>(last.data()) - start : 0;
    }
    chunkEnd_ = end_;
}

std::uint32_t SegmentStorage::appendBound(std::uint32_t end, bool highlighted, bool wide) {
    if (bounds_.size() + 2 > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("diff bound storage is full");
    const auto offset = static_cast<std::uint32_t>(bounds_.size());
    std::uint16_t slots[2];
    // `encodeBound` masks without checking, so a narrow `end` above 0x7fff would lose its high
    // bits.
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

DeferredWordDiff& SegmentStorage::deferWordDiffs(DeferredWordDiff::Work work) {
    if (deferred_) throw std::logic_error("a storage defers its word differences once");
    deferred_ = std::make_unique<DeferredWordDiff>(work);
    return *deferred_;
}

std::uint32_t SegmentStorage::boundEnd(std::uint32_t offset, std::size_t i, bool wide) const {
    if (!wide) return bounds_[offset + i] & 0x7fffu;
    // The index counts segments, not slots, so all ends of a line must share one width.
    const std::size_t at = offset + 2 * i;
    return (static_cast<std::uint32_t>(bounds_[at] & 0x7fffu) << 16) | bounds_[at + 1];
}

bool SegmentStorage::boundHighlighted(std::uint32_t offset, std::size_t i, bool wide) const {
    // In a wide end only the first slot carries the mark: 100000 is stored as 1 and 0x86a0, whose
    // top bit is part of the value.
    return (bounds_[offset + (wide ? 2 * i : i)] & 0x8000u) != 0;
}

}  // namespace kelvane
