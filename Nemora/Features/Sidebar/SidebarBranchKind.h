#pragma once

#include <QString>

namespace nemora {

struct SidebarBranchGroup;

enum class SidebarBranchKind { local, remote };

// The key a group's open state is remembered under. The kind is part of it so
// that a local and a remote group with the same prefix open independently.
QString expansionID(SidebarBranchKind kind, const SidebarBranchGroup& group);
QString expansionID(SidebarBranchKind kind, const QString& groupID);

// The symbol of the kind's branch rows.
QString icon(SidebarBranchKind kind);

}  // namespace nemora
