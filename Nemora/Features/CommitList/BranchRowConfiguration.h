#pragma once

#include "Core/Domain/BranchChipDisplay.h"
#include "Core/Domain/BranchSyncStatus.h"
#include "Core/Domain/CommitContext.h"
#include "Core/Domain/CommitContextSource.h"
#include "Core/Domain/CommitDisplayPayload.h"
#include "Core/Services/Analytics/AnalyticsSource.h"
#include "Features/CommitList/BranchChipOperationEffect.h"
#include "Features/Confirmations/PendingConfirmationAction.h"

#include <kelvane/Models/GitRef.h>

#include <QRectF>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nemora {

class RepositorySession;

// What every branch chip of one commit table receives: the state the chips
// are drawn from (current branch, running ref operation) and the rules that
// need no view: which chips show, in which state, and what a double click
// does. The session must outlive it.
struct BranchRowConfiguration {
    // What a chip's double click does, decided from the state alone.
    struct CheckoutPlan {
        enum class Kind {
            nothing,
            checkoutBranch,
            // `checkout -B branch remoteBranch`: creates or resets the local branch.
            checkoutMatchingRemote,
            // The reset could drop local commits: the user decides.
            confirmReset,
        };

        Kind kind = Kind::nothing;
        std::string branch;
        // The clicked remote branch ("upstream/feature") for the two resets.
        std::string remoteBranch;

        friend bool operator==(const CheckoutPlan&, const CheckoutPlan&) = default;
    };

    RepositorySession* session = nullptr;
    // None when HEAD is detached or the branches are not loaded.
    std::optional<std::string> currentBranchName;
    std::optional<BranchChipOperationEffect> branchChipOperationEffect;
    // Selects the commit with this id.
    std::function<void(const std::string&)> onSelectCommit;
    // The global frame of a row's shown chip.
    std::function<void(const kelvane::GitRef&, const QRectF&)> onRefFrameChange;
    // Called before a delete confirmation is stored for a chip.
    std::function<void(const kelvane::GitRef&)> onDeleteRequested;
    // Set for the popover's chips: the commit the detached-HEAD test uses
    // instead of the chip's own.
    std::optional<std::string> pinnedCommitID;

    // A double click on a chip: starts the checkout and returns nothing, or
    // returns the confirmation to store, or does nothing.
    std::optional<PendingConfirmationAction> checkout(const kelvane::GitRef& ref, AnalyticsSource source) const;

    // The double-click rule. For a remote branch, `hasLocalTwin`,
    // `twinStatus` and `twinUpstream` ("origin/feature") describe the local
    // branch of the same short name. The reset always goes to the clicked
    // remote branch. Only a twin behind it, tracking it, is reset without
    // asking; an ahead or diverged one, or one tracking another branch, asks;
    // an in-step twin, or one without upstream (or whose counts are not
    // loaded), is checked out as it is.
    static CheckoutPlan checkoutPlan(const kelvane::GitRef& ref, const std::optional<std::string>& currentBranchName,
                                     bool hasLocalTwin, BranchSyncStatus twinStatus,
                                     const std::optional<std::string>& twinUpstream);

    // The chips without the hidden ones; a locally deleted ref first.
    std::vector<BranchChipDisplay> displayChips(const std::vector<BranchChipDisplay>& chips) const;
    // The row's listed chips the same way; a locally deleted ref stays listed
    // even when the filtered list had dropped it.
    std::vector<BranchChipDisplay> displayFilteredChips(const CommitDisplayPayload& payload) const;
    bool isLoading(const BranchChipDisplay& chip) const;
    bool isDeleted(const BranchChipDisplay& chip) const;
    bool isDestructiveLoading(const BranchChipDisplay& chip) const;
    bool hides(const kelvane::GitRef& ref) const;

    bool isDetachedHead(const std::string& commitID) const;
    CommitContext resolveCommitContext(const std::string& commitID, const CommitContextSource& source) const;
    BranchSyncStatus branchSyncStatus(const std::string& branch) const;
};

}  // namespace nemora
