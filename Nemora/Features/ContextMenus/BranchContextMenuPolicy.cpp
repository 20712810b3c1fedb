/*
 * Answers which branch actions a menu offers, from fields filled in beforehand; nothing here
 * queries the repository. Most answers turn on whether the ref is remote, and localBranchName() is
 * what ties a remote ref to its local twin. The sync status belongs to that local branch even when
 * the ref is remote.
 */
#include "Features/ContextMenus/BranchContextMenuPolicy.h"

namespace nemora {

bool BranchContextMenuPolicy::isRemote() const { return ref.type == kelvane::RefType::remoteBranch; }

std::string BranchContextMenuPolicy::remoteName() const {
    if (!isRemote()) return {};
    const auto slash = ref.name.find('/');
    return slash == std::string::npos ? std::string() : ref.name.substr(0, slash);
}

std::string BranchContextMenuPolicy::localBranchName() const {
    if (!isRemote()) return ref.name;
    // Split once at "/", empty pieces dropped; two pieces give the second.
    const auto slash = ref.name.find('/');
    // With no slash, or nothing before or after the first one, the whole name comes back:
    // "origin/" stays "origin/".
    if (slash == std::string::npos || slash == 0 || slash + 1 == ref.name.size()) return ref.name;
    return ref.name.substr(slash + 1);
}

std::optional<std::string> BranchContextMenuPolicy::remoteBranchName() const {
    if (isRemote()) return ref.name;
    if (upstream) return upstream->refName();
    return std::nullopt;
}

bool BranchContextMenuPolicy::isCurrentLocalBranch() const { return localBranchName() == currentBranch; }

bool BranchContextMenuPolicy::showsBranchSyncActions() const { return !isRemote() || hasLocal; }

bool BranchContextMenuPolicy::showsPull() const { return showsBranchSyncActions() && hasRemote; }

bool BranchContextMenuPolicy::canPush() const { return !isRemote() && nemora::canPush(syncStatus); }

bool BranchContextMenuPolicy::canPull() const { return nemora::canPull(syncStatus); }

bool BranchContextMenuPolicy::showsDeleteLocal() const { return hasLocal && !isCurrentLocalBranch(); }

bool BranchContextMenuPolicy::showsDeleteRemote() const { return hasRemote && remoteBranchName().has_value(); }

bool BranchContextMenuPolicy::offersCheckoutOfRemoteBranch() const {
    return isRemote() && !remoteName().empty();
}

bool BranchContextMenuPolicy::checkoutDropsLocalCommits() const {
    if (!isRemote() || !hasLocal) return false;
    // With an upstream of "origin/main", checking out "fork/main" returns true whatever the
    // status, because the status was measured against "origin/main" and says nothing about
    // "fork/main".
    if (!upstream || upstream->refName() != ref.name) return true;
    return syncStatus == BranchSyncStatus::ahead || syncStatus == BranchSyncStatus::diverged;
}

}  // namespace nemora
