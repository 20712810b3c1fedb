/*
 * Builds the menu of a commit's file: an optional stash item, then the shared utility items, whose
 * counts go to the commit model.
 */
#include "Features/ContextMenus/CommittedFileContextMenu.h"

#include "Core/Utilities/DetachedTask.h"
#include "Features/ContextMenus/CommittedFileMenuModel.h"
#include "Features/ContextMenus/FileURL.h"
#include "Features/ContextMenus/FileUtilityActions.h"

#include <QDebug>

namespace nemora {

std::vector<MenuItem> CommittedFileContextMenu::items() const {
    std::vector<MenuItem> items;
    if (viewModel && viewModel->isStashCommit()) {
        // Copied into locals because the action runs after this struct may be gone; the model
        // itself must still exist then.
        CommittedFileMenuModel* model = viewModel;
        const std::string path = file.path();
        items.push_back(
            MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.committedFile.applyStashedFile")), [model, path] {
                auto task = model->applyStashFile(path);
                // The model shows its own failures; only what escapes it lands here.
                startDetached(std::move(task), [](std::exception_ptr) { qWarning("Applying a stashed file failed"); });
            }));
        items.push_back(MenuItem::separator());
    }
    // The null is the working-tree model and `false` leaves out the ignore submenu. Without a view
    // model there is no location, so open and reveal do nothing.
    const FileUtilityActions utilities{file, viewModel ? fileURL(*viewModel, file) : std::nullopt, nullptr, viewModel,
                                       false, opener};
    for (auto& item : utilities.items()) items.push_back(std::move(item));
    return items;
}

}  // namespace nemora
