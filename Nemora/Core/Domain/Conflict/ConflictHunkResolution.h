#pragma once

#include "Core/Domain/Conflict/ConflictOutsideEdit.h"

#include <string>
#include <string_view>
#include <vector>

namespace nemora {

// The model's suggested resolution of one conflict block.
struct ConflictHunkResolution {
    int hunkID = 0;
    std::string resolvedText;  // replaces the whole block, lines separated by line feeds
    std::string explanation;   // the model's, with notes of the checks appended
    double confidence = 0;     // 0 to 1
    std::vector<ConflictOutsideEdit> outsideEdits;

    // Confident enough to be applied without asking.
    bool isConfident() const { return confidence >= 0.7; }

    // No lines for the empty text; otherwise the text's lines, a trailing
    // line feed giving a last empty line.
    std::vector<std::string> resolvedLines() const;

    // The same with the confidence lowered to at most `cap` and `note`
    // appended to the explanation in brackets.
    ConflictHunkResolution downgraded(double cap, std::string_view note) const;

    friend bool operator==(const ConflictHunkResolution&, const ConflictHunkResolution&) = default;
};

}  // namespace nemora
