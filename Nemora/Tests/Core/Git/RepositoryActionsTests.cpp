// The facade's reporting of each action: its start, its completion with the
// elapsed time and item count, or its failure; and its Boolean result.
#include "Core/Git/RepositoryActions.h"

#include "Core/Git/RepositoryActionErrorRouter.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Services/GitActionHistory.h"
#include "Support/FakeGitRepository.h"
#include "Support/NoSignIn.h"
#include "Support/SessionReporters.h"
#include "Support/TaskWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace repository_actions_tests {

using namespace nemora;
using kelvane::GitError;
using Protocol = kelvane::GitRepositoryProtocol;
using nemora::testing::waitForTask;

namespace {

using nemora::testing::NoSignIn;

// The base supplies the reporters and the clock, so they exist before the members below, which are
// built in declaration order and refer to the ones above them. Moving actions above router or
// selection would hand it references to objects not yet built. The engine is shared, so a test can
// copy the pointer and keep it past the facade's end.
struct Facade : nemora::testing::SessionReporters {
    std::shared_ptr<nemora::testing::FakeGitRepository> fake = std::make_shared<nemora::testing::FakeGitRepository>();
    NoSignIn signIn;
    RepositoryContext context{fake, fake->url(), auth, crashes, clock};
    RepositoryUIState uiState;
    RepositoryActionErrorRouter router{context, uiState, alerts, analytics, crashes, signIn};
    RepositorySelectionController selection{context, uiState, analytics};
    RepositoryActions actions{context, uiState, selection, router, analytics, clock};

    // Turns a property into text so that one comparison covers numbers, strings and missing keys.
    // A missing key gives "<absent>", which lets a table expect absence just like a value; a count
    // of 0 gives "0" and stays distinct from it.
    QString text(const nemora::testing::RecordingAnalyticsReporter::Event& event, const char* key) const {
        const auto value = event.properties.value(QString::fromLatin1(key));
        return value ? value->primitiveValue().toString() : QStringLiteral("<absent>");
    }
};

using Action = std::function<QCoro::Task<bool>(RepositoryActions&)>;

}  // namespace

// Runs each row on a facade of its own and compares the two events it leaves. The operation must
// be the same in the started and the completed event, so a row fails if either end of an action is
// mislabelled.
TEST(RepositoryActionsTest, EachActionReportsItsOperationAndItemCount) {
    const auto src = AnalyticsSource::button;
    struct Case {
        Action action;
        QString operation;
        QString itemCount;
    };
    // Each lambda only calls the action and hands back its task; it is not a coroutine itself. The
    // item count follows the file arguments: one named file gives "1", the list {"a", "b", "c"}
    // gives "3" and an empty list gives "0", while actions given no files leave the property out.
    // Both checkoutBranch rows differ only in the flag, which turns "checkout_branch" into
    // "create_branch".
    const std::vector<Case> cases = {
        {[src](RepositoryActions& a) { return a.commit("msg", src); }, "commit", "<absent>"},
        {[src](RepositoryActions& a) { return a.checkoutBranch("topic", true, src); }, "create_branch", "<absent>"},
        {[src](RepositoryActions& a) { return a.checkoutBranch("topic", false, src); }, "checkout_branch", "<absent>"},
        {[src](RepositoryActions& a) { return a.checkoutMatchingRemote("topic", "origin/topic", src); }, "checkout_branch",
         "<absent>"},
        {[src](RepositoryActions& a) { return a.createBranchFromCommit("topic", "abc", src); },
         "create_branch_from_commit", "<absent>"},
        {[src](RepositoryActions& a) { return a.deleteBranch("topic", src); }, "delete_branch", "<absent>"},
        {[src](RepositoryActions& a) { return a.merge("topic", src); }, "merge", "<absent>"},
        {[src](RepositoryActions& a) { return a.merge("topic", "main", src); }, "merge", "<absent>"},
        {[src](RepositoryActions& a) { return a.reset("abc", kelvane::ResetMode::soft, src); }, "reset", "<absent>"},
        {[src](RepositoryActions& a) { return a.resetCurrentBranchToRemote("origin/main", "main", src); }, "reset",
         "<absent>"},
        {[src](RepositoryActions& a) { return a.cherryPick("abc", src); }, "cherry_pick", "<absent>"},
        {[src](RepositoryActions& a) { return a.revertCommit("abc", src); }, "revert_commit", "<absent>"},
        {[src](RepositoryActions& a) { return a.stageFile("a.txt", src); }, "stage_file", "1"},
        {[src](RepositoryActions& a) { return a.unstageFile("a.txt", src); }, "unstage_file", "1"},
        {[src](RepositoryActions& a) { return a.stageFiles({"a", "b", "c"}, src); }, "stage_files", "3"},
        {[src](RepositoryActions& a) { return a.unstageFiles({}, src); }, "unstage_files", "0"},
        {[src](RepositoryActions& a) { return a.stageAllFiles(src); }, "stage_all", "<absent>"},
        {[src](RepositoryActions& a) { return a.unstageAllFiles(src); }, "unstage_all", "<absent>"},
        {[src](RepositoryActions& a) { return a.discardStagedFile("a.txt", src); }, "discard_staged_file", "1"},
        {[src](RepositoryActions& a) { return a.discardAllFiles(src); }, "discard_all", "<absent>"},
        {[src](RepositoryActions& a) { return a.discardUnstagedChanges(src); }, "discard_unstaged", "<absent>"},
        {[src](RepositoryActions& a) { return a.ignore("*.log", src); }, "ignore", "<absent>"},
        {[src](RepositoryActions& a) { return a.dropStash("s0", src); }, "drop_stash", "<absent>"},
        {[src](RepositoryActions& a) { return a.popStash("s0", src); }, "pop_stash", "<absent>"},
        {[src](RepositoryActions& a) { return a.applyStash("s1", src); }, "apply_stash", "<absent>"},
        {[src](RepositoryActions& a) { return a.createTag("v1", "abc", std::nullopt, src); }, "create_tag",
         "<absent>"},
        {[src](RepositoryActions& a) { return a.deleteTag("v1", src); }, "delete_tag", "<absent>"},
        {[src](RepositoryActions& a) { return a.moveTag("v1", "abc", false, src); }, "move_tag", "<absent>"},
        // Without an origin on a hosting provider a fetch runs nothing and succeeds.
        {[src](RepositoryActions& a) { return a.fetch(src); }, "fetch", "<absent>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation.toStdString());
        // A new facade for each row starts with no recorded events, so indexes 0 and 1 below
        // belong to this action alone.
        Facade f;
        // The reset to the remote acts only on the branch it names.
        f.fake->on(&Protocol::getHEADBranch).returns(std::optional<std::string>("main"));
        EXPECT_TRUE(waitForTask(c.action(f.actions)));
        // Stops the test here on a mismatch, because the lines below index the first and second
        // event.
        ASSERT_EQ(f.analytics.names(), QStringList({"git_operation_started", "git_operation_completed"}));
        const auto started = f.analytics.events()[0];
        EXPECT_EQ(f.text(started, "operation"), c.operation);
        EXPECT_EQ(f.text(started, "source"), "button");
        const auto completed = f.analytics.events()[1];
        EXPECT_EQ(f.text(completed, "operation"), c.operation);
        // The facade's clock moves only when a test advances it, so an action in this loop takes
        // exactly 0 ms.
        EXPECT_EQ(f.text(completed, "duration_ms"), "0");
        EXPECT_EQ(f.text(completed, "item_count"), c.itemCount);
    }
}

// Holds the engine call open while the manual clock moves, so the reported duration is an exact
// number and not a matter of how fast the machine is.
TEST(RepositoryActionsTest, DurationIsTheTimeTheGitWorkTook) {
    Facade f;
    // The hold has to be in place before the action starts, or the call could run through before
    // the clock is moved.
    auto held = f.fake->hold(&Protocol::stageFile);
    auto action = f.actions.stageFile("a.txt", AnalyticsSource::keyboardShortcut);
    // The clock may move only once the action is inside the engine call. Advanced earlier, the
    // 1250 ms could fall before the action's start time and the duration would come out as 0.
    ASSERT_TRUE(held.waitUntilEntered());
    f.clock.advance(std::chrono::milliseconds(1250));
    held.release();
    EXPECT_TRUE(waitForTask(std::move(action)));
    const auto completed = f.analytics.last("git_operation_completed");
    // Guards the dereference below: the lookup by name gives an empty optional when no such event
    // was recorded.
    ASSERT_TRUE(completed.has_value());
    EXPECT_EQ(f.text(*completed, "duration_ms"), "1250");
}

// An engine error ends in a false result, not in an exception for the caller. The failed event
// replaces the completed one, and the error reaches the crash reporter and the alerts once each,
// so a second report on either path breaks the test.
TEST(RepositoryActionsTest, FailureIsReportedAsHandledAndRoutedOnce) {
    Facade f;
    f.fake->on(&Protocol::commit).throws(GitError::nothingToCommit());
    EXPECT_FALSE(waitForTask(f.actions.commit("msg", AnalyticsSource::button)));
    ASSERT_EQ(f.analytics.names(), QStringList({"git_operation_started", "git_operation_failed"}));
    const auto failed = f.analytics.events()[1];
    EXPECT_EQ(f.text(failed, "operation"), "commit");
    EXPECT_EQ(f.text(failed, "error_type"), "handled_error");
    EXPECT_EQ(f.crashes.count(), 1u);
    EXPECT_EQ(f.alerts.shownCount(), 1);
}

// The facade is new and its history holds no earlier entry, so canUndo() could become true only
// through this discard. An entry for a discard that did not happen would offer to undo something
// that never changed.
TEST(RepositoryActionsTest, DiscardWhoseEngineCallFailsRecordsNoUndoEntry) {
    Facade f;
    f.fake->on(&Protocol::discardFile).throws(GitError::stageFailed("a.txt"));
    EXPECT_FALSE(waitForTask(f.actions.discardFile("a.txt", AnalyticsSource::contextMenu)));
    EXPECT_EQ(f.crashes.count(), 1u);
    EXPECT_FALSE(f.context.actionHistory().canUndo());
}

// Covers the two ways a tag move stays local: the push flag is false, or it is true but the move
// before it throws. Moving and pushing are separate engine calls, and the second depends on the
// first having succeeded.
TEST(RepositoryActionsTest, TagMoveWithoutPushOrWithAFailedMoveNeverContactsTheRemote) {
    {
        Facade f;
        // With the push flag false the move alone counts as success: one moveTag call, no push and
        // a true result.
        EXPECT_TRUE(waitForTask(f.actions.moveTag("v1", "abc", false, AnalyticsSource::contextMenu)));
        EXPECT_EQ(f.fake->callCount(&Protocol::moveTag), 1);
        EXPECT_EQ(f.fake->callCount(nemora::testing::FakeGitRepository::pushTagOperation), 0);
    }
    {
        Facade f;
        f.fake->on(&Protocol::moveTag).throws(GitError::tagMoveFailed("v1"));
        // Here the push flag is true, so the missing push can only come from the failed move. The
        // failure is reported like that of other actions, with one failed event and one alert.
        EXPECT_FALSE(waitForTask(f.actions.moveTag("v1", "nowhere", true, AnalyticsSource::contextMenu)));
        EXPECT_EQ(f.fake->callCount(nemora::testing::FakeGitRepository::pushTagOperation), 0);
        EXPECT_EQ(f.analytics.names(), QStringList({"git_operation_started", "git_operation_failed"}));
        EXPECT_EQ(f.alerts.shownCount(), 1);
    }
}

// A pull follow-up needs an upstream to rebase on, merge or reset to. Without one it returns false
// before the started event, so a false result here comes with no event, no alert and no crash
// report, unlike a failed action.
TEST(RepositoryActionsTest, PullFollowUpsWithoutUpstreamDoNothingAtAll) {
    // Each is given the branch current when the question was asked.
    using Follow = std::function<QCoro::Task<bool>(RepositoryActions&, std::optional<std::string>)>;
    const std::vector<std::pair<const char*, Follow>> followUps = {
        {"rebase", [](RepositoryActions& a, std::optional<std::string> asked) {
             return a.pullRebase(std::move(asked), AnalyticsSource::button);
         }},
        {"merge", [](RepositoryActions& a, std::optional<std::string> asked) {
             return a.pullMerge(std::move(asked), AnalyticsSource::button);
         }},
        {"reset", [](RepositoryActions& a, std::optional<std::string> asked) {
             return a.pullResetToRemote(std::move(asked), AnalyticsSource::button);
         }},
    };
    // Two states lack an upstream: a detached HEAD, where branches.current stays empty, and the
    // branch main with no sync state scripted for it. With three follow-ups that makes six runs.
    for (const bool detached : {false, true}) {
        for (const auto& [name, followUp] : followUps) {
            SCOPED_TRACE(std::string(name) + (detached ? ", detached HEAD" : ", branch without upstream"));
            Facade f;
            kelvane::Branches branches;
            if (!detached) branches.current = "main";
            f.fake->on(&Protocol::getBranches).returns(branches);
            // The context answers from what it last loaded, so the scripted branches must be read
            // in before the follow-up asks for the current branch. The calls this makes are
            // cleared afterwards.
            waitForTask(f.context.refreshBranches());
            f.fake->clearCalls();

            // The name is read from the context just before the call, so it still matches the
            // current branch: "main" in one state and an empty optional in the other. The refusal
            // is therefore due to the missing upstream and not to a branch switch.
            EXPECT_FALSE(waitForTask(followUp(f.actions, f.context.currentBranchName())));
            EXPECT_TRUE(f.analytics.names().isEmpty());
            EXPECT_EQ(f.alerts.shownCount(), 0);
            EXPECT_EQ(f.crashes.count(), 0u);
            EXPECT_EQ(f.fake->callCount(&Protocol::rebase), 0);
            EXPECT_EQ(f.fake->callCount(&Protocol::merge), 0);
            EXPECT_EQ(f.fake->callCount(&Protocol::reset), 0);
        }
    }
}

// Runs four steps against three outcomes, twelve runs in all, each with a stopped merge, a
// selected file and both view flags set. The outcome decides how far a run gets: git work, working
// tree reload, then the remaining reloads, the closing event and the selection change.
TEST(RepositoryActionsTest, ConflictStepsReportTheirEventsReloadAndUpdateTheSelection) {
    const auto src = AnalyticsSource::button;
    struct Case {
        const char* name;
        Action action;
        QString operation;
        QString clicked;
        QString completed;
    };
    // The forced abort shares its operation and event names with the plain abort. In this test the
    // two differ only in what happens to the force-abort flag, checked at the end by the row's
    // name.
    const std::vector<Case> steps = {
        {"continue", [src](RepositoryActions& a) { return a.continueOperation(src); }, "continue_operation",
         "conflict_continue_clicked", "conflict_continue_completed"},
        {"skip", [src](RepositoryActions& a) { return a.skipOperation(src); }, "skip_operation",
         "conflict_skip_clicked", "conflict_skip_completed"},
        {"abort", [src](RepositoryActions& a) { return a.abortOperation(src); }, "abort_operation",
         "conflict_abort_clicked", "conflict_aborted"},
        {"forced abort", [src](RepositoryActions& a) { return a.forceAbortMerge(src); }, "abort_operation",
         "conflict_abort_clicked", "conflict_aborted"},
    };
    enum class Outcome { succeeds, stepFails, reloadFails };
    for (const auto& step : steps) {
        for (const auto outcome : {Outcome::succeeds, Outcome::stepFails, Outcome::reloadFails}) {
            SCOPED_TRACE(std::string(step.name) + " " + std::to_string(static_cast<int>(outcome)));
            Facade f;
            // A merge is stopped until the step's git work ends it.
            auto ended = std::make_shared<std::atomic<bool>>(false);
            // Answers that a merge is under way until the flag is set. The flag is shared because
            // several scripted closures hold it, and atomic so that they can run on different
            // threads.
            f.fake->on(&Protocol::conflictOperation).answers([ended]() -> std::optional<kelvane::ConflictOperation> {
                if (*ended) return std::nullopt;
                return kelvane::ConflictOperation::merge;
            });
            const bool stepFails = outcome == Outcome::stepFails;
            // On a failing step the throw comes before the flag is set, so the merge still counts
            // as stopped afterwards, as it would after a git command that failed.
            auto end = [ended, stepFails] {
                if (stepFails) throw GitError::mergeFailed("topic");
                *ended = true;
            };
            f.fake->on(&Protocol::continueOperation).answers(end);
            f.fake->on(&Protocol::skipOperation).answers(end);
            f.fake->on(&Protocol::abortOperation).answers(end);
            // Reset takes arguments that the common ending does not, so a wrapper drops them. With
            // it, each engine call that may end the merge behaves alike, whichever one a step
            // uses.
            f.fake->on(&Protocol::reset).answers([end](const std::string&, kelvane::ResetMode) { end(); });
            const kelvane::WorkingTreeFile edited("a.txt", std::nullopt, kelvane::GitChangeType::modified());
            kelvane::WorkingTreeStatus::Files files;
            files.insertOrAssign("a.txt", edited);
            auto tree = f.fake->on(&Protocol::getWorkingTreeStatus);
            // Answers are used up in order. The first goes to the refresh during setup and shows
            // the edited file; when the reload is to fail, the next read throws; later reads find
            // a clean tree. Scripting the throw first would break the setup instead of the step.
            tree.returnsOnce(kelvane::WorkingTreeStatus(files));
            if (outcome == Outcome::reloadFails) tree.throwsOnce(GitError::notARepository());
            tree.returns(kelvane::WorkingTreeStatus());
            waitForTask(f.context.refreshWorkingTree());
            // The selection and both flags are given values that a completed step changes, so that
            // leaving them alone and updating them can be told apart below.
            f.selection.setSelectedFile(GitFile::unstaged(edited));
            f.uiState.setShowWorkingTreeView(true);
            f.uiState.setShowForceAbortMerge(true);
            // Drops the calls made by the setup, so the counts below belong to the step alone.
            f.fake->clearCalls();

            const bool succeeded = waitForTask(step.action(f.actions));

            EXPECT_EQ(succeeded, outcome == Outcome::succeeds);
            // A failed reload still gives git_operation_completed, since the git work itself was
            // done, but no closing conflict event and a false result. For "continue" the success
            // list has four names and the two other lists have three.
            QStringList expected = {step.clicked, "git_operation_started"};
            expected << (stepFails ? "git_operation_failed" : "git_operation_completed");
            if (outcome == Outcome::succeeds) expected << step.completed;
            EXPECT_EQ(f.analytics.names(), expected);
            // The clicked event names the kind of conflict, here "merge", while the started event
            // after it names the step under the same key.
            EXPECT_EQ(f.text(f.analytics.events()[0], "operation"), "merge");
            EXPECT_EQ(f.text(f.analytics.events()[1], "operation"), step.operation);
            if (outcome == Outcome::succeeds) {
                // The closing event still says "merge" although the merge is over by then, so the
                // kind must be taken before the step's git work runs.
                EXPECT_EQ(f.text(f.analytics.events()[3], "operation"), "merge");
            }
            // The working tree reloads whatever happened; the rest only after a
            // success, and not after the working tree's reload failed.
            const std::size_t rest = outcome == Outcome::succeeds ? 1 : 0;
            EXPECT_GE(f.fake->callCount(&Protocol::getWorkingTreeStatus), 1u);
            EXPECT_EQ(f.fake->callCount(&Protocol::getRefs), rest);
            EXPECT_EQ(f.fake->callCount(&Protocol::getAllCommits), rest);
            // Only a completed step moves the selection: the merge is over
            // and the tree clean, so the file and the working tree go.
            EXPECT_EQ(f.selection.selectedFile().has_value(), outcome != Outcome::succeeds);
            EXPECT_EQ(f.uiState.showWorkingTreeView(), outcome != Outcome::succeeds);
            // The forced abort clears this flag in all three outcomes, even when its git work
            // throws. The other steps leave it set, even after a success.
            EXPECT_EQ(f.uiState.showForceAbortMerge(), std::string(step.name) != "forced abort");
            // Both kinds of failure, of the step and of the reload, show exactly one alert.
            EXPECT_EQ(f.alerts.shownCount(), outcome == Outcome::succeeds ? 0 : 1);
        }
    }
}

// An empty history is not an error: both actions return true and report a start and a completion,
// yet the engine sees no call and the working tree view stays hidden.
TEST(RepositoryActionsTest, UndoAndRedoWithAnEmptyHistorySucceedWithoutGit) {
    Facade f;
    EXPECT_TRUE(waitForTask(f.actions.performUndo(AnalyticsSource::keyboardShortcut)));
    EXPECT_TRUE(waitForTask(f.actions.performRedo(AnalyticsSource::menu)));
    EXPECT_EQ(f.analytics.names(), QStringList({"git_operation_started", "git_operation_completed",
                                                "git_operation_started", "git_operation_completed"}));
    // Each action leaves a pair of events, so the completions are at indexes 1 and 3.
    EXPECT_EQ(f.text(f.analytics.events()[1], "operation"), "undo");
    EXPECT_EQ(f.text(f.analytics.events()[3], "operation"), "redo");
    EXPECT_TRUE(f.fake->calls().empty());
    EXPECT_FALSE(f.uiState.showWorkingTreeView());
}

// The facade here was built without any resolution flows. Both calls return no task to wait for,
// so the event queue is drained first; otherwise work that was merely queued would escape the
// checks.
TEST(RepositoryActionsTest, WithoutResolutionFlowsTheResolveActionsStartNothing) {
    Facade f;
    f.actions.startResolveAllConflicts(AnalyticsSource::button);
    f.actions.startResolveConflicts(kelvane::WorkingTreeFile("a.txt", std::nullopt, kelvane::GitChangeType::conflicted()),
                                    AnalyticsSource::button);
    nemora::testing::drainEvents();
    EXPECT_EQ(f.uiState.batchResolve(), nullptr);
    EXPECT_TRUE(f.fake->calls().empty());
}

// Closes the session while deleteBranch is held inside the engine. Whether git then succeeds or
// throws, the waiting caller gets a cancellation, and the error of the failing run reaches neither
// the alerts nor the crash reporter.
TEST(RepositoryActionsTest, AnActionWhoseRepositoryClosedMeanwhileEndsCancelledAndTouchesNothing) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the git work failed" : "the git work succeeded");
        // The reporters and the clock are separate locals, not part of one facade, because only
        // the session may go away; the checks at the end still read them.
        auto fake = std::make_shared<nemora::testing::FakeGitRepository>();
        nemora::testing::FakeGitHubAuthManager auth;
        nemora::testing::RecordingCrashReporter crashes;
        nemora::testing::RecordingAnalyticsReporter analytics;
        nemora::testing::RecordingErrorReporter alerts;
        nemora::testing::ManualClock clock;
        if (fails) fake->on(&Protocol::deleteBranch).throws(GitError::nothingToCommit());
        auto session = std::make_unique<RepositorySession>(
            std::make_unique<RepositoryContext>(fake, fake->url(), auth, crashes, clock), alerts, analytics, crashes,
            [] {}, clock);
        // The hold delays the scripted outcome without replacing it: after the release the call
        // still throws in the failing run.
        auto held = fake->hold(&Protocol::deleteBranch);
        auto action = session->actions().deleteBranch("old", AnalyticsSource::button);
        ASSERT_TRUE(held.waitUntilEntered());
        // The session must go before the release. The other way round, the action could finish
        // normally and the test would no longer cover a late answer.
        session.reset();
        held.release();
        EXPECT_THROW(waitForTask(std::move(action)), base::CancellationError);
        EXPECT_EQ(alerts.shownCount(), 0);
        EXPECT_EQ(crashes.count(), 0u);
        // The start was reported while the session was open; neither a completion nor a failure
        // may follow it.
        EXPECT_EQ(analytics.names(), QStringList({"git_operation_started"}));
    }
}

// A menu's action runs on its own; the repository may close before git is done.
TEST(RepositoryActionsTest, AnActionWhoseRepositoryClosesWhileGitRunsEndsQuietly) {
    // Kept on the heap so that it can be destroyed in the middle of the action. The reporters go
    // with it, so an action that touched them afterwards would use freed objects.
    auto facade = std::make_unique<Facade>();
    // This copy keeps the engine alive for the held call once the facade has dropped its own
    // pointer.
    auto fake = facade->fake;
    auto held = fake->hold(&Protocol::reset);
    auto resetting = facade->actions.reset("c1", kelvane::ResetMode::hard, AnalyticsSource::contextMenu);
    ASSERT_TRUE(held.waitUntilEntered());
    facade.reset();
    held.release();
    EXPECT_THROW(waitForTask(std::move(resetting)), base::CancellationError);
    // Runs whatever is still queued while the test is active, so a leftover event that reaches for
    // the destroyed facade shows up here and not in a later test.
    nemora::testing::drainEvents();
}

}  // namespace repository_actions_tests
