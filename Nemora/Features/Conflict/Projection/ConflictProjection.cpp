/*
 * Builds the three panes in full once, then after a selection change swaps only the rows of the
 * given hunk; both paths get hunk rows from the same builder functions, which keeps a patched pane
 * in step with a rebuilt one.
 */
#include "Features/Conflict/Projection/ConflictProjection.h"

#include "Features/Conflict/Projection/ConflictProjectionBuilder.h"

namespace nemora {

ConflictProjection::ConflictProjection(const ParsedConflictDocument& document, const ConflictSelection& selection) {
    panes.output = ConflictProjectionBuilder::buildOutput(document, selection);
    panes.ours = ConflictProjectionBuilder::buildPane(document, selection, ConflictSide::ours);
    panes.theirs = ConflictProjectionBuilder::buildPane(document, selection, ConflictSide::theirs);
}

void ConflictProjection::update(int hunkID, const ParsedConflictDocument& document,
                                const ConflictSelection& selection) {
    const ConflictHunk* hunk = document.hunkByID.find(hunkID);
    // An id the document does not hold leaves all three panes as they were.
    if (!hunk) return;
    const HunkSelection& hunkSelection = selection[hunkID];
    panes.output.replaceRows(hunkID, ConflictProjectionBuilder::outputRows(*hunk, hunkSelection));
    for (ConflictSide side : allConflictSides) {
        panes[conflictPane(side)].replaceRows(hunkID, ConflictProjectionBuilder::hunkRows(*hunk, hunkSelection, side));
    }
}

}  // namespace nemora
