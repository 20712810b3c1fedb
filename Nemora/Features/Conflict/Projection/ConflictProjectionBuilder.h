#pragma once

#include "Core/Domain/Conflict/ParsedConflictDocument.h"
#include "Features/Conflict/Domain/ConflictSelection.h"
#include "Features/Conflict/Projection/PaneProjection.h"

#include <vector>

namespace nemora {

// Builds the rows of the conflict panes from a document and a selection.
class ConflictProjectionBuilder {
public:
    // The file as it would be saved: plain lines untinted, each hunk as its
    // merged lines.
    static PaneProjection buildOutput(const ParsedConflictDocument& document, const ConflictSelection& selection);
    // The side's whole version with line numbers; hunks with lines there as
    // check-box rows, hunks empty there as one placeholder row at their anchor.
    static PaneProjection buildPane(const ParsedConflictDocument& document, const ConflictSelection& selection,
                                    ConflictSide side);

    static std::vector<ConflictRow> outputRows(const ConflictHunk& hunk, const HunkSelection& selection);
    static std::vector<ConflictRow> hunkRows(const ConflictHunk& hunk, const HunkSelection& selection,
                                             ConflictSide side);
};

}  // namespace nemora
