#pragma once

#include <cstdint>

namespace kelvane {

// A snapshot of the cache's counters. `currentSize` counts entries;
// `memoryUsage` is the sum of their estimated sizes.
struct CacheStats {
    std::int64_t hits = 0;
    std::int64_t misses = 0;
    std::int64_t evictions = 0;
    std::int64_t currentSize = 0;
    std::int64_t memoryUsage = 0;

    friend bool operator==(const CacheStats&, const CacheStats&) = default;
};

}  // namespace kelvane
