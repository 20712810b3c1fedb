// The sidebar's lists over the scripted engine: order, matching, grouping,
// what a change republishes, and the progress of remote deletions.
#include "Features/Sidebar/SidebarViewModel.h"

#include "Features/Sidebar/SidebarWorld.h"

#include "Core/Managers/RefOperationTracker.h"
#include "Support/ManualEvent.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>

namespace sidebar_view_model_tests {

using namespace nemora;
using namespace nemora::testing;
using kelvane::GitRef;
using kelvane::RefType;

namespace {

// The three overloads reduce a list to its names in the list's own order, so one EXPECT_EQ checks
// order, content and duplicates together.
std::vector<std::string> names(const std::vector<GitRef>& refs) {
    std::vector<std::string> result;
    for (const auto& ref : refs) result.push_back(ref.name);
    return result;
}

// Each pointer is dereferenced unchecked, so a list passed here must hold no null entries.
std::vector<std::string> names(const std::vector<std::shared_ptr<const GitRef>>& refs) {
    std::vector<std::string> result;
    for (const auto& ref : refs) result.push_back(ref->name);
    return result;
}

std::vector<std::string> names(const QList<Workspace>& workspaces) {
    std::vector<std::string> result;
    for (const auto& workspace : workspaces) result.push_back(workspace.name.toStdString());
    return result;
}

// Stashes are compared by message because the message decides their order in the sidebar, not
// their id or index.
std::vector<std::string> messages(const std::vector<kelvane::Stash>& stashes) {
    std::vector<std::string> result;
    for (const auto& stash : stashes) result.push_back(stash.message);
    return result;
}

// Names go in out of order so that a list left unsorted would show up. The model is made last,
// after the load, and therefore starts with every list filled.
struct Loaded : SidebarWorld {
    Loaded() {
        setWorkspaces({"beta", "Alpha", "Café", "Repo", "repo"});
        refs({"main", "Zeta", "alpha", "Hotfix/FIX-12", "fix-log"}, RefType::localBranch);
        refs({"origin/main", "origin/feature/a", "origin/feature/b"}, RefType::remoteBranch);
        refs({"release-2", "release-10"}, RefType::tag);
        // Index order and message order disagree on purpose: index 0 is "WIP on main: b", yet "On
        // dev: a" must come first in the sorted list.
        repo.stashes = {kelvane::Stash("s0", 0, "WIP on main: b", {}), kelvane::Stash("s1", 1, "On dev: a", {})};
        repo.load();
        model = makeModel();
    }
    std::unique_ptr<SidebarViewModel> model;
};

TEST(SidebarViewModelTest, SortsAndFiltersEveryList) {
    Loaded world;
    auto& model = *world.model;

    struct Case {
        QString query;
        std::vector<std::string> workspaces, local, remote, tags, stashes;
    };
    // Workspaces sort without regard to case, so "beta" falls between "Alpha" and "Café". Branches
    // sort by character code, which puts the capitals of "Hotfix/FIX-12" and "Zeta" before
    // "alpha". Tags compare digit by digit as well: "release-10" precedes "release-2" because '1'
    // is less than '2'.
    const std::vector<std::string> allWorkspaces{"Alpha", "beta", "Café", "Repo", "repo"};
    const std::vector<std::string> allLocal{"Hotfix/FIX-12", "Zeta", "alpha", "fix-log", "main"};
    const std::vector<std::string> allRemote{"origin/feature/a", "origin/feature/b", "origin/main"};
    const std::vector<std::string> allTags{"release-10", "release-2"};
    const std::vector<std::string> allStashes{"On dev: a", "WIP on main: b"};
    // Outer spaces are dropped and case and accents ignored when matching: "CAFE" finds "Café",
    // and " fix " finds both "Hotfix/FIX-12" and "fix-log". Inner spaces count, so "fix log" does
    // not find "fix-log". Remote branches match on their full name, which is why "origin" keeps
    // all three.
    const std::vector<Case> cases{
        {QString(), allWorkspaces, allLocal, allRemote, allTags, allStashes},
        {QStringLiteral("   "), allWorkspaces, allLocal, allRemote, allTags, allStashes},
        {QStringLiteral("CAFE"), {"Café"}, {}, {}, {}, {}},
        {QStringLiteral(" fix "), {}, {"Hotfix/FIX-12", "fix-log"}, {}, {}, {}},
        {QStringLiteral("fix log"), {}, {}, {}, {}, {}},
        {QStringLiteral("origin"), {}, {}, allRemote, {}, {}},
        {QStringLiteral("dev"), {}, {}, {}, {}, {"On dev: a"}},
        {QStringLiteral("repo"), {"Repo", "repo"}, {}, {}, {}, {}},
        {QStringLiteral("a"), {"Alpha", "beta", "Café"}, {"Zeta", "alpha", "main"}, allRemote, {"release-10", "release-2"},
         {"On dev: a", "WIP on main: b"}},
    };
    // One model serves all the cases, so each query also has to undo the one before: "CAFE"
    // empties the remote list and "origin" must fill it again.
    for (const auto& c : cases) {
        model.setSearchQuery(c.query);
        const std::string label = "query '" + c.query.toStdString() + "'";
        EXPECT_EQ(model.searchQuery(), c.query) << "kept as given";
        EXPECT_EQ(names(model.filteredWorkspaces()), c.workspaces) << label;
        EXPECT_EQ(names(model.sortedWorkspaces()), allWorkspaces) << label << ": the hint order is never filtered";
        EXPECT_EQ(names(model.filteredLocalBranches()), c.local) << label;
        EXPECT_EQ(names(model.filteredRemoteBranches()), c.remote) << label;
        EXPECT_EQ(names(model.filteredTags()), c.tags) << label;
        EXPECT_EQ(messages(model.filteredStashes()), c.stashes) << label;
    }
}

// Groups are built from the filtered lists but have their own order. The filtered local list
// begins with "Hotfix/FIX-12", while the first local row here is "alpha".
TEST(SidebarViewModelTest, GroupsFollowTheFilteredBranches) {
    Loaded world;
    auto& model = *world.model;
    // Three remote branches give two rows. With "origin/" set aside, feature/a and feature/b share
    // a prefix and form one group, and main stands alone. The id keeps the full name and the title
    // leaves the remote out.
    ASSERT_EQ(model.groupedRemoteBranches().size(), 2u);
    EXPECT_EQ(model.groupedRemoteBranches()[0].id, QStringLiteral("group:feature"));
    EXPECT_EQ(model.groupedRemoteBranches()[1].id, QStringLiteral("branch:origin/main"));
    EXPECT_EQ(model.groupedRemoteBranches()[1].title, QStringLiteral("main"));
    // Local groups use the whole name: Hotfix/FIX-12 is a lone prefix.
    EXPECT_EQ(model.groupedLocalBranches()[0].title, QStringLiteral("alpha"));

    // One match left in a group makes it a single row under its whole name.
    model.setSearchQuery(QStringLiteral("feature/a"));
    ASSERT_EQ(model.groupedRemoteBranches().size(), 1u);
    EXPECT_EQ(model.groupedRemoteBranches()[0].id, QStringLiteral("branch:origin/feature/a"));
    // No group row is left above it to show the prefix, so the title has to be "feature/a" rather
    // than "a".
    EXPECT_EQ(model.groupedRemoteBranches()[0].title, QStringLiteral("feature/a"));
}

// The branch exists before the model is made but has not been loaded. Until the load, branches()
// has no value at all, which differs from a loaded repository without branches, and the lists
// built from it stay empty.
TEST(SidebarViewModelTest, ListsAreEmptyUntilTheBranchesLoad) {
    SidebarWorld world;
    world.refs({"main"}, RefType::localBranch);
    auto model = world.makeModel();
    EXPECT_TRUE(model->filteredLocalBranches().empty());
    EXPECT_TRUE(model->groupedLocalBranches().empty());
    EXPECT_FALSE(model->branches().has_value());

    // The spy is attached before the load, so it sees the one signal that the load should cause,
    // however many kinds of ref arrive with it.
    QSignalSpy grouped(model.get(), &SidebarViewModel::groupedLocalBranchesChanged);
    world.repo.load();
    EXPECT_EQ(names(model->filteredLocalBranches()), std::vector<std::string>{"main"});
    EXPECT_EQ(grouped.count(), 1);
    EXPECT_EQ(world.repo.alerts.alerts().size(), 0u);
}

TEST(SidebarViewModelTest, AChangeRepublishesOnlyTheListsItChanged) {
    Loaded world;
    auto& model = *world.model;
    // Each spy is held by pointer because QSignalSpy cannot be copied into the map. The key names
    // the list in a failure message.
    std::map<std::string, std::unique_ptr<QSignalSpy>> spies;
    const auto spy = [&](const char* name, auto signal) {
        spies[name] = std::make_unique<QSignalSpy>(&model, signal);
    };
    spy("sortedWorkspaces", &SidebarViewModel::sortedWorkspacesChanged);
    spy("workspaces", &SidebarViewModel::filteredWorkspacesChanged);
    spy("local", &SidebarViewModel::filteredLocalBranchesChanged);
    spy("groupedLocal", &SidebarViewModel::groupedLocalBranchesChanged);
    spy("remote", &SidebarViewModel::filteredRemoteBranchesChanged);
    spy("groupedRemote", &SidebarViewModel::groupedRemoteBranchesChanged);
    spy("stashes", &SidebarViewModel::filteredStashesChanged);
    spy("tags", &SidebarViewModel::filteredTagsChanged);
    // Comparing whole maps checks silent lists along with changed ones, and a mismatch prints
    // every count by name.
    const auto counts = [&] {
        std::map<std::string, int> result;
        for (const auto& [name, s] : spies) result[name] = static_cast<int>(s->count());
        return result;
    };
    // The address of the group storage is kept for a comparison after the refresh. A signal count
    // of zero shows only that nothing was announced; an unchanged address shows that the groups
    // were left in place too.
    const auto* groupedLocal = model.groupedLocalBranches().data();

    // Only a tag is added, so although the refresh reads all the refs again, the local, remote and
    // stash lists come out equal to what they were and must stay silent.
    world.refs({"v3"}, RefType::tag);
    world.repo.refreshBranches();
    std::map<std::string, int> expected{{"sortedWorkspaces", 0}, {"workspaces", 0}, {"local", 0},
                                        {"groupedLocal", 0},     {"remote", 0},     {"groupedRemote", 0},
                                        {"stashes", 0},          {"tags", 1}};
    EXPECT_EQ(counts(), expected);
    EXPECT_EQ(model.groupedLocalBranches().data(), groupedLocal) << "the groups were not rebuilt";
    EXPECT_EQ(names(model.filteredTags()), (std::vector<std::string>{"release-10", "release-2", "v3"}));

    // A query that changes only the local branches.
    model.setSearchQuery(QStringLiteral("Zeta"));
    // Clearing the map drops the spies that saw the move to "Zeta", so the new ones start from
    // zero.
    spies.clear();
    spy("remote", &SidebarViewModel::filteredRemoteBranchesChanged);
    spy("local", &SidebarViewModel::filteredLocalBranchesChanged);
    // The query text differs but matches the same refs: "zeta " is trimmed and compared without
    // case, which leaves "Zeta" as the local match and still nothing among the remote branches.
    model.setSearchQuery(QStringLiteral("zeta "));
    EXPECT_EQ(counts(), (std::map<std::string, int>{{"local", 0}, {"remote", 0}})) << "same matches, nothing new";

    // Workspace changes within one turn are worked in once.
    spies.clear();
    // The key "workspaces" stands for the sorted list's signal here, not the filtered list's as
    // above.
    spy("workspaces", &SidebarViewModel::sortedWorkspacesChanged);
    world.setWorkspaces({"one"});
    world.setWorkspaces({"one", "two"});
    // The model takes up workspace changes on a later turn of the event loop. Without draining it,
    // neither the signal nor the new names would be there to check.
    drainEvents();
    EXPECT_EQ(counts(), (std::map<std::string, int>{{"workspaces", 1}}));
    EXPECT_EQ(names(model.sortedWorkspaces()), (std::vector<std::string>{"one", "two"}));
}

// The event is taken by reference and used after the coroutine suspends, so it must outlive the
// task. The test below keeps to that by waiting for the task before its event leaves scope.
QCoro::Task<void> heldUntil(ManualEvent& event) { co_await event.wait(); }

TEST(SidebarViewModelTest, ReportsRemoteDeletionsOfTheRefItself) {
    Loaded world;
    auto& model = *world.model;
    auto& tracker = world.repo.context().refOperations();
    // All three refs share a commit, and the local branch and the tag share a name as well. Only
    // the ref type can tell them apart, so matching by name alone would fail here.
    const GitRef remote{"origin/feature", "c1", RefType::remoteBranch};
    const GitRef local{"feature", "c1", RefType::localBranch};
    const GitRef tag{"feature", "c1", RefType::tag};

    struct Case {
        const char* name;
        RefOperation::Kind kind;
        std::string refName;
        bool remote, local, tag;
    };
    const auto deleteBranch = RefOperation::Kind::remote(RemoteRefAction::delete_, RemoteRefKind::branch);
    const auto deleteTag = RefOperation::Kind::remote(RemoteRefAction::delete_, RemoteRefKind::tag);
    const auto pushTag = RefOperation::Kind::remote(RemoteRefAction::push, RemoteRefKind::tag);
    // A remote branch may be named with or without its remote: deleting branch "feature" marks
    // "origin/feature" but never the local "feature". A tag push is a remote operation on a
    // matching name, yet it marks nothing because it deletes nothing.
    const std::vector<Case> cases{
        {"branch by its full name", deleteBranch, "origin/feature", true, false, false},
        {"branch by its short name", deleteBranch, "feature", true, false, false},
        {"tag deletion", deleteTag, "feature", false, false, true},
        {"tag push", pushTag, "feature", false, false, false},
    };
    for (const auto& c : cases) {
        ManualEvent release;
        QSignalSpy changes(&model, &SidebarViewModel::deletingRefsChanged);
        // The operation stays in progress until the event is set, which gives the checks a stable
        // moment at which the tracker still lists it.
        auto held = tracker.perform(c.kind, c.refName, [&release] { return heldUntil(release); });
        // The tracker's entry may appear only after some turns of the event loop. The checks below
        // mean nothing without it, so a timeout ends the test.
        ASSERT_TRUE(processEventsUntil([&] { return !tracker.operations().empty(); })) << c.name;
        // Every operation must signal, the tag push included, although the answer for these refs
        // does not change. The exact number of signals is left open.
        EXPECT_GE(changes.count(), 1) << c.name;
        EXPECT_EQ(model.isDeletingRemoteRef(remote), c.remote) << c.name;
        EXPECT_EQ(model.isDeletingRemoteRef(local), c.local) << c.name;
        EXPECT_EQ(model.isDeletingRemoteRef(tag), c.tag) << c.name;
        // The event has to be set before the wait, since the held task cannot finish otherwise.
        // Once it has finished, its entry and the marks that came from it must be gone.
        release.set();
        waitForTask(std::move(held));
        EXPECT_FALSE(model.isDeletingRemoteRef(remote)) << c.name << ": gone with the tracker's entry";
        EXPECT_FALSE(model.isDeletingRemoteRef(tag)) << c.name;
    }
}

}  // namespace

}  // namespace sidebar_view_model_tests
