/*
 * Turns a branch kind into a symbol name or, joined with a group's id, into an expansion key: the
 * id "feature" gives "local:feature" for a local group and "remote:feature" for a remote one.
 */
#include "Features/Sidebar/SidebarBranchKind.h"

#include "Features/Sidebar/SidebarBranchGroup.h"

namespace nemora {

QString expansionID(SidebarBranchKind kind, const QString& groupID) {
    return (kind == SidebarBranchKind::local ? QStringLiteral("local:") : QStringLiteral("remote:")) + groupID;
}

QString expansionID(SidebarBranchKind kind, const SidebarBranchGroup& group) {
    return expansionID(kind, group.id);
}

QString icon(SidebarBranchKind kind) {
    return kind == SidebarBranchKind::local ? QStringLiteral("point.topleft.down.to.point.bottomright.filled.curvepath")
                                            : QStringLiteral("point.topleft.filled.down.to.point.bottomright.curvepath");
}

}  // namespace nemora
