/*
 * Answers what a commit row shows and what its menu acts on, from the state behind `source_`.
 * `payload` takes the ordered refs from `sortedRefs`, turns them into chips, drops the redundant
 * ones and caches the result under the commit id; `resolveCommitContext` uses the same sorted
 * refs. Cached entries do not notice changes in the source, so the matching invalidate method has
 * to run after a change: it clears caches, then raises the version. Sync status and counts are not
 * cached here.
 */
#include "Core/Managers/CommitDisplayStore.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

namespace nemora {

namespace {

using kelvane::GitRef;
using kelvane::RefType;

int groupRank(RefType type) {
    switch (type) {
    case RefType::localBranch: return 0;
    case RefType::remoteBranch: return 1;
    case RefType::tag: return 2;
    case RefType::stash: return 3;
    }
    return 3;
}

// Returns a reference, so the case without branches needs an object that outlives the call; the
// static empty optional serves for it.
const std::optional<std::string>& currentBranch(const CommitDisplaySource& source) {
    static const std::optional<std::string> none;
    return source.branches() ? source.branches()->current : none;
}

}  // namespace

CommitDisplayStore::CommitDisplayStore(const CommitDisplaySource& source, QObject* parent)
    : QObject(parent), source_(source) {}

const CommitDisplayPayload& CommitDisplayStore::payload(const kelvane::Commit& commit) {
    const auto cached = payloadCache_.find(commit.id);
    if (cached != payloadCache_.end()) return cached->second;

    CommitDisplayPayload payload;
    payload.refs = sortedRefs(commit.id);
    payload.chips = chips(payload.refs);
    payload.filteredChips = filterChips(payload.chips);
    payload.isDetachedHead = source_.isDetachedHead(commit.id);
    payload.isStashCommit = source_.isStashCommit(commit.id);
    // Tag chips can be synced too, when `origin` has the tag, but they do not count here: one
    // local branch level with its upstream makes the row synced.
    payload.isSynced = std::any_of(payload.chips.begin(), payload.chips.end(), [](const BranchChipDisplay& chip) {
        return chip.ref.type == RefType::localBranch && chip.isSynced;
    });
    // Elements of an `unordered_map` keep their address when it rehashes, so references handed out
    // earlier survive this insertion and end with `clear`.
    return payloadCache_.emplace(commit.id, std::move(payload)).first->second;
}

const std::vector<GitRef>& CommitDisplayStore::sortedRefs(const std::string& commitId) {
    const auto cached = sortedRefsCache_.find(commitId);
    if (cached != sortedRefsCache_.end()) return cached->second;

    std::vector<GitRef> refs = source_.refsByCommit().find(commitId).toGitRefs();
    // The current branch's name first (whatever the ref's kind), then local
    // branches, remote branches, tags, each by name. A key, so the order is a
    // strict weak ordering even when a tag shares the current branch's name.
    const std::optional<std::string>& current = currentBranch(source_);
    // False sorts before true, hence the negation. With `main` current, a tag `main` gets (false,
    // 2, "main") and a local `dev` gets (true, 0, "dev"), so the tag comes first. The name is held
    // by reference, so a key must not outlive its ref.
    auto key = [&current](const GitRef& ref) {
        const bool isCurrent = current && ref.name == *current;
        return std::tuple<bool, int, const std::string&>(!isCurrent, groupRank(ref.type), ref.name);
    };
    std::stable_sort(refs.begin(), refs.end(),
                     [&key](const GitRef& a, const GitRef& b) { return key(a) < key(b); });
    return sortedRefsCache_.emplace(commitId, std::move(refs)).first->second;
}

std::vector<BranchChipDisplay> CommitDisplayStore::chips(const std::vector<GitRef>& refs) const {
    std::vector<BranchChipDisplay> chips;
    chips.reserve(refs.size());
    for (const GitRef& ref : refs) {
        bool synced = false;
        if (ref.type == RefType::tag) synced = source_.hasRemoteTag(ref.name);
        if (ref.type == RefType::localBranch) synced = isLocalSyncedWithRemote(ref.name);
        chips.push_back(BranchChipDisplay{ref, synced});
    }
    return chips;
}

// Keeps the incoming order and touches remote chips alone; a remote chip that no local chip here
// has as its upstream stays.
std::vector<BranchChipDisplay> CommitDisplayStore::filterChips(const std::vector<BranchChipDisplay>& chips) const {
    std::vector<const BranchChipDisplay*> localChips;
    for (const BranchChipDisplay& chip : chips) {
        if (chip.ref.type == RefType::localBranch) localChips.push_back(&chip);
    }
    const auto& upstreams = source_.upstreams();
    // A remote branch that a local chip of the same commit tracks says nothing new.
    auto mirrorsLocal = [&](const BranchChipDisplay& remote) {
        return std::any_of(localChips.begin(), localChips.end(), [&](const BranchChipDisplay* local) {
            const auto upstream = upstreams.find(local->ref.name);
            return upstream != upstreams.end() && upstream->second.refName() == remote.ref.name &&
                   local->ref.hash == remote.ref.hash;
        });
    };
    std::vector<BranchChipDisplay> kept;
    for (const BranchChipDisplay& chip : chips) {
        if (chip.ref.type != RefType::remoteBranch || !mirrorsLocal(chip)) kept.push_back(chip);
    }
    return kept;
}

// Compares hashes from the branch lists, not the ahead/behind counts. Whatever is not found on the
// way (the lists, the local branch, its upstream, the remote branch) gives false, so an unknown
// state does not show as synced.
bool CommitDisplayStore::isLocalSyncedWithRemote(const std::string& branchName) const {
    const auto& branches = source_.branches();
    if (!branches) return false;
    const auto local = std::find_if(branches->local.begin(), branches->local.end(),
                                    [&](const GitRef& ref) { return ref.name == branchName; });
    if (local == branches->local.end()) return false;
    const auto upstream = source_.upstreams().find(branchName);
    if (upstream == source_.upstreams().end()) return false;
    const std::string remoteName = upstream->second.refName();
    const auto remote = std::find_if(branches->remote.begin(), branches->remote.end(),
                                     [&](const GitRef& ref) { return ref.name == remoteName; });
    if (remote == branches->remote.end()) return false;
    return local->hash == remote->hash;
}

BranchSyncStatus CommitDisplayStore::branchSyncStatus(const std::string& branchName) const {
    if (!source_.upstreams().contains(branchName)) return BranchSyncStatus::noRemote;
    const auto counts = source_.aheadBehind().find(branchName);
    // No counts means level with the upstream, so the upstream check above has to come first;
    // otherwise a branch without one would pass as synced.
    if (counts == source_.aheadBehind().end()) return BranchSyncStatus::synced;
    const auto [ahead, behind] = std::pair(counts->second.ahead, counts->second.behind);
    // Tested before the single sides, or a branch 2 ahead and 1 behind would end as ahead.
    if (ahead != 0 && behind != 0) return BranchSyncStatus::diverged;
    if (ahead != 0) return BranchSyncStatus::ahead;
    if (behind != 0) return BranchSyncStatus::behind;
    return BranchSyncStatus::synced;
}

std::int64_t CommitDisplayStore::aheadCount(const std::string& branchName) const {
    const auto counts = source_.aheadBehind().find(branchName);
    return counts == source_.aheadBehind().end() ? 0 : counts->second.ahead;
}

std::int64_t CommitDisplayStore::behindCount(const std::string& branchName) const {
    const auto counts = source_.aheadBehind().find(branchName);
    return counts == source_.aheadBehind().end() ? 0 : counts->second.behind;
}

CommitContext CommitDisplayStore::resolveCommitContext(const std::string& commitId,
                                                       const CommitContextSource& source) {
    const auto& stashes = source_.stashes();
    // The stash list is asked first, so a stash commit stays a stash even when the source is a
    // branch chip on its row.
    const auto stash = std::find_if(stashes.begin(), stashes.end(),
                                    [&](const kelvane::Stash& entry) { return entry.id() == commitId; });
    if (stash != stashes.end()) return {CommitContext::Stash{stash->id()}};

    const std::optional<std::string>& current = currentBranch(source_);
    if (const auto* chip = std::get_if<CommitContextSource::BranchChip>(&source.value)) {
        if (current && chip->ref.name == *current) return {CommitContext::CurrentBranchHead{chip->ref.name, commitId}};
        return {CommitContext::OtherBranchHead{chip->ref, commitId}};
    }
    const std::vector<GitRef>& refs = sortedRefs(commitId);
    // `sortedRefs` puts the current branch's name in front, so the first local branch is the
    // current one whenever that branch sits on this commit. A commit with only tags or remote
    // branches counts as a past commit.
    const auto firstLocal = std::find_if(refs.begin(), refs.end(),
                                         [](const GitRef& ref) { return ref.type == RefType::localBranch; });
    if (firstLocal == refs.end()) return {CommitContext::PastCommit{commitId}};
    if (current && firstLocal->name == *current) return {CommitContext::CurrentBranchHead{firstLocal->name, commitId}};
    return {CommitContext::OtherBranchHead{*firstLocal, commitId}};
}

void CommitDisplayStore::raiseVersion() {
    // The callers clear their caches first, so a slot that asks for a payload during the signal
    // gets a newly computed one.
    ++version_;
    emit versionChanged();
}

void CommitDisplayStore::invalidateRefsAndBranches() {
    sortedRefsCache_.clear();
    payloadCache_.clear();
    raiseVersion();
}

void CommitDisplayStore::invalidateCommits() {
    invalidateRefsAndBranches();
}

void CommitDisplayStore::invalidateStashes() {
    payloadCache_.clear();
    raiseVersion();
}

}  // namespace nemora
