/*
 * Decides which branch chips a commit row shows, in which state, and what a double click on one
 * starts. checkout() collects the branch facts from the session and passes them to checkoutPlan(),
 * which works from its arguments alone; checkout() then starts the planned task or returns a
 * confirmation for the caller to store. The chip filters and state tests depend on
 * branchChipOperationEffect and leave chips plain when there is none. The remaining queries go to
 * the session and have a fixed answer when it is null.
 */
#include "Features/CommitList/BranchRowConfiguration.h"

#include "Core/Git/RepositoryActions.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/BranchManager.h"
#include "Core/Services/ErrorReporting.h"
#include "Core/Utilities/Cancellation.h"
#include "Core/Utilities/DetachedTask.h"
#include "Core/Utilities/GitRefExtensions.h"

#include <algorithm>

namespace nemora {

namespace {

using kelvane::GitRef;
using kelvane::RefType;
using Plan = BranchRowConfiguration::CheckoutPlan;

// Adapts a Task<bool> to the Task<void> handed to startDetached(). The result is dropped, so a
// false raises no alert; only exceptions reach the failure handler. The task is taken by value so
// that the coroutine frame owns it while suspended.
QCoro::Task<void> finish(QCoro::Task<bool> action) {
    co_await std::move(action);
}

}  // namespace

Plan BranchRowConfiguration::checkoutPlan(const GitRef& ref, const std::optional<std::string>& currentBranchName,
                                          bool hasLocalTwin, BranchSyncStatus twinStatus,
                                          const std::optional<std::string>& twinUpstream) {
    switch (ref.type) {
    case RefType::localBranch:
        // A local branch that is already current needs no checkout.
        if (currentBranchName && *currentBranchName == ref.name) return {};
        return {Plan::Kind::checkoutBranch, ref.name, {}};
    case RefType::remoteBranch: break;
    case RefType::stash:
    case RefType::tag: return {};
    }

    const std::string branch = shortName(ref);
    const Plan reset{Plan::Kind::checkoutMatchingRemote, branch, ref.name};
    // With no local branch of that name there are no commits to lose, so it is created without
    // asking.
    if (!hasLocalTwin) return reset;
    const bool twinIsCurrent = currentBranchName && *currentBranchName == branch;
    // Being current only cancels the plain checkout. A current twin that is behind its upstream
    // still gets the reset.
    const Plan plainCheckout = twinIsCurrent ? Plan{} : Plan{Plan::Kind::checkoutBranch, branch, {}};
    // If local "feature" tracks "origin/feature" and "upstream/feature" is clicked, the names
    // differ and this plan asks about resetting "feature" to "upstream/feature".
    const Plan ask{Plan::Kind::confirmReset, branch, ref.name};
    if (!twinUpstream) return plainCheckout;
    // The counts compare the twin with its own upstream: they say nothing of
    // another remote's branch, which may well be behind the twin.
    if (*twinUpstream != ref.name) return ask;
    // From here the twin tracks the clicked branch, so its status speaks about exactly that pair.
    // Behind means the reset only moves it forward; ahead or diverged means it has commits the
    // remote branch lacks.
    switch (twinStatus) {
    case BranchSyncStatus::behind: return reset;
    case BranchSyncStatus::ahead:
    case BranchSyncStatus::diverged: return ask;
    case BranchSyncStatus::synced:
    case BranchSyncStatus::noRemote: return plainCheckout;
    }
    return {};
}

// Returns as soon as a checkout is started, without waiting for it. An empty result therefore
// covers both a started checkout and nothing to do.
std::optional<PendingConfirmationAction> BranchRowConfiguration::checkout(const GitRef& ref,
                                                                          AnalyticsSource source) const {
    if (!session) return std::nullopt;
    RepositoryContext& context = session->context();
    bool hasLocalTwin = false;
    BranchSyncStatus twinStatus = BranchSyncStatus::noRemote;
    std::optional<std::string> twinUpstream;
    // For other ref types the twin values keep their defaults, which checkoutPlan() does not look
    // at.
    if (ref.type == RefType::remoteBranch) {
        // Without the branch lists an existing twin could not be told apart
        // from a missing one, and a reset would drop its commits.
        const auto& branches = context.branches();
        if (!branches) return std::nullopt;
        const std::string branch = shortName(ref);
        hasLocalTwin = std::any_of(branches->local.begin(), branches->local.end(),
                                   [&branch](const GitRef& local) { return local.name == branch; });
        twinStatus = context.branchSyncStatus(branch);
        const auto& upstreams = context.branchManager().upstreams();
        // A branch without an entry leaves twinUpstream empty, which leads to a plain checkout
        // rather than a reset.
        if (const auto found = upstreams.find(branch); found != upstreams.end()) twinUpstream = found->second.refName();
    }

    const Plan plan = checkoutPlan(ref, currentBranchName, hasLocalTwin, twinStatus, twinUpstream);
    // Holds the reporter by reference, so the reporter has to outlive the detached task. Cancelled
    // tasks end without an alert.
    auto onFailure = [&reporter = session->errorReporter()](std::exception_ptr error) {
        if (!isCancellation(error)) reporter.showAlert(error);
    };
    switch (plan.kind) {
    case Plan::Kind::nothing: return std::nullopt;
    case Plan::Kind::checkoutBranch:
        startDetached(session, finish(session->actions().checkoutBranch(plan.branch, false, source)), onFailure);
        return std::nullopt;
    case Plan::Kind::checkoutMatchingRemote:
        startDetached(session, finish(session->actions().checkoutMatchingRemote(plan.branch, plan.remoteBranch, source)),
                      onFailure);
        return std::nullopt;
    case Plan::Kind::confirmReset:
        return PendingConfirmationAction{PendingConfirmationAction::CheckoutAndResetToRemote{
            plan.branch, plan.remoteBranch, localBranchTip(context.branches(), plan.branch)}};
    }
    return std::nullopt;
}

bool BranchRowConfiguration::hides(const GitRef& ref) const {
    return branchChipOperationEffect && branchChipOperationEffect->hides(ref);
}

std::vector<BranchChipDisplay> BranchRowConfiguration::displayChips(const std::vector<BranchChipDisplay>& chips) const {
    if (!branchChipOperationEffect) return chips;
    const BranchChipOperationEffect& effect = *branchChipOperationEffect;
    std::vector<BranchChipDisplay> shown;
    shown.reserve(chips.size());
    for (const BranchChipDisplay& chip : chips) {
        if (!effect.hides(chip.ref)) shown.push_back(chip);
    }
    // While a local delete is shown, its chip moves to the front and the others keep their order:
    // main, dev, feat becomes feat, main, dev when feat is the prioritized one.
    if (effect.kind == BranchChipOperationEffect::Kind::deleteLocal()) {
        const auto first = std::find_if(shown.begin(), shown.end(),
                                        [&effect](const BranchChipDisplay& chip) { return effect.prioritizes(chip.ref); });
        // Guards the rotation, since stepping past the end iterator would be undefined when no
        // chip is prioritized.
        if (first != shown.end()) std::rotate(shown.begin(), first, std::next(first));
    }
    return shown;
}

std::vector<BranchChipDisplay> BranchRowConfiguration::displayFilteredChips(const CommitDisplayPayload& payload) const {
    std::vector<BranchChipDisplay> result = displayChips(payload.filteredChips);
    if (!branchChipOperationEffect || branchChipOperationEffect->kind != BranchChipOperationEffect::Kind::deleteLocal()) {
        return result;
    }
    const BranchChipOperationEffect& effect = *branchChipOperationEffect;
    // Searches the full chip list, not the filtered one, because the filter may have left out the
    // very chip being deleted.
    const auto prioritized = std::find_if(payload.chips.begin(), payload.chips.end(),
                                          [&effect](const BranchChipDisplay& chip) { return effect.prioritizes(chip.ref); });
    if (prioritized == payload.chips.end()) return result;
    // Compares names to avoid listing the chip twice; if it is already there, displayChips() has
    // dealt with its position.
    const bool listed = std::any_of(result.begin(), result.end(), [&prioritized](const BranchChipDisplay& chip) {
        return chip.ref.name == prioritized->ref.name;
    });
    if (!listed) result.insert(result.begin(), *prioritized);
    return result;
}

bool BranchRowConfiguration::isLoading(const BranchChipDisplay& chip) const {
    return branchChipOperationEffect && branchChipOperationEffect->isRunning && branchChipOperationEffect->matches(chip);
}

// Covers the time after a delete has stopped running while its effect is still set. As isRunning
// must be false here and true in isLoading(), a chip is never both.
bool BranchRowConfiguration::isDeleted(const BranchChipDisplay& chip) const {
    return branchChipOperationEffect && !branchChipOperationEffect->isRunning && branchChipOperationEffect->isDelete() &&
           branchChipOperationEffect->matches(chip);
}

// The narrower case of isLoading(): the running operation must also be a delete. The popover
// paints such chips with a red accent.
bool BranchRowConfiguration::isDestructiveLoading(const BranchChipDisplay& chip) const {
    return branchChipOperationEffect && branchChipOperationEffect->isRunning && branchChipOperationEffect->isDelete() &&
           branchChipOperationEffect->matches(chip);
}

bool BranchRowConfiguration::isDetachedHead(const std::string& commitID) const {
    if (!session) return false;
    // For the popover's chips the pinned commit takes precedence over the argument.
    return session->context().branchManager().isDetachedHead(pinnedCommitID.value_or(commitID));
}

CommitContext BranchRowConfiguration::resolveCommitContext(const std::string& commitID,
                                                           const CommitContextSource& source) const {
    // Without a session the commit is treated as a past commit.
    if (!session) return {CommitContext::PastCommit{commitID}};
    return session->context().resolveCommitContext(commitID, source);
}

BranchSyncStatus BranchRowConfiguration::branchSyncStatus(const std::string& branch) const {
    if (!session) return BranchSyncStatus::noRemote;
    return session->context().branchSyncStatus(branch);
}

}  // namespace nemora
