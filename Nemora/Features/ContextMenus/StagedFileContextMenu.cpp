/*
 * Builds the menu of a single staged file in two parts. The first three items call the working
 * tree view model through runOnWorkingTree(), and the rest are taken over from FileUtilityActions.
 * Both parts are given the same view model, which may be null.
 */
#include "Features/ContextMenus/StagedFileContextMenu.h"

#include "Features/ContextMenus/FileMenuActions.h"
#include "Features/ContextMenus/FileURL.h"
#include "Features/ContextMenus/FileUtilityActions.h"
#include "Features/WorkingTree/WorkingTreeViewModel.h"

namespace nemora {

std::vector<MenuItem> StagedFileContextMenu::items() const {
    constexpr auto source = AnalyticsSource::contextMenu;
    // Copied so that the closures own their file and do not refer back to this struct, which may
    // be gone when an item is chosen.
    const GitFile row = file;
    MenuItem unstage = MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.stagedFile.unstage")),
                                        runOnWorkingTree(viewModel, [row](WorkingTreeViewModel& model) {
                                            return model.unstageFile(row, source);
                                        }));
    // MenuItem::button() takes no shortcut, so it is set afterwards, before the item is moved into
    // the list.
    unstage.shortcut = KeyboardShortcut{Qt::Key_U, Qt::ControlModifier};

    std::vector<MenuItem> items{
        std::move(unstage),
        MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.stagedFile.discardChanges")),
                         runOnWorkingTree(viewModel, [row](WorkingTreeViewModel& model) {
                             return model.discardFile(row, source);
                         }),
                         MenuItem::Role::destructive),
        MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.stagedFile.stashFile")),
                         runOnWorkingTree(viewModel, [row](WorkingTreeViewModel& model) {
                             return model.stashFile(row, source);
                         })),
    };
    // fileURL() needs a model to refer to, so without one the URL is nullopt.
    const FileUtilityActions utilities{file, viewModel ? fileURL(*viewModel, file) : std::nullopt, viewModel, nullptr,
                                       true, opener};
    for (auto& item : utilities.items()) items.push_back(std::move(item));
    return items;
}

}  // namespace nemora
