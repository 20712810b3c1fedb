#pragma once

#include <kelvane/Diffing/DeferredWordDiff.h>
#include <kelvane/Extensions/FileMapping.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

// What the lines of one parse point into: their texts end to end, and the end
// offset of each word segment of the lines cut into several. Filled while one
// parse builds it, read-only once its lines are handed out; counted
// references keep it alive while any line points into it.
class SegmentStorage {
public:
    // A new storage with one reference, held by the caller.
    static SegmentStorage* create(std::size_t textCapacity = 0);
    static void retain(const SegmentStorage* storage, std::size_t count = 1) noexcept;
    static void release(const SegmentStorage* storage) noexcept;
    static void release(const SegmentStorage* storage, std::size_t count) noexcept;

    SegmentStorage(const SegmentStorage&) = delete;
    SegmentStorage& operator=(const SegmentStorage&) = delete;

    // Appends `text`; returns its offset. A text inside the mapping taken
    // last by `adopt` is not copied: its offset reads it where it lies.
    std::uint32_t appendText(std::string_view text);
    // Holds `mapping` for as long as this storage lives and reads the texts
    // in it in place. False, and nothing held, when the offsets left cannot
    // cover its room.
    bool adopt(std::shared_ptr<const FileMapping> mapping);
    // Gives back the unused end of the last chunk when it is most of it, by
    // moving the texts there into a chunk of their size. Not while anyone
    // reads a text.
    void trimLastChunk();
    // Appends one segment end (relative to the line's start); `wide` ends take
    // two slots. Returns the offset of the first slot.
    std::uint32_t appendBound(std::uint32_t end, bool highlighted, bool wide);
    // Appends slots encoded elsewhere with `encodeBound`; returns the offset of
    // the first.
    std::uint32_t appendBounds(const std::vector<std::uint16_t>& slots);
    // One segment end as the slots `appendBound` would store; returns how
    // many. Inline: the word highlighter encodes one per token.
    static std::size_t encodeBound(std::uint32_t end, bool highlighted, bool wide, std::uint16_t (&slots)[2]) {
        const std::uint16_t mark = highlighted ? 0x8000 : 0;
        if (!wide) {
            slots[0] = static_cast<std::uint16_t>(mark | (end & 0x7fff));
            return 1;
        }
        slots[0] = static_cast<std::uint16_t>(mark | ((end >> 16) & 0x7fff));
        slots[1] = static_cast<std::uint16_t>(end & 0xffff);
        return 2;
    }

    std::string_view text(std::uint32_t offset, std::uint32_t length) const {
        return {reinterpret_cast<const char*>(places_[offset >> placeBits] + offset), length};
    }
    // The end and highlight of segment `i` of a line whose ends start at `offset`.
    std::uint32_t boundEnd(std::uint32_t offset, std::size_t i, bool wide) const;
    bool boundHighlighted(std::uint32_t offset, std::size_t i, bool wide) const;
    // The same, of ends encoded one after another from `slots`.
    static std::uint32_t endIn(const std::uint16_t* slots, std::size_t i, bool wide) {
        if (!wide) return slots[i] & 0x7fffu;
        return (static_cast<std::uint32_t>(slots[2 * i] & 0x7fffu) << 16) | slots[2 * i + 1];
    }
    static bool highlightedIn(const std::uint16_t* slots, std::size_t i, bool wide) {
        return (slots[wide ? 2 * i : i] & 0x8000u) != 0;
    }

    // For the parser: word differences whose lines read them when first
    // asked (SegmentList::defer); made once, before any line is handed out.
    DeferredWordDiff& deferWordDiffs(DeferredWordDiff::Work work);
    DeferredWordDiff::Line deferredLine(std::uint32_t index) const { return deferred_->line(*this, index); }
    // Works out the deferred word differences not worked out yet.
    void workOutDeferred(std::size_t threads) const {
        if (deferred_) deferred_->workOutAll(*this, threads);
    }

    // Whether a line of this length can take part in the compact form at all.
    static constexpr std::uint32_t narrowLimit = 0x7fff;
    static constexpr std::uint32_t wideLimit = 0x7fffffff;
    // The bytes of text held, and the offset past the last of them.
    std::size_t textSize() const { return textSize_; }
    std::size_t textEnd() const { return end_; }
    // How much further than its length a text can push the end: a text that
    // does not fit the rest of a chunk starts a new chunk at the next place,
    // which may be a whole place long.
    static constexpr std::size_t chunkSlack = std::size_t{2} << 21;
    std::size_t boundSlots() const { return bounds_.size(); }

private:
    SegmentStorage() = default;
    void addChunk(std::size_t minimum);

    // Texts lie in chunks that never move, so a text can be read while more
    // are added, and the storage grows without copying. Each chunk starts at
    // an offset that is a multiple of 2 MB (a place); a text never crosses
    // from one chunk into the next. Chunks are plain pages: on a virtual
    // machine a fresh huge page can cost milliseconds to clear, more than the
    // faults of small pages it saves.
    static constexpr unsigned placeBits = 21;
    struct Chunk {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
        char* data() const { return bytes.get(); }
    };
    static Chunk makeChunk(std::size_t size) { return {std::make_unique_for_overwrite<char[]>(size), size}; }
    std::vector<Chunk> chunks_;
    // For each place, what to add to an offset in it to get its address.
    std::vector<std::uintptr_t> places_{0};
    std::size_t firstChunk_ = 0;
    std::size_t end_ = 0;
    std::size_t chunkEnd_ = 0;
    std::size_t lastChunkStart_ = 0;
    // Mappings whose texts are read in place; the last one's room starts at
    // offset `mappedStart_`.
    std::vector<std::shared_ptr<const FileMapping>> mappings_;
    std::size_t mappedStart_ = 0;

    // A line's ends: narrow ones are one slot (15 bits of offset, the top bit
    // the highlight); wide ones two (31 bits, the top bit of the first the
    // highlight). A deque grows without copying what it holds.
    std::size_t textSize_ = 0;
    std::deque<std::uint16_t> bounds_;
    std::unique_ptr<DeferredWordDiff> deferred_;
    mutable std::atomic<std::size_t> references_{1};
};

}  // namespace kelvane
