#pragma once

#include "Core/Utilities/IndexRange.h"

namespace nemora {

// What the last per-hunk update did to a pane: the rows that now hold the
// hunk, and its new row count minus its old one.
struct PaneRowChange {
    IndexRange range;
    int delta = 0;

    friend bool operator==(const PaneRowChange&, const PaneRowChange&) = default;
};

}  // namespace nemora
