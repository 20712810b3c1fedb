/*
 * Runs git's stash commands and keeps the caches and event listeners in step with them. Pushes end
 * in finishStashPush and file restores in restoreFromStash. The cached state a command may have
 * changed is dropped before the event goes out, so a listener that reads again does not get old
 * data.
 */
#include "GitRepository/GitRepository.h"

#include "Extensions/StringExtensions.h"
#include "GitCommand/GitError.h"
#include "ObjectCache/CacheKey.h"

namespace kelvane {

namespace {

// The stash entry at `index` of the list, for the hash its event reports.
const Stash& stashAt(const std::vector<Stash>& stashes, std::int64_t index, GitError (*failure)()) {
    // The sign is tested before the cast, since -1 would turn into a huge unsigned value.
    // `failure` is called only for an index out of range, so each caller picks its own error.
    if (index < 0 || static_cast<std::size_t>(index) >= stashes.size()) throw failure();
    return stashes[static_cast<std::size_t>(index)];
}

}  // namespace

std::vector<Stash> GitRepository::getStashes() {
    return refReader_->getStashes();
}

// Shared end of the three pushes: turns the command's result into the hash of the new stash. The
// cached list is dropped before it is read again, because the new entry is expected at the front.
std::optional<std::string> GitRepository::finishStashPush(const CommandResult& result) {
    // git reports an empty push with exit status 0, so the phrase comes first.
    if (result.outputContainsAny({"No local changes"})) {
        throw GitError::nothingToStash();
    }
    if (result.exitCode != 0) throw GitError::stashFailed();

    workingTree_->invalidateIndexCache();
    cache_->remove(CacheKey::stashes());
    const std::vector<Stash> stashes = refReader_->getStashes();
    // The push itself succeeded here, but without an entry there is no hash to report, so no event
    // is sent either.
    if (stashes.empty()) return std::nullopt;
    eventPublisher_->send(GitEvent{GitEvent::Stashed{stashes.front().hash}});
    return stashes.front().hash;
}

std::optional<std::string> GitRepository::stashPush(const std::optional<std::string>& message) {
    return finishStashPush(commandRunner_->run(GitCommand::StashPush{message}));
}

std::optional<std::string> GitRepository::stashFile(const std::string& path, const std::optional<std::string>& message) {
    return finishStashPush(commandRunner_->run(GitCommand::StashPushFile{path, message}));
}

std::optional<std::string> GitRepository::stashFiles(const std::vector<std::string>& paths,
                                                     const std::optional<std::string>& message) {
    // To git, a push without paths means the whole working tree, so an empty selection stops here.
    if (paths.empty()) return std::nullopt;
    return finishStashPush(commandRunner_->run(GitCommand::StashPushFiles{paths, message}));
}

void GitRepository::invalidateAfterStashApply() {
    cache_->remove(CacheKey::head());
    cache_->remove(CacheKey::refs());
    cache_->remove(CacheKey::stashes());
    workingTree_->invalidateIndexCache();
}

void GitRepository::stashPop(std::int64_t index) {
    // The hash is read before the pop, which removes the entry. It is copied within this statement
    // because stashAt returns a reference into a list that may be a temporary.
    const std::string hash = stashAt(refReader_->getStashes(), index, &GitError::stashPopFailed).hash;
    const CommandResult result = commandRunner_->run(GitCommand::StashPop{index});
    // A pop that stops on conflicts has still rewritten the working tree and index.
    invalidateAfterStashApply();
    if (result.exitCode != 0) throw GitError::stashPopFailed();
    eventPublisher_->send(GitEvent{GitEvent::StashPopped{hash}});
}

void GitRepository::stashApply(std::int64_t index) {
    const CommandResult result = commandRunner_->run(GitCommand::StashApply{index});
    // Comes before the exit status check, since an apply that fails on conflicts can also have
    // changed files and index.
    invalidateAfterStashApply();
    if (result.exitCode != 0) throw GitError::stashApplyFailed();
    eventPublisher_->send(GitEvent{GitEvent::StashApplied{}});
}

void GitRepository::stashDrop(std::int64_t index) {
    const std::string hash = stashAt(refReader_->getStashes(), index, &GitError::stashDropFailed).hash;
    const CommandResult result = commandRunner_->run(GitCommand::StashDrop{index});
    if (result.exitCode != 0) throw GitError::stashDropFailed();
    // A drop leaves the working tree, index and branches alone, so only the stash list goes stale.
    cache_->remove(CacheKey::stashes());
    eventPublisher_->send(GitEvent{GitEvent::StashDropped{hash}});
}

void GitRepository::stashRestoreFile(std::int64_t index, const std::string& path) {
    restoreFromStash(index, {path});
}

void GitRepository::stashRestoreFiles(std::int64_t index, const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    restoreFromStash(index, paths);
}

void GitRepository::restoreFromStash(std::int64_t index, const std::vector<std::string>& paths) {
    // Untracked files live in the stash's third parent, not in its own tree, so
    // each path is restored from the commit that holds it.
    const std::string untrackedCommit = stashId(index) + "^3";
    std::vector<std::string> tracked;
    std::vector<std::string> untracked;
    for (const std::string& path : paths) {
        // Asks git for "<stash>^3:<path>". Success means the path was untracked when stashed; a
        // stash without a third parent fails every lookup, so all its paths count as tracked.
        const CommandResult lookup = commandRunner_->run(GitCommand::RevParse{untrackedCommit + ":" + path});
        (lookup.exitCode == 0 ? untracked : tracked).push_back(path);
    }

    if (!tracked.empty()) {
        const CommandResult result =
            tracked.size() == 1 ? commandRunner_->run(GitCommand::StashRestoreFile{index, tracked.front()})
                                : commandRunner_->run(GitCommand::StashRestoreFiles{index, tracked});
        if (result.exitCode != 0) throw GitError::restoreFailed();
    }
    if (!untracked.empty()) {
        const CommandResult result = commandRunner_->run(GitCommand::StashRestoreUntrackedFiles{index, untracked});
        if (result.exitCode != 0) throw GitError::restoreFailed();
    }

    workingTree_->invalidateIndexCache();
    // Restoring single files sends the same event as applying the whole stash.
    eventPublisher_->send(GitEvent{GitEvent::StashApplied{}});
}

}  // namespace kelvane
