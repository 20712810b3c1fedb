#pragma once

#include "Core/Domain/CommitContext.h"
#include "Features/ContextMenus/MenuItem.h"

#include <vector>

namespace nemora {

class PendingConfirmationStore;
class RepositorySession;

// The menu of a commit row, chosen by what the commit is: a stash entry, the
// current branch's head, another branch's head, or any other commit.
struct CommitContextMenu {
    CommitContext context;
    RepositorySession* session = nullptr;
    PendingConfirmationStore& pending;

    std::vector<MenuItem> items() const;
};

}  // namespace nemora
