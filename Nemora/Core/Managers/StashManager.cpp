/*
 * Runs stash commands through the engine client and keeps a cached stash list whose entries are
 * found by commit id. Stashing pushes the paths, then hands the action history an undo and a redo
 * that share one record, so the id a redo produces is the one the next undo pops. Apply and pop go
 * through one routine that remembers the message of a stash that ended in conflicts. Its git
 * failures, and those of a drop, reload the list when the stash is gone and are then rethrown.
 * After a success the list is reloaded by the undo and redo steps, not by the plain operations.
 */
#include "Core/Managers/StashManager.h"

#include "Core/Services/GitActionHistory.h"
#include "Core/Utilities/Localized.h"
#include <kelvane/GitCommand/GitError.h>

#include <algorithm>
#include <utility>

namespace nemora {

namespace {

using Stashes = kelvane::StashWritable;

}  // namespace

// What the undo and redo operations of one stash entry share: the id of the
// stash they act on. The redo stashes again under a new id, which must replace
// the recorded one, or the next undo would look for a stash that is gone.
struct StashManager::RecordedStash {
    QPointer<StashManager> manager;
    // Empty when a redo's push reported no id; the undo then has nothing to look for and returns.
    std::optional<std::string> id;
    std::vector<std::string> paths;
    std::optional<std::string> message;
    // Selects the engine call in pushFiles, so a redo repeats the same kind of stash; when true,
    // just the first path is used.
    bool single = true;
};

StashManager::StashManager(std::shared_ptr<kelvane::GitRepositoryProtocol> repository,
                           GitActionHistory* actionHistory, QObject* parent)
    : QObject(parent), actionHistory_(actionHistory), engine_(std::move(repository), this) {}

// A failing engine call leaves at the await, before the cached list is touched. The new list is
// stored before the signal, so a slot that reads stashes() sees it.
QCoro::Task<bool> StashManager::loadStashes() {
    std::vector<kelvane::Stash> stashes = co_await engine_.call(&kelvane::StashReadable::getStashes);
    if (stashes == stashes_) co_return false;
    stashes_ = std::move(stashes);
    emit stashesChanged();
    co_return true;
}

// Answers from the cached list without asking git, so it is as fresh as the last loadStashes.
bool StashManager::isStashCommit(const std::string& commitId) const {
    return std::any_of(stashes_.begin(), stashes_.end(),
                       [&commitId](const kelvane::Stash& stash) { return stash.id() == commitId; });
}

std::optional<std::string> StashManager::listedMessage(const std::string& id) const {
    const auto found = std::find_if(stashes_.begin(), stashes_.end(),
                                    [&id](const kelvane::Stash& stash) { return stash.id() == id; });
    if (found == stashes_.end()) return std::nullopt;
    return found->message;
}

QCoro::Task<std::optional<std::string>> StashManager::pushFiles(std::vector<std::string> paths,
                                                                std::optional<std::string> message, bool single) {
    // The path list must not be empty here: front() of an empty vector is undefined.
    if (single) {
        co_return co_await engine_.call(&Stashes::stashFile, paths.front(), message);
    }
    co_return co_await engine_.call(&Stashes::stashFiles, paths, message);
}

QCoro::Task<void> StashManager::stashFile(std::string path, std::optional<std::string> message) {
    std::vector<std::string> paths{path};
    const std::optional<std::string> id = co_await pushFiles(paths, message, true);
    QString name = Localized("gitAction.stashFile", path);
    recordCreatedStash(std::move(name), id, std::move(paths), std::move(message), true);
}

QCoro::Task<void> StashManager::stashFiles(std::vector<std::string> paths, std::optional<std::string> message) {
    const std::optional<std::string> id = co_await pushFiles(paths, message, false);
    QString name = Localized("contextMenu.multi.stash", paths.size());
    recordCreatedStash(std::move(name), id, std::move(paths), std::move(message), false);
}

void StashManager::recordCreatedStash(QString name, std::optional<std::string> stashID,
                                      std::vector<std::string> paths, std::optional<std::string> message,
                                      bool single) {
    // A push that reported no id cannot be recorded, since the undo would have no stash to find.
    if (!actionHistory_ || actionHistory_->isPerformingUndoRedo() || !stashID) return;
    // Both closures hold this one record. If the stash is A, the undo pops A; a redo that creates
    // B writes B here, and the next undo pops B.
    auto recorded = std::make_shared<RecordedStash>(
        RecordedStash{QPointer<StashManager>(this), std::move(stashID), std::move(paths), std::move(message), single});

    GitActionRecord record;
    record.name = std::move(name);
    record.undoOperation = [recorded](RepositoryContext&) { return undoRecordedStash(recorded); };
    record.redoOperation = [recorded](RepositoryContext&) { return redoRecordedStash(recorded); };
    actionHistory_->record(std::move(record));
}

// Both hold the manager weakly and do nothing once it is gone.
QCoro::Task<void> StashManager::undoRecordedStash(std::shared_ptr<RecordedStash> recorded) {
    QPointer<StashManager> manager = recorded->manager;
    if (!manager || !recorded->id) co_return;
    co_await manager->popRecordedStash(*recorded->id);
}

QCoro::Task<void> StashManager::redoRecordedStash(std::shared_ptr<RecordedStash> recorded) {
    QPointer<StashManager> manager = recorded->manager;
    if (!manager) co_return;
    // The id is overwritten after the push has finished, so a push that throws leaves the old one
    // in place.
    auto push = manager->pushFiles(recorded->paths, recorded->message, recorded->single);
    recorded->id = co_await std::move(push);
    co_await manager->loadStashes();
}

QCoro::Task<void> StashManager::popRecordedStash(std::string id) {
    // The check below must run against git's present list, as the stash may have been dropped
    // since the last load.
    co_await loadStashes();
    if (!isStashCommit(id)) co_return;
    co_await popStash(std::move(id));
    co_await loadStashes();
}

// Ends by throwing in every case. The stored failure is rethrown inside the try just to learn its
// type, and the reload waits until after the handlers because co_await is not allowed in a catch
// block.
QCoro::Task<void> StashManager::reloadIfGone(std::exception_ptr failure) {
    bool gone = false;
    try {
        std::rethrow_exception(failure);
    } catch (const kelvane::GitError& error) {
        gone = error.kind() == kelvane::GitError::Case::stashGone;
    } catch (...) {
    }
    // The row the user chose is stale: the list catches up before the failure
    // is shown.
    if (gone) co_await loadStashes();
    std::rethrow_exception(failure);
}

QCoro::Task<void> StashManager::applying(std::string id, bool pop) {
    // Read before git runs, because the cached list may change during the await and the stash may
    // no longer be listed afterwards.
    const std::optional<std::string> message = listedMessage(id);
    std::exception_ptr failure;
    try {
        if (pop) {
            co_await engine_.call(&Stashes::stashPop, id);
        } else {
            co_await engine_.call(&Stashes::stashApply, id);
        }
        // A clean result also clears the message an earlier conflict left.
        conflictedStashMessage_.reset();
        co_return;
    } catch (const kelvane::GitError& error) {
        // git applied the stash (and a pop kept it): what the composer offers
        // is that stash's message, never another's.
        if (error.kind() == kelvane::GitError::Case::stashAppliedWithConflicts) conflictedStashMessage_ = message;
        // Git errors of other kinds leave the remembered message alone. Exceptions that are not a
        // GitError skip this handler and reach the caller without a reload.
        failure = std::current_exception();
    }
    co_await reloadIfGone(failure);
}

QCoro::Task<void> StashManager::popStash(std::string id) {
    auto running = applying(std::move(id), true);
    co_await std::move(running);
}

QCoro::Task<void> StashManager::applyStash(std::string id) {
    auto running = applying(std::move(id), false);
    co_await std::move(running);
}

QCoro::Task<void> StashManager::dropStash(std::string id) {
    // Same save-then-handle pattern as in applying, but a drop does not touch the remembered
    // conflict message.
    std::exception_ptr failure;
    try {
        co_await engine_.call(&Stashes::stashDrop, id);
        co_return;
    } catch (const kelvane::GitError&) {
        failure = std::current_exception();
    }
    co_await reloadIfGone(failure);
}

}  // namespace nemora
