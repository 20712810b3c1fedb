#pragma once

#include <optional>

namespace nemora {

// The rows of one hunk in a pane, or of the gap between two hunks. A pane's
// segments are in row order and cover its rows without overlap; the n-th gap
// of one pane matches the n-th gap of every pane showing the same text.
struct HunkSegment {
    // Half-open: lowerBound <= row < upperBound.
    struct RowRange {
        int lowerBound = 0;
        int upperBound = 0;
        friend bool operator==(const RowRange&, const RowRange&) = default;
    };

    std::optional<int> hunkID;  // none for a gap
    RowRange rowRange;

    bool isGap() const { return !hunkID.has_value(); }

    friend bool operator==(const HunkSegment&, const HunkSegment&) = default;
};

}  // namespace nemora
