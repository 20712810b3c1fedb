#pragma once

#include "Core/Domain/Workspace.h"
#include "Features/Sidebar/SidebarSection.h"

#include <kelvane/Models/GitRef.h>
#include <kelvane/Models/Stash.h>

#include <QString>

#include <memory>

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
    // Shared, not copied: tens of thousands of branch rows are made again on
    // every keystroke in the search field. Set on the rows of their kind only.
    // Branches and tags.
    std::shared_ptr<const kelvane::GitRef> ref;
    std::shared_ptr<const kelvane::Stash> stash;
    std::shared_ptr<const Workspace> workspace;

    // Compares what the rows hold, not where.
    friend bool operator==(const SidebarRow& a, const SidebarRow& b);
};

}  // namespace nemora
