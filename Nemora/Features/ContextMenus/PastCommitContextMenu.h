#pragma once

#include "Features/ContextMenus/MenuItem.h"

#include <string>
#include <vector>

namespace nemora {

class PendingConfirmationStore;
class RepositorySession;

// The menu of a commit that heads no branch and no stash.
struct PastCommitContextMenu {
    RepositorySession* session = nullptr;
    std::string ref;  // the commit's id
    PendingConfirmationStore& pending;

    std::vector<MenuItem> items() const;
};

}  // namespace nemora
