/*
 * Holds the loaded commit list and runs the operations that create commits, with undo entries for
 * them. The id list and the index change together, and `search_` is told after a change because it
 * keeps pointers into them. The creating operations go to the engine, read HEAD afterwards to
 * learn what was made, and record an entry when the history accepts one. Undoing rewinds the
 * branch through `branchManager_` before the row is removed; a `LifetimeGuard` tells those
 * coroutines whether the manager still exists after a suspension.
 */
#include "Core/Managers/CommitManager.h"

#include "Core/Managers/BranchManager.h"
#include "Core/Managers/UndoError.h"
#include "Core/Services/GitActionHistory.h"
#include "Core/Utilities/LifetimeGuard.h"
#include "Core/Utilities/Localized.h"
#include "Core/Utilities/Observable.h"

#include <string_view>
#include <unordered_set>
#include <utility>

namespace nemora {

CommitManager::CommitManager(std::shared_ptr<kelvane::GitRepositoryProtocol> repository,
                             GitActionHistory* actionHistory, BranchManager* branchManager, QObject* parent)
    : QObject(parent), actionHistory_(actionHistory), branchManager_(branchManager),
      engine_(std::move(repository), this) {}

QCoro::Task<std::optional<std::string>> CommitManager::readHEAD() {
    // Past the engine's cache: a commit made in a terminal must be seen.
    co_return co_await engine_.call(&kelvane::RefReadable::resolveCommit, std::string("HEAD"));
}

bool CommitManager::canRecord() const {
    // `actionHistory_` is a QPointer and turns null when the history is destroyed. While an undo
    // or redo runs nothing is recorded, or the replay would add entries of its own.
    return actionHistory_ && !actionHistory_->isPerformingUndoRedo();
}

std::vector<kelvane::Commit> CommitManager::withoutStashInternals(std::vector<kelvane::Commit> commits,
                                                                  const std::vector<std::string>& stashRefs) {
    // Own copies: the removal below moves the strings the ids lie in.
    std::unordered_set<std::string> hidden;
    if (!stashRefs.empty()) {
        const std::unordered_set<std::string_view> stashes(stashRefs.begin(), stashRefs.end());
        // The views and pointers in this map refer into `commits`, so the vector must not change
        // while the map lives; the block ends before the erase for that reason.
        std::unordered_map<std::string_view, const std::vector<std::string>*> parentsOf;
        parentsOf.reserve(commits.size());
        for (const kelvane::Commit& commit : commits) parentsOf[commit.id] = &commit.parents;

        // Only a stash entry's own commit names its index commit (second
        // parent) and its untracked-files commit (third parent); a merge that
        // looks the same keeps both parents visible.
        for (const kelvane::Commit& commit : commits) {
            if (commit.parents.size() < 2 || !stashes.contains(commit.id)) continue;
            const auto index = parentsOf.find(commit.parents[1]);
            if (index != parentsOf.end() && *index->second == std::vector<std::string>{commit.parents[0]}) {
                hidden.insert(commit.parents[1]);
            }
            if (commit.parents.size() > 2) {
                const auto untracked = parentsOf.find(commit.parents[2]);
                if (untracked != parentsOf.end() && untracked->second->empty()) hidden.insert(commit.parents[2]);
            }
        }
    }
    if (!hidden.empty()) std::erase_if(commits, [&](const kelvane::Commit& commit) { return hidden.contains(commit.id); });
    return commits;
}

QCoro::Task<bool> CommitManager::loadCommits(std::int64_t limit, std::vector<std::string> stashRefs) {
    std::vector<kelvane::Commit> loaded =
        co_await engine_.call(&kelvane::CommitReadable::getAllCommits, limit, stashRefs);
    std::vector<kelvane::Commit> commits = withoutStashInternals(std::move(loaded), stashRefs);

    bool same = commits.size() == commitIDs_.size();
    // `same` is tested first, so lists of different length are not indexed at all. Order counts:
    // the same ids in another order are a change.
    for (std::size_t row = 0; same && row < commits.size(); ++row) same = commits[row].id == commitIDs_[row];
    if (same) co_return false;

    std::deque<std::string> ids;
    CommitIndex index;
    index.reserve(commits.size());
    for (kelvane::Commit& commit : commits) {
        ids.push_back(commit.id);
        // The id went into the list first, before the move takes the commit's strings. An id that
        // occurs twice keeps its first commit in the index but has two rows.
        index.try_emplace(commit.id, std::move(commit));
    }
    // Both containers are assigned before the first signal, so a slot does not see new ids beside
    // an old index.
    const bool indexChanged = assignIfChanged(commitIndex_, std::move(index));
    const bool idsChanged = assignIfChanged(commitIDs_, std::move(ids));
    // Before any observer runs: the search points into the old lists.
    search_.commitsChanged();
    if (indexChanged) emit commitIndexChanged();
    if (idsChanged) emit commitIDsChanged();
    co_return true;
}

void CommitManager::addCommit(const kelvane::Commit& commit) {
    if (commitIndex_.contains(commit.id)) return;
    emit commitAboutToBePrepended();
    commitIndex_.emplace(commit.id, commit);
    commitIDs_.push_front(commit.id);
    search_.commitsChanged();
    emit commitPrepended();
}

void CommitManager::removeCommit(const std::string& id) {
    if (commitIndex_.erase(id) > 0) search_.commitsChanged();
    for (std::size_t row = 0; row < commitIDs_.size();) {
        if (commitIDs_[row] != id) {
            ++row;
            continue;
        }
        const auto signalRow = static_cast<qsizetype>(row);
        emit commitAboutToBeRemoved(signalRow);
        // The next id moves into this slot, so `row` stays put: removing b from [a, b, b, c]
        // signals row 1 twice.
        commitIDs_.erase(commitIDs_.begin() + static_cast<std::ptrdiff_t>(row));
        search_.commitsChanged();
        emit commitRemoved(signalRow);
    }
}

const kelvane::Commit* CommitManager::commitFor(const std::string& id) const {
    const auto found = commitIndex_.find(id);
    // The pointer refers to the index entry itself, so it must not be kept across a removal of
    // that commit or a load that replaces the index.
    return found == commitIndex_.end() ? nullptr : &found->second;
}

void CommitManager::selectCommit(const std::optional<std::string>& id) {
    if (assignIfChanged(selectedCommitId_, id)) emit selectedCommitIdChanged();
}

QCoro::Task<void> CommitManager::commit(std::string message) {
    co_await engine_.call(&kelvane::CommitWritable::commit, message);
    if (!canRecord()) co_return;
    // The new commit reaches the list through the engine's event.
    const std::optional<std::string> head = co_await readHEAD();
    // Asked again, because an undo may have started, or the history gone away, while HEAD was
    // being read.
    if (!head || !canRecord()) co_return;
    GitActionRecord record;
    record.name = Localized(QStringLiteral("workingTree.commitSection.commit"));
    auto state = std::make_shared<CommitEntryState>(CommitEntryState{*head, message, std::nullopt});
    record.undoOperation = weakly(this, [state](CommitManager& commits) { return commits.undoCommitEntry(state); });
    record.redoOperation = weakly(this, [state](CommitManager& commits) { return commits.redoCommitEntry(state); });
    actionHistory_->record(std::move(record));
}

QCoro::Task<void> CommitManager::undoCommitEntry(std::shared_ptr<CommitEntryState> state) {
    if (!branchManager_) co_return;
    LifetimeGuard guard(this);
    // The commit's changes go back to the index, its message to the composer.
    auto rewinding = branchManager_->rewindHead(state->head, state->head + "~1", BranchManager::RewindMode::soft);
    co_await std::move(rewinding);
    if (!guard) co_return;
    // Reached only when the rewind returned normally; an exception from it leaves the row in the
    // list.
    removeCommit(state->head);
    // `redoCommitEntry` compares HEAD with this value before it commits again.
    state->parent = co_await readHEAD();
    if (guard) emit commitMessageReturned(QString::fromStdString(state->message));
}

QCoro::Task<void> CommitManager::redoCommitEntry(std::shared_ptr<CommitEntryState> state) {
    LifetimeGuard guard(this);
    // Only from where the undo left HEAD: elsewhere the same message would
    // describe other work.
    const std::optional<std::string> head = co_await readHEAD();
    if (!guard) co_return;
    if (head != state->parent) throw UndoError::headMoved();
    co_await engine_.call(&kelvane::CommitWritable::commit, state->message);
    if (!guard) co_return;
    const std::optional<std::string> made = co_await readHEAD();
    // The redone commit can have another id. After commit A, an undo and a redo that made B,
    // `head` names B, so the next undo rewinds B and removes its row.
    if (made) state->head = *made;
    if (guard) emit commitMessageReused(QString::fromStdString(state->message));
}

QCoro::Task<void> CommitManager::undoCreatedCommit(std::string createdHead) {
    if (!branchManager_) co_return;
    LifetimeGuard guard(this);
    auto rewinding =
        branchManager_->rewindHead(createdHead, createdHead + "~1", BranchManager::RewindMode::keepChanges);
    co_await std::move(rewinding);
    if (guard) removeCommit(createdHead);
}

QCoro::Task<void> CommitManager::cherryPick(std::string hash) {
    co_await applyCommitCreatingOperation(CreatingOperation::cherryPick, std::move(hash));
}

QCoro::Task<void> CommitManager::revertCommit(std::string hash) {
    co_await applyCommitCreatingOperation(CreatingOperation::revert, std::move(hash));
}

// Shared path of cherry-pick and revert, which differ in the engine call and the entry's name. An
// exception from the engine call ends it before the list or the history is touched.
QCoro::Task<void> CommitManager::applyCommitCreatingOperation(CreatingOperation operation, std::string hash) {
    const QString name = operation == CreatingOperation::cherryPick ? Localized(QStringLiteral("gitAction.cherryPick"))
                                                                    : Localized(QStringLiteral("gitAction.revert"));
    const std::optional<std::string> before = co_await readHEAD();
    if (operation == CreatingOperation::cherryPick) {
        co_await engine_.call(&kelvane::CherryPickWritable::cherryPick, hash);
    } else {
        co_await engine_.call(&kelvane::RevertWritable::revertCommit, hash);
    }
    const std::optional<std::string> head = co_await readHEAD();
    if (!head) co_return;
    const std::optional<kelvane::Commit> created = co_await engine_.call(&kelvane::CommitReadable::getCommit, *head);
    // `addCommit` ignores an id that is already loaded, so a HEAD that did not move adds no second
    // row.
    if (created) addCommit(*created);

    // An empty pick leaves HEAD where it was: there is nothing to undo.
    if (head == before || !canRecord()) co_return;
    GitActionRecord record;
    record.name = name;
    // The id is captured by value, since this coroutine's `head` is gone by the time the undo
    // runs. The entry gets no redo operation.
    record.undoOperation = weakly(this, [created = *head](CommitManager& commits) {
        return commits.undoCreatedCommit(created);
    });
    actionHistory_->record(std::move(record));
}

}  // namespace nemora
