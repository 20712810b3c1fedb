#pragma once

#include "Core/Domain/BranchChipDisplay.h"

#include <kelvane/Models/GitRef.h>

#include <vector>

namespace nemora {

// What a commit row shows besides the commit itself.
struct CommitDisplayPayload {
    std::vector<kelvane::GitRef> refs;  // display order
    std::vector<BranchChipDisplay> chips;  // one per ref, same order
    // `chips` without the remote-branch chips that mirror a local chip.
    std::vector<BranchChipDisplay> filteredChips;
    bool isDetachedHead = false;
    bool isStashCommit = false;
    // Some local-branch chip is in step with its upstream.
    bool isSynced = false;

    friend bool operator==(const CommitDisplayPayload&, const CommitDisplayPayload&) = default;
};

}  // namespace nemora
