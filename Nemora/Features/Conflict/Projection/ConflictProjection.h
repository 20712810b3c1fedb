#pragma once

#include "Core/Domain/Conflict/ParsedConflictDocument.h"
#include "Features/Conflict/Domain/ConflictSelection.h"
#include "Features/Conflict/Projection/PaneProjection.h"
#include "Features/Conflict/Projection/PaneTriple.h"

namespace nemora {

// The rows of the ours, theirs and output panes of one conflicted file.
struct ConflictProjection {
    PaneTriple<PaneProjection> panes;

    ConflictProjection() = default;
    // A full build; no pane has a row change.
    ConflictProjection(const ParsedConflictDocument& document, const ConflictSelection& selection);

    // After a click on one hunk: rebuilds only that hunk's rows in each pane
    // and records the change, so a table can patch rows instead of reloading.
    // Equals a full build with the new selection, row changes aside.
    void update(int hunkID, const ParsedConflictDocument& document, const ConflictSelection& selection);

    friend bool operator==(const ConflictProjection&, const ConflictProjection&) = default;
};

}  // namespace nemora
