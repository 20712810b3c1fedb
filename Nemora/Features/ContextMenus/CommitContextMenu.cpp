/*
 * Picks the menu for a commit row by visiting the context variant and handing its data to one of
 * four menu structs. Each struct is a temporary that lives only until its items() returns, so the
 * items must carry their own copies of what they need.
 */
#include "Features/ContextMenus/CommitContextMenu.h"

#include "Features/Confirmations/PendingConfirmationStore.h"
#include "Features/ContextMenus/CurrentBranchContextMenu.h"
#include "Features/ContextMenus/OtherBranchContextMenu.h"
#include "Features/ContextMenus/PastCommitContextMenu.h"
#include "Features/ContextMenus/StashContextMenu.h"

namespace nemora {

namespace {

// Merges several lambdas into one visitor, so std::visit selects by alternative type and an
// unhandled alternative fails to compile.
template <typename... Visitors>
struct Overloaded : Visitors... {
    using Visitors::operator()...;
};

}  // namespace

std::vector<MenuItem> CommitContextMenu::items() const {
    // The stash action copies this pointer and the id, not `this`; the store must outlive the
    // menu.
    PendingConfirmationStore* store = &pending;
    return std::visit(
        Overloaded{
            [&](const CommitContext::Stash& stash) {
                return StashContextMenu{session, stash.id, [store, id = stash.id] {
                                            store->pend(PendingConfirmationAction::DropStash{id});
                                        }}
                    .items();
            },
            [&](const CommitContext::CurrentBranchHead& head) {
                return CurrentBranchContextMenu{head.branch, head.headRef, session, pending}.items();
            },
            [&](const CommitContext::OtherBranchHead& head) {
                return OtherBranchContextMenu{head.ref, head.headRef, session, pending}.items();
            },
            [&](const CommitContext::PastCommit& commit) {
                return PastCommitContextMenu{session, commit.ref, pending}.items();
            },
        },
        context.value);
}

}  // namespace nemora
