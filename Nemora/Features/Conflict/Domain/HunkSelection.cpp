/*
 * Turns clicks on one hunk into ticks, and ticks into the lines that replace the hunk. A ticked
 * line is recorded twice, in its side's set for lookup and in `order` for its position, so the
 * toggles keep both in step; an empty choice lives in `order` alone. The toggles leave
 * suggestedLines as it is, and mergedLines reads it first.
 */
#include "Features/Conflict/Domain/HunkSelection.h"

#include <algorithm>
#include <utility>

namespace nemora {

bool HunkSelection::isEmptySelected(ConflictSide side) const {
    return std::find(order.begin(), order.end(), ConflictSelectedLine::empty(side)) != order.end();
}

bool HunkSelection::allLinesSelected(ConflictSide side, const ConflictHunk& hunk) const {
    const int count = static_cast<int>(hunk.lineTexts(side).size());
    // The loop below would report a side without lines as fully ticked.
    if (count == 0) return isEmptySelected(side);
    for (int i = 0; i < count; ++i) {
        if (!isSelected(i, side)) return false;
    }
    return true;
}

void HunkSelection::toggleLine(int index, ConflictSide side) {
    // Unticking forgets the position: with ticks 0, 2, 1, clicking 2 twice gives 0, 1, 2.
    if (selectedLines[side].erase(index) > 0) {
        std::erase(order, ConflictSelectedLine::line(side, index));
        return;
    }
    selectedLines[side].insert(index);
    order.push_back(ConflictSelectedLine::line(side, index));
}

void HunkSelection::toggleAll(ConflictSide side, const ConflictHunk& hunk) {
    const int count = static_cast<int>(hunk.lineTexts(side).size());
    if (count == 0) {
        toggleEmpty(side);
        return;
    }
    if (allLinesSelected(side, hunk)) {
        selectedLines[side].clear();
        // Matching by side also removes stale ticks and an empty choice of that side.
        std::erase_if(order, [side](const ConflictSelectedLine& entry) { return entry.side == side; });
        return;
    }
    std::set<int> all;
    for (int i = 0; i < count; ++i) {
        all.insert(i);
        // Earlier ticks keep their place: on three lines with 2 already ticked, the order becomes
        // 2, 0, 1.
        if (!isSelected(i, side)) order.push_back(ConflictSelectedLine::line(side, i));
    }
    // Exactly the side's lines: a stale tick past them leaves the set.
    selectedLines[side] = std::move(all);
}

void HunkSelection::toggleEmpty(ConflictSide side) {
    const ConflictSelectedLine entry = ConflictSelectedLine::empty(side);
    if (std::erase(order, entry) == 0) order.push_back(entry);
}

std::vector<MergedLine> HunkSelection::mergedLines(const ConflictHunk& hunk) const {
    std::vector<MergedLine> lines;
    if (suggestedLines) {
        // An empty suggestion still gets one placeholder row to show; resolvedLines leaves it out
        // of the saved text.
        if (suggestedLines->empty()) return {MergedLine{{}, hunk.id, std::nullopt, true, true}};
        lines.reserve(suggestedLines->size());
        for (const auto& text : *suggestedLines) lines.push_back({text, hunk.id, std::nullopt, false, true});
        return lines;
    }
    if (!order.empty()) {
        lines.reserve(order.size());
        for (const auto& entry : order) {
            if (entry.isEmpty()) {
                lines.push_back({{}, hunk.id, entry.side, true, false});
                continue;
            }
            // A stale index beyond the side's lines writes an empty line.
            const auto& texts = hunk.lineTexts(entry.side);
            const bool inRange = entry.index >= 0 && entry.index < static_cast<int>(texts.size());
            lines.push_back({inRange ? texts[static_cast<std::size_t>(entry.index)] : std::string(), hunk.id, entry.side,
                             false, false});
        }
        return lines;
    }
    // Base lines are just a preview here: the hunk stays unresolved, and resolvedLines returns
    // before asking for them.
    lines.reserve(hunk.baseLineTexts.size());
    for (const auto& text : hunk.baseLineTexts) lines.push_back({text, hunk.id, std::nullopt, false, false});
    return lines;
}

}  // namespace nemora
