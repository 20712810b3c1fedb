#pragma once

#include "Core/Utilities/IndexRange.h"

#include <optional>

namespace nemora {

// One stretch of a line table's rows in the layout that keeps panes scrolling
// in step: a hunk's rows, or a gap between hunks (no id). A pane's segments
// are in row order and cover its rows without overlap.
struct HunkSegment {
    std::optional<int> hunkID;
    IndexRange rowRange;

    friend bool operator==(const HunkSegment&, const HunkSegment&) = default;
};

}  // namespace nemora
