#pragma once

#include "Features/ContextMenus/MenuItem.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nemora {

class RepositorySession;

// The menu of a stash entry: apply and pop run at once; drop calls
// `pendingDelete`, whose host asks before anything is dropped.
struct StashContextMenu {
    RepositorySession* session = nullptr;
    // The stash's commit: every action checks that it is still a stash.
    std::string id;
    std::function<void()> pendingDelete;

    std::vector<MenuItem> items() const;
};

}  // namespace nemora
