#pragma once

#include <cstdint>
#include <string_view>

namespace kelvane {

// Commits on the local branch that its upstream lacks, and the reverse.
struct AheadBehind {
    std::int64_t ahead = 0;
    std::int64_t behind = 0;

    // Reads the two counts of "rev-list --left-right --count local...upstream";
    // anything but exactly two integers gives (0, 0).
    static AheadBehind parseLeftRightCount(std::string_view output);

    friend bool operator==(const AheadBehind&, const AheadBehind&) = default;
};

}  // namespace kelvane
