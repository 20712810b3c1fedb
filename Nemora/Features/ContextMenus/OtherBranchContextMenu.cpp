/*
 * Builds the menu for the head commit of a branch other than the checked-out one. policy() gathers
 * what the session knows about the branch into a BranchContextMenuPolicy, and items() hands that
 * snapshot to OtherBranchItems, which adds the groups that depend on it. Plain git operations run
 * through SharedActions, whereas creating a branch or tag, deleting, and resetting to a remote are
 * put into the confirmation store instead. The closures keep copies of names and commit ids plus a
 * plain pointer to the store, so the store must outlive the menu built from them.
 */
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
    // Needs `ref` to be set first, as the policy answers from its own copy of it.
    const std::string local = policy.localBranchName();
    policy.hasRemote = policy.isRemote();
    // Without a session only the ref and hasRemote are filled in; the other fields keep their
    // defaults, and the menu can still be built.
    if (!session) return policy;
    const RepositoryContext& context = session->context();
    const BranchManager& branches = context.branchManager();
    policy.currentBranch = context.currentBranchName().value_or("");
    // The twin is looked up by short name for a remote ref and by full name for a local one.
    // hasLocal keeps its default while the branch lists are not loaded.
    const std::string localName = ref.type == kelvane::RefType::remoteBranch ? shortName(ref) : ref.name;
    if (const auto& loaded = branches.branches()) {
        policy.hasLocal = std::any_of(loaded->local.begin(), loaded->local.end(),
                                      [&](const kelvane::GitRef& branch) { return branch.name == localName; });
    }
    // Replaces the answer given before the session check: a local branch also counts as having a
    // remote when the branch manager knows one of that name.
    policy.hasRemote = policy.isRemote() || branches.hasRemoteBranch(localName);
    policy.syncStatus = context.branchSyncStatus(local);
    // A branch without an entry leaves `upstream` at its default.
    if (const auto found = branches.upstreams().find(local); found != branches.upstreams().end()) {
        policy.upstream = found->second;
    }
    return policy;
}

namespace {

using Pending = PendingConfirmationAction;

// The items that act on the branch itself; beside another remote's branch of
// the same name they say whose it is.
class OtherBranchItems {
public:
    // Takes the policy by value and reads only `rules_` afterwards, since the parameter has been
    // moved from. namesRemote_ ends up false for a local branch, without a session, or before the
    // branch lists are loaded, and the shorter titles are used then.
    OtherBranchItems(const OtherBranchContextMenu& menu, BranchContextMenuPolicy rules)
        : menu_(menu),
          rules_(std::move(rules)),
          local_(rules_.localBranchName()),
          store_(&menu.pending),
          namesRemote_(rules_.isRemote() && menu.session && menu.session->context().branchManager().branches() &&
                       namesSeveralRemotes(menu.session->context().branchManager().branches()->remote)) {}

    // Push and pull, then merge and rebase into the current branch.
    void addSyncAndIntegration(std::vector<MenuItem>& items) const {
        RepositorySession* session = menu_.session;
        const std::string& currentBranch = rules_.currentBranch;
        const kelvane::GitRef& ref = menu_.ref;
        // The separator belongs to the sync items and is added only with them, so the menu does
        // not open with a separator when they are left out.
        if (rules_.showsBranchSyncActions()) {
            items.push_back(SharedActions::pushBranch(session, local_, rules_.canPush()));
            if (rules_.showsPull()) items.push_back(SharedActions::pullBranch(session, local_, rules_.canPull()));
            items.push_back(MenuItem::separator());
        }
        // The title is replaced through items.back(), so nothing may be pushed between an item and
        // its retitling.
        items.push_back(SharedActions::mergeBranch(currentBranch, ref.name, session));
        if (namesRemote_) items.back().title = LocalizedKey(QStringLiteral("contextMenu.remoteBranch.merge"), ref.name);
        items.push_back(SharedActions::rebaseBranch(currentBranch, ref.name, session));
        if (namesRemote_) {
            // rebaseBranch() shortens names for its title, so "origin/feature" and
            // "upstream/feature" would both read "feature". The replacement keeps the full ref
            // name, and uses "HEAD" for what moves when there is no current branch.
            items.back().title =
                currentBranch.empty()
                    ? LocalizedKey(QStringLiteral("gitAction.rebaseOnto"), std::string("HEAD"), ref.name)
                    : LocalizedKey(QStringLiteral("contextMenu.remoteBranch.rebaseCurrentOnto"), ref.name);
        }
    }

    // The checkout submenu: the branch (or the current branch reset to this
    // remote one), and the head commit.
    MenuItem checkoutMenu() const {
        RepositorySession* session = menu_.session;
        const kelvane::GitRef& ref = menu_.ref;
        PendingConfirmationStore* store = store_;
        std::vector<MenuItem> checkout;
        // The local twin is already checked out, so the entry offers to reset it. With "feature"
        // as the current branch, a remote ref whose short name is "feature" comes here. This case
        // must be tested before the general remote one, which would otherwise take it.
        if (rules_.isRemote() && shortName(ref) == rules_.currentBranch) {
            checkout.push_back(MenuItem::button(named("contextMenu.remoteBranch.resetCurrentTo",
                                                      QStringLiteral("contextMenu.otherBranch.resetCurrentToRemote")),
                                                [store, head = menu_.headRef, current = rules_.currentBranch] {
                                                    store->pend(Pending::ResetToRemote{head, current});
                                                }));
        } else if (rules_.isRemote()) {
            // When the policy does not offer the checkout of the remote branch, neither inner case
            // applies and the submenu holds just the head commit.
            if (rules_.checkoutDropsLocalCommits() && rules_.offersCheckoutOfRemoteBranch()) {
                // Resetting the twin would lose its own commits: asked first.
                checkout.push_back(MenuItem::button(
                    LocalizedKey(QStringLiteral("contextMenu.shared.checkoutThisBranch")),
                    [store, branch = shortName(ref), remote = ref.name,
                     tip = session ? localBranchTip(session->context().branches(), shortName(ref)) : std::nullopt] {
                        // `tip` was read when the menu was built, not when the item is chosen, so
                        // the question carries the local tip as it was then. It is nullopt without
                        // a session.
                        store->pend(Pending::CheckoutAndResetToRemote{branch, remote, tip});
                    }));
            } else if (rules_.offersCheckoutOfRemoteBranch()) {
                checkout.push_back(SharedActions::checkoutRemoteBranch(shortName(ref), ref.name, session));
            }
        } else {
            checkout.push_back(SharedActions::checkoutBranch(ref.name, session));
        }
        // Added in every case, so the submenu is never empty.
        checkout.push_back(SharedActions::checkoutCommit(menu_.headRef, session,
                                                         LocalizedKey(QStringLiteral("contextMenu.shared.thisCommit"))));
        return MenuItem::submenu(
            named("contextMenu.remoteBranch.checkout", QStringLiteral("contextMenu.shared.checkout")),
            std::move(checkout));
    }

    // A new branch there, and the head commit's own actions.
    void addCommitActions(std::vector<MenuItem>& items) const {
        RepositorySession* session = menu_.session;
        const std::string& head = menu_.headRef;
        PendingConfirmationStore* store = store_;
        // For a remote ref the new branch starts from the commit id, for a local one from the
        // branch name.
        const std::string createAt = rules_.isRemote() ? head : menu_.ref.name;
        items.push_back(SharedActions::createBranchAtCommit(
            [store, createAt] { store->pend(Pending::CreateBranch{createAt}); }));
        items.push_back(SharedActions::cherryPickCommit(head, session));
        // The reset is told the current branch, not the one this menu belongs to, because the
        // current branch is what moves.
        items.push_back(SharedActions::resetBranchToCommit(head, rules_.currentBranch, session));
        items.push_back(SharedActions::revertCommit(head, session));
    }

    // Adds up to two items, each subject to its own policy check. Both only place a question in
    // the store; neither closure calls git itself.
    void addDeletions(std::vector<MenuItem>& items) const {
        PendingConfirmationStore* store = store_;
        if (rules_.showsDeleteLocal()) {
            items.push_back(MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.otherBranch.deleteLocal")),
                                             [store, local = local_] { store->pend(Pending::DeleteBranch{local}); }));
        }
        if (!rules_.showsDeleteRemote()) return;
        // The dereference is allowed only after the check above and relies on showsDeleteRemote()
        // being true solely when there is a remote name.
        const std::string remote = *rules_.remoteBranchName();
        items.push_back(MenuItem::button(
            named("contextMenu.remoteBranch.delete", QStringLiteral("contextMenu.otherBranch.deleteRemote")),
            [store, remote, seenAt = remoteSeenAt(remote)] { store->pend(Pending::DeleteRemoteBranch{remote, seenAt}); },
            MenuItem::Role::destructive));
    }

private:
    // `key` must name a text that takes the branch name as its argument, `fallbackKey` one that
    // takes none.
    TextKey named(const char* key, const QString& fallbackKey) const {
        return namesRemote_ ? LocalizedKey(QString::fromLatin1(key), menu_.ref.name) : LocalizedKey(fallbackKey);
    }

    // Where the user sees the remote branch now: a fetch while the question
    // is open must not widen what the answer deletes.
    std::optional<std::string> remoteSeenAt(const std::string& remote) const {
        // For a remote ref the menu's own head commit is the answer. For a local one the remote
        // branch is searched by full name in the loaded list, and the result stays nullopt if the
        // list is not loaded or has no match.
        std::optional<std::string> seenAt;
        if (rules_.isRemote()) {
            seenAt = menu_.headRef;
        } else if (menu_.session) {
            if (const auto& loaded = menu_.session->context().branchManager().branches()) {
                const auto found = std::find_if(loaded->remote.begin(), loaded->remote.end(),
                                                [&](const kelvane::GitRef& branch) { return branch.name == remote; });
                if (found != loaded->remote.end()) seenAt = found->hash;
            }
        }
        // An empty id is turned into nullopt so that callers have one form of "unknown" to handle.
        if (seenAt && seenAt->empty()) seenAt.reset();
        return seenAt;
    }

    // Only a reference: this object must not outlive the menu. Closures therefore capture copies
    // or store_, not `this`.
    const OtherBranchContextMenu& menu_;
    // Has to stay declared before local_ and namesRemote_: members are initialised in declaration
    // order, and both are computed from it.
    const BranchContextMenuPolicy rules_;
    const std::string local_;
    PendingConfirmationStore* store_;
    const bool namesRemote_;
};

}  // namespace

std::vector<MenuItem> OtherBranchContextMenu::items() const {
    // The policy is computed once, so the groups agree with each other even if the session changes
    // later. The helper is a local and is gone by the time an item is chosen.
    const OtherBranchItems branch(*this, policy());
    PendingConfirmationStore* store = &pending;
    std::vector<MenuItem> items;
    branch.addSyncAndIntegration(items);
    items.push_back(MenuItem::separator());
    items.push_back(branch.checkoutMenu());
    items.push_back(MenuItem::separator());
    branch.addCommitActions(items);
    items.push_back(MenuItem::separator());
    branch.addDeletions(items);
    items.push_back(MenuItem::separator());
    items.push_back(SharedActions::copyBranch(ref.name));
    items.push_back(SharedActions::copyCommitSha(headRef));
    items.push_back(MenuItem::separator());
    items.push_back(SharedActions::createTagAtCommit(
        [store, head = headRef] { store->pend(Pending::CreateTag{head}); }));
    return items;
}

}  // namespace nemora
