/*
 * Holds three values of one type side by side and picks one by pane; the index operators return a
 * reference to the member itself and fall through to the output value for a pane that is neither
 * ours nor theirs.
 */
#pragma once

#include "Features/Conflict/Projection/ConflictPane.h"

namespace nemora {

// One value per conflict pane.
template <typename Value>
struct PaneTriple {
    Value ours{};
    Value theirs{};
    Value output{};

    static PaneTriple repeating(const Value& value) { return {value, value, value}; }

    Value& operator[](ConflictPane pane) {
        return pane == ConflictPane::ours ? ours : pane == ConflictPane::theirs ? theirs : output;
    }
    const Value& operator[](ConflictPane pane) const {
        return pane == ConflictPane::ours ? ours : pane == ConflictPane::theirs ? theirs : output;
    }

    friend bool operator==(const PaneTriple&, const PaneTriple&) = default;
};

}  // namespace nemora
