/*
 * Builds the items shared by the single-file menus, in a fixed order: ignore, open and reveal,
 * copy path. Ignore choices go through runOnWorkingTree to the working-tree model, while open and
 * reveal go to the opener after being counted. The location is fixed when the items are built, so
 * later changes to the model do not alter it.
 */
#include "Features/ContextMenus/FileUtilityActions.h"

#include "Core/Services/FileOpening.h"
#include "Core/Utilities/PathText.h"
#include "Features/ContextMenus/CommittedFileMenuModel.h"
#include "Features/ContextMenus/FileMenuActions.h"
#include "Features/ContextMenus/GitignorePattern.h"
#include "Features/ContextMenus/SharedActions.h"
#include "Features/WorkingTree/WorkingTreeViewModel.h"

#include <QPointer>

namespace nemora {

std::function<void()> FileUtilityActions::ignoreAction(WorkingTreeViewModel* viewModel, std::string pattern) {
    // The pattern is moved into the closure, which keeps it for as long as the menu item exists.
    return runOnWorkingTree(viewModel, [pattern = std::move(pattern)](WorkingTreeViewModel& model) {
        return model.ignore(pattern, AnalyticsSource::contextMenu);
    });
}

MenuItem FileUtilityActions::ignoreMenu(const GitFile& file, WorkingTreeViewModel* viewModel) {
    // For "src/app/main.c" these are "main.c", "c" and "app", and the patterns become
    // "src/app/main.c", "*.c" and "app/". Titles show the raw names; only the patterns are
    // escaped.
    const std::string name = GitignorePattern::fileName(file.path());
    const std::string extension = GitignorePattern::fileExtension(file.path());
    const std::string folder = GitignorePattern::parentDirectory(file.path());

    std::vector<MenuItem> children;
    children.push_back(MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.file.ignoreFile"), name),
                                        ignoreAction(viewModel, GitignorePattern::forPath(file.path()))));
    // "Makefile" and ".env" have no extension, and the pattern would otherwise be a bare "*.". For
    // "a.tar.gz" only "gz" counts, giving "*.gz".
    if (!extension.empty()) {
        children.push_back(MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.file.ignoreExtension"), extension),
                                            ignoreAction(viewModel, GitignorePattern::forExtension(extension))));
    }
    // A top-level file has no parent folder, and an empty name would turn into the pattern "/".
    if (!folder.empty()) {
        children.push_back(MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.file.ignoreFolder"), folder),
                                            ignoreAction(viewModel, GitignorePattern::forFolder(folder))));
    }
    return MenuItem::submenu(LocalizedKey(QStringLiteral("contextMenu.file.ignoreMenu")), std::move(children));
}

std::vector<MenuItem> FileUtilityActions::items() const {
    std::vector<MenuItem> items;
    if (showsIgnoreAction) {
        items.push_back(ignoreMenu(file, viewModel));
        items.push_back(MenuItem::separator());
    }
    // A deleted file has nothing on disk to open or reveal, so both items and their separator are
    // dropped; copy path stays.
    if (!file.changeType().is(kelvane::GitChangeType::Case::deleted)) {
        // QPointer turns null when the working-tree model is destroyed, so a late click skips its
        // count but still opens the file. The commit model and the opener are raw pointers and
        // must outlive the items.
        QPointer<WorkingTreeViewModel> model(viewModel);
        CommittedFileMenuModel* commitModel = commitViewModel;
        FileOpening* files = opener;
        const auto location = fileURL;

        MenuItem open = MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.file.editExternal")),
                                         [location, model, commitModel, files] {
                                             // Returning before the counts keeps a click that
                                             // opens nothing from being recorded.
                                             if (!location) return;
                                             if (model) model->trackExternalEditorOpened(1);
                                             if (commitModel) commitModel->trackExternalEditorOpened(1);
                                             if (files) files->open({pathText(location->native())});
                                         });
        open.shortcut = KeyboardShortcut{Qt::Key_E, Qt::ControlModifier};
        MenuItem reveal = MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.file.showInFinder")),
                                           [location, model, commitModel, files] {
                                               // Same order as for opening: location first, then
                                               // the count, then the reveal.
                                               if (!location) return;
                                               if (model) model->trackFinderReveal(1);
                                               if (commitModel) commitModel->trackFinderReveal(1);
                                               if (files) files->reveal({pathText(location->native())});
                                           });
        reveal.shortcut = KeyboardShortcut{Qt::Key_R, Qt::ControlModifier};
        items.push_back(std::move(open));
        items.push_back(std::move(reveal));
        items.push_back(MenuItem::separator());
    }
    // Computed now rather than on click; without a location the item is still shown and copies an
    // empty string.
    const std::string copied = fileURL ? fileURL->string() : std::string();
    items.push_back(MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.file.copyPath")),
                                     [copied] { SharedActions::copyToClipboard(copied); }));
    return items;
}

}  // namespace nemora
