#pragma once

#include "Features/ContextMenus/MenuItem.h"

#include <string>
#include <vector>

namespace nemora {

class PendingConfirmationStore;
class RepositorySession;

// The menu of the checked-out branch's head commit.
struct CurrentBranchContextMenu {
    std::string branch;
    std::string headRef;  // the head commit's id
    RepositorySession* session = nullptr;
    PendingConfirmationStore& pending;

    std::vector<MenuItem> items() const;
};

}  // namespace nemora
