#pragma once

#include "Core/Domain/Conflict/ConflictSuggestion.h"

#include <QString>

#include <optional>
#include <vector>

namespace nemora {

// What a partly resolved file leaves for the user.
struct ConflictResolveSummary {
    int hunkCount = 0;
    int appliedCount = 0;  // distinct blocks whose resolution was written
    int manualCount = 0;   // blocks still open: the size of `suggestions`
    // One per open block, in file order; none where the model said nothing.
    std::vector<std::optional<ConflictSuggestion>> suggestions;

    // "n of m resolved, k left for you", in the user's language.
    QString message() const;

    friend bool operator==(const ConflictResolveSummary&, const ConflictResolveSummary&) = default;
};

}  // namespace nemora
