/*
 * Builds the menu for several selected files as a list of MenuItem values. items() looks at the
 * kinds of all files to choose the first entry, then adds discard, ignore and stash. Stage,
 * unstage and stash pass the whole list to the view model in one call, while discard and ignore go
 * through coroutines that take one file at a time. The closures work on a copy of the selection
 * made when the menu is built, so a later change of selection does not reach them.
 */
#include "Features/ContextMenus/MultiSelectionContextMenu.h"

#include "Features/ContextMenus/FileMenuActions.h"
#include "Features/ContextMenus/GitignorePattern.h"
#include "Core/Utilities/LifetimeGuard.h"
#include "Features/WorkingTree/WorkingTreeViewModel.h"

#include <algorithm>

namespace nemora {

namespace {

constexpr auto selectionSource = AnalyticsSource::contextMenu;

// True for an empty list as well, since std::all_of finds nothing against it.
bool allOfKind(const std::vector<GitFile>& files, GitFile::Case kind) {
    return std::all_of(files.begin(), files.end(), [kind](const GitFile& file) { return file.kind() == kind; });
}

// One operation per file, each awaited before the next; the facade shows a
// failure and the loop goes on.
QCoro::Task<void> discardEach(WorkingTreeViewModel& model, std::vector<GitFile> files) {
    // `files` is taken by value so the coroutine frame owns it across each suspension. The model
    // is only a reference, so this guard has to tell whether it still exists.
    LifetimeGuard modelGuard(&model);
    for (const GitFile& file : files) {
        // Tested before each file, because the model may have gone away while the previous discard
        // was awaited.
        if (!modelGuard) co_return;
        auto discard = model.discardFile(file, selectionSource);
        co_await std::move(discard);
    }
}

QCoro::Task<void> ignoreEach(WorkingTreeViewModel& model, std::vector<GitFile> files) {
    LifetimeGuard modelGuard(&model);
    for (const GitFile& file : files) {
        if (!modelGuard) co_return;
        // The pattern is made from this file's own path, so three files lead to three calls with
        // one pattern each.
        auto ignore = model.ignore(GitignorePattern::forPath(file.path()), selectionSource);
        co_await std::move(ignore);
    }
}

}  // namespace

std::vector<MenuItem> MultiSelectionContextMenu::items() const {
    const auto count = static_cast<qint64>(files.size());
    const std::vector<GitFile> rows = files;
    std::vector<MenuItem> items;
    // A mixed selection gets neither entry: two unstaged files and one staged leave a menu of
    // three items that starts with discard.
    if (allOfKind(files, GitFile::Case::unstaged)) {
        items.push_back(MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.multi.stage"), count),
                                         runOnWorkingTree(viewModel, [rows](WorkingTreeViewModel& model) {
                                             return model.stageFiles(rows, selectionSource);
                                         })));
    } else if (allOfKind(files, GitFile::Case::staged)) {
        items.push_back(MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.multi.unstage"), count),
                                         runOnWorkingTree(viewModel, [rows](WorkingTreeViewModel& model) {
                                             return model.unstageFiles(rows, selectionSource);
                                         })));
    }
    items.push_back(MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.multi.discard"), count),
                                     runOnWorkingTree(viewModel,
                                                      [rows](WorkingTreeViewModel& model) {
                                                          return discardEach(model, rows);
                                                      }),
                                     MenuItem::Role::destructive));
    items.push_back(MenuItem::button(
        LocalizedKey(QStringLiteral("contextMenu.multi.ignore"), count),
        runOnWorkingTree(viewModel, [rows](WorkingTreeViewModel& model) { return ignoreEach(model, rows); })));
    items.push_back(MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.multi.stash"), count),
                                     runOnWorkingTree(viewModel, [rows](WorkingTreeViewModel& model) {
                                         return model.stashFiles(rows, selectionSource);
                                     })));
    return items;
}

}  // namespace nemora
