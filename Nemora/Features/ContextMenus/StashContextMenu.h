#pragma once

#include "Features/ContextMenus/MenuItem.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace nemora {

class RepositorySession;

// The menu of a stash entry: apply and pop run at once; drop calls
// `pendingDelete`, whose host asks before anything is dropped.
struct StashContextMenu {
    RepositorySession* session = nullptr;
    std::int64_t index = 0;
    std::function<void()> pendingDelete;

    std::vector<MenuItem> items() const;
};

}  // namespace nemora
