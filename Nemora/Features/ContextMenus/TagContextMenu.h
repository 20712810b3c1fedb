#pragma once

#include "Features/ContextMenus/MenuItem.h"

#include <kelvane/Models/GitRef.h>

#include <string>
#include <vector>

namespace nemora {

class PendingConfirmationStore;
class RepositorySession;

// The menu of a tag: push it when origin lacks it, merge, rebase, check out
// its commit, branch from it, delete it here or on origin (both asked first),
// copy its name or commit.
struct TagContextMenu {
    kelvane::GitRef tag;
    // Empty when no branch is checked out.
    std::string currentBranch;
    RepositorySession* session = nullptr;
    PendingConfirmationStore& pending;

    std::vector<MenuItem> items() const;
};

}  // namespace nemora
