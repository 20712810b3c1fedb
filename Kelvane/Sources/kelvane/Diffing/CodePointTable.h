#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kelvane {

// A small value per code point, `Compute`'s result. Those below `limit` (the
// first three planes, where nearly all text lies) are worked out 256 at a
// time on first use and kept as bytes; the rest are computed each time.
// Threads may share one table: two filling a page at once write the same
// values.
template <std::uint8_t (*Compute)(std::int32_t)>
class CodePointTable {
public:
    static constexpr std::int32_t limit = 0x30000;

    std::uint8_t operator[](std::int32_t c) {
        if (c < 0 || c >= limit) return Compute(c);
        const auto page = static_cast<std::size_t>(c) >> 8;
        if (!ready_[page].load(std::memory_order_acquire)) {
            for (std::size_t at = page << 8; at < (page + 1) << 8; ++at) {
                values_[at].store(Compute(static_cast<std::int32_t>(at)), std::memory_order_relaxed);
            }
            ready_[page].store(true, std::memory_order_release);
        }
        return values_[static_cast<std::size_t>(c)].load(std::memory_order_relaxed);
    }

private:
    std::array<std::atomic<std::uint8_t>, limit> values_{};
    std::array<std::atomic<bool>, limit / 256> ready_{};
};

}  // namespace kelvane
