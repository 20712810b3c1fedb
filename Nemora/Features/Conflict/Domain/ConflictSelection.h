#pragma once

#include "Core/Domain/Conflict/ParsedConflictDocument.h"
#include <kelvane/Extensions/OrderedDictionary.h>
#include "Features/Conflict/Domain/ConflictToggleAction.h"
#include "Features/Conflict/Domain/HunkSelection.h"

#include <optional>
#include <string>
#include <vector>

namespace nemora {

// The manual resolution of one conflicted file: a HunkSelection per hunk id,
// in hunk order.
struct ConflictSelection {
    kelvane::OrderedDictionary<int, HunkSelection> byHunkID;

    ConflictSelection() = default;
    // Every hunk of the document unresolved.
    explicit ConflictSelection(const ParsedConflictDocument& document);

    // The selection stored for the hunk, or the empty one.
    const HunkSelection& operator[](int hunkID) const;

    // Every hunk of the document resolved.
    bool canSave(const ParsedConflictDocument& document) const;
    // Every line of the side ticked in every hunk; false without hunks.
    bool allSelected(ConflictSide side, const ParsedConflictDocument& document) const;
    // The lines written in place of the hunk; none while it is unresolved.
    std::optional<std::vector<std::string>> resolvedLines(const ConflictHunk& hunk) const;

    // A click. Any click on a hunk with an applied suggestion starts that hunk
    // over. An action for a hunk the document lacks changes nothing.
    void apply(const ConflictToggleAction& action, const ParsedConflictDocument& document);
    // Chooses the side for every hunk (its lines, or its empty choice), or
    // clears every hunk.
    void setAll(ConflictSide side, bool selected, const ParsedConflictDocument& document);
    // Replaces the hunk's choice by the given lines (none is a valid answer).
    void applySuggestion(std::vector<std::string> lines, int hunkID);

    // The file as it would be saved: resolved hunks by their lines, the rest
    // with their markers. `allResolved` is `canSave(document)`.
    ParsedConflictDocument::Rendered resolvedContent(const ParsedConflictDocument& document) const;

    friend bool operator==(const ConflictSelection&, const ConflictSelection&) = default;
};

}  // namespace nemora
