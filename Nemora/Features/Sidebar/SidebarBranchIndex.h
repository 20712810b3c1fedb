#pragma once

#include "Features/Sidebar/SidebarBranchGroup.h"

#include <kelvane/Models/GitRef.h>

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace nemora {

// One branch list prepared for filtering and grouping as the user types:
// folded names, the split at the first "/" and the collation order of every
// title are worked out once, when the list changes, so that a keystroke only
// scans, buckets and sorts integers.
class SidebarBranchIndex {
public:
    using DisplayName = std::function<QString(const kelvane::GitRef&)>;

    SidebarBranchIndex() = default;
    // The refs in the order they are listed.
    SidebarBranchIndex(std::vector<kelvane::GitRef> refs, const DisplayName& displayName);

    std::size_t size() const { return refs_.size(); }
    const kelvane::GitRef& ref(int position) const { return *refs_[static_cast<std::size_t>(position)]; }
    // The ref itself, for lists that hold it beyond a change of this index.
    const std::shared_ptr<const kelvane::GitRef>& sharedRef(int position) const {
        return refs_[static_cast<std::size_t>(position)];
    }

    // Positions of the refs whose full name contains the folded query; every
    // position for an empty one.
    std::vector<int> matching(const QString& foldedQuery) const;

    // The groups of the refs at `positions` (in listed order).
    std::vector<SidebarBranchGroup> groups(const std::vector<int>& positions) const;

private:
    // The row of a branch outside any group.
    SidebarBranchGroup single(int position) const;

    struct Entry {
        // The full name, and the id of its row when it stands alone.
        QString name;
        QString singleID;
        QString folded;
        QString displayName;
        int displayRank = 0;
        // -1 when the name has no prefix.
        int prefix = -1;
        QString remainder;
        int remainderRank = 0;
    };
    struct Prefix {
        QString id;
        QString title;
        int rank = 0;
    };

    std::vector<std::shared_ptr<const kelvane::GitRef>> refs_;
    std::vector<Entry> entries_;
    std::vector<Prefix> prefixes_;
};

}  // namespace nemora
