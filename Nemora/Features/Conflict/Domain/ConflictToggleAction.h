#pragma once

#include "Core/Domain/Conflict/ConflictSide.h"

namespace nemora {

// What a click in a conflict pane asks for.
struct ConflictToggleAction {
    enum class Case {
        line,   // toggle one line
        all,    // toggle all lines of one side of a hunk
        empty,  // toggle the explicit choice of a side without lines
    };

    Case kind = Case::line;
    int hunkID = 0;
    ConflictSide side = ConflictSide::ours;
    int lineIndex = 0;  // line only

    static ConflictToggleAction line(int hunkID, int lineIndex, ConflictSide side) {
        return {Case::line, hunkID, side, lineIndex};
    }
    static ConflictToggleAction all(int hunkID, ConflictSide side) { return {Case::all, hunkID, side, 0}; }
    static ConflictToggleAction empty(int hunkID, ConflictSide side) { return {Case::empty, hunkID, side, 0}; }

    friend bool operator==(const ConflictToggleAction&, const ConflictToggleAction&) = default;
};

}  // namespace nemora
