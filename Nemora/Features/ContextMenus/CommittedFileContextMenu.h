#pragma once

#include "Core/Domain/GitFile.h"
#include "Features/ContextMenus/MenuItem.h"

#include <vector>

namespace nemora {

class CommittedFileMenuModel;
class FileOpening;

// The menu of a file changed by a commit: for a stash entry, applying that
// one file first; then the utility items without the ignore submenu.
struct CommittedFileContextMenu {
    GitFile file;
    CommittedFileMenuModel* viewModel = nullptr;
    FileOpening* opener = nullptr;

    std::vector<MenuItem> items() const;
};

}  // namespace nemora
