#pragma once

#include "Features/ContextMenus/BranchContextMenuPolicy.h"
#include "Features/ContextMenus/MenuItem.h"

#include <kelvane/Models/GitRef.h>

#include <string>
#include <vector>

namespace nemora {

class PendingConfirmationStore;
class RepositorySession;

// The menu of the head commit of a branch that is not checked out: a local
// branch, or a remote one (whose local twin may be the current branch).
struct OtherBranchContextMenu {
    kelvane::GitRef ref;
    std::string headRef;  // the head commit's id
    RepositorySession* session = nullptr;
    PendingConfirmationStore& pending;

    // What the session knows of the branch now.
    BranchContextMenuPolicy policy() const;
    std::vector<MenuItem> items() const;
};

}  // namespace nemora
