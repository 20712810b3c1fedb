/*
 * Builds the context menu of one unstaged file: stage, discard and stash first, then whatever
 * FileUtilityActions supplies. The three leading handlers are wrapped by runOnWorkingTree, which
 * hands them the view model, and each returns the model's own operation on the file. Stage and
 * discard also get keyboard shortcuts.
 */
#include "Features/ContextMenus/UnstagedFileContextMenu.h"

#include "Features/ContextMenus/FileMenuActions.h"
#include "Features/ContextMenus/FileURL.h"
#include "Features/ContextMenus/FileUtilityActions.h"
#include "Features/WorkingTree/WorkingTreeViewModel.h"

namespace nemora {

std::vector<MenuItem> UnstagedFileContextMenu::items() const {
    // As a constexpr value this can be used inside the lambdas below without being captured.
    constexpr auto source = AnalyticsSource::contextMenu;
    // The handlers capture this copy of the file, so they act on the row the menu was built for
    // and need nothing from the struct later.
    const GitFile row = file;
    MenuItem stage = MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.unstagedFile.stage")),
                                      runOnWorkingTree(viewModel, [row](WorkingTreeViewModel& model) {
                                          return model.stageFile(row, source);
                                      }));
    stage.shortcut = KeyboardShortcut{Qt::Key_S, Qt::ControlModifier};
    MenuItem discard = MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.unstagedFile.discard")),
                                        runOnWorkingTree(viewModel, [row](WorkingTreeViewModel& model) {
                                            return model.discardFile(row, source);
                                        }),
                                        MenuItem::Role::destructive);
    discard.shortcut = KeyboardShortcut{Qt::Key_D, Qt::ControlModifier};

    std::vector<MenuItem> items{
        std::move(stage),
        std::move(discard),
        MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.unstagedFile.stashFile")),
                         runOnWorkingTree(viewModel, [row](WorkingTreeViewModel& model) {
                             return model.stashFile(row, source);
                         })),
    };
    // Without a view model there is nothing to derive the file's URL from, so the utility items
    // are given nullopt.
    const FileUtilityActions utilities{file, viewModel ? fileURL(*viewModel, file) : std::nullopt, viewModel, nullptr,
                                       true, opener};
    for (auto& item : utilities.items()) items.push_back(std::move(item));
    return items;
}

}  // namespace nemora
