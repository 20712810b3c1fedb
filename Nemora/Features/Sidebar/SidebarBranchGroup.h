#pragma once

#include "Features/Sidebar/SidebarBranchItem.h"

#include <QString>

#include <functional>
#include <vector>

namespace nemora {

// A row of a branch section: a prefix group ("group:feature", shown as a
// disclosure row over its branches) or a single branch ("branch:main").
struct SidebarBranchGroup {
    QString id;
    QString title;
    std::vector<SidebarBranchItem> items;
    bool isGrouped = false;

    // Groups the refs by the first segment of their display names: a prefix
    // shared by two or more refs makes a group, a lone one stays a single row
    // under its whole name. Groups are ordered by title and items within a
    // group by their rest of the name, both case-insensitively under the
    // current locale; equal titles keep the input order.
    static std::vector<SidebarBranchGroup> make(const std::vector<kelvane::GitRef>& refs,
                                                const std::function<QString(const kelvane::GitRef&)>& displayName);

    friend bool operator==(const SidebarBranchGroup&, const SidebarBranchGroup&) = default;
};

}  // namespace nemora
