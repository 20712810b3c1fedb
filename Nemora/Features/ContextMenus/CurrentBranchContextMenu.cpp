/*
 * Builds the menu for the tip of the checked-out branch. Sync state is read from the session once,
 * while the items are built, and decides whether push and pull are enabled. Creating a branch or a
 * tag only places a request in the confirmation store; the other items come from SharedActions.
 */
#include "Features/ContextMenus/CurrentBranchContextMenu.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/BranchManager.h"
#include "Features/Confirmations/PendingConfirmationStore.h"
#include "Features/ContextMenus/SharedActions.h"

namespace nemora {

std::vector<MenuItem> CurrentBranchContextMenu::items() const {
    using Pending = PendingConfirmationAction;
    // Without a session the status is noRemote and the pull item is left out, while push is still
    // listed.
    const BranchSyncStatus syncStatus =
        session ? session->context().branchSyncStatus(branch) : BranchSyncStatus::noRemote;
    const bool hasRemote = session && session->context().branchManager().hasRemoteBranch(branch);

    std::vector<MenuItem> items;
    items.push_back(SharedActions::pushBranch(session, branch, canPush(syncStatus)));
    if (hasRemote) items.push_back(SharedActions::pullBranch(session, branch, canPull(syncStatus)));
    items.push_back(MenuItem::separator());
    // The head commit itself, detached, as in every other commit menu.
    items.push_back(MenuItem::submenu(
        LocalizedKey(QStringLiteral("contextMenu.shared.checkout")),
        {SharedActions::checkoutCommit(headRef, session, LocalizedKey(QStringLiteral("contextMenu.shared.thisCommit")))}));
    items.push_back(MenuItem::separator());
    PendingConfirmationStore* store = &pending;
    // These closures copy the branch name and the store pointer, so they do not depend on this
    // struct. The branch name serves as the ref here, whereas checkout and copying the SHA use
    // headRef; git resolves a branch name to its tip at the time of use.
    items.push_back(SharedActions::createBranchAtCommit(
        [store, ref = branch] { store->pend(Pending::CreateBranch{ref}); }));
    items.push_back(SharedActions::resetBranchToCommit(branch, branch, session));
    items.push_back(SharedActions::revertCommit(branch, session));
    items.push_back(MenuItem::separator());
    items.push_back(SharedActions::copyBranch(branch));
    items.push_back(SharedActions::copyCommitSha(headRef));
    items.push_back(MenuItem::separator());
    items.push_back(SharedActions::createTagAtCommit(
        [store, ref = branch] { store->pend(Pending::CreateTag{ref}); }));
    return items;
}

}  // namespace nemora
