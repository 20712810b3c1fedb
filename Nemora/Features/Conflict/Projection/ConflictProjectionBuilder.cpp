/*
 * Turns a parsed document and a selection into pane rows. The output pane follows the document's
 * segments in order, while a side pane walks that side's lines and weaves in the hunks that have
 * no lines there. Both hand a hunk's rows to the pane together with its id, and those rows come
 * from functions that need one hunk only, so a single hunk can be rebuilt alone.
 */
#include "Features/Conflict/Projection/ConflictProjectionBuilder.h"

#include <algorithm>

namespace nemora {

std::vector<ConflictRow> ConflictProjectionBuilder::outputRows(const ConflictHunk& hunk,
                                                               const HunkSelection& selection) {
    std::vector<MergedLine> merged = selection.mergedLines(hunk);
    std::vector<ConflictRow> rows;
    rows.reserve(merged.size());
    for (auto& line : merged) {
        // The suggested tint wins even when the line also has a side; a line with neither counts
        // as unresolved.
        const ConflictRowTint tint = line.isSuggested ? ConflictRowTint::suggested
                                     : line.side      ? conflictRowTint(*line.side)
                                                      : ConflictRowTint::unresolved;
        rows.push_back(ConflictRow::outputLine(std::move(line.text), tint));
    }
    return rows;
}

std::vector<ConflictRow> ConflictProjectionBuilder::hunkRows(const ConflictHunk& hunk, const HunkSelection& selection,
                                                             ConflictSide side) {
    const auto& texts = hunk.lineTexts(side);
    const int count = static_cast<int>(texts.size());
    std::vector<ConflictRow> rows;
    // A side without lines still gets one row, so that its emptiness can be chosen; one action
    // serves as both the line's and the select-all toggle.
    if (count == 0) {
        const auto action = ConflictToggleAction::empty(hunk.id, side);
        const bool chosen = selection.isEmptySelected(side);
        rows.push_back(ConflictRow::hunkLine({}, hunk.anchor(side) + 1, side, action, chosen, action, chosen));
        return rows;
    }
    rows.reserve(texts.size());
    const int start = hunk.lineRange(side).lowerBound;
    // The select-all box sits on the middle row.
    const int middle = count / 2;
    for (int i = 0; i < count; ++i) {
        // With 4 lines the box lands on i = 2, with a single line on i = 0.
        const bool carriesAll = i == middle;
        // The toggle takes i, the index within the hunk, while the number shown is 1-based in the
        // file: a range starting at 9 shows its first row as 10.
        rows.push_back(ConflictRow::hunkLine(
            texts[static_cast<std::size_t>(i)], start + i + 1, side, ConflictToggleAction::line(hunk.id, i, side),
            selection.isSelected(i, side),
            carriesAll ? std::optional(ConflictToggleAction::all(hunk.id, side)) : std::nullopt,
            carriesAll && selection.allLinesSelected(side, hunk)));
    }
    return rows;
}

PaneProjection ConflictProjectionBuilder::buildOutput(const ParsedConflictDocument& document,
                                                      const ConflictSelection& selection) {
    PaneProjection pane;
    pane.rows.reserve(document.fileSegments.size() * 4);
    pane.hunkRanges.reserve(document.hunks.size());
    for (const auto& segment : document.fileSegments) {
        if (segment.isLine()) {
            pane.rows.push_back(ConflictRow::outputLine(segment.text, std::nullopt));
            continue;
        }
        // The index is a position in the hunk list, unlike the id that keys the selection; a
        // segment pointing outside the list adds no rows.
        if (segment.hunkIndex < 0 || segment.hunkIndex >= static_cast<int>(document.hunks.size())) continue;
        const ConflictHunk& hunk = document.hunks[static_cast<std::size_t>(segment.hunkIndex)];
        pane.append(outputRows(hunk, selection[hunk.id]), hunk.id);
    }
    return pane;
}

PaneProjection ConflictProjectionBuilder::buildPane(const ParsedConflictDocument& document,
                                                    const ConflictSelection& selection, ConflictSide side) {
    const auto& lines = document.lines(side);
    const auto& lineToHunk = document.lineToHunkID(side);

    std::vector<const ConflictHunk*> emptyHunks;
    for (const auto& hunk : document.hunks) {
        if (hunk.isEmpty(side)) emptyHunks.push_back(&hunk);
    }
    // Anchor order lets one forward cursor place them all; the id settles ties at a shared anchor.
    std::stable_sort(emptyHunks.begin(), emptyHunks.end(), [side](const ConflictHunk* a, const ConflictHunk* b) {
        if (a->anchor(side) != b->anchor(side)) return a->anchor(side) < b->anchor(side);
        return a->id < b->id;
    });

    PaneProjection pane;
    pane.rows.reserve(lines.size() + emptyHunks.size());
    std::size_t nextEmpty = 0;
    auto emitEmptyUpTo = [&](int position) {
        // Comparing with <= also picks up anchors that a jump over a hunk's lines has passed.
        for (; nextEmpty < emptyHunks.size() && emptyHunks[nextEmpty]->anchor(side) <= position; ++nextEmpty) {
            const ConflictHunk& hunk = *emptyHunks[nextEmpty];
            pane.append(hunkRows(hunk, selection[hunk.id], side), hunk.id);
        }
    };

    const int lineCount = static_cast<int>(lines.size());
    for (int k = 0; k < lineCount;) {
        emitEmptyUpTo(k);
        if (auto found = lineToHunk.find(k); found != lineToHunk.end()) {
            const ConflictHunk* hunk = document.hunkByID.find(found->second);
            if (hunk && !hunk->lineRange(side).isEmpty() && hunk->lineRange(side).lowerBound == k) {
                pane.append(hunkRows(*hunk, selection[hunk->id], side), hunk->id);
                k = hunk->lineRange(side).upperBound;
                continue;
            }
        }
        pane.rows.push_back(ConflictRow::context(lines[static_cast<std::size_t>(k)], k + 1));
        ++k;
    }
    // Hunks anchored at or past the last line.
    for (; nextEmpty < emptyHunks.size(); ++nextEmpty) {
        // With 10 lines the loop above ends after k = 9, so a hunk anchored at 10 is placed here,
        // as are all hunks of a side with no lines.
        const ConflictHunk& hunk = *emptyHunks[nextEmpty];
        pane.append(hunkRows(hunk, selection[hunk.id], side), hunk.id);
    }
    return pane;
}

}  // namespace nemora
