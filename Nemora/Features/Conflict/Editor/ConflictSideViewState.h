#pragma once

#include "Features/Conflict/Loading/ConflictSideOrigin.h"

namespace nemora {

// What a side pane's header shows: where the side comes from, and whether
// every hunk has all of that side's lines chosen.
struct ConflictSideViewState {
    ConflictSideOrigin origin;
    bool allSelected = false;

    friend bool operator==(const ConflictSideViewState&, const ConflictSideViewState&) = default;
};

}  // namespace nemora
