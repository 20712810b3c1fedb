#pragma once

#include <cstdint>

namespace kelvane {

// Lines added and removed, summed over the files of a change.
struct LineStats {
    std::int64_t added = 0;
    std::int64_t removed = 0;

    friend bool operator==(const LineStats&, const LineStats&) = default;
};

}  // namespace kelvane
