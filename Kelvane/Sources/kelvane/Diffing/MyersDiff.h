#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvane {

// Myers' O(ND) difference of two sequences of symbols, in linear space
// (divide and conquer on the middle snake).
//
// The result is a shortest edit script as long as the search fits in
// `workBudget` steps. Beyond that the parts not yet resolved are reported as
// wholly removed and inserted, which is still a valid script: the bound keeps
// pathological inputs (long unrelated lines) from costing quadratic time.
class MyersDiff {
public:
    struct Result {
        std::vector<char> removed;   // per element of the old sequence
        std::vector<char> inserted;  // per element of the new sequence
        bool exact = true;           // false when the budget ran out
        std::size_t work = 0;        // steps spent, never more than the budget
    };

    // The search's buffers, kept between comparisons made one after another
    // (the word highlighter makes one per pair of lines).
    struct Workspace {
        std::vector<long> forward, backward;
        std::vector<std::size_t> pending;  // ranges still to split, four numbers each
    };

    static Result compare(std::span<const std::uint32_t> oldSymbols, std::span<const std::uint32_t> newSymbols,
                          std::size_t workBudget);
    // The same, into `result` and with `workspace`, reusing what they hold.
    static void compare(std::span<const std::uint32_t> oldSymbols, std::span<const std::uint32_t> newSymbols,
                        std::size_t workBudget, Result& result, Workspace& workspace);
};

}  // namespace kelvane
