/*
 * Holds compared pairs in batches and runs the word comparison on a batch when first needed. Both
 * a single line read and the bulk run go through `done`, so they may overlap on threads without
 * working a batch out twice. Adding takes no lock and must be over before reading starts.
 */
#include <kelvane/Diffing/DeferredWordDiff.h>

#include <kelvane/Extensions/UsableCores.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <stdexcept>
#include <thread>
#include <utility>

namespace kelvane {

std::uint32_t DeferredWordDiff::addBatch(std::vector<Pair> pairs, std::size_t bytes) {
    // Keeps 2p + 1, a pair's second line index, within 32 bits.
    if (pairs.size() > (0x7fffffffu - pairCount_)) throw std::length_error("too many compared lines");
    const std::uint32_t first = pairCount_;
    Batch& batch = batches_.emplace_back();
    batch.pairs = std::move(pairs);
    batch.bytes = bytes;
    batch.firstPair = first;
    firstPairs_.push_back(first);
    pairCount_ += static_cast<std::uint32_t>(batch.pairs.size());
    return first;
}

const DeferredWordDiff::Batch& DeferredWordDiff::done(const SegmentStorage& storage, const Batch& batch) const {
    // Other callers wait here for the result; if the work throws, the flag stays unset and the
    // next caller tries again.
    std::call_once(batch.once, [&] { batch.result = work_(storage, batch.pairs, batch.bytes); });
    return batch;
}

DeferredWordDiff::Line DeferredWordDiff::line(const SegmentStorage& storage, std::uint32_t index) const {
    const std::uint32_t pair = index / 2;
    // With first pairs {0, 3}, index 7 is pair 3: the search ends past both, so batch 1, cut 0,
    // second side.
    const auto after = std::upper_bound(firstPairs_.begin(), firstPairs_.end(), pair);
    const Batch& batch = done(storage, batches_[static_cast<std::size_t>(after - firstPairs_.begin()) - 1]);
    const auto& cuts = batch.result.cuts[pair - batch.firstPair];
    return {index % 2 == 0 ? cuts.first : cuts.second, batch.result.slots.data()};
}

void DeferredWordDiff::workOutAll(const SegmentStorage& storage, std::size_t threads) const {
    std::atomic<std::size_t> next{0};
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto each = [&] {
        try {
            for (std::size_t b = next++; b < batches_.size(); b = next++) done(storage, batches_[b]);
        } catch (...) {
            // An exception leaving a thread would end the program, so the first is kept until all
            // have joined.
            const std::lock_guard lock(failureMutex);
            if (!failure) failure = std::current_exception();
        }
    };
    threads = std::min({threads, usableCores(), batches_.size()});
    std::vector<std::thread> helpers;
    try {
        for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(each);
    } catch (const std::system_error&) {
        // No thread to spare: this one does the rest.
    }
    each();
    for (auto& helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace kelvane
