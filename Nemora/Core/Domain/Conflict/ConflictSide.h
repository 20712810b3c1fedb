#pragma once

#include <array>

namespace nemora {

// The two versions a conflict block stands between: ours (index stage 2) and
// theirs (index stage 3).
enum class ConflictSide { ours, theirs };

inline constexpr std::array<ConflictSide, 2> allConflictSides{ConflictSide::ours, ConflictSide::theirs};

}  // namespace nemora
