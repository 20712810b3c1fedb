/*
 * Checks how the store turns refs, branch lists, upstreams, ahead and behind counts and stashes
 * into what a commit row shows: sorted refs, chips, flags and the context of a click. The tests
 * fill a source with plain fields, build the store on it and ask for a commit's payload, a
 * branch's status or a context. The store caches what it has worked out, so a test that changes
 * the source after asking must call the matching invalidation before it can expect a new answer.
 */
#include "Core/Managers/CommitDisplayStore.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace commit_display_store_tests {

using namespace nemora;
using kelvane::GitRef;
using kelvane::RefType;

namespace {

// The managers' state, as plain fields the tests set.
struct Source : CommitDisplaySource {
    kelvane::RefsByCommit refs;
    std::set<std::string> remoteTags;
    // Empty until add() is first called, which is why tests set the current branch only after
    // adding a ref. Tests that append straight to refs leave it empty, so the store also has to
    // work without branch lists.
    std::optional<kelvane::Branches> lists;
    Upstreams upstreamMap;
    // A branch with no entry here is not an error: with an upstream it counts as level, and both
    // of its numbers read as 0.
    AheadBehindCounts counts;
    std::optional<std::string> detachedHead;
    std::vector<kelvane::Stash> stashList;

    const kelvane::RefsByCommit& refsByCommit() const override { return refs; }
    bool hasRemoteTag(const std::string& name) const override { return remoteTags.contains(name); }
    const std::optional<kelvane::Branches>& branches() const override { return lists; }
    const Upstreams& upstreams() const override { return upstreamMap; }
    const AheadBehindCounts& aheadBehind() const override { return counts; }
    // An empty optional never equals a string, so with no detached head set this is false for
    // every commit.
    bool isDetachedHead(const std::string& id) const override { return detachedHead == id; }
    const std::vector<kelvane::Stash>& stashes() const override { return stashList; }
    bool isStashCommit(const std::string& id) const override {
        return std::any_of(stashList.begin(), stashList.end(), [&](const auto& stash) { return stash.id() == id; });
    }

    // Puts a ref on a commit, in the branch lists too when it is a branch.
    void add(const GitRef& ref) {
        // Refs by commit and branch lists are separate inputs to the store, so a branch has to go
        // into both to look real. A tag goes only into the first.
        refs.append(ref);
        if (!lists) lists.emplace();
        if (ref.type == RefType::localBranch) lists->local.push_back(ref);
        if (ref.type == RefType::remoteBranch) lists->remote.push_back(ref);
    }
    // The upstream has the branch's own name on origin, so tracking "main" pairs it with the
    // remote ref named "origin/main".
    void track(const std::string& branch) { upstreamMap[branch] = kelvane::Upstream{"origin", branch}; }
};

// Only the id is filled in, since that is what links a commit to its refs, stashes and detached
// head in the source.
kelvane::Commit commit(const std::string& id) {
    kelvane::Commit value;
    value.id = id;
    return value;
}

GitRef local(const std::string& name, const std::string& hash) { return GitRef(name, hash, RefType::localBranch); }
GitRef remote(const std::string& name, const std::string& hash) { return GitRef(name, hash, RefType::remoteBranch); }
GitRef tag(const std::string& name, const std::string& hash) { return GitRef(name, hash, RefType::tag); }

std::vector<std::string> names(const std::vector<GitRef>& refs) {
    std::vector<std::string> result;
    for (const GitRef& ref : refs) result.push_back(ref.name);
    return result;
}

// Pairs each chip's id with its synced flag and keeps the order, so one comparison covers which
// chips there are, how they are sorted and which are marked as synced.
std::vector<std::pair<std::string, bool>> chipStates(const std::vector<BranchChipDisplay>& chips) {
    std::vector<std::pair<std::string, bool>> result;
    for (const BranchChipDisplay& chip : chips) result.emplace_back(chip.id(), chip.isSynced);
    return result;
}

}  // namespace

TEST(CommitDisplayStoreTest, ChipsOfABranchLevelWithItsUpstream) {
    Source source;
    source.add(local("main", "c1"));
    source.add(remote("origin/main", "c1"));
    source.lists->current = "main";
    source.track("main");
    CommitDisplayStore store(source);

    const CommitDisplayPayload& payload = store.payload(commit("c1"));
    EXPECT_EQ(names(payload.refs), (std::vector<std::string>{"main", "origin/main"}));
    // Only the local chip carries the synced mark, though both refs sit on the same commit. The
    // filtered list then leaves out origin/main, because the synced main chip already speaks for
    // it.
    EXPECT_EQ(chipStates(payload.chips), (std::vector<std::pair<std::string, bool>>{{"main", true}, {"origin/main", false}}));
    EXPECT_EQ(chipStates(payload.filteredChips), (std::vector<std::pair<std::string, bool>>{{"main", true}}));
    EXPECT_TRUE(payload.isSynced);
    EXPECT_FALSE(payload.isStashCommit);
    EXPECT_FALSE(payload.isDetachedHead);
}

// Differs from the level case only in where main sits: c2, while origin/main stays on c1. No
// counts are stored in either test, so the chip's synced flag has to follow the commits the two
// refs are on.
TEST(CommitDisplayStoreTest, ChipsOfABranchAheadOfItsUpstream) {
    Source source;
    source.add(local("main", "c2"));
    source.add(remote("origin/main", "c1"));
    source.lists->current = "main";
    source.track("main");
    CommitDisplayStore store(source);

    const CommitDisplayPayload payload = store.payload(commit("c2"));
    EXPECT_EQ(chipStates(payload.chips), (std::vector<std::pair<std::string, bool>>{{"main", false}}));
    EXPECT_FALSE(payload.isSynced);
    // Not the same commit, so the remote chip stays on its own row.
    EXPECT_EQ(chipStates(store.payload(commit("c1")).filteredChips),
              (std::vector<std::pair<std::string, bool>>{{"origin/main", false}}));
}

TEST(CommitDisplayStoreTest, TagChipsAreSyncedOnlyWhenOriginHasTheTag) {
    Source source;
    // The tags go straight into the refs, so this source has no branch lists at all and the chips
    // must be built without them.
    source.refs.append(tag("v1", "c1"));
    source.refs.append(tag("v2", "c1"));
    CommitDisplayStore store(source);
    EXPECT_EQ(chipStates(store.payload(commit("c1")).chips),
              (std::vector<std::pair<std::string, bool>>{{"v1", false}, {"v2", false}}));

    // The payload for c1 has been built by now, so the new remote tag shows only after the
    // invalidation. Only v2 is on the remote, which shows that each tag is judged by its own name.
    source.remoteTags = {"v2"};
    store.invalidateRefsAndBranches();
    EXPECT_EQ(chipStates(store.payload(commit("c1")).chips),
              (std::vector<std::pair<std::string, bool>>{{"v1", false}, {"v2", true}}));
}

TEST(CommitDisplayStoreTest, RefOrder) {
    const struct {
        const char* name;
        std::vector<GitRef> refs;  // in the order the engine lists them
        std::vector<std::string> expected;
    } cases[] = {
        {"current, local, remote, tag",
         {tag("release", "c1"), local("feature", "c1"), remote("origin/feature", "c1"), local("main", "c1")},
         {"main", "feature", "origin/feature", "release"}},
        {"each group by name",
         {tag("b", "c1"), tag("a", "c1"), remote("origin/z", "c1"), remote("origin/a", "c1"), local("zeta", "c1"),
          local("alpha", "c1")},
         {"alpha", "zeta", "origin/a", "origin/z", "a", "b"}},
        // A tag sharing the current branch's name: both go first, the branch ahead.
        {"tag named like the current branch", {tag("main", "c1"), local("main", "c1"), local("dev", "c1")},
         {"main", "main", "dev"}},
        {"the same refs listed the other way", {local("dev", "c1"), local("main", "c1"), tag("main", "c1")},
         {"main", "main", "dev"}},
    };
    // Each case puts its refs on one commit and makes main the current branch. Where no ref is
    // called main, as in "each group by name", nothing is moved to the front and the plain order
    // applies: local branches, remote branches, then tags.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Source source;
        for (const GitRef& ref : c.refs) source.add(ref);
        source.lists->current = "main";
        CommitDisplayStore store(source);
        const std::vector<GitRef>& refs = store.payload(commit("c1")).refs;
        EXPECT_EQ(names(refs), c.expected);
        // Equal names at the front cannot show which is the branch and which the tag, so the type
        // is checked as well. Reading the second name is fine because every case expects at least
        // three.
        if (c.expected.front() == c.expected[1]) {
            EXPECT_EQ(refs.front().type, RefType::localBranch);
        }
    }
}

TEST(CommitDisplayStoreTest, BranchSyncStatus) {
    const struct {
        const char* name;
        // Whether the branch has an upstream. Without one the status is noRemote, which still
        // allows a push but leaves nothing to pull.
        bool tracked;
        // Left empty, no entry is stored for the branch, which has to give the same result as
        // stored counts of 0 and 0.
        std::optional<kelvane::AheadBehind> counts;
        BranchSyncStatus status;
        bool push;
        bool pull;
        std::int64_t ahead;
        std::int64_t behind;
    } cases[] = {
        {"no upstream on the remote", false, std::nullopt, BranchSyncStatus::noRemote, true, false, 0, 0},
        {"level: no counts stored", true, std::nullopt, BranchSyncStatus::synced, false, false, 0, 0},
        {"zero counts", true, kelvane::AheadBehind{0, 0}, BranchSyncStatus::synced, false, false, 0, 0},
        {"ahead", true, kelvane::AheadBehind{2, 0}, BranchSyncStatus::ahead, true, false, 2, 0},
        {"behind", true, kelvane::AheadBehind{0, 3}, BranchSyncStatus::behind, false, true, 0, 3},
        {"diverged", true, kelvane::AheadBehind{1, 4}, BranchSyncStatus::diverged, true, true, 1, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Source source;
        // No refs or branch lists are set here, so the status has to come from the upstream and
        // the counts alone. With counts of 1 and 4, for example, the branch is diverged and can
        // both push and pull.
        if (c.tracked) source.track("feature");
        if (c.counts) source.counts["feature"] = *c.counts;
        CommitDisplayStore store(source);
        const BranchSyncStatus status = store.branchSyncStatus("feature");
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(canPush(status), c.push);
        EXPECT_EQ(canPull(status), c.pull);
        EXPECT_EQ(store.aheadCount("feature"), c.ahead);
        EXPECT_EQ(store.behindCount("feature"), c.behind);
    }
}

// Resolves what a click on a commit refers to, from a chip or from the row. A stash comes first,
// then the current branch, then another branch; anything else is a past commit. A chip names its
// ref, so a remote branch can be the answer there, while a row settles for a local branch and
// ignores remote branches and tags.
TEST(CommitDisplayStoreTest, CommitContext) {
    Source source;
    source.add(local("main", "head"));
    source.add(local("feature", "tip"));
    source.add(remote("origin/feature", "tip"));
    source.add(remote("origin/old", "old"));
    source.refs.append(tag("v1", "tagged"));
    source.lists->current = "main";
    source.stashList = {kelvane::Stash("s0", 0, "newest", {}), kelvane::Stash("s1", 1, "older", {})};
    // Puts a branch on the commit of the older stash, so that the stash and the branch compete for
    // s1.
    source.add(local("wip", "s1"));
    CommitDisplayStore store(source);

    const CommitContextSource row{CommitContextSource::CommitRow{}};
    // Wraps a ref as the source of a click on its chip. The row source above carries no ref, so
    // there the store has to choose one from the commit.
    auto chip = [](const GitRef& ref) { return CommitContextSource{CommitContextSource::BranchChip{ref}}; };
    const struct {
        const char* name;
        std::string commit;
        CommitContextSource from;
        CommitContext expected;
    } cases[] = {
        {"a stash wins over its branch, from a chip too", "s1", chip(local("wip", "s1")),
         {CommitContext::Stash{"s1"}}},
        {"a stash from its row", "s1", row, {CommitContext::Stash{"s1"}}},
        {"current branch's chip", "head", chip(local("main", "head")),
         {CommitContext::CurrentBranchHead{"main", "head"}}},
        {"current branch's row", "head", row, {CommitContext::CurrentBranchHead{"main", "head"}}},
        {"other branch's chip", "tip", chip(remote("origin/feature", "tip")),
         {CommitContext::OtherBranchHead{remote("origin/feature", "tip"), "tip"}}},
        {"other branch's row takes its local branch", "tip", row,
         {CommitContext::OtherBranchHead{local("feature", "tip"), "tip"}}},
        {"only a remote branch", "old", row, {CommitContext::PastCommit{"old"}}},
        {"only a tag", "tagged", row, {CommitContext::PastCommit{"tagged"}}},
        {"no refs at all", "plain", row, {CommitContext::PastCommit{"plain"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(store.resolveCommitContext(c.commit, c.from), c.expected);
    }

    // With no current branch, main is a branch like any other, so the same chip that gave
    // CurrentBranchHead above now gives OtherBranchHead. The invalidation has to follow the
    // change, as the store was already asked about this commit.
    source.lists->current.reset();
    store.invalidateRefsAndBranches();
    EXPECT_EQ(store.resolveCommitContext("head", chip(local("main", "head"))),
              (CommitContext{CommitContext::OtherBranchHead{local("main", "head"), "head"}}));
}

TEST(CommitDisplayStoreTest, DetachedHeadAndStashFlags) {
    Source source;
    source.detachedHead = "c1";
    source.stashList = {kelvane::Stash("s0", 0, "stash", {})};
    CommitDisplayStore store(source);
    // c1 has no refs in this source, so the flag has to come from the commit id itself and not
    // from a branch that sits there.
    EXPECT_TRUE(store.payload(commit("c1")).isDetachedHead);
    EXPECT_FALSE(store.payload(commit("c1")).isStashCommit);
    EXPECT_TRUE(store.payload(commit("s0")).isStashCommit);
}

// Each invalidation raises the version once; a stash invalidation drops the
// payloads but keeps the sorted refs.
TEST(CommitDisplayStoreTest, Invalidation) {
    Source source;
    source.add(local("main", "c1"));
    source.lists->current = "main";
    CommitDisplayStore store(source);
    QSignalSpy versions(&store, &CommitDisplayStore::versionChanged);
    // This first request fills the cache for c1. The checks below would prove nothing about
    // invalidation without it.
    EXPECT_EQ(store.payload(commit("c1")).refs.size(), 1u);

    // The ref and stash lists change behind the store's back.
    source.refs.append(tag("v1", "c1"));
    // The stash gets the id of the commit main is on, so rebuilding the payload for c1 turns its
    // stash flag from false to true.
    source.stashList = {kelvane::Stash("c1", 0, "stash", {})};
    EXPECT_FALSE(store.payload(commit("c1")).isStashCommit);  // cached

    store.invalidateStashes();
    EXPECT_EQ(store.version(), 1);
    EXPECT_EQ(versions.count(), 1);
    EXPECT_TRUE(store.payload(commit("c1")).isStashCommit);
    // The tag is in the source by now but still missing here: the payload was rebuilt from refs
    // sorted before the tag was added. A change to refs therefore needs one of the other
    // invalidations.
    EXPECT_EQ(names(store.payload(commit("c1")).refs), std::vector<std::string>{"main"});

    // Drops the sorted refs along with the payloads, so the tag appears at last, after the branch.
    store.invalidateCommits();
    EXPECT_EQ(store.version(), 2);
    EXPECT_EQ(names(store.payload(commit("c1")).refs), (std::vector<std::string>{"main", "v1"}));

    // Only the refs by commit are emptied, while the branch lists still hold main. The payload
    // must come out without refs, so it takes them from the commit's own entry and not from the
    // lists.
    source.refs = {};
    store.invalidateRefsAndBranches();
    EXPECT_EQ(store.version(), 3);
    EXPECT_EQ(versions.count(), 3);
    EXPECT_TRUE(store.payload(commit("c1")).refs.empty());
}

}  // namespace commit_display_store_tests
