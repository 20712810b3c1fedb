#pragma once

#include "Features/CommitList/BranchDropOperation.h"
#include "Features/ContextMenus/MenuItem.h"

#include <vector>

namespace nemora {

class RepositorySession;

// The menu a drop on a branch chip opens: merge or rebase for a branch, move
// (and push) for a tag. Each item runs its action through the session's
// facade as a drag-and-drop action, in a task nobody waits for.
struct BranchDropMenu {
    BranchDropOperation operation;
    RepositorySession* session = nullptr;

    std::vector<MenuItem> items() const;
};

}  // namespace nemora
