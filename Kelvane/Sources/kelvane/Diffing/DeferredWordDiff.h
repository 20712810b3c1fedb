#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace kelvane {

class SegmentStorage;

// The word differences of a big parse, left until a line of theirs is read.
// Most of a big diff's lines are never drawn or drawn much later, and git's
// bytes are read sooner without them. Pairs come in batches that each
// compare as a parse of their size would, so a batch gives the same segments
// whenever and on whichever thread it is worked out.
class DeferredWordDiff {
public:
    // Where one side's segment ends lie among its batch's slots; `cut` false
    // leaves the line one plain segment.
    struct Cut {
        bool cut = false;
        bool wide = false;
        std::uint32_t first = 0, count = 0;
    };
    // A compared pair: where its two texts lie in the storage.
    struct Pair {
        std::uint32_t oldOffset = 0, oldLength = 0, newOffset = 0, newLength = 0;
    };
    // A batch's pairs compared: their segment ends, and each side's cut.
    struct Result {
        std::vector<std::uint16_t> slots;
        std::vector<std::pair<Cut, Cut>> cuts;
    };
    // Works out one batch of pairs whose texts come to `bytes`.
    using Work = Result (*)(const SegmentStorage& storage, const std::vector<Pair>& pairs, std::size_t bytes);

    explicit DeferredWordDiff(Work work) : work_(work) {}
    DeferredWordDiff(const DeferredWordDiff&) = delete;
    DeferredWordDiff& operator=(const DeferredWordDiff&) = delete;

    // For the parser, before any line is handed out: the next batch. Returns
    // the index of its first pair; the sides of pair p read as lines 2p and
    // 2p + 1.
    std::uint32_t addBatch(std::vector<Pair> pairs, std::size_t bytes);
    std::uint32_t pairCount() const { return pairCount_; }

    // One side of a pair, its batch worked out first if no one has yet.
    struct Line {
        Cut cut;
        const std::uint16_t* slots = nullptr;
    };
    Line line(const SegmentStorage& storage, std::uint32_t index) const;
    // Works out every batch no one has yet, on up to `threads` threads.
    void workOutAll(const SegmentStorage& storage, std::size_t threads) const;

private:
    struct Batch {
        std::vector<Pair> pairs;
        std::size_t bytes = 0;
        std::uint32_t firstPair = 0;
        mutable std::once_flag once;
        mutable Result result;
    };
    const Batch& done(const SegmentStorage& storage, const Batch& batch) const;

    Work work_;
    std::deque<Batch> batches_;  // deque: a batch holds its once flag in place
    std::vector<std::uint32_t> firstPairs_;
    std::uint32_t pairCount_ = 0;
};

}  // namespace kelvane
