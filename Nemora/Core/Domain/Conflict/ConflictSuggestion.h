#pragma once

#include "Core/Domain/Conflict/ConflictHunkResolution.h"
#include "Core/Domain/Conflict/ConflictOutsideEdit.h"

#include <string>
#include <vector>

namespace nemora {

// The model's suggestion for a block it did not settle, for the user to
// review: the text, and every edit it proposes outside the blocks.
struct ConflictSuggestion {
    std::string explanation;
    double confidence = 0;
    std::vector<std::string> resolvedLines;  // none for the empty text
    std::vector<ConflictOutsideEdit> outsideEdits;

    static ConflictSuggestion from(const ConflictHunkResolution& resolution) {
        return {resolution.explanation, resolution.confidence, resolution.resolvedLines(), resolution.outsideEdits};
    }

    // The same suggestion once its outside edits are in the document.
    ConflictSuggestion withoutOutsideEdits() const {
        auto copy = *this;
        copy.outsideEdits.clear();
        return copy;
    }

    friend bool operator==(const ConflictSuggestion&, const ConflictSuggestion&) = default;
};

}  // namespace nemora
