// The repository context over the scripted engine: the initial load's
// concurrency and order, the refreshes' invalidations, the background work.
#include "Core/Git/RepositoryContext.h"

#include "Core/Managers/BranchManager.h"
#include "Core/Managers/CommitManager.h"
#include "Core/Managers/RefManager.h"
#include "Core/Utilities/BlockingCall.h"
#include "Support/FakeGitRepository.h"
#include "Support/SessionReporters.h"
#include "Support/TaskWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <stdexcept>

namespace repository_context_tests {

using namespace nemora;
using Protocol = kelvane::GitRepositoryProtocol;
using nemora::testing::drainEvents;
using nemora::testing::FakeGitRepository;
using nemora::testing::waitForTask;

namespace {

// Opens a context over a scripted engine and counts its displayInvalidated signals. Tests script
// the engine first, then run a load or refresh, and read the count or the engine's call log to see
// what it did. Reporters and clock come from the base, which is built before the context that
// refers to them.
struct Opened : nemora::testing::SessionReporters {
    std::shared_ptr<FakeGitRepository> fake = std::make_shared<FakeGitRepository>();
    RepositoryContext context{fake, fake->url(), auth, crashes, clock};
    int invalidations = 0;

    // The connection names no receiver object, so the lambda runs directly during the signal and
    // the count is already up to date when a refresh has ended.
    Opened() { QObject::connect(&context, &RepositoryContext::displayInvalidated, [this] { ++invalidations; }); }

    // The argument list of the latest commit load, e.g. "(300, [s1])".
    std::string lastCommitLoad() const {
        // Gives an empty string when no commit load has happened, so a search in it fails cleanly.
        const auto loads = fake->calls(&Protocol::getAllCommits);
        return loads.empty() ? "" : loads.back().text();
    }
};

// The tests tell stashes apart by hash alone; index and message are the same for each.
kelvane::Stash stash(const std::string& hash) { return kelvane::Stash(hash, 0, "WIP", {}); }

// Numbers the commits from zero, so history(3) holds c0, c1 and c2, and history(4) is the same
// list with c3 added at the end.
std::vector<kelvane::Commit> history(int count) {
    std::vector<kelvane::Commit> commits;
    for (int i = 0; i < count; ++i) {
        kelvane::Commit commit;
        commit.id = "c" + std::to_string(i);
        commits.push_back(commit);
    }
    return commits;
}

kelvane::RefsByCommit mainAt(const std::string& commit) {
    kelvane::RefsByCommit refs;
    refs.append(kelvane::GitRef("main", commit, kelvane::RefType::localBranch));
    return refs;
}

}  // namespace

// With five calls held at once, the load can enter all of them only if it starts them side by
// side. Run one after another, it would stop in the first held call and the waits for the others
// would fail.
TEST(RepositoryContextTest, InitialLoadStartsAllFiveChildrenBeforeTheFirstEnds) {
    Opened o;
    o.fake->on(&Protocol::getStashes).returns({stash("s1"), stash("s2")});
    auto stashes = o.fake->hold(&Protocol::getStashes);
    auto status = o.fake->hold(&Protocol::getWorkingTreeStatus);
    auto refs = o.fake->hold(&Protocol::getRefs);
    auto head = o.fake->hold(&Protocol::getHEADBranch);
    auto sync = o.fake->hold(&Protocol::getBranchSyncState);

    auto load = o.context.loadInitialData(300);
    EXPECT_TRUE(stashes.waitUntilEntered());
    EXPECT_TRUE(status.waitUntilEntered());
    EXPECT_TRUE(refs.waitUntilEntered());
    EXPECT_TRUE(head.waitUntilEntered());
    EXPECT_TRUE(sync.waitUntilEntered());
    // The commit load takes the stash hashes as an argument, so it cannot have started while
    // getStashes is still held.
    EXPECT_EQ(o.fake->callCount(&Protocol::getAllCommits), 0u);

    // Released in the reverse of the order in which they were held, so the load must cope with
    // children that end in any order. A release with a value supplies the answer; one without lets
    // the scripted answer through, as with s1 and s2.
    sync.release();
    head.release(std::optional<std::string>("main"));
    refs.release(mainAt("c0"));
    status.release();
    stashes.release();
    waitForTask(std::move(load));

    // Commits load after the stashes, without their internals.
    EXPECT_NE(o.lastCommitLoad().find("300"), std::string::npos) << o.lastCommitLoad();
    EXPECT_NE(o.lastCommitLoad().find("s1, s2"), std::string::npos) << o.lastCommitLoad();
    ASSERT_TRUE(o.context.branches());
    EXPECT_EQ(o.context.currentBranchName(), std::optional<std::string>("main"));
    // The whole load invalidates the display once, not once for each child.
    EXPECT_EQ(o.invalidations, 1);
    EXPECT_TRUE(o.fake->waitForCall(&Protocol::getRemoteTagNames)) << "the tag-name load runs in the background";
}

// When several children fail, the error thrown is the one that comes first in the load's fixed
// order: stashes, working tree, refs, HEAD. Callers therefore see the same error however the
// concurrent calls happen to finish.
TEST(RepositoryContextTest, InitialLoadFailsWithTheFirstFailureInLoadOrder) {
    using Script = std::function<void(FakeGitRepository&)>;
    const Script stashes = [](FakeGitRepository& f) { f.on(&Protocol::getStashes).throws(std::runtime_error("stashes")); };
    const Script workingTree = [](FakeGitRepository& f) {
        f.on(&Protocol::getWorkingTreeStatus).throws(std::runtime_error("working tree"));
    };
    const Script refs = [](FakeGitRepository& f) { f.on(&Protocol::getRefs).throws(std::runtime_error("refs")); };
    const Script head = [](FakeGitRepository& f) { f.on(&Protocol::getHEAD).throws(std::runtime_error("HEAD")); };
    // The row {head, refs} expects "refs", which shows that the load's order counts and not the
    // order of scripting. Commits are skipped only when the stashes fail, since their load needs
    // the stash hashes; the other failures do not hold it back.
    const struct {
        std::vector<Script> failing;
        std::string expected;
        bool commitsLoaded;
    } cases[] = {
        {{stashes, workingTree}, "stashes", false},
        {{workingTree, refs}, "working tree", true},
        {{head, refs}, "refs", true},
        {{head}, "HEAD", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        Opened o;
        for (const Script& script : c.failing) script(*o.fake);
        try {
            waitForTask(o.context.loadInitialData(300));
            ADD_FAILURE() << "the load succeeded";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), c.expected);
        }
        EXPECT_EQ(o.fake->callCount(&Protocol::getAllCommits), c.commitsLoaded ? 1u : 0u);
        // Nothing after the children ran: no branch lists, no invalidation,
        // no tag-name load.
        EXPECT_FALSE(o.context.branches());
        EXPECT_EQ(o.invalidations, 0);
        // A tag-name load that was queued would start while the events are drained, so the zero
        // below means that none was asked for.
        drainEvents();
        EXPECT_EQ(o.fake->callCount(&Protocol::getRemoteTagNames), 0u);
    }
}

// Compares a running expected count with the signals after each refresh, so both a missed
// invalidation and a needless one fail at the step that caused it.
TEST(RepositoryContextTest, RefreshesInvalidateDisplayDataOnlyWhenSomethingChanged) {
    Opened o;
    o.fake->on(&Protocol::getRefs).returns(mainAt("c0"));
    o.fake->on(&Protocol::getHEADBranch).returns(std::optional<std::string>("main"));
    o.fake->on(&Protocol::getHEAD).returns(std::optional<std::string>("c0"));
    o.fake->on(&Protocol::getStashes).returns({stash("s1")});
    o.fake->on(&Protocol::getAllCommits).returns(history(3));
    waitForTask(o.context.loadInitialData(300));
    int version = o.invalidations;

    // The steps share one context and build on each other, so their order matters. The "unchanged"
    // rows repeat a refresh against what the row before left behind: after the dropped stash, a
    // second stash refresh must find nothing new.
    const struct {
        const char* what;
        std::function<void(FakeGitRepository&)> change;  // null: nothing changes on disk
        std::function<QCoro::Task<void>(RepositoryContext&)> refresh;
    } steps[] = {
        {"branches, unchanged", nullptr, [](RepositoryContext& c) { return c.refreshBranches(); }},
        {"branches, only the counts",
         [](FakeGitRepository& f) {
             // Refs and HEAD stay the same here; only the counts move, to 2 ahead and 0 behind,
             // and that alone must invalidate.
             f.on(&Protocol::getBranchSyncState)
                 .returns({{"main", kelvane::BranchSyncState{{"origin", "main"}, {2, 0}}}});
         },
         [](RepositoryContext& c) { return c.refreshBranches(); }},
        {"branches, unchanged again", nullptr, [](RepositoryContext& c) { return c.refreshBranches(); }},
        {"stashes, one dropped", [](FakeGitRepository& f) { f.on(&Protocol::getStashes).returns({}); },
         [](RepositoryContext& c) { return c.refreshStashes(); }},
        {"stashes, unchanged", nullptr, [](RepositoryContext& c) { return c.refreshStashes(); }},
        {"commits, unchanged", nullptr, [](RepositoryContext& c) { return c.refreshCommits(); }},
        {"commits, one more", [](FakeGitRepository& f) { f.on(&Protocol::getAllCommits).returns(history(4)); },
         [](RepositoryContext& c) { return c.refreshCommits(); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.change) step.change(*o.fake);
        waitForTask(step.refresh(o.context));
        if (step.change) ++version;
        EXPECT_EQ(o.invalidations, version);
    }
    // The counts from the second step outlast the stash and commit refreshes that follow it.
    EXPECT_EQ(o.context.currentBranchAheadCount(), 2);
    EXPECT_EQ(o.context.branchSyncStatus(), BranchSyncStatus::ahead);
}

// Refs that another program moved are invisible while the engine answers from its cache, so this
// refresh must drop the cache first and read afterwards. The script ties the new tip c1 to the
// drop: without it, each read still says c0.
TEST(RepositoryContextTest, RefsMovedOutsideAreReadPastTheEnginesCache) {
    Opened o;
    // The engine's cache: the old tip until dropped.
    auto dropped = std::make_shared<std::atomic<bool>>(false);
    o.fake->on(&Protocol::getRefs).answers([dropped] { return mainAt(*dropped ? "c1" : "c0"); });
    o.fake->on(&Protocol::getHEAD).answers(
        [dropped] { return std::optional<std::string>(*dropped ? "c1" : "c0"); });
    o.fake->on(&Protocol::getHEADBranch).returns(std::optional<std::string>("main"));
    o.fake->on(&Protocol::dropCachedRefs).answers([dropped] { *dropped = true; });
    o.fake->on(&Protocol::getAllCommits).returns(history(1));
    waitForTask(o.context.loadInitialData(300));
    // Confirms the old tip first; otherwise finding c1 later would not prove that the refresh
    // moved it.
    ASSERT_EQ(o.context.branchManager().currentBranchHash(), "c0");

    // One commit more than before, so the final size of 2 shows that commits were reloaded along
    // with the refs.
    o.fake->on(&Protocol::getAllCommits).returns(history(2));
    o.fake->clearCalls();
    waitForTask(o.context.refreshRefsMovedOutside());

    EXPECT_EQ(o.context.branchManager().currentBranchHash(), "c1");
    ASSERT_TRUE(o.context.refManager().refsByCommit().contains("c1"));
    EXPECT_EQ(o.context.commitManager().commitIDs().size(), 2u);
    // The drop ends before any read starts (the initial load's tag-name
    // lookup may still run alongside).
    const auto log = o.fake->callLog();
    const auto drop = std::find(log.begin(), log.end(), "dropCachedRefs()");
    ASSERT_NE(drop, log.end());
    // rfind with position 0 tests for a prefix. Any logged call before the drop other than the
    // background tag lookup would be a read that could still have met the stale cache.
    for (auto call = log.begin(); call != drop; ++call) EXPECT_EQ(call->rfind("getRemoteTagNames", 0), 0u) << *call;
    EXPECT_EQ(o.fake->callCount(&Protocol::dropCachedRefs), 1u);
}

// The number asked for is the larger of what is loaded and 500. With 120 commits loaded the
// refresh asks for 500; with 1200 it asks for 1200, so a refresh does not shorten a list the user
// has already extended.
TEST(RepositoryContextTest, RefreshCommitsReloadsWhatIsLoadedButAtLeast500) {
    for (const auto& [loaded, asked] : {std::pair{120, 500}, std::pair{1200, 1200}}) {
        Opened o;
        o.fake->on(&Protocol::getAllCommits).returns(history(loaded));
        // The limit of 5000 lies above both sizes, and the script returns its fixed list whatever
        // the limit, so the loaded count is exactly 120 or 1200.
        waitForTask(o.context.loadInitialData(5000));
        waitForTask(o.context.refreshCommits());
        EXPECT_EQ(o.lastCommitLoad(), "getAllCommits(" + std::to_string(asked) + ", [])");
    }
}

// HEAD points at c0 but no branch name is scripted for it. The branch main is 1 ahead and 1
// behind, and those counts must not be taken for the detached HEAD, which reports 0, 0 and synced.
TEST(RepositoryContextTest, DetachedHeadHasNoCurrentBranchAndCountsAsInStep) {
    Opened o;
    o.fake->on(&Protocol::getHEAD).returns(std::optional<std::string>("c0"));
    o.fake->on(&Protocol::getBranchSyncState)
        .returns({{"main", kelvane::BranchSyncState{{"origin", "main"}, {1, 1}}}});
    waitForTask(o.context.loadInitialData(300));
    EXPECT_FALSE(o.context.currentBranchName());
    EXPECT_EQ(o.context.branchSyncStatus(), BranchSyncStatus::synced);
    EXPECT_EQ(o.context.currentBranchAheadCount(), 0);
    EXPECT_EQ(o.context.currentBranchBehindCount(), 0);
}

TEST(RepositoryContextTest, CancelBackgroundWorkCancelsTheTagNameLoad) {
    Opened o;
    auto tagNames = o.fake->hold(&Protocol::getRemoteTagNames);
    // The load ends although the tag-name call is still held, because that call runs in the
    // background and is not waited for.
    waitForTask(o.context.loadInitialData(300));
    ASSERT_TRUE(tagNames.waitUntilEntered());

    // Cancelling comes before the release, so the answer "v1" arrives for a load that has already
    // been given up.
    o.context.cancelBackgroundWork();
    // git's late answer is dropped: the load was cancelled.
    tagNames.release({"v1"});
    // First the worker has to finish, then the events it may have posted have to run. Without both
    // waits the tag could be missing only because its answer had not arrived yet.
    blockingCallPool().waitForDone();
    drainEvents();
    EXPECT_FALSE(o.context.refManager().hasRemoteTag("v1"));
}

// An empty stop needs a cherry-pick, rebase or revert under way, nothing staged, nothing
// conflicted and a known commit being applied. The rows take these conditions away one at a time,
// and a merge does not count even when its tree is clean.
TEST(RepositoryContextTest, AnEmptyStopIsASkippableStepThatCanContinueWithNothingStaged) {
    using kelvane::ConflictOperation;
    using kelvane::GitChangeType;
    using kelvane::WorkingTreeFile;
    const struct {
        std::optional<ConflictOperation> operation;
        bool staged;
        bool conflicted;
        bool emptyStop;
        // Rows that give four values leave this false. The two rows that set it are clean stops of
        // a cherry-pick and a revert, yet not empty ones, because the commit being applied is no
        // longer known.
        bool betweenSteps = false;  // no head file: the stopped step was committed outside
    } cases[] = {
        {ConflictOperation::cherryPick, false, false, true},
        {ConflictOperation::rebase, false, false, true},
        {ConflictOperation::revert, false, false, true},
        {ConflictOperation::merge, false, false, false},
        {ConflictOperation::rebase, true, false, false},
        {ConflictOperation::rebase, false, true, false},
        {std::nullopt, false, false, false},
        {ConflictOperation::cherryPick, false, false, false, true},
        {ConflictOperation::revert, false, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "operation " << (c.operation ? static_cast<int>(*c.operation) : -1)
                                        << ", staged " << c.staged << ", conflicted " << c.conflicted
                                        << ", between steps " << c.betweenSteps);
        Opened o;
        kelvane::WorkingTreeStatus::Files files;
        // The second argument is the staged change and the third the unstaged one, so this file
        // counts as staged only.
        if (c.staged) files.insertOrAssign("a.txt", WorkingTreeFile("a.txt", GitChangeType::modified(), std::nullopt));
        if (c.conflicted) {
            files.insertOrAssign("b.txt", WorkingTreeFile("b.txt", GitChangeType::conflicted(), GitChangeType::conflicted()));
        }
        o.fake->on(&Protocol::getWorkingTreeStatus).returns(kelvane::WorkingTreeStatus(std::move(files)));
        o.fake->on(&Protocol::conflictOperation).returns(c.operation);
        o.fake->on(&Protocol::theirsCommitHash)
            .returns(c.betweenSteps ? std::nullopt : std::optional<std::string>("c0ffee"));
        waitForTask(o.context.refreshWorkingTree());
        EXPECT_EQ(o.context.isEmptyStop(), c.emptyStop);
        // Conflict mode depends on the operation alone: it is on for the empty stops, for the
        // merge and between steps, and off only in the row without an operation.
        EXPECT_EQ(o.context.isInConflictMode(), c.operation.has_value());
    }
}

}  // namespace repository_context_tests
