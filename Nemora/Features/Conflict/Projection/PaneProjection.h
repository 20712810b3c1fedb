#pragma once

#include "Core/Utilities/IndexRange.h"
#include "DesignSystem/Tables/HunkSegment.h"
#include <kelvane/Extensions/OrderedDictionary.h>
#include "Features/Conflict/Projection/ConflictRow.h"
#include "Features/Conflict/Projection/PaneRowChange.h"

#include <optional>
#include <vector>

namespace nemora {

// The rows of one conflict pane, with the row range of every hunk it shows.
struct PaneProjection {
    std::vector<ConflictRow> rows;
    kelvane::OrderedDictionary<int, IndexRange> hunkRanges;  // in row order
    std::optional<PaneRowChange> rowChange;  // the last per-hunk update; none after a full build

    // The pane's layout for scrolling in step: hunks and the gaps between them.
    std::vector<HunkSegment> hunkSegments() const;

    // Appends rows as the rows of `hunkID`.
    void append(std::vector<ConflictRow> hunkRows, int hunkID);
    // Replaces the rows of a hunk this pane shows, moves the later hunks'
    // ranges and records the change; a hunk the pane lacks changes nothing.
    void replaceRows(int hunkID, std::vector<ConflictRow> hunkRows);

    friend bool operator==(const PaneProjection&, const PaneProjection&) = default;
};

}  // namespace nemora
