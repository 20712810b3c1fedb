/*
 * Reads and changes branches by running git through the shared runner and ref reader. The
 * upstream, ahead/behind and sync-state queries answer a non-zero exit with an empty or default
 * value, while checkout and delete throw. Both of those check their preconditions, run git, drop
 * the stale cache entries and only then send the event, so a handler that reads back does so after
 * the invalidation.
 */
#include <kelvane/GitRepository/GitRepository.h>

#include <kelvane/GitCommand/GitError.h>
#include <kelvane/ObjectCache/CacheKey.h>

#include <algorithm>
#include <future>

namespace kelvane {

Branches GitRepository::getBranches() {
    // The current branch is read beside the refs; a failed refs read still
    // waits for it (the future's destructor) before its error goes out.
    std::future<std::optional<std::string>> current =
        std::async(std::launch::async, [reader = refReader_] { return reader->getHEADBranch(); });
    const RefsByCommit refs = refReader_->getRefs();

    Branches branches;
    // Refs of other types are skipped; one commit may carry several branches.
    for (const auto& [commit, list] : refs) {
        for (const auto& ref : list) {
            if (ref.type == RefType::localBranch) branches.local.push_back(ref.toGitRef());
            else if (ref.type == RefType::remoteBranch) branches.remote.push_back(ref.toGitRef());
        }
    }
    // get() also rethrows whatever the HEAD read threw on its thread.
    branches.current = current.get();
    return branches;
}

std::optional<Upstream> GitRepository::getUpstream(const std::optional<std::string>& branch) {
    const CommandResult result = commandRunner_->run(GitCommand::RevParseAbbrevUpstream{branch});
    // git exits non-zero for a branch with no upstream, so that case and other failures both give
    // none.
    if (result.exitCode != 0) return std::nullopt;
    return Upstream::parseAbbreviatedName(result.standardOutput);
}

AheadBehind GitRepository::getAheadBehind(const std::string& local, const std::string& upstream) {
    const CommandResult result = commandRunner_->run(GitCommand::RevListLeftRightCount{local, upstream});
    if (result.exitCode != 0) return AheadBehind{};
    return AheadBehind::parseLeftRightCount(result.standardOutput);
}

std::unordered_map<std::string, BranchSyncState> GitRepository::getBranchSyncState() {
    const CommandResult result = commandRunner_->run(GitCommand::BranchSyncState{});
    // An empty map can therefore also mean that git failed.
    if (result.exitCode != 0) return {};
    return BranchSyncState::parse(result.standardOutput);
}

void GitRepository::checkoutBranch(const std::string& name, bool createNew) {
    // A new branch starts at HEAD and carries the changes along; switching to
    // an existing one could overwrite or mix them, so any change blocks it.
    if (!createNew && !workingTree_->workingTreeStatus().files().empty()) throw GitError::uncommittedChanges();

    const CommandResult result = commandRunner_->run(GitCommand::Checkout{name, createNew});
    if (result.exitCode != 0) throw GitError::checkoutFailed(name).because(result);

    invalidateHeadRefsAndIndex();
    eventPublisher_->send(GitEvent{GitEvent::BranchChanged{name}});
}

void GitRepository::deleteBranch(const std::string& name, bool force) {
    // An empty optional equals no name, so with no current branch this check passes.
    if (refReader_->getHEADBranch() == name) throw GitError::cannotDeleteCurrentBranch();
    // Whole names are compared: protecting "main" does not cover "main-2". `force` reaches only
    // git and lifts neither check.
    if (std::find(protectedBranches_.begin(), protectedBranches_.end(), name) != protectedBranches_.end()) {
        throw GitError::cannotDeleteProtectedBranch(name);
    }

    const CommandResult result = commandRunner_->run(GitCommand::DeleteBranch{name, force});
    if (result.exitCode != 0) throw GitError::deleteBranchFailed(name).because(result);

    // Deleting another branch moves neither HEAD nor the index, so only the refs entry goes.
    cache_->remove(CacheKey::refs());
    eventPublisher_->send(GitEvent{GitEvent::BranchDeleted{name}});
}

}  // namespace kelvane
