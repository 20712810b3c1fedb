#pragma once

#include "Core/Domain/GitFile.h"
#include "Features/ContextMenus/MenuItem.h"

#include <vector>

namespace nemora {

class FileOpening;
class WorkingTreeViewModel;

// The menu of one staged row: unstage, discard the staged change at once,
// stash the file, then the utility items.
struct StagedFileContextMenu {
    WorkingTreeViewModel* viewModel = nullptr;
    GitFile file;
    FileOpening* opener = nullptr;

    std::vector<MenuItem> items() const;
};

}  // namespace nemora
