#pragma once

#include "Core/Domain/BranchSyncStatus.h"

#include <kelvane/Models/GitRef.h>
#include <kelvane/Models/Upstream.h>

#include <optional>
#include <string>

namespace nemora {

// Which items a branch's menu shows and enables, from what is known of the
// branch when the menu opens.
struct BranchContextMenuPolicy {
    kelvane::GitRef ref;
    // Empty on a detached HEAD.
    std::string currentBranch;
    // A local branch of `localBranchName()` exists.
    bool hasLocal = false;
    // A remote ref, or a local branch with an upstream.
    bool hasRemote = false;
    // Of the local branch against its upstream.
    BranchSyncStatus syncStatus = BranchSyncStatus::noRemote;
    // The upstream of the local branch, when it has one.
    std::optional<kelvane::Upstream> upstream;

    bool isRemote() const;
    // The remote of a remote ref ("origin" of "origin/feature"); empty otherwise.
    std::string remoteName() const;
    // "origin/feature/x" -> "feature/x"; a local ref's own name.
    std::string localBranchName() const;
    // The remote branch a deletion on the remote removes: the ref itself, or
    // the local branch's real upstream (which may have another name); none for
    // a local branch without an upstream.
    std::optional<std::string> remoteBranchName() const;
    bool isCurrentLocalBranch() const;
    bool showsBranchSyncActions() const;
    bool showsPull() const;
    bool canPush() const;
    bool canPull() const;
    bool showsDeleteLocal() const;
    bool showsDeleteRemote() const;
    // A remote ref of any remote: checking it out makes (or resets) the
    // local branch of its name from exactly that remote branch.
    bool offersCheckoutOfRemoteBranch() const;
    // Checking out a remote ref resets its local twin to it. True when that
    // could drop commits of the twin: it is ahead or diverged, or it does not
    // track this remote branch, so its commits cannot be vouched for.
    bool checkoutDropsLocalCommits() const;
};

}  // namespace nemora
