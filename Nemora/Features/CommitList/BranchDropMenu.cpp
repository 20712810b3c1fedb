/*
 * Turns a drop operation into menu items, two moves for a tag, or an optional merge and a rebase
 * for a branch. Each action holds its own copy of the operation, so it does not depend on this
 * struct still existing when it runs.
 */
#include "Features/CommitList/BranchDropMenu.h"

#include "Core/Git/RepositoryActions.h"
#include "Features/ContextMenus/SharedActions.h"

namespace nemora {

namespace {

constexpr auto dropSource = AnalyticsSource::dragAndDrop;

}  // namespace

std::vector<MenuItem> BranchDropMenu::items() const {
    const BranchDropOperation drop = operation;
    std::vector<MenuItem> items;
    if (drop.kind == BranchDropOperation::Kind::tag) {
        // Called only within this method, to make the two actions; what they keep is the copied
        // drop and push flag.
        const auto move = [this, drop](bool push) {
            return SharedActions::run(session, [drop, push](RepositoryActions& actions) {
                return actions.moveTag(drop.source, drop.targetRevision, push, dropSource);
            });
        };
        items.push_back(MenuItem::button(LocalizedKey(QStringLiteral("branchMenu.moveTag.title"), drop.source), move(false)));
        items.push_back(
            MenuItem::button(LocalizedKey(QStringLiteral("branchMenu.moveTagAndPush.title"), drop.source), move(true)));
        return items;
    }
    if (drop.offersMerge) {
        // Merge takes the target by name and the source as a revision, and rebase the reverse: the
        // side to be changed is named. Swapping the fields would lose the HEAD handling in
        // BranchDropOperation.
        items.push_back(MenuItem::button(LocalizedKey(QStringLiteral("branchMenu.merge.title")),
                                         SharedActions::run(session, [drop](RepositoryActions& actions) {
                                             return actions.merge(drop.sourceRevision, drop.target, dropSource);
                                         })));
    }
    items.push_back(MenuItem::button(
        LocalizedKey(QStringLiteral("branchMenu.rebase.title")), SharedActions::run(session, [drop](RepositoryActions& actions) {
            // The detached HEAD is rebased where it stands.
            std::optional<std::string> branch;
            if (drop.source != "HEAD") branch = drop.source;
            return actions.rebase(branch, drop.targetRevision, dropSource);
        })));
    return items;
}

}  // namespace nemora
