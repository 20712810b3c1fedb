#pragma once

#include "Core/Domain/Conflict/ConflictSide.h"

#include <cstddef>
#include <functional>

namespace nemora {

// One tick of a hunk's selection: a line of a side, or the explicit choice
// of a side that has no lines.
struct ConflictSelectedLine {
    enum class Case { line, empty };

    Case kind = Case::line;
    ConflictSide side = ConflictSide::ours;
    int index = 0;  // line: the index in the side's lines of the hunk

    static ConflictSelectedLine line(ConflictSide side, int index) { return {Case::line, side, index}; }
    static ConflictSelectedLine empty(ConflictSide side) { return {Case::empty, side, 0}; }

    bool isLine() const { return kind == Case::line; }
    bool isEmpty() const { return kind == Case::empty; }

    friend bool operator==(const ConflictSelectedLine&, const ConflictSelectedLine&) = default;
};

}  // namespace nemora

template <>
struct std::hash<nemora::ConflictSelectedLine> {
    std::size_t operator()(const nemora::ConflictSelectedLine& entry) const noexcept {
        return std::hash<int>()(entry.index) * 4 + static_cast<std::size_t>(entry.kind) * 2 +
               static_cast<std::size_t>(entry.side);
    }
};
