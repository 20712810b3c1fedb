/*
 * Keeps the open group ids in a set and emits a signal after an update; the signal carries no ids,
 * so listeners read the new state back.
 */
#include "Features/Sidebar/SidebarBranchGroupExpansion.h"

namespace nemora {

void SidebarBranchGroupExpansion::setExpandedGroupIDs(QSet<QString> ids) {
    if (ids == expanded_) return;
    expanded_ = std::move(ids);
    emit expandedGroupIDsChanged();
}

// Notifies even when the id already was in the requested state.
void SidebarBranchGroupExpansion::setExpanded(const QString& id, bool expanded) {
    if (expanded) {
        expanded_.insert(id);
    } else {
        expanded_.remove(id);
    }
    emit expandedGroupIDsChanged();
}

void SidebarBranchGroupExpansion::collapseAll() {
    expanded_.clear();
    emit expandedGroupIDsChanged();
}

}  // namespace nemora
