#pragma once

#include "DesignSystem/Tables/RowBackground.h"
#include "Features/Conflict/Projection/ConflictRowTint.h"

#include <optional>

namespace nemora {

// The conflict editor's colours: the row tints that tell where a line comes
// from, and the green and red of adding and removing a line. Each has a light
// and a dark form, chosen when painted.
class ConflictPalette {
public:
    static RowBackground oursTint();
    static RowBackground theirsTint();
    static RowBackground unresolvedTint();
    static RowBackground suggestedTint();
    static RowBackground addAction();
    static RowBackground removeAction();

    // None for a row without a tint.
    static std::optional<RowBackground> color(std::optional<ConflictRowTint> tint);
};

}  // namespace nemora
