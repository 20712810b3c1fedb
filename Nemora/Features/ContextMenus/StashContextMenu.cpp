/*
 * Offers apply, pop and delete for one stash entry. Apply and pop go through SharedActions::run()
 * and do nothing once the session is gone, while delete only invokes the pendingDelete closure.
 */
#include "Features/ContextMenus/StashContextMenu.h"

#include "Core/Git/RepositoryActions.h"
#include "Features/ContextMenus/SharedActions.h"

namespace nemora {

std::vector<MenuItem> StashContextMenu::items() const {
    // The closures capture this copy of the id instead of `this`, so they stay valid after the
    // struct is destroyed.
    const std::string entry = id;
    return {
        MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.stash.apply")),
                         SharedActions::run(session, [entry](RepositoryActions& actions) {
                             return actions.applyStash(entry, AnalyticsSource::contextMenu);
                         })),
        MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.stash.pop")),
                         SharedActions::run(session, [entry](RepositoryActions& actions) {
                             return actions.popStash(entry, AnalyticsSource::contextMenu);
                         })),
        MenuItem::button(LocalizedKey(QStringLiteral("confirmDialog.dropStash.confirm")), pendingDelete,
                         MenuItem::Role::destructive),
    };
}

}  // namespace nemora
