#pragma once

#include "Core/Domain/Workspace.h"
#include "Features/Sidebar/SidebarSection.h"

#include "Models/GitRef.h"
#include "Models/Stash.h"

#include <QString>

#include <optional>

namespace nemora {

// One row of the sidebar's tree: a section header, a workspace, one of the
// two commands, a prefix group, a branch, a stash or a tag.
struct SidebarRow {
    enum class Kind { section, workspace, openCommand, cloneCommand, branchGroup, branch, stash, tag };

    Kind kind = Kind::section;
    SidebarSection section = SidebarSection::workspaces;
    // Unique among its siblings; what survives a change of the lists.
    QString id;
    QString title;
    // Branches and tags.
    kelvane::GitRef ref;
    // Only on their own rows, so the many branch rows stay small.
    std::optional<kelvane::Stash> stash;
    std::optional<Workspace> workspace;

    friend bool operator==(const SidebarRow&, const SidebarRow&) = default;
};

}  // namespace nemora
