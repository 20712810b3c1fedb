#pragma once

#include "Core/Domain/GitFile.h"
#include "Features/ContextMenus/MenuItem.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace nemora {

class CommittedFileMenuModel;
class FileOpening;
class WorkingTreeViewModel;

// The items every single-file menu ends with: the ignore submenu (when
// asked for), open in the editor and show in the file manager (not for a
// deleted file), and copy path. Open and reveal count one file on whichever
// model is set; without a file location they do nothing and count nothing.
struct FileUtilityActions {
    GitFile file;
    std::optional<std::filesystem::path> fileURL;
    WorkingTreeViewModel* viewModel = nullptr;
    CommittedFileMenuModel* commitViewModel = nullptr;
    bool showsIgnoreAction = false;
    FileOpening* opener = nullptr;

    std::vector<MenuItem> items() const;

    // The ignore submenu alone: the file, its extension and its folder,
    // whichever the path has.
    static MenuItem ignoreMenu(const GitFile& file, WorkingTreeViewModel* viewModel);
    // Appends `pattern` through the model as a context-menu action.
    static std::function<void()> ignoreAction(WorkingTreeViewModel* viewModel, std::string pattern);
};

}  // namespace nemora
