#include "Features/ContextMenus/OtherBranchContextMenu.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/BranchManager.h"
#include "Core/Utilities/GitRefExtensions.h"
#include "Features/Confirmations/PendingConfirmationStore.h"
#include "Features/ContextMenus/SharedActions.h"

#include <algorithm>

namespace nemora {

BranchContextMenuPolicy OtherBranchContextMenu::policy() const {
    BranchContextMenuPolicy policy;
    policy.ref = ref;
    const std::string local = policy.localBranchName();
    policy.hasRemote = policy.isRemote();
    if (!session) return policy;
    const RepositoryContext& context = session->context();
    const BranchManager& branches = context.branchManager();
    policy.currentBranch = context.currentBranchName().value_or("");
    const std::string localName = ref.type == kelvane::RefType::remoteBranch ? shortName(ref) : ref.name;
    if (const auto& loaded = branches.branches()) {
        policy.hasLocal = std::any_of(loaded->local.begin(), loaded->local.end(),
                                      [&](const kelvane::GitRef& branch) { return branch.name == localName; });
    }
    policy.hasRemote = policy.isRemote() || branches.hasRemoteBranch(localName);
    policy.syncStatus = context.branchSyncStatus(local);
    if (const auto found = branches.upstreams().find(local); found != branches.upstreams().end()) {
        policy.upstream = found->second;
    }
    return policy;
}

std::vector<MenuItem> OtherBranchContextMenu::items() const {
    using Pending = PendingConfirmationAction;
    const BranchContextMenuPolicy rules = policy();
    const std::string& currentBranch = rules.currentBranch;
    const std::string local = rules.localBranchName();
    PendingConfirmationStore* store = &pending;

    // Beside another remote's branch of the same name, the items that act on
    // this one say whose it is.
    const bool namesRemote = rules.isRemote() && session && session->context().branchManager().branches() &&
                             namesSeveralRemotes(session->context().branchManager().branches()->remote);
    const auto named = [&](const char* key, const QString& fallbackKey) {
        return namesRemote ? LocalizedKey(QString::fromLatin1(key), ref.name) : LocalizedKey(fallbackKey);
    };

    std::vector<MenuItem> items;
    if (rules.showsBranchSyncActions()) {
        items.push_back(SharedActions::pushBranch(session, local, rules.canPush()));
        if (rules.showsPull()) items.push_back(SharedActions::pullBranch(session, local, rules.canPull()));
        items.push_back(MenuItem::separator());
    }
    items.push_back(SharedActions::mergeBranch(currentBranch, ref.name, session));
    if (namesRemote) items.back().title = LocalizedKey(QStringLiteral("contextMenu.remoteBranch.merge"), ref.name);
    items.push_back(SharedActions::rebaseBranch(currentBranch, ref.name, session));
    if (namesRemote) {
        items.back().title =
            currentBranch.empty()
                ? LocalizedKey(QStringLiteral("gitAction.rebaseOnto"), std::string("HEAD"), ref.name)
                : LocalizedKey(QStringLiteral("contextMenu.remoteBranch.rebaseCurrentOnto"), ref.name);
    }
    items.push_back(MenuItem::separator());

    std::vector<MenuItem> checkout;
    if (rules.isRemote() && shortName(ref) == currentBranch) {
        checkout.push_back(MenuItem::button(named("contextMenu.remoteBranch.resetCurrentTo",
                                                  QStringLiteral("contextMenu.otherBranch.resetCurrentToRemote")),
                                            [store, head = headRef, currentBranch] {
                                                store->pend(Pending::ResetToRemote{head, currentBranch});
                                            }));
    } else if (rules.isRemote()) {
        if (rules.checkoutDropsLocalCommits() && rules.offersCheckoutOfRemoteBranch()) {
            // Resetting the twin would lose its own commits: asked first.
            checkout.push_back(MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.shared.checkoutThisBranch")),
                                                [store, branch = shortName(ref), remote = ref.name,
                                                 tip = session ? localBranchTip(session->context().branches(),
                                                                                shortName(ref))
                                                               : std::nullopt] {
                                                    store->pend(Pending::CheckoutAndResetToRemote{branch, remote, tip});
                                                }));
        } else if (rules.offersCheckoutOfRemoteBranch()) {
            checkout.push_back(SharedActions::checkoutRemoteBranch(shortName(ref), ref.name, session));
        }
    } else {
        checkout.push_back(SharedActions::checkoutBranch(ref.name, session));
    }
    checkout.push_back(
        SharedActions::checkoutCommit(headRef, session, LocalizedKey(QStringLiteral("contextMenu.shared.thisCommit"))));
    items.push_back(MenuItem::submenu(named("contextMenu.remoteBranch.checkout", QStringLiteral("contextMenu.shared.checkout")),
                                      std::move(checkout)));
    items.push_back(MenuItem::separator());

    const std::string createAt = rules.isRemote() ? headRef : ref.name;
    items.push_back(SharedActions::createBranchAtCommit(
        [store, createAt] { store->pend(Pending::CreateBranch{createAt}); }));
    items.push_back(SharedActions::cherryPickCommit(headRef, session));
    items.push_back(SharedActions::resetBranchToCommit(headRef, currentBranch, session));
    items.push_back(SharedActions::revertCommit(headRef, session));
    items.push_back(MenuItem::separator());
    if (rules.showsDeleteLocal()) {
        items.push_back(MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.otherBranch.deleteLocal")),
                                         [store, local] { store->pend(Pending::DeleteBranch{local}); }));
    }
    if (rules.showsDeleteRemote()) {
        const std::string remote = *rules.remoteBranchName();
        // Where the user sees it now: a fetch while the question is open must
        // not widen what the answer deletes.
        std::optional<std::string> seenAt;
        if (rules.isRemote()) {
            seenAt = headRef;
        } else if (session) {
            if (const auto& loaded = session->context().branchManager().branches()) {
                const auto found = std::find_if(loaded->remote.begin(), loaded->remote.end(),
                                                [&](const kelvane::GitRef& branch) { return branch.name == remote; });
                if (found != loaded->remote.end()) seenAt = found->hash;
            }
        }
        if (seenAt && seenAt->empty()) seenAt.reset();
        items.push_back(MenuItem::button(
            named("contextMenu.remoteBranch.delete", QStringLiteral("contextMenu.otherBranch.deleteRemote")),
            [store, remote, seenAt] { store->pend(Pending::DeleteRemoteBranch{remote, seenAt}); },
            MenuItem::Role::destructive));
    }
    items.push_back(MenuItem::separator());
    items.push_back(SharedActions::copyBranch(ref.name));
    items.push_back(SharedActions::copyCommitSha(headRef));
    items.push_back(MenuItem::separator());
    items.push_back(SharedActions::createTagAtCommit(
        [store, head = headRef] { store->pend(Pending::CreateTag{head}); }));
    return items;
}

}  // namespace nemora
