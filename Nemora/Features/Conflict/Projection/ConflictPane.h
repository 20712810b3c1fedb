#pragma once

#include "Core/Domain/Conflict/ConflictSide.h"

#include <array>

namespace nemora {

// The three panes of the conflict editor.
enum class ConflictPane { ours, theirs, output };

inline constexpr std::array<ConflictPane, 3> allConflictPanes{ConflictPane::ours, ConflictPane::theirs,
                                                              ConflictPane::output};

// The pane that shows a side's version.
constexpr ConflictPane conflictPane(ConflictSide side) {
    return side == ConflictSide::ours ? ConflictPane::ours : ConflictPane::theirs;
}

}  // namespace nemora
