// Grouping branch names by their first segment, and the remembered open
// groups.
#include "Features/Sidebar/SidebarBranchGroup.h"
#include "Features/Sidebar/SidebarBranchGroupExpansion.h"
#include "Features/Sidebar/SidebarBranchKind.h"

#include "Core/Utilities/GitRefExtensions.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sidebar_branch_group_tests {

using namespace nemora;
using kelvane::GitRef;
using kelvane::RefType;

namespace {

// A group as "id|title|item title,item title|g" (g for a prefix group).
std::string describe(const SidebarBranchGroup& group) {
    // A group of feature/a and feature/b reads "group:feature|feature|a,b|g". A single branch main
    // reads "branch:main|main|main|", with nothing after the last bar. One string per group lets a
    // failed comparison show id, titles and order at once.
    std::string text = group.id.toStdString() + "|" + group.title.toStdString() + "|";
    for (std::size_t i = 0; i < group.items.size(); ++i) {
        if (i > 0) text += ",";
        text += group.items[i].title.toStdString();
    }
    return text + (group.isGrouped ? "|g" : "|");
}

// Runs the names through the real grouping and describes each resulting group, in the order make
// returned them. All refs share one dummy commit, as the expected texts contain names only.
std::vector<std::string> grouped(const std::vector<std::string>& names, RefType type = RefType::localBranch) {
    std::vector<GitRef> refs;
    for (const auto& name : names) refs.emplace_back(name, "abc", type);
    // Remote branches are grouped by their name without the remote, so origin/feature/a is treated
    // as feature/a. Local names are used whole, because there the first segment is the prefix
    // itself.
    const auto display = [type](const GitRef& ref) {
        return QString::fromStdString(type == RefType::remoteBranch ? shortName(ref) : ref.name);
    };
    std::vector<std::string> result;
    for (const auto& group : SidebarBranchGroup::make(refs, display)) result.push_back(describe(group));
    return result;
}

struct GroupingCase {
    const char* name;
    std::vector<std::string> input;
    std::vector<std::string> expected;
};

TEST(SidebarBranchGroupTest, GroupsByFirstSegment) {
    // A prefix needs at least two branches to become a group: fix/x alone stays a single under its
    // full name. An empty piece on either side of the first slash prevents a split, as in /lead
    // and trail/, while a//b splits into a and /b because only the first slash counts.
    const std::vector<GroupingCase> cases{
        {"prefix groups and singles by title",
         {"main", "feature/a", "feature/b", "fix/x"},
         {"group:feature|feature|a,b|g", "branch:fix/x|fix/x|fix/x|", "branch:main|main|main|"}},
        {"a branch named like a prefix comes before its group",
         {"feature", "feature/a", "feature/b"},
         {"branch:feature|feature|feature|", "group:feature|feature|a,b|g"}},
        {"only the first segment groups", {"feature/a/b", "feature/c"}, {"group:feature|feature|a/b,c|g"}},
        {"empty pieces do not split",
         {"/lead", "trail/", "a//b", "a/c"},
         {"branch:/lead|/lead|/lead|", "group:a|a|/b,c|g", "branch:trail/|trail/|trail/|"}},
        {"items by title without case", {"g/Beta", "g/alpha", "g/gamma"}, {"group:g|g|alpha,Beta,gamma|g"}},
        {"groups and singles by title without case",
         {"Zeta", "alpha", "main", "Beta/x", "Beta/y"},
         {"branch:alpha|alpha|alpha|", "group:Beta|Beta|x,y|g", "branch:main|main|main|",
          "branch:Zeta|Zeta|Zeta|"}},
        {"empty input", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(grouped(c.input), c.expected) << c.name;
}

TEST(SidebarBranchGroupTest, RemoteBranchesGroupWithoutTheirRemote) {
    // The id keeps the full ref name, origin/main, while group title and item title show only
    // main.
    const std::vector<std::string> expected{"group:feature|feature|a,b|g", "branch:origin/main|main|main|"};
    EXPECT_EQ(grouped({"origin/main", "origin/feature/a", "origin/feature/b"}, RefType::remoteBranch), expected);

    // Items keep their own refs, so different remotes share one group.
    const std::vector<GitRef> refs{{"origin/feature/a", "1", RefType::remoteBranch},
                                   {"upstream/feature/b", "2", RefType::remoteBranch}};
    const auto groups = SidebarBranchGroup::make(
        refs, [](const GitRef& ref) { return QString::fromStdString(shortName(ref)); });
    // The items are indexed next, so anything but one shared group has to end the test here.
    ASSERT_EQ(groups.size(), 1u);
    // The titles would be only a and b; the ids are what still tells which remote each item
    // belongs to.
    EXPECT_EQ(groups[0].items[0].id(), "origin/feature/a");
    EXPECT_EQ(groups[0].items[1].id(), "upstream/feature/b");
}

TEST(SidebarBranchGroupTest, ExpansionIsPerKindAndNotifiesAsTheModelSays) {
    // The group needs no items, because its expansion id is built from the kind and the group's
    // id.
    const SidebarBranchGroup group{QStringLiteral("group:feature"), QStringLiteral("feature"), {}, true};
    const QString local = expansionID(SidebarBranchKind::local, group);
    const QString remote = expansionID(SidebarBranchKind::remote, group);
    EXPECT_EQ(local, QStringLiteral("local:group:feature"));
    EXPECT_EQ(remote, QStringLiteral("remote:group:feature"));

    SidebarBranchGroupExpansion expansion;
    QSignalSpy changes(&expansion, &SidebarBranchGroupExpansion::expandedGroupIDsChanged);
    // Opening the local group must leave the remote one of the same name closed, which is why the
    // kind is part of the id.
    expansion.setExpanded(local, true);
    EXPECT_TRUE(expansion.isExpanded(local));
    EXPECT_FALSE(expansion.isExpanded(remote));

    expansion.setExpandedGroupIDs({local});
    EXPECT_EQ(changes.count(), 1) << "the same set notifies nobody";
    // Closes a group that was never open. The set stays as it was, and the open local group must
    // not be touched.
    expansion.setExpanded(remote, false);
    EXPECT_TRUE(expansion.isExpanded(local));
    EXPECT_FALSE(expansion.isExpanded(remote));

    expansion.collapseAll();
    expansion.collapseAll();
    EXPECT_FALSE(expansion.isExpanded(local));
    // The total is made up of one signal for opening the local group, none for setting the same
    // set, one for closing the remote group and one for each of the two collapses: 1 + 0 + 1 + 2 =
    // 4.
    EXPECT_EQ(changes.count(), 4) << "collapsing notifies even when nothing was open";
}

}  // namespace

}  // namespace sidebar_branch_group_tests
