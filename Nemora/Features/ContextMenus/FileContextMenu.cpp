/*
 * Routes a file row to the menu of its kind, giving staged and unstaged rows the working-tree
 * model and committed rows the commit model.
 */
#include "Features/ContextMenus/FileContextMenu.h"

#include "Features/ContextMenus/CommittedFileContextMenu.h"
#include "Features/ContextMenus/StagedFileContextMenu.h"
#include "Features/ContextMenus/UnstagedFileContextMenu.h"

namespace nemora {

std::vector<MenuItem> FileContextMenu::items() const {
    switch (file.kind()) {
        case GitFile::Case::staged:
            return StagedFileContextMenu{workingTreeViewModel, file, opener}.items();
        case GitFile::Case::unstaged:
            return UnstagedFileContextMenu{workingTreeViewModel, file, opener}.items();
        // Leaves the switch for the return below, so that every path returns a menu.
        case GitFile::Case::committed:
            break;
    }
    return CommittedFileContextMenu{file, commitViewModel, opener}.items();
}

}  // namespace nemora
