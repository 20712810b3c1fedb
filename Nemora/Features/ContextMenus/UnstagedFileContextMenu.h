#pragma once

#include "Core/Domain/GitFile.h"
#include "Features/ContextMenus/MenuItem.h"

#include <vector>

namespace nemora {

class FileOpening;
class WorkingTreeViewModel;

// The menu of one unstaged row (conflicted, untracked and deleted ones
// too): stage, discard at once, stash the file, then the utility items.
struct UnstagedFileContextMenu {
    WorkingTreeViewModel* viewModel = nullptr;
    GitFile file;
    FileOpening* opener = nullptr;

    std::vector<MenuItem> items() const;
};

}  // namespace nemora
