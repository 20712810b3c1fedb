#pragma once

#include "Core/Domain/GitFile.h"
#include "Features/ContextMenus/MenuItem.h"

#include <vector>

namespace nemora {

class CommittedFileMenuModel;
class FileOpening;
class WorkingTreeViewModel;

// The menu of one file row, chosen by the row's kind.
struct FileContextMenu {
    GitFile file;
    WorkingTreeViewModel* workingTreeViewModel = nullptr;
    CommittedFileMenuModel* commitViewModel = nullptr;
    FileOpening* opener = nullptr;

    std::vector<MenuItem> items() const;
};

}  // namespace nemora
