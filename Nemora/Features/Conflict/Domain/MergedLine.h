#pragma once

#include "Core/Domain/Conflict/ConflictSide.h"

#include <optional>
#include <string>

namespace nemora {

// One line of a hunk as the output pane shows it.
struct MergedLine {
    std::string text;
    int hunkID = 0;
    std::optional<ConflictSide> side;  // none for base and suggested lines
    bool isPlaceholder = false;        // stands for no real line
    bool isSuggested = false;

    friend bool operator==(const MergedLine&, const MergedLine&) = default;
};

}  // namespace nemora
