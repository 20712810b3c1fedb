/*
 * Groups a whole list in one go through a temporary index over copies of the refs; the returned
 * items share ownership of those copies and so outlive the index.
 */
#include "Features/Sidebar/SidebarBranchGroup.h"

#include "Features/Sidebar/SidebarBranchIndex.h"

#include <numeric>

namespace nemora {

std::vector<SidebarBranchGroup> SidebarBranchGroup::make(
    const std::vector<kelvane::GitRef>& refs, const std::function<QString(const kelvane::GitRef&)>& displayName) {
    const SidebarBranchIndex index(refs, displayName);
    std::vector<int> all(refs.size());
    std::iota(all.begin(), all.end(), 0);
    return index.groups(all);
}

}  // namespace nemora
