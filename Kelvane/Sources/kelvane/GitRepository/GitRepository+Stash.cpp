#include <kelvane/GitRepository/GitRepository.h>

#include <kelvane/Extensions/StringExtensions.h>
#include <kelvane/GitCommand/GitError.h>
#include <kelvane/ObjectCache/CacheKey.h>
#include <kelvane/RefReader/RefReader.h>

#include <algorithm>

namespace kelvane {

namespace {

// How a stash apply or pop that git refused or stopped ended. A stop on
// conflicts has applied the stash (and a pop kept it); a refusal over local
// changes has changed nothing.
GitError stashApplyFailure(const CommandResult& result, GitError (*failure)()) {
    if (result.indicatesLocalChangesWouldBeOverwritten()) return GitError::stashPopConflict().because(result);
    if (result.outputContainsAny({"CONFLICT ("})) return GitError::stashAppliedWithConflicts().because(result);
    return failure().because(result);
}

// git lists an untracked repository inside the work tree as its folder, with
// the slash, and never descends into it: a push of it alone stashes nothing
// yet records an empty stash and succeeds.
bool isNestedRepositoryEntry(const std::string& path) { return !path.empty() && path.back() == '/'; }

}  // namespace

std::vector<Stash> GitRepository::getStashes() {
    return refReader_->getStashes();
}

std::optional<std::string> GitRepository::finishStashPush(const CommandResult& result) {
    // git reports an empty push with exit status 0, so the phrase comes first.
    if (result.outputContainsAny({"No local changes"})) {
        throw GitError::nothingToStash();
    }
    if (result.exitCode != 0) throw GitError::stashFailed().because(result);

    workingTree_->invalidateIndexCache();
    cache_->remove(CacheKey::stashes());
    const std::vector<Stash> stashes = refReader_->getStashes();
    if (stashes.empty()) return std::nullopt;
    eventPublisher_->send(GitEvent{GitEvent::Stashed{stashes.front().hash}});
    return stashes.front().hash;
}

std::optional<std::string> GitRepository::stashPush(const std::optional<std::string>& message) {
    return finishStashPush(commandRunner_->run(GitCommand::StashPush{message}));
}

std::optional<std::string> GitRepository::stashFile(const std::string& path, const std::optional<std::string>& message) {
    if (isNestedRepositoryEntry(path)) throw GitError::nothingToStash();
    return finishStashPush(commandRunner_->run(GitCommand::StashPushFile{path, message}));
}

std::optional<std::string> GitRepository::stashFiles(const std::vector<std::string>& paths,
                                                     const std::optional<std::string>& message) {
    if (paths.empty()) return std::nullopt;
    if (std::all_of(paths.begin(), paths.end(), isNestedRepositoryEntry)) throw GitError::nothingToStash();
    return finishStashPush(commandRunner_->run(GitCommand::StashPushFiles{paths, message}));
}

void GitRepository::invalidateAfterStashApply() {
    cache_->remove(CacheKey::head());
    cache_->remove(CacheKey::refs());
    cache_->remove(CacheKey::stashes());
    workingTree_->invalidateIndexCache();
}

std::int64_t GitRepository::currentStashPosition(const std::string& stash, GitError (*failure)()) {
    // Read from git, never the cache: a stash pushed or dropped in a terminal
    // since the list was shown shifts every position behind it.
    cache_->remove(CacheKey::stashes());
    const CommandResult result = commandRunner_->run(GitCommand::StashList{});
    if (result.exitCode != 0) throw failure().because(result);
    for (const Stash& entry : RefReader::parseStashes(result.standardOutput)) {
        if (entry.hash == stash) return entry.index;
    }
    throw GitError::stashGone();
}

// Each action below holds the write lock from the look-up to git's run, so no
// write of this process shifts the position in between.

void GitRepository::stashPop(const std::string& stash) {
    const std::lock_guard writes(*writeLock_);
    const std::int64_t position = currentStashPosition(stash, &GitError::stashPopFailed);
    const CommandResult result = commandRunner_->run(GitCommand::StashPop{position});
    // A pop that stops on conflicts has still rewritten the working tree and index.
    invalidateAfterStashApply();
    if (result.exitCode != 0) {
        GitError error = stashApplyFailure(result, &GitError::stashPopFailed);
        if (error.kind() == GitError::Case::stashAppliedWithConflicts) {
            eventPublisher_->send(GitEvent{GitEvent::StashApplied{}});
        }
        throw error;
    }
    eventPublisher_->send(GitEvent{GitEvent::StashPopped{stash}});
}

void GitRepository::stashApply(const std::string& stash) {
    const std::lock_guard writes(*writeLock_);
    currentStashPosition(stash, &GitError::stashApplyFailed);
    const CommandResult result = commandRunner_->run(GitCommand::StashApply{stash});
    invalidateAfterStashApply();
    if (result.exitCode != 0) {
        GitError error = stashApplyFailure(result, &GitError::stashApplyFailed);
        if (error.kind() == GitError::Case::stashAppliedWithConflicts) {
            eventPublisher_->send(GitEvent{GitEvent::StashApplied{}});
        }
        throw error;
    }
    eventPublisher_->send(GitEvent{GitEvent::StashApplied{}});
}

void GitRepository::stashDrop(const std::string& stash) {
    const std::lock_guard writes(*writeLock_);
    const std::int64_t position = currentStashPosition(stash, &GitError::stashDropFailed);
    const CommandResult result = commandRunner_->run(GitCommand::StashDrop{position});
    cache_->remove(CacheKey::stashes());
    if (result.exitCode != 0) throw GitError::stashDropFailed().because(result);
    eventPublisher_->send(GitEvent{GitEvent::StashDropped{stash}});
}

void GitRepository::stashRestoreFile(const std::string& stash, const std::string& path) {
    restoreFromStash(stash, {path});
}

void GitRepository::stashRestoreFiles(const std::string& stash, const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    restoreFromStash(stash, paths);
}

void GitRepository::restoreFromStash(const std::string& stash, const std::vector<std::string>& paths) {
    const std::lock_guard writes(*writeLock_);
    currentStashPosition(stash, &GitError::restoreFailed);
    // Untracked files live in the stash's third parent, not in its own tree, so
    // each path is restored from the commit that holds it.
    const std::string untrackedCommit = stash + "^3";
    std::vector<std::string> tracked;
    std::vector<std::string> untracked;
    for (const std::string& path : paths) {
        const CommandResult lookup = commandRunner_->run(GitCommand::RevParse{untrackedCommit + ":" + path});
        (lookup.exitCode == 0 ? untracked : tracked).push_back(path);
    }

    if (!tracked.empty()) {
        const CommandResult result =
            tracked.size() == 1 ? commandRunner_->run(GitCommand::StashRestoreFile{stash, tracked.front()})
                                : commandRunner_->run(GitCommand::StashRestoreFiles{stash, tracked});
        if (result.exitCode != 0) throw GitError::restoreFailed().because(result);
    }
    if (!untracked.empty()) {
        const CommandResult result = commandRunner_->run(GitCommand::StashRestoreUntrackedFiles{stash, untracked});
        if (result.exitCode != 0) throw GitError::restoreFailed().because(result);
    }

    workingTree_->invalidateIndexCache();
    eventPublisher_->send(GitEvent{GitEvent::StashApplied{}});
}

}  // namespace kelvane
