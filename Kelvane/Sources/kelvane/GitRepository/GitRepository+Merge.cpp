/*
 * Runs the git operations that combine, replay, undo or move commits, and tells listeners how they
 * went. Most methods build a command, validate it, announce the start, run it, then drop the
 * cached state it made stale before sending the closing event, so that a listener reading the
 * repository in response gets fresh data. A failure after the start is reported by exception
 * alone, with no closing event. Conflicts get an error of their own, since git then leaves the
 * operation open to be resolved.
 */
#include <kelvane/GitRepository/GitRepository.h>

#include <kelvane/GitCommand/GitError.h>
#include <kelvane/ObjectCache/CacheKey.h>

namespace kelvane {

namespace {

constexpr const char* cherryPickStashMessage = "Auto stash before cherry-pick";

}  // namespace

void GitRepository::merge(const std::string& branch, bool noFastForward) {
    const GitCommand command = GitCommand::Merge{branch, noFastForward};
    // A refused name fails before anything is announced.
    command.validate();
    eventPublisher_->send(GitEvent{GitEvent::StartMerging{branch}});
    const CommandResult result = commandRunner_->run(command);
    if (result.exitCode != 0) {
        if (result.indicatesConflict()) {
            // A conflicted merge has already written its unmerged entries to the index, so the
            // cached index is stale although the merge failed. HEAD has not moved, so its cache
            // stays.
            workingTree_->invalidateIndexCache();
            throw GitError::conflictDetected().because(result);
        }
        throw GitError::mergeFailed(branch).because(result);
    }
    invalidateHeadRefsAndIndex();
    eventPublisher_->send(GitEvent{GitEvent::OperationCompleted{ConflictOperation::merge, branch}});
}

void GitRepository::rebase(const std::optional<std::string>& branch, const std::string& onto) {
    const GitCommand command = GitCommand::Rebase{branch, onto};
    command.validate();
    eventPublisher_->send(GitEvent{GitEvent::StartRebasing{}});
    // Used in both errors and the closing event: rebasing "topic" onto "main" reports "topic",
    // while with no branch given it reports "main".
    const std::string name = branch.value_or(onto);
    const CommandResult result = commandRunner_->run(command);
    if (result.exitCode != 0) {
        if (result.indicatesConflict()) {
            // Unlike a stopped merge, a stopped rebase has already moved HEAD, detached, onto the
            // new base and perhaps past some replayed commits, so the cached head goes as well as
            // the index.
            cache_->remove(CacheKey::head());
            workingTree_->invalidateIndexCache();
            throw GitError::rebaseConflict(name).because(result);
        }
        throw GitError::rebaseFailed(name).because(result);
    }
    invalidateHeadRefsCommitsAndIndex();
    eventPublisher_->send(GitEvent{GitEvent::OperationCompleted{ConflictOperation::rebase, name}});
}

void GitRepository::cherryPick(const std::string& commitHash) {
    const GitCommand command = GitCommand::CherryPick{commitHash};
    command.validate();
    eventPublisher_->send(GitEvent{GitEvent::StartCherryPicking{}});

    // The user's changes are set aside while the pick runs and put back after
    // it: that very stash, wherever other stashes put it meanwhile.
    std::optional<std::string> autoStash;
    // With no changed files there is no stash, and the empty optional makes every later pop a
    // no-op. If stashing throws, the pick never starts.
    if (!getWorkingTreeStatus().files().empty()) autoStash = stashPush(std::string(cherryPickStashMessage));

    const CommandResult result = commandRunner_->run(command);
    if (result.exitCode != 0) {
        if (result.indicatesEmptyCherryPick()) {
            // An empty pick leaves git waiting in the middle of the operation, so it is skipped
            // first and the stash restored after. If the skip fails, the stash is left in the
            // list.
            const CommandResult skip = commandRunner_->run(GitCommand::CherryPickSkip{});
            if (skip.exitCode != 0) throw GitError::cherryPickSkipFailed().because(skip);
            if (autoStash) stashPop(*autoStash);
            invalidateHeadRefsAndIndex();
            eventPublisher_->send(GitEvent{GitEvent::OperationSkipped{ConflictOperation::cherryPick, true}});
            return;
        }
        if (result.indicatesConflict()) {
            // The automatic stash stays on top of the list while the conflict is resolved.
            workingTree_->invalidateIndexCache();
            throw GitError::cherryPickConflict(commitHash).because(result);
        }
        if (autoStash) {
            try {
                stashPop(*autoStash);
            } catch (const std::exception&) {
                // The pick's own failure is what the caller needs to hear about.
            }
        }
        throw GitError::cherryPickFailed(commitHash).because(result);
    }

    // Popping changes files and may change the index, so it comes before the caches are dropped;
    // the other way round, a read during the pop could cache the older state.
    if (autoStash) stashPop(*autoStash);
    invalidateHeadRefsAndIndex();
    eventPublisher_->send(GitEvent{GitEvent::OperationCompleted{ConflictOperation::cherryPick, commitHash}});
}

void GitRepository::revertCommit(const std::string& commitHash) {
    const GitCommand command = GitCommand::Revert{commitHash, false};
    command.validate();
    eventPublisher_->send(GitEvent{GitEvent::StartReverting{commitHash}});
    const CommandResult result = commandRunner_->run(command);
    if (result.exitCode != 0) {
        if (result.indicatesConflict()) {
            workingTree_->invalidateIndexCache();
            throw GitError::revertConflict(commitHash).because(result);
        }
        throw GitError::revertFailed(commitHash).because(result);
    }
    invalidateHeadRefsAndIndex();
    eventPublisher_->send(GitEvent{GitEvent::OperationCompleted{ConflictOperation::revert, commitHash}});
}

// For a hunk that turned "a" into "b", the reverse patch turns "b" into "a", so it needs the
// working file to still hold the committed lines.
void GitRepository::revertHunk(const DiffHunk& hunk, const std::string& path) {
    // The committed change undone in the working tree only; the user stages it.
    const std::string patch = patchGenerator_.generateReversePatch(hunk, path);
    const CommandResult result = commandRunner_->run(GitCommand::ApplyPatch{patch, false, false});
    if (result.exitCode != 0) throw GitError::revertHunkFailed(path).because(result);
    workingTree_->invalidateIndexCache();
    eventPublisher_->send(GitEvent{GitEvent::HunkReverted{hunk, path}});
}

void GitRepository::reset(const std::string& target, ResetMode mode) {
    const GitCommand command = GitCommand::ResetToCommit{mode, target};
    command.validate();
    eventPublisher_->send(GitEvent{GitEvent::StartResetting{mode}});
    const CommandResult result = commandRunner_->run(command);
    if (result.exitCode != 0) throw GitError::resetFailed(target).because(result);
    // Commits are dropped here too, beyond what a merge drops, because a reset can take commits
    // off the branch.
    invalidateHeadRefsCommitsAndIndex();
    eventPublisher_->send(GitEvent{GitEvent::ResetCompleted{mode}});
}

// Unlike a hard reset, git's keep mode retains local changes, and refuses to run when a locally
// changed file also differs between HEAD and the target. That refusal surfaces as the reset error.
void GitRepository::resetKeepingChanges(const std::string& target) {
    // Listeners see a hard reset: branch, index and files moved to the target.
    eventPublisher_->send(GitEvent{GitEvent::StartResetting{ResetMode::hard}});
    const CommandResult result = commandRunner_->run(GitCommand::ResetKeep{target});
    if (result.exitCode != 0) throw GitError::resetFailed(target).because(result);
    invalidateHeadRefsCommitsAndIndex();
    eventPublisher_->send(GitEvent{GitEvent::ResetCompleted{ResetMode::hard}});
}

}  // namespace kelvane
