/*
 * Holds two values of one type and picks between them by ConflictSide, so code can handle both
 * sides in a loop.
 */
#pragma once

#include "Core/Domain/Conflict/ConflictSide.h"

#include <utility>

namespace nemora {

// One value per side of a conflict.
template <typename Value>
struct SidePair {
    // The braces value-initialise, so a default pair of ints holds 0 and 0.
    Value ours{};
    Value theirs{};

    SidePair() = default;
    SidePair(Value oursValue, Value theirsValue) : ours(std::move(oursValue)), theirs(std::move(theirsValue)) {}
    static SidePair repeating(const Value& value) { return SidePair(value, value); }

    Value& operator[](ConflictSide side) { return side == ConflictSide::ours ? ours : theirs; }
    const Value& operator[](ConflictSide side) const { return side == ConflictSide::ours ? ours : theirs; }

    friend bool operator==(const SidePair&, const SidePair&) = default;
};

}  // namespace nemora
