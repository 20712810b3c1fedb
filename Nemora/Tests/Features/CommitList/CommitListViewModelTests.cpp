// The commit list's view model over the scripted engine: the rows and what
// the table is told about their changes, the banner, the chips' operation
// effect, the event coordinator's table, and what the shortcuts ask for.
#include "Features/CommitList/CommitListViewModel.h"

#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Managers/BranchManager.h"
#include "Core/Managers/CommitManager.h"
#include "Core/Managers/ConflictManager.h"
#include "Core/Managers/RefOperationTracker.h"
#include "Core/Managers/WorkingTreeManager.h"
#include "Features/CommitList/BranchPopoverController.h"
#include "Features/CommitList/CommitListCoordinator.h"
#include "Features/CommitList/CommitListEventHandling.h"
#include "CommitListWorld.h"
#include "Support/ManualEvent.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace commit_list_view_model_tests {

using namespace nemora;
using kelvane::GitEvent;
using kelvane::GitRef;
using kelvane::RefType;
using nemora::testing::CommitListWorld;
using nemora::testing::drainEvents;
using nemora::testing::ManualEvent;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;
using Protocol = kelvane::GitRepositoryProtocol;
using Banner = CommitListViewModel::Banner;
using EffectKind = BranchChipOperationEffect::Kind;

namespace {

// Gives the ids in row order, so a comparison checks the order of the rows as well as their
// presence.
std::vector<std::string> rowIds(const CommitListViewModel& model) {
    std::vector<std::string> ids;
    for (const auto& row : model.tableRows()) ids.push_back(row.id());
    return ids;
}

// Counts the table's change notices and keeps the last.
struct ChangeLog {
    // Made after the model, so the log holds only changes that follow the first rows. The receiver
    // is the connection's context object: when the log goes, the connection goes with it and the
    // lambda can't use a dead this.
    explicit ChangeLog(CommitListViewModel& model) {
        QObject::connect(&model, &CommitListViewModel::tableRowsChanged, &receiver,
                         [this](const CommitTableRowsChange& change) { changes.push_back(change); });
    }
    QObject receiver;
    std::vector<CommitTableRowsChange> changes;
};

}  // namespace

TEST(CommitListViewModelTest, RowsExistBeforeTheFirstDrawAndSkipIdsWithoutALoadedCommit) {
    CommitListWorld w;
    w.history({"a", "b", "c"});
    w.ref("a", "main", RefType::localBranch);
    w.load();
    CommitListViewModel model(w.session);
    // Connected after construction, so the pass that made the first rows is not counted. The rows
    // are read below without any event having been processed.
    QSignalSpy passes(&model, &CommitListViewModel::tableRowsComputed);
    EXPECT_EQ(rowIds(model), (std::vector<std::string>{"a", "b", "c"}));

    // The rows run before the filtered ids catch up with a removed commit:
    // the id without a commit gives no row; the filtered list's later turn
    // then finds the same rows and publishes nothing.
    ChangeLog log(model);
    emit w.context().displayInvalidated();
    w.context().commitManager().removeCommit("b");
    drainEvents();
    EXPECT_EQ(rowIds(model), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(w.session.selection().filteredCommitIDs(), (std::vector<std::string>{"a", "c"}));
    // One pass for the invalidation and one for the filtered list's later turn. Only the first
    // changed the rows, hence the single entry in the log.
    EXPECT_EQ(passes.count(), 2);
    ASSERT_EQ(log.changes.size(), 1u);
    // Ranges leave out their end: {1, 2} is index 1 alone, the place b had in a, b, c.
    EXPECT_EQ(log.changes[0].removed, (std::vector<IndexRange>{{1, 2}}));
}

TEST(CommitListViewModelTest, TenChangesInOneTurnGiveOneRecomputationAndEqualRowsAreNotRepublished) {
    CommitListWorld w;
    w.history({"a", "b"});
    w.load();
    CommitListViewModel model(w.session);
    ChangeLog log(model);
    QSignalSpy passes(&model, &CommitListViewModel::tableRowsComputed);
    // Five rounds of two signals make the ten changes. No event is processed between them, so they
    // all fall into one pass.
    for (int i = 0; i < 5; ++i) {
        emit w.context().displayInvalidated();
        emit w.context().branchManager().branchesChanged();
    }
    drainEvents();
    EXPECT_EQ(passes.count(), 1);
    EXPECT_TRUE(log.changes.empty());

    // A real refresh that changes nothing the rows show.
    w.refreshBranches();
    // This time the branches are read again through the engine. Rows equal to the old ones must
    // not reach the table, which would redraw for nothing.
    EXPECT_TRUE(log.changes.empty());
}

TEST(CommitListViewModelTest, ANewCommitIsOneRowInFrontAndAMovedBranchRedrawsOnlyItsRows) {
    CommitListWorld w;
    w.history({"b", "c", "d"});
    w.ref("b", "main", RefType::localBranch);
    w.load();
    CommitListViewModel model(w.session);
    ChangeLog log(model);

    w.context().commitManager().addCommit(nemora::testing::commitWithId("a"));
    drainEvents();
    EXPECT_EQ(rowIds(model), (std::vector<std::string>{"a", "b", "c", "d"}));
    ASSERT_EQ(log.changes.size(), 1u);
    // Index 0 alone. The three old rows moved down by one, yet count neither as updated nor as
    // removed and inserted again.
    EXPECT_EQ(log.changes[0].inserted, (std::vector<IndexRange>{{0, 1}}));
    EXPECT_TRUE(log.changes[0].removed.empty());
    EXPECT_TRUE(log.changes[0].updated.empty());
    // The rows that stayed share their commit with the rows before.
    const auto* shared = model.tableRows()[1].commit.get();

    {
        // The scene's fields are changed under its mutex, and the block gives the lock back before
        // ref() and the refresh are called.
        std::lock_guard lock(w.mutex);
        w.refs = {};
        w.head = "a";
    }
    w.ref("a", "main", RefType::localBranch);
    w.refreshBranches();
    ASSERT_EQ(log.changes.size(), 2u);
    EXPECT_FALSE(log.changes[1].isReset);
    // Indexes 0 and 1: a gained main and b lost it. The rows of c and d show the same as before
    // and stay out of the range.
    EXPECT_EQ(log.changes[1].updated, (std::vector<IndexRange>{{0, 2}}));
    EXPECT_TRUE(model.tableRows()[0].isCurrent);
    EXPECT_FALSE(model.tableRows()[1].isCurrent);
    // The row was rebuilt for its lost branch, but it points to the same commit object instead of
    // a copy.
    EXPECT_EQ(model.tableRows()[1].commit.get(), shared);
}

// With a branch checked out, a row is current when one of its refs carries that branch's name,
// whatever the ref's type. With a detached HEAD the commit's own id decides.
TEST(CommitListViewModelTest, CurrentRowsCarryTheCurrentBranchNameOrAreTheDetachedHead) {
    {
        SCOPED_TRACE("a tag named like the current branch");
        CommitListWorld w;
        w.history({"a", "b"});
        // The current branch is main here, so a local branch of another name doesn't make its row
        // current, while the tag main on b does.
        w.ref("a", "feature", RefType::localBranch);
        w.ref("b", "main", RefType::tag);
        w.load();
        CommitListViewModel model(w.session);
        EXPECT_FALSE(model.tableRows()[0].isCurrent);
        EXPECT_TRUE(model.tableRows()[1].isCurrent);
    }
    {
        SCOPED_TRACE("a detached HEAD without refs");
        CommitListWorld w;
        w.history({"a", "b"});
        {
            std::lock_guard lock(w.mutex);
            // Without a current branch name there is nothing to match refs against: b is current
            // through HEAD alone, and main on a no longer makes a current.
            w.headBranch.reset();
            w.head = "b";
        }
        w.ref("a", "main", RefType::localBranch);
        w.load();
        CommitListViewModel model(w.session);
        EXPECT_FALSE(model.tableRows()[0].isCurrent);
        EXPECT_TRUE(model.tableRows()[1].isCurrent);
    }
}

// Conflicts win over plain changes, and a shown working tree hides both banners. For plain changes
// a selected file hides the banner as well.
TEST(CommitListViewModelTest, TheBannerShowsConflictsOnlyWhileTheWorkingTreeIsHidden) {
    struct Case {
        const char* label;
        bool conflict;
        bool changes;
        bool workingTreeShown;
        bool fileSelected;
        std::optional<Banner> banner;
    };
    const std::vector<Case> cases{
        {"conflicts, working tree hidden", true, true, false, false, Banner::conflicts},
        {"conflicts, working tree shown", true, true, true, false, std::nullopt},
        {"changes, working tree hidden", false, true, false, false, Banner::workingTree},
        {"changes, a file selected", false, true, false, true, std::nullopt},
        {"changes, working tree shown", false, true, true, false, std::nullopt},
        {"clean", false, false, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CommitListWorld w;
        w.history({"a"});
        w.load();
        CommitListViewModel model(w.session);
        int notices = 0;
        QObject::connect(&model, &CommitListViewModel::activeBannerChanged, [&] { ++notices; });

        // The screen first, so each load moves the banner at most once.
        w.session.uiState().setShowWorkingTreeView(c.workingTreeShown);
        // The file is selected before any status is loaded, so the banner has no moment in which
        // it could appear and vanish again.
        if (c.fileSelected) {
            w.session.selection().setSelectedFile(
                GitFile::unstaged(kelvane::WorkingTreeFile("a.txt", std::nullopt, kelvane::GitChangeType::modified())));
        }
        drainEvents();
        // Scripted before the refresh below, which reads it. A case without a conflict or changes
        // leaves the engine's default answers in place.
        if (c.conflict) w.fake->on(&Protocol::conflictOperation).returns(kelvane::ConflictOperation::merge);
        if (c.changes) {
            kelvane::WorkingTreeStatus::Files files;
            files.insertOrAssign("a.txt", kelvane::WorkingTreeFile("a.txt", std::nullopt,
                                                                   kelvane::GitChangeType::modified()));
            w.fake->on(&Protocol::getWorkingTreeStatus).returns(kelvane::WorkingTreeStatus(std::move(files)));
        }
        // Conflicts are loaded before the files. The other way round, the first case could show
        // the working tree banner and then the conflict one, two notices where one is expected.
        waitForTask(w.context().conflictManager().refreshConflictState());
        waitForTask(w.context().workingTreeManager().loadWorkingTree());
        drainEvents();
        EXPECT_EQ(model.activeBanner(), c.banner);
        // A case without a banner must stay silent altogether, not show one and take it back.
        EXPECT_EQ(notices, c.banner ? 1 : 0);
    }
}

// Each case starts an operation above an older one, holds it in the wanted phase and reads the
// effect, then lets both end and expects the effect to be gone.
TEST(CommitListViewModelTest, TheChipEffectFollowsTheNewestRefOperation) {
    using Kind = RefOperation::Kind;
    using Phase = RefOperation::Phase;
    struct Case {
        const char* label;
        Kind kind;
        std::optional<std::string> refName;
        bool detached;
        Phase phase;
        std::optional<BranchChipOperationEffect> effect;
    };
    const auto deleteBranch = Kind::remote(RemoteRefAction::delete_, RemoteRefKind::branch);
    const auto pushTag = Kind::remote(RemoteRefAction::push, RemoteRefKind::tag);
    // A remote branch loses only its first part, the remote's name: origin/feature/x becomes
    // feature/x. A tag keeps its whole name, so v1/rc stays v1/rc. For a remote branch deletion
    // the last value turns from true to false once the phase is done.
    const std::vector<Case> cases{
        {"a push of a branch", Kind::push(), "feature", false, Phase::running,
         BranchChipOperationEffect{"feature", EffectKind::sync(), true}},
        {"a pull without a name: the current branch", Kind::pull(), std::nullopt, false, Phase::running,
         BranchChipOperationEffect{"main", EffectKind::sync(), true}},
        {"a pull without a name or a current branch", Kind::pull(), std::nullopt, true, Phase::running, std::nullopt},
        {"a local deletion", Kind::deleteLocal(), "old", false, Phase::running,
         BranchChipOperationEffect{"old", EffectKind::deleteLocal(), false}},
        {"a local deletion without a name", Kind::deleteLocal(), std::nullopt, false, Phase::running, std::nullopt},
        {"a remote deletion running", deleteBranch, "origin/feature", false, Phase::running,
         BranchChipOperationEffect{"feature", EffectKind::remote(RemoteRefAction::delete_, RemoteRefKind::branch), true}},
        {"a remote deletion done", deleteBranch, "origin/feature", false, Phase::done,
         BranchChipOperationEffect{"feature", EffectKind::remote(RemoteRefAction::delete_, RemoteRefKind::branch), false}},
        {"a remote deletion of a nested name", deleteBranch, "origin/feature/x", false, Phase::running,
         BranchChipOperationEffect{"feature/x", EffectKind::remote(RemoteRefAction::delete_, RemoteRefKind::branch), true}},
        {"a tag push keeps the name", pushTag, "v1/rc", false, Phase::done,
         BranchChipOperationEffect{"v1/rc", EffectKind::remote(RemoteRefAction::push, RemoteRefKind::tag), true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CommitListWorld w;
        w.history({"a"});
        if (c.detached) {
            std::lock_guard lock(w.mutex);
            // Clears the current branch for the pull without a name, which then has no chip to
            // show its effect on.
            w.headBranch.reset();
        }
        w.load();
        CommitListViewModel model(w.session);
        int notices = 0;
        QObject::connect(&model, &CommitListViewModel::branchChipOperationEffectChanged, [&] { ++notices; });
        EXPECT_EQ(model.branchChipOperationEffect(), std::nullopt);

        // The two events hold the operation in place: it runs while body is unset, and is done but
        // still listed while reload is unset.
        ManualEvent body;
        ManualEvent reload;
        auto& tracker = w.context().refOperations();
        // An older operation under the newest: only the newest counts.
        ManualEvent older;
        // This deletion would have an effect of its own on "unrelated". As the older one it must
        // not show through, even when the newest operation has none.
        auto first = tracker.perform(Kind::deleteLocal(), "unrelated", [&]() -> QCoro::Task<void> { co_await older.wait(); });
        auto second = tracker.perform(
            c.kind, c.refName, [&]() -> QCoro::Task<void> { co_await body.wait(); },
            [&]() -> QCoro::Task<void> { co_await reload.wait(); });
        if (c.phase == Phase::done) {
            body.set();
            // back() is the newest operation. Its reload still waits, so it stays in the list with
            // phase done and the effect can be read.
            processEventsUntil([&] { return tracker.operations().back().phase == Phase::done; });
        }
        drainEvents();
        EXPECT_EQ(model.branchChipOperationEffect(), c.effect);
        // Where no effect is expected there must be no notice either, so the older deletion may
        // not have shown up even briefly.
        EXPECT_EQ(notices > 0, c.effect.has_value());

        // The coroutines wait on these local events by reference, so all three are set and both
        // tasks awaited before the round ends and the events are destroyed.
        older.set();
        body.set();
        reload.set();
        waitForTask(std::move(first));
        waitForTask(std::move(second));
        EXPECT_EQ(model.branchChipOperationEffect(), std::nullopt);
    }
}

namespace {

// Records what the coordinator asks of its handler.
class RecordingHandler : public QObject, public CommitListEventHandling {
public:
    void clear() override { calls.push_back("clear"); }
    // A missing name is written as "none", so a call without a name stays visible and can't pass
    // for one with the current branch's name.
    void queueSyncCompletionPulse(const std::optional<std::string>& branch) override {
        calls.push_back("pulse " + branch.value_or("none"));
    }
    void handleRefDeleted(const std::optional<std::string>& name) override {
        calls.push_back("deleted " + name.value_or("none"));
    }
    // The calls in the order they came; the expected lists rely on it, as with clear before pulse.
    std::vector<std::string> calls;
};

}  // namespace

TEST(CommitListViewModelTest, TheCoordinatorClosesPulsesAndForgetsByEvent) {
    using kelvane::ConflictOperation;
    using kelvane::ResetMode;
    using Calls = std::vector<std::string>;
    struct Case {
        GitEvent event;
        Calls calls;
    };
    const Calls clear{"clear"};
    // A push without a branch and a pull pulse the current branch, main. Finished pushes and pulls
    // clear before they pulse, deletions only report the name, and the last four events call
    // nothing.
    const std::vector<Case> cases{
        {GitEvent::StartPushing{"origin", "main"}, clear},
        {GitEvent::StartPulling{"origin"}, clear},
        {GitEvent::StartDeletingRemoteBranch{"origin/x"}, clear},
        {GitEvent::Fetched{"origin"}, clear},
        {GitEvent::BranchChanged{"x"}, clear},
        {GitEvent::ResetCompleted{ResetMode::hard}, clear},
        {GitEvent::OperationCompleted{ConflictOperation::merge, std::nullopt}, clear},
        {GitEvent::OperationContinued{ConflictOperation::rebase, true}, clear},
        {GitEvent::OperationSkipped{ConflictOperation::cherryPick, false}, clear},
        {GitEvent::OperationAborted{ConflictOperation::revert}, clear},
        {GitEvent::Pushed{"origin", "feature"}, {"clear", "pulse feature"}},
        {GitEvent::Pushed{"origin", std::nullopt}, {"clear", "pulse main"}},
        {GitEvent::Pulled{"origin"}, {"clear", "pulse main"}},
        {GitEvent::TagPushed{"v1", "origin"}, {"clear", "pulse v1"}},
        {GitEvent::BranchDeleted{"old"}, {"deleted old"}},
        {GitEvent::TagDeleted{"v0"}, {"deleted v0"}},
        {GitEvent::Committed{"abc"}, {}},
        {GitEvent::StartFetching{"origin"}, {}},
        {GitEvent::TagCreated{"v2"}, {}},
        {GitEvent::StashDropped{"s"}, {}},
    };
    // One world and one coordinator serve all cases, so each case also runs after all the events
    // before it.
    CommitListWorld w;
    w.history({"a"});
    w.load();
    RecordingHandler handler;
    // The coordinator gets a plain pointer to the handler. The handler is declared first and so
    // outlives it.
    CommitListCoordinator coordinator(w.context(), &handler);
    // Started before the first event is sent, so that it already listens when the cases begin.
    coordinator.start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event.caseName());
        handler.calls.clear();
        w.fake->sendEvent(c.event);
        // A marker event behind it says everything before has been handled.
        w.fake->sendEvent(GitEvent::TagDeleted{"marker"});
        // For the events with an empty list this is what shows that nothing was called, rather
        // than not called yet: the marker's own call can only be last once the event before it was
        // handled.
        ASSERT_TRUE(processEventsUntil([&] { return !handler.calls.empty() && handler.calls.back() == "deleted marker"; }));
        // Takes the marker's call off again, leaving what the case itself caused.
        handler.calls.pop_back();
        EXPECT_EQ(handler.calls, c.calls);
    }
}

TEST(CommitListViewModelTest, APushWhilePinnedKeepsThePopoverOpenAndStillPulses) {
    CommitListWorld w;
    w.history({"a"});
    w.ref("a", "main", RefType::localBranch);
    w.load();
    CommitListViewModel model(w.session);
    auto& popover = model.popover();
    const GitRef main("main", "a", RefType::localBranch);
    // Opens the popover on a with main as its chip and gives that chip a frame, the state a user
    // would have before asking for a deletion.
    popover.setState(BranchPopoverState{"a", {{main, false}}, {{main, false}}, QRectF(0, 0, 40, 18)});
    popover.handleRowChipFrameChange(main, QRectF(0, 0, 40, 18));
    const auto config = model.makeBranchRowConfig(std::nullopt, std::nullopt);
    // Asking to delete from the chip is what pins the popover. The assertion makes sure of it,
    // since the rest would show nothing about an unpinned one.
    config.onDeleteRequested(main);
    ASSERT_TRUE(popover.isPinned());

    w.fake->sendEvent(GitEvent::Pushed{"origin", std::nullopt});
    // The push names no branch, so the pulse has to find main itself. The clear that comes with a
    // push must leave the pinned popover's state in place.
    ASSERT_TRUE(processEventsUntil([&] { return popover.pulseEffect().has_value(); }));
    EXPECT_EQ(popover.pulseEffect()->request.branch, "main");
    EXPECT_TRUE(popover.state());

    // Once the view model goes, its coordinator reads no more events.
    const auto streams = w.fake->eventStreamCount();
    { CommitListViewModel another(w.session); }
    // Polled, because a stream may end a few turns after its reader is destroyed.
    EXPECT_TRUE(processEventsUntil([&] { return w.fake->eventStreamCount() == streams; }));
}

// A local branch goes at once, a stash or a remote branch only after a question, and the current
// branch not at all. Each case checks both sides: what was asked and what reached the engine.
TEST(CommitListViewModelTest, TheDeleteShortcutAsksBeforeAStashOrARemoteBranchGoes) {
    using Pending = PendingConfirmationAction;
    struct Case {
        const char* label;
        std::function<void(CommitListWorld&)> scene;
        std::optional<Pending> confirmation;
        std::vector<std::string> engineCalls;
    };
    // In the remote case upstream/x is added before origin/x, yet origin/x is asked for, so the
    // first one is not simply the first added.
    const std::vector<Case> cases{
        {"the current branch's head", [](CommitListWorld& w) { w.ref("c", "main", RefType::localBranch); }, std::nullopt, {}},
        {"another local branch's head: at once",
         [](CommitListWorld& w) {
             w.ref("a", "main", RefType::localBranch);
             w.ref("c", "feature", RefType::localBranch);
         },
         std::nullopt, {"deleteBranch(feature, true)"}},
        {"a stash: asked first",
         [](CommitListWorld& w) {
             std::lock_guard lock(w.mutex);
             // The stash is found by the selected commit's id, c, though it has index 1 and
             // another stash is newer.
             w.stashes = {kelvane::Stash("s0", 0, "newer", {}), kelvane::Stash("c", 1, "WIP", {})};
         },
         Pending{Pending::DropStash{"c"}}, {}},
        {"only remote branches: the first is asked for",
         [](CommitListWorld& w) {
             w.ref("c", "upstream/x", RefType::remoteBranch);
             w.ref("c", "origin/x", RefType::remoteBranch);
         },
         Pending{Pending::DeleteRemoteBranch{"origin/x", "c"}}, {}},
        {"no refs", [](CommitListWorld&) {}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CommitListWorld w;
        w.history({"a", "b", "c"});
        {
            std::lock_guard lock(w.mutex);
            // c is both HEAD's commit and the selected one, so the current branch's head can be
            // tried as well.
            w.head = "c";
        }
        c.scene(w);
        w.load();
        CommitListViewModel model(w.session);
        model.selectCommit("c");
        // Forgets the calls made by loading, so the log below holds only what the shortcut caused.
        w.fake->clearCalls();
        std::vector<Pending> asked;
        waitForTask(model.deleteSelectedRef([&](const Pending& pending) { asked.push_back(pending); }));
        // Gives a write started late the chance to reach the log before it is read.
        drainEvents();
        EXPECT_EQ(asked, c.confirmation ? std::vector<Pending>{*c.confirmation} : std::vector<Pending>{});
        std::vector<std::string> writes;
        for (const auto& call : w.fake->callLog()) {
            // rfind with position 0 tests only the start of the text, so this keeps calls whose
            // names begin with deleteBranch or stash and drops the rest, such as reads.
            if (call.rfind("deleteBranch", 0) == 0 || call.rfind("stash", 0) == 0) writes.push_back(call);
        }
        EXPECT_EQ(writes, c.engineCalls);
    }

    // Without a selected commit the shortcut must still finish its task, and neither ask nor fail.
    CommitListWorld w;
    w.history({"a"});
    w.load();
    CommitListViewModel model(w.session);
    waitForTask(model.deleteSelectedRef([](const Pending&) { ADD_FAILURE() << "nothing is selected"; }));
}

// A remote branch is taken only when the commit has no local branch at all. With main and
// origin/main on it the answer is none, as the current branch is already there; tags never count.
TEST(CommitListViewModelTest, TheCheckoutShortcutTakesAnotherLocalBranchElseTheFirstRemoteOne) {
    struct Case {
        const char* label;
        std::vector<GitRef> refs;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {"current and another local branch",
         {GitRef("main", "c", RefType::localBranch), GitRef("feature", "c", RefType::localBranch)}, "feature"},
        {"only the current branch", {GitRef("main", "c", RefType::localBranch), GitRef("origin/main", "c", RefType::remoteBranch)}, std::nullopt},
        {"only a remote branch", {GitRef("origin/x", "c", RefType::remoteBranch), GitRef("v1", "c", RefType::tag)}, "origin/x"},
        {"only a tag", {GitRef("v1", "c", RefType::tag)}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CommitListWorld w;
        w.history({"c"});
        for (const auto& ref : c.refs) w.ref("c", ref.name, ref.type);
        w.load();
        CommitListViewModel model(w.session);
        // Loading alone selects nothing here, so before selectCommit() there is no ref to check
        // out.
        EXPECT_EQ(model.selectedCheckoutRef(), std::nullopt);
        model.selectCommit("c");
        const auto ref = model.selectedCheckoutRef();
        // Turns the ref into its name and keeps "no ref" as an empty optional, so both outcomes
        // compare with one check.
        EXPECT_EQ(ref ? std::optional(ref->name) : std::nullopt, c.expected);
    }
}

TEST(CommitListViewModelTest, ChipCheckoutsWaitForTheBranchListsAndAskForAnAheadTwin) {
    CommitListWorld w;
    w.history({"a", "b"});
    w.ref("a", "main", RefType::localBranch);
    w.ref("b", "feature", RefType::localBranch);
    w.ref("a", "origin/feature", RefType::remoteBranch);
    // Feature tracks origin/feature with both counts at 1: the branches have parted, so a checkout
    // with a reset would cost feature a commit.
    w.tracks("feature", "origin/feature", 1, 1);
    const GitRef originFeature("origin/feature", "a", RefType::remoteBranch);

    // Before the first load nothing is known about the twin: nothing runs.
    CommitListViewModel early(w.session);
    // Two calls return nothing in this test for different reasons. Here the branch lists are not
    // loaded and nothing may start, which only the call count below can tell from a checkout that
    // went ahead.
    EXPECT_EQ(early.makeBranchRowConfig(std::nullopt, std::nullopt).checkout(originFeature, AnalyticsSource::button),
              std::nullopt);
    drainEvents();
    EXPECT_EQ(w.fake->callCount(&Protocol::executeWorkflow), 0u);

    w.load();
    CommitListViewModel model(w.session);
    const auto config = model.makeBranchRowConfig(std::nullopt, std::nullopt);
    // The question names b, the commit feature has now, and not a, the commit of the chip that was
    // clicked.
    EXPECT_EQ(config.checkout(originFeature, AnalyticsSource::button),
              (PendingConfirmationAction{
                  PendingConfirmationAction::CheckoutAndResetToRemote{"feature", "origin/feature", "b"}}));
    // Lets anything wrongly started reach the engine, so the zero counts mean that the question
    // alone ran nothing.
    drainEvents();
    EXPECT_EQ(w.fake->callCount(&Protocol::executeWorkflow), 0u);
    EXPECT_EQ(w.fake->callCount(&Protocol::checkoutBranch), 0u);

    // A plain local checkout starts at once, reported with the caller's source.
    EXPECT_EQ(config.checkout(GitRef("feature", "b", RefType::localBranch), AnalyticsSource::button), std::nullopt);
    // The checkout runs on its own after the call returns, so the test waits for it before reading
    // the recorded arguments.
    ASSERT_TRUE(w.fake->waitForCall(&Protocol::checkoutBranch));
    EXPECT_EQ(w.fake->calls(&Protocol::checkoutBranch).front().text(), "checkoutBranch(feature, false)");
}

TEST(CommitListViewModelTest, ForwardsSelectionAndSearchAndReportsOnlyRealChanges) {
    CommitListWorld w;
    w.history({"a", "b"});
    w.ref("a", "main", RefType::localBranch);
    w.load();
    CommitListViewModel model(w.session);
    int branchNotices = 0;
    QObject::connect(&model, &CommitListViewModel::selectedBranchChanged, [&] { ++branchNotices; });
    model.setSelectedBranch("main");
    // Setting the same branch again must stay silent: two calls, one notice.
    model.setSelectedBranch("main");
    EXPECT_EQ(branchNotices, 1);

    model.selectCommit("b");
    EXPECT_EQ(model.selectedCommitId(), "b");
    EXPECT_TRUE(model.hasSelectedCommit());
    EXPECT_EQ(model.currentBranchName(), "main");
    // Asked about a while b is selected: the answer comes from the id passed in, not from the
    // selection.
    EXPECT_EQ(model.resolveCommitContext("a"), (CommitContext{CommitContext::CurrentBranchHead{"main", "a"}}));

    model.setSearchQuery(QStringLiteral("zzz-nobody"));
    // The filter takes effect in a later turn, so events are processed after each change of the
    // query before the rows are read.
    drainEvents();
    EXPECT_TRUE(model.tableRows().empty());
    // An empty query lifts the filter, and the rows come back in their old order.
    model.setSearchQuery(QString());
    drainEvents();
    EXPECT_EQ(rowIds(model), (std::vector<std::string>{"a", "b"}));
}

}  // namespace commit_list_view_model_tests
