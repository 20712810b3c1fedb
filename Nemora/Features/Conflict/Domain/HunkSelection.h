#pragma once

#include "Core/Domain/Conflict/ConflictHunk.h"
#include "Core/Domain/Conflict/SidePair.h"
#include "Features/Conflict/Domain/ConflictSelectedLine.h"
#include "Features/Conflict/Domain/MergedLine.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nemora {

// The user's choice for one hunk. The ticks are kept in click order, across
// both sides: that order alone decides the lines written in place of the hunk.
struct HunkSelection {
    SidePair<std::set<int>> selectedLines;  // ticked line indexes per side
    std::vector<ConflictSelectedLine> order;
    std::optional<std::vector<std::string>> suggestedLines;  // an applied suggestion

    bool isResolved() const { return suggestedLines.has_value() || !order.empty(); }
    bool isSelected(int index, ConflictSide side) const { return selectedLines[side].contains(index); }
    bool isEmptySelected(ConflictSide side) const;
    // Every line of the side ticked; for a side without lines, its empty choice.
    bool allLinesSelected(ConflictSide side, const ConflictHunk& hunk) const;

    void toggleLine(int index, ConflictSide side);
    // Ticks the side's unticked lines (after the earlier ticks, ascending), or
    // unticks the whole side when every line was ticked. A side without lines
    // toggles its empty choice.
    void toggleAll(ConflictSide side, const ConflictHunk& hunk);
    void toggleEmpty(ConflictSide side);

    // The hunk's rows in the output pane: the suggestion, the ticks in order,
    // or, while unresolved, the base lines.
    std::vector<MergedLine> mergedLines(const ConflictHunk& hunk) const;

    friend bool operator==(const HunkSelection&, const HunkSelection&) = default;
};

}  // namespace nemora
