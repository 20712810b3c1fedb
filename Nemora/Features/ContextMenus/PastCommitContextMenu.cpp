/*
 * Builds the fixed menu of a commit from SharedActions items. Checkout, cherry-pick, reset and
 * revert act through the session, while creating a branch or a tag puts a question into the
 * confirmation store.
 */
#include "Features/ContextMenus/PastCommitContextMenu.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Features/Confirmations/PendingConfirmationStore.h"
#include "Features/ContextMenus/SharedActions.h"

namespace nemora {

std::vector<MenuItem> PastCommitContextMenu::items() const {
    using Pending = PendingConfirmationAction;
    // Empty without a session or a current branch name; it only affects the title of the reset
    // submenu.
    const std::string currentBranch = session ? session->context().currentBranchName().value_or("") : "";
    // The closures hold this pointer and a copy of the commit id rather than `this`, so the store
    // must outlive them.
    PendingConfirmationStore* store = &pending;

    std::vector<MenuItem> items;
    items.push_back(SharedActions::checkoutCommit(ref, session));
    items.push_back(MenuItem::separator());
    items.push_back(SharedActions::createBranchAtCommit(
        [store, ref = ref] { store->pend(Pending::CreateBranch{ref}); }));
    items.push_back(SharedActions::cherryPickCommit(ref, session));
    items.push_back(SharedActions::resetBranchToCommit(ref, currentBranch, session));
    items.push_back(SharedActions::revertCommit(ref, session));
    items.push_back(MenuItem::separator());
    items.push_back(SharedActions::copyCommitSha(ref));
    items.push_back(MenuItem::separator());
    items.push_back(SharedActions::createTagAtCommit(
        [store, ref = ref] { store->pend(Pending::CreateTag{ref}); }));
    return items;
}

}  // namespace nemora
