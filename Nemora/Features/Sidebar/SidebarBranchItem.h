#pragma once

#include "Models/GitRef.h"

#include <QString>

namespace nemora {

// One branch row of the sidebar: inside a prefix group `title` is the rest of
// the name after the prefix, elsewhere the name shown for the branch.
struct SidebarBranchItem {
    kelvane::GitRef ref;
    QString title;

    // The ref's full name (with the remote for a remote branch).
    const std::string& id() const { return ref.name; }

    friend bool operator==(const SidebarBranchItem&, const SidebarBranchItem&) = default;
};

}  // namespace nemora
