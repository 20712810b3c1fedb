#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace nemora {

// The backend's resolutions, in its order. Every key is type-checked; a
// missing required key or a value of another JSON type fails the whole answer.
struct ResolveConflictsResponse {
    // A find-and-replace edit outside the conflict blocks.
    struct OutsideEdit {
        std::string find;
        std::string replace;

        friend bool operator==(const OutsideEdit&, const OutsideEdit&) = default;
    };

    struct Resolution {
        // 1-based number of the conflict in the prompt.
        int conflictNumber = 0;
        // Replaces the whole conflict block; lines separated by line feeds.
        std::string resolvedCode;
        std::string explanation;
        // 0 to 1; an integer in the answer reads as its real value.
        double confidence = 0;
        // Absent or null gives none.
        std::vector<OutsideEdit> outsideEdits;

        friend bool operator==(const Resolution&, const Resolution&) = default;
    };

    std::vector<Resolution> resolutions;

    friend bool operator==(const ResolveConflictsResponse&, const ResolveConflictsResponse&) = default;
};

void from_json(const nlohmann::json& json, ResolveConflictsResponse& response);

}  // namespace nemora
