#pragma once

#include "Core/Domain/BranchChipDisplay.h"

#include <QRectF>

#include <string>
#include <vector>

namespace nemora {

// What the branch popover shows: all chips of one commit, laid over the
// chip of its row.
struct BranchPopoverState {
    std::string commitID;
    // The row's displayed chips.
    std::vector<BranchChipDisplay> chips;
    // The chips the popover lists, in order.
    std::vector<BranchChipDisplay> filteredChips;
    // The global frame of the row's chip the popover covers.
    QRectF frame;

    friend bool operator==(const BranchPopoverState&, const BranchPopoverState&) = default;
};

}  // namespace nemora
