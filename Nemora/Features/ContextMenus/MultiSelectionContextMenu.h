#pragma once

#include "Core/Domain/GitFile.h"
#include "Features/ContextMenus/MenuItem.h"

#include <vector>

namespace nemora {

class WorkingTreeViewModel;

// The menu of two or more selected rows of one list, titled with their
// number: stage (all unstaged) or unstage (all staged), then discard and
// ignore (one operation per file, in list order, none asking first) and
// stash (one stash for all).
struct MultiSelectionContextMenu {
    std::vector<GitFile> files;
    WorkingTreeViewModel* viewModel = nullptr;

    std::vector<MenuItem> items() const;
};

}  // namespace nemora
