#pragma once

#include "Core/Utilities/IndexRange.h"

#include <optional>

namespace nemora {

// One stretch of a line table's rows in the layout that keeps panes scrolling
// in step: a hunk's rows, or a gap between hunks (no id). A pane's segments
// are in row order and cover its rows without overlap; the n-th gap of one
// pane matches the n-th gap of every pane showing the same text.
struct HunkSegment {
    using RowRange = IndexRange;

    std::optional<int> hunkID;  // none for a gap
    RowRange rowRange;

    friend bool operator==(const HunkSegment&, const HunkSegment&) = default;
};

}  // namespace nemora
