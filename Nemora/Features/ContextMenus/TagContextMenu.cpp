/*
 * Builds the context menu of one tag as a flat list of items, with separators between its groups.
 * Whether origin already has the tag decides the variable part: pushing is offered when it does
 * not, deletion from origin when it does. Pushing is handed to the session's actions through
 * SharedActions, whereas creating a branch and both deletions just leave a request in the
 * confirmation store.
 */
#include "Features/ContextMenus/TagContextMenu.h"

#include "Core/Git/RepositoryActions.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/RefManager.h"
#include "Features/Confirmations/PendingConfirmationStore.h"
#include "Features/ContextMenus/SharedActions.h"

namespace nemora {

std::vector<MenuItem> TagContextMenu::items() const {
    using Pending = PendingConfirmationAction;
    // Without a session the tag counts as missing on origin, so the push item is listed and the
    // one deleting from origin is not.
    const bool hasRemoteTag = session && session->context().refManager().hasRemoteTag(tag.name);
    // The handlers capture this pointer and copies of the name or hash, not the menu struct, so
    // they can run after the struct is gone. The store itself has to outlive them.
    PendingConfirmationStore* store = &pending;

    std::vector<MenuItem> items;
    if (!hasRemoteTag) {
        items.push_back(MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.tag.pushToOrigin"), tag.name),
                                         SharedActions::run(session, [name = tag.name](RepositoryActions& actions) {
                                             return actions.pushTag(name, AnalyticsSource::contextMenu);
                                         })));
        items.push_back(MenuItem::separator());
    }
    items.push_back(SharedActions::mergeBranch(currentBranch, tag.name, session));
    items.push_back(SharedActions::rebaseBranch(currentBranch, tag.name, session));
    items.push_back(MenuItem::separator());
    items.push_back(SharedActions::checkoutCommit(tag.hash, session));
    items.push_back(MenuItem::separator());
    // The branch request carries the commit hash, so it does not depend on the tag still existing
    // when it is answered.
    items.push_back(SharedActions::createBranchAtCommit(
        [store, hash = tag.hash] { store->pend(Pending::CreateBranch{hash}); }));
    items.push_back(MenuItem::separator());
    items.push_back(MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.tag.deleteLocally"), tag.name),
                                     [store, name = tag.name] { store->pend(Pending::DeleteTag{name}); }));
    if (hasRemoteTag) {
        items.push_back(MenuItem::button(
            LocalizedKey(QStringLiteral("contextMenu.tag.deleteFromOrigin"), tag.name),
            [store, name = tag.name] { store->pend(Pending::DeleteRemoteTag{name}); },
            MenuItem::Role::destructive));
    }
    items.push_back(MenuItem::separator());
    items.push_back(MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.tag.copyName")),
                                     [name = tag.name] { SharedActions::copyToClipboard(name); }));
    items.push_back(SharedActions::copyCommitSha(tag.hash));
    return items;
}

}  // namespace nemora
