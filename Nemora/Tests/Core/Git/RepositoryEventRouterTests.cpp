// The event router on the fake engine: which refreshes each engine event
// starts and in which order, one event's work at a time, failures shown
// without stopping the queue, and stop() dropping what is queued.
#include "Core/Git/RepositoryEventRouter.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Managers/CommitManager.h"
#include "Core/Managers/RefManager.h"
#include <kelvane/GitCommand/GitError.h>
#include "Support/FakeGitRepository.h"
#include "Support/SessionReporters.h"
#include "Support/TaskWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace repository_event_router_tests {

using namespace nemora;
using kelvane::GitError;
using Event = kelvane::GitEvent;
using Protocol = kelvane::GitRepositoryProtocol;
using nemora::testing::processEventsUntil;

namespace {

// The members build on each other in declaration order: the context takes the fake, the selection
// takes the context and UI state, and the router takes the context and selection. The reporters
// come from the base, so they exist before any of these and outlive them. Keep this order when
// adding a member.
struct Routed : nemora::testing::SessionReporters {
    std::shared_ptr<nemora::testing::FakeGitRepository> fake = std::make_shared<nemora::testing::FakeGitRepository>();
    RepositoryContext context{fake, fake->url(), auth, crashes, clock};
    RepositoryUIState uiState;
    RepositorySelectionController selection{context, uiState, analytics};
    RepositoryEventRouter router{context, selection, alerts};

    // Starts each test with an empty call log, so that reads made while the members were built
    // cannot show up as refreshes.
    Routed() { fake->clearCalls(); }

    // receive() returns while its work is still pending, so a test has to settle before it looks
    // at the calls or the lists. The result is asserted, since a false one means the router was
    // still busy.
    bool settle() { return processEventsUntil([this] { return !router.isBusy(); }); }

    // The engine reads in call order, named by the refresh they belong to;
    // reads of one refresh run together, so repeats are folded.
    std::vector<std::string> refreshes() const {
        std::vector<std::string> areas;
        for (const auto& call : fake->calls()) {
            const auto& name = call.operation;
            // An operation without a mapping below keeps its own name, so an unexpected engine
            // call shows up in the list and fails the comparison instead of disappearing.
            std::string area = name;
            if (name == "getWorkingTreeStatus" || name == "conflictOperation" || name == "rebaseHeadName" ||
                name == "rebaseOnto" || name == "theirsBranchName") {
                area = "tree";
            } else if (name == "getRefs" || name == "getHEADBranch" || name == "getHEAD" ||
                       name == "getBranchSyncState" || name == "getUpstream") {
                area = "refs";
            } else if (name == "getAllCommits") {
                area = "commits";
            } else if (name == "getStashes") {
                area = "stashes";
            } else if (name == "getCommit") {
                area = "commit";
            }
            // Only neighbours are folded: tree, refs, tree stays three entries, but two tree
            // refreshes in a row look like one. A test that counts refreshes must therefore
            // alternate the areas.
            if (areas.empty() || areas.back() != area) areas.push_back(area);
        }
        return areas;
    }
};

using Areas = std::vector<std::string>;

kelvane::Commit commitWithId(const std::string& id) {
    kelvane::Commit commit;
    commit.id = id;
    commit.title = id;
    return commit;
}

}  // namespace

TEST(RepositoryEventRouterTest, EachEventRefreshesWhatItChangedInOrder) {
    const kelvane::DiffHunk hunk{};
    const auto op = kelvane::ConflictOperation::rebase;
    struct Row {
        Event event;
        Areas refreshes;
    };
    // Each row pairs an event with the areas it must refresh, in order. An empty list means the
    // event starts no work at all, not merely that its reads go unnoticed.
    const std::vector<Row> table = {
        {Event::StartPushing{"origin", "main"}, {}},
        {Event::StartPulling{"origin"}, {}},
        {Event::StartFetching{"origin"}, {}},
        {Event::StartMerging{"topic"}, {}},
        {Event::StartResetting{kelvane::ResetMode::hard}, {}},
        {Event::StartReverting{"abc"}, {}},
        {Event::StartDeletingRemoteBranch{"origin/topic"}, {}},
        {Event::Pushed{"origin", "main"}, {}},
        // The fake's refs are the window's (none): the fetch brought nothing.
        {Event::Fetched{"origin"}, {"refs"}},
        {Event::Pulled{"origin"}, {"tree"}},
        {Event::RemoteAdded{"origin"}, {"refs"}},
        {Event::FileStaged{"a.txt"}, {}},
        {Event::FileUnstaged{"a.txt"}, {}},
        {Event::FileDiscarded{"a.txt"}, {}},
        {Event::HunkStaged{hunk, "a.txt"}, {}},
        {Event::HunkUnstaged{hunk, "a.txt"}, {}},
        {Event::HunkDiscarded{hunk, "a.txt"}, {}},
        {Event::HunkReverted{hunk, "a.txt"}, {"tree"}},
        // The engine no longer has the commit: nothing is added, the rest runs.
        {Event::Committed{"abc"}, {"commit", "tree", "refs"}},
        {Event::BranchChanged{"topic"}, {"refs", "commits", "tree"}},
        {Event::BranchDeleted{"topic"}, {"refs", "commits"}},
        {Event::ResetCompleted{kelvane::ResetMode::mixed}, {"tree", "refs", "commits"}},
        {Event::OperationCompleted{op, "main"}, {"tree", "refs", "commits"}},
        {Event::Stashed{"s1"}, {"commit", "stashes", "tree"}},
        {Event::StashPopped{"s1"}, {"stashes", "tree"}},
        {Event::StashDropped{"s1"}, {"stashes"}},
        {Event::OperationContinued{op, true}, {}},
        {Event::OperationSkipped{op, false}, {}},
        {Event::OperationAborted{op}, {}},
        {Event::TagCreated{"v1"}, {"refs"}},
        {Event::TagDeleted{"v1"}, {"refs"}},
        {Event::TagPushed{"v1", "origin"}, {}},
        {Event::TagMoved{"v1", "abc"}, {"refs"}},
        {Event::IgnoreUpdated{"*.log"}, {"tree"}},
        {Event::StartRebasing{}, {}},
        {Event::StartCherryPicking{}, {}},
        {Event::StartContinuingOperation{}, {}},
        {Event::StartAbortingOperation{}, {}},
        {Event::StartSkippingOperation{}, {}},
        {Event::AllFilesStaged{}, {}},
        {Event::AllFilesUnstaged{}, {}},
        {Event::AllFilesDiscarded{}, {}},
        {Event::StashApplied{}, {"stashes", "tree"}},
    };
    // Collects the distinct event cases in the table, so a second row for the same case does not
    // count twice. An event case added to the engine without a row here makes the sizes differ and
    // fails the test.
    std::set<std::size_t> covered;
    for (const auto& row : table) covered.insert(row.event.value().index());
    ASSERT_EQ(covered.size(), Event::caseCount);

    for (const auto& row : table) {
        SCOPED_TRACE(row.event.caseName());
        // A new session for each row, so neither the call log nor the loaded refs of one event can
        // influence the next.
        Routed r;
        r.router.receive(row.event);
        // Checked before any event is processed: work is queued inside receive() itself, and an
        // event without refreshes leaves the router idle.
        EXPECT_EQ(r.router.isBusy(), !row.refreshes.empty());
        ASSERT_TRUE(r.settle());
        EXPECT_EQ(r.refreshes(), row.refreshes);
        EXPECT_EQ(r.alerts.shownCount(), 0);
    }
}

TEST(RepositoryEventRouterTest, AFetchReloadsBranchesAndHistoryOnlyWhenItMovedARef) {
    Routed r;
    // The context has loaded no refs yet, so this single remote branch differs from what the
    // window holds and counts as a moved ref.
    kelvane::RefsByCommit fetched;
    fetched.append(kelvane::GitRef("origin/main", "c2", kelvane::RefType::remoteBranch));
    r.fake->on(&Protocol::getRefs).returns(fetched);
    r.router.receive(Event::Fetched{"origin"});
    ASSERT_TRUE(r.settle());
    EXPECT_EQ(r.refreshes(), Areas({"refs", "commits"}));

    EXPECT_TRUE(r.context.refManager().refsByCommit().contains("c2"));

    // The same refs again: one ref read, nothing else.
    r.fake->clearCalls();
    // The stub still answers with origin/main at c2, which the ref manager now holds, so the
    // comparison finds no difference and the history is not read.
    r.router.receive(Event::Fetched{"origin"});
    ASSERT_TRUE(r.settle());
    // Compares the raw log rather than refreshes(), where a further read such as getHEADBranch
    // would be folded into the same "refs" entry.
    EXPECT_EQ(r.fake->callLog(), std::vector<std::string>{"getRefs()"});
    EXPECT_EQ(r.alerts.shownCount(), 0);
}

TEST(RepositoryEventRouterTest, CommitListAndWorkingTreeViewFollowCommitsAndStashes) {
    {
        SCOPED_TRACE("a commit enters the list and the clean tree hides its view");
        Routed r;
        r.fake->on(&Protocol::getCommit).returns(commitWithId("c1"));
        // Shown beforehand, so that the false expected at the end can only come from the refresh
        // after the commit.
        r.uiState.setShowWorkingTreeView(true);
        r.router.receive(Event::Committed{"c1"});
        ASSERT_TRUE(r.settle());
        ASSERT_FALSE(r.context.commitManager().commitIDs().empty());
        EXPECT_EQ(r.context.commitManager().commitIDs().front(), "c1");
        EXPECT_FALSE(r.uiState.showWorkingTreeView());
    }
    struct Case {
        const char* name;
        Event event;
        // Pop and drop remove the stash entry, so its commit has to leave the list; apply keeps
        // the entry and therefore the commit.
        bool keepsStashCommit;
    };
    const std::vector<Case> cases = {
        {"popped", Event::StashPopped{"s1"}, false},
        {"applied", Event::StashApplied{}, true},
        {"dropped", Event::StashDropped{"s1"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Routed r;
        // Put straight into the list without asking the engine, so the only thing that can take it
        // out again is the event under test.
        r.context.commitManager().addCommit(commitWithId("s1"));
        r.uiState.setShowWorkingTreeView(false);
        r.router.receive(c.event);
        ASSERT_TRUE(r.settle());
        const auto& ids = r.context.commitManager().commitIDs();
        EXPECT_EQ(std::find(ids.begin(), ids.end(), "s1") != ids.end(), c.keepsStashCommit);
        // A dropped entry changes nothing in the working tree.
        EXPECT_EQ(r.uiState.showWorkingTreeView(), std::string(c.name) != "dropped");
    }
}

TEST(RepositoryEventRouterTest, EventsDuringASlowRefreshRunAfterItOneAtATimeInOrder) {
    Routed r;
    std::size_t reads = 0;
    QObject::connect(&r.router, &RepositoryEventRouter::eventRead, [&reads] { ++reads; });
    r.router.start();
    // The hold must be in place before the event is sent, or the refresh could run through before
    // the burst. Once it is entered, the first event's work is known to be in progress.
    auto held = r.fake->hold(&Protocol::getRefs);
    r.fake->sendEvent(Event::TagCreated{"v1"});
    ASSERT_TRUE(held.waitUntilEntered());

    // Neighbouring events touch different areas, also across the held tag event: refs, then tree,
    // stashes, refs and so on. Folding therefore hides nothing, and the eleven events must give
    // eleven entries.
    const std::vector<Event> burst = {
        Event::IgnoreUpdated{"a"}, Event::StashDropped{"s1"}, Event::TagDeleted{"v1"}, Event::IgnoreUpdated{"b"},
        Event::StashDropped{"s2"}, Event::TagMoved{"v2", "abc"}, Event::IgnoreUpdated{"c"}, Event::StashDropped{"s3"},
        Event::RemoteAdded{"origin"}, Event::IgnoreUpdated{"d"},
    };
    for (const auto& event : burst) r.fake->sendEvent(event);
    // Each event's work is queued before it is announced as read.
    ASSERT_TRUE(processEventsUntil([&] { return reads == 1 + burst.size(); }));
    // All the events have been read, yet only the held refresh has reached the engine; the others
    // wait behind it.
    EXPECT_EQ(r.refreshes(), Areas({"refs"}));

    held.release();
    ASSERT_TRUE(r.settle());
    EXPECT_EQ(r.refreshes(), Areas({"refs", "tree", "stashes", "refs", "tree", "stashes", "refs", "tree", "stashes",
                                    "refs", "tree"}));
    EXPECT_EQ(r.alerts.shownCount(), 0);
}

TEST(RepositoryEventRouterTest, AFailingStepEndsItsEventWithAnAlertAndTheNextEventRuns) {
    Routed r;
    r.fake->on(&Protocol::getCommit).throws(GitError::logFailed("bad object"));
    // Both events are handed over before anything settles, so the tag's work is already queued
    // behind the step that fails.
    r.router.receive(Event::Committed{"c1"});
    r.router.receive(Event::TagCreated{"v1"});
    ASSERT_TRUE(r.settle());
    // The commit's tree and ref refreshes are skipped; the tag's runs.
    EXPECT_EQ(r.refreshes(), Areas({"commit", "refs"}));
    EXPECT_EQ(r.alerts.shownCount(), 1);
}

TEST(RepositoryEventRouterTest, StopDropsQueuedWorkAndReadsNoMoreEvents) {
    Routed r;
    std::size_t reads = 0;
    QObject::connect(&r.router, &RepositoryEventRouter::eventRead, [&reads] { ++reads; });
    r.router.start();
    auto held = r.fake->hold(&Protocol::getRefs);
    r.fake->sendEvent(Event::TagCreated{"v1"});
    ASSERT_TRUE(held.waitUntilEntered());
    r.fake->sendEvent(Event::IgnoreUpdated{"a"});
    r.fake->sendEvent(Event::StashApplied{});
    // Waits until the tag event and both later ones have been read. Stopping earlier could leave
    // them unread, and the test would not show that queued work is dropped.
    ASSERT_TRUE(processEventsUntil([&] { return reads == 3; }));

    // Stops while the ref read is still held. Released first, the queue could move on to the tree
    // and stash refreshes before stop() took effect.
    r.router.stop();
    held.release();
    ASSERT_TRUE(r.settle());
    r.fake->sendEvent(Event::IgnoreUpdated{"b"});
    // Nothing is expected to happen, so there is no condition to wait for; draining gives the late
    // event its chance to be read before the counts are checked.
    nemora::testing::drainEvents();

    EXPECT_FALSE(r.router.isBusy());
    EXPECT_EQ(reads, 3u);
    EXPECT_EQ(r.refreshes(), Areas({"refs"}));
    // The cancelled refresh is not an error the user sees.
    EXPECT_EQ(r.alerts.shownCount(), 0);
}

}  // namespace repository_event_router_tests
