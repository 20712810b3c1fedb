#pragma once

#include <kelvane/Models/GitRef.h>

#include <QString>

#include <memory>

namespace nemora {

// One branch row of the sidebar: inside a prefix group `title` is the rest of
// the name after the prefix, elsewhere the name shown for the branch.
struct SidebarBranchItem {
    // Shared with the branch list it was grouped from.
    std::shared_ptr<const kelvane::GitRef> ref;
    QString title;
    // The ref's full name as text, made once per branch list.
    QString name;

    // The ref's full name (with the remote for a remote branch).
    const std::string& id() const { return ref->name; }

    friend bool operator==(const SidebarBranchItem& a, const SidebarBranchItem& b) {
        return a.title == b.title && a.name == b.name && (a.ref == b.ref || (a.ref && b.ref && *a.ref == *b.ref));
    }
};

}  // namespace nemora
