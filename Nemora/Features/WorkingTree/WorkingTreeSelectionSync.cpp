#include "Features/WorkingTree/WorkingTreeSelectionSync.h"

#include "Core/Git/RepositorySelectionController.h"
#include "Core/Utilities/Cancellation.h"
#include "Core/Utilities/DetachedTask.h"
#include "Core/Utilities/LifetimeGuard.h"
#include "Features/WorkingTree/WorkingTreeViewModel.h"

#include <algorithm>
#include <utility>

namespace nemora {

namespace {

const GitFile* rowWithId(const std::vector<GitFile>& list, const std::string& id) {
    const auto found = std::find_if(list.begin(), list.end(), [&id](const GitFile& file) { return file.hasId(id); });
    return found == list.end() ? nullptr : &*found;
}

}  // namespace

WorkingTreeSelectionSync::WorkingTreeSelectionSync(WorkingTreeViewModel& model,
                                                   RepositorySelectionController& selection, QObject* parent)
    : QObject(parent), model_(model), selection_(selection) {
    using Model = WorkingTreeViewModel;
    connect(&model_, &Model::selectedUnstagedRowsChanged, this,
            [this] { model_.handleUnstagedSelectionChange(model_.selectedUnstagedRows()); });
    connect(&model_, &Model::selectedStagedRowsChanged, this,
            [this] { model_.handleStagedSelectionChange(model_.selectedStagedRows()); });
    connect(&model_, &Model::selectedRowChanged, this, [this] { handleSelectedRowChange(model_.selectedRow()); });
    connect(&selection_, &RepositorySelectionController::selectedFileChanged, this,
            &WorkingTreeSelectionSync::handleSelectedFileChange);
    connect(&model_, &Model::workingTreeContentPublished, this, [this] { model_.pruneSelection(); });
    connect(&model_, &Model::workingTreeFSVersionChanged, this, [this] { model_.refreshLineStats(); });
}

void WorkingTreeSelectionSync::handleSelectedFileChange() {
    const std::optional<GitFile>& file = selection_.selectedFile();
    // Another part of the screen dropped the file: a single row goes with it,
    // a multi-selection stays.
    if (!file) {
        if (model_.selectedRow()) model_.setSelectedRow(std::nullopt);
        return;
    }
    // Another part opened a file of these lists (the conflict editor's batch
    // list, a resolution that moves on): the highlight follows it, unless the
    // user holds several rows.
    if (model_.hasSelectedRows() && !model_.selectedRow()) return;
    const std::string id = file->id();
    if (model_.selectedRow() == id) return;
    if (rowWithId(model_.unstaged(), id) || rowWithId(model_.staged(), id)) model_.setSelectedRow(id);
}

void WorkingTreeSelectionSync::handleSelectedRowChange(const std::optional<std::string>& row) {
    if (!row) {
        selection_.setSelectedFile(std::nullopt);
        return;
    }
    const GitFile* file = rowWithId(model_.unstaged(), *row);
    const GitFile* stagedFile = file ? nullptr : rowWithId(model_.staged(), *row);
    // The row followed the open file here: it is open already, and a delete
    // conflict is not asked about again.
    const auto& open = selection_.selectedFile();
    if (open && ((file && *open == *file) || (stagedFile && *open == *stagedFile))) return;
    if (file) {
        handleSelectedUnstagedFile(*file);
    } else if (stagedFile) {
        selection_.setSelectedFile(*stagedFile);
    } else {
        selection_.setSelectedFile(std::nullopt);
    }
}

void WorkingTreeSelectionSync::handleSelectedUnstagedFile(const GitFile& file) {
    using Change = kelvane::GitChangeType::Case;
    const auto change = file.changeType();
    if (model_.hasUnmergedFiles() && (change.is(Change::deleted) || change.is(Change::conflicted))) {
        // Not kept: a late answer for a row the user left is dropped inside.
        startDetached(this, openUnlessDeleteConflict(file), logUnexpectedFailure);
        return;
    }
    selection_.setSelectedFile(file);
}

QCoro::Task<void> WorkingTreeSelectionSync::openUnlessDeleteConflict(GitFile file) {
    LifetimeGuard guard(this);
    bool alertRaised = false;
    try {
        auto preparing = model_.prepareDeleteConflict(file);
        alertRaised = co_await std::move(preparing);
    } catch (const base::CancellationError&) {
        co_return;  // the model went away
    }
    if (!guard) co_return;
    // The user moved on while the kind was read: the newer row decides.
    if (model_.selectedRow() != file.id()) co_return;
    // The alert asks what to do with the file; it does not open.
    if (alertRaised) co_return;
    selection_.setSelectedFile(std::move(file));
}

}  // namespace nemora
