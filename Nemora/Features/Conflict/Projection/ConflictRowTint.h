#pragma once

#include "Core/Domain/Conflict/ConflictSide.h"

namespace nemora {

// Where an output row inside a hunk came from; the editor colours it by this.
enum class ConflictRowTint { ours, theirs, unresolved, suggested };

constexpr ConflictRowTint conflictRowTint(ConflictSide side) {
    return side == ConflictSide::ours ? ConflictRowTint::ours : ConflictRowTint::theirs;
}

}  // namespace nemora
