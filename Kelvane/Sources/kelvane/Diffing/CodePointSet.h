#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kelvane {

// The code points for which `Test` holds. Those of the first plane are looked
// up 256 at a time on first use and kept as bits, the rest are tested each
// time. Threads may share one set: two filling a page at once write the same bits.
template <bool (*Test)(std::int32_t)>
class CodePointSet {
public:
    bool contains(std::int32_t c) {
        if (c < 0 || c > 0xffff) return Test(c);
        const auto page = static_cast<std::size_t>(c) >> 8;
        if (!ready_[page].load(std::memory_order_acquire)) {
            for (std::size_t word = page * 4; word < page * 4 + 4; ++word) {
                std::uint64_t bits = 0;
                for (std::size_t bit = 0; bit < 64; ++bit) {
                    if (Test(static_cast<std::int32_t>(word * 64 + bit))) bits |= std::uint64_t{1} << bit;
                }
                bits_[word].store(bits, std::memory_order_relaxed);
            }
            ready_[page].store(true, std::memory_order_release);
        }
        return (bits_[static_cast<std::size_t>(c) >> 6].load(std::memory_order_relaxed) >> (c & 63)) & 1;
    }

private:
    std::array<std::atomic<std::uint64_t>, 1024> bits_{};
    std::array<std::atomic<bool>, 256> ready_{};
};

}  // namespace kelvane
