// Conflict actions over real git: stops resolved by continuing or skipping,
// modify/delete resolutions, and the language-model resolution flows with a
// scripted round standing in for the model.
#include "Core/Git/RepositoryActions.h"

#include "Core/Git/RepositoryActionErrorRouter.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Managers/ConflictManager.h"
#include "Core/Managers/WorkingTreeManager.h"
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/GitActionsWorld.h"
#include "Support/GitFixture.h"
#include "Support/StubConflictRounds.h"
#include "Support/TaskWait.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace repository_actions_conflict_git_tests {

using namespace nemora;
using kelvane::testing::GitFixture;
using nemora::testing::processEventsUntil;
using nemora::testing::StubConflictRounds;
using nemora::testing::waitForTask;
using Progress = ConflictBatchResolveProgress;
using RoundOutcome = ConflictBatchResolveFlowProtocol::RoundOutcome;

namespace {

// Git ends its output with a line break, which would spoil comparisons of commit ids. Output that
// is empty stays empty, and divergeOn relies on that to tell that a branch does not exist.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// A repository on main whose history the test sets up before open().
struct Stopped : nemora::testing::GitActionsWorld {
    // Gives main a first commit, since a branch needs one to start from.
    Stopped() { fixture.commitFile("base.txt", "base\n", "base"); }

    // Batch resolutions run the stub's rounds.
    void open() { GitActionsWorld::open(rounds->factory()); }

    // `file` differs on main and on `other`; the other side is committed
    // first, main's last.
    void divergeOn(const std::string& file, const std::string& other = "other") {
        // With -q, rev-parse prints nothing for an unknown name, so the first call creates the
        // branch at the current HEAD, before main gets its own version of the file. Later calls
        // reuse the branch and add one more commit to each side.
        if (trimmed(fixture.git({"rev-parse", "--verify", "-q", other}).out).empty()) {
            fixture.gitOK({"branch", other});
        }
        // Both sides add the same file with different content, for example "topic\n" against
        // "main\n", so that joining them conflicts. The repository is left on main, and a test
        // that needs the other branch has to check it out itself.
        fixture.gitOK({"checkout", "-q", other});
        fixture.commitFile(file, other + "\n", other + " " + file);
        fixture.gitOK({"checkout", "-q", "main"});
        fixture.commitFile(file, "main\n", "main " + file);
    }
    // Adding the file replaces its unmerged index entries with a resolved one. Nothing is
    // committed, so the operation stays stopped until something continues it.
    void resolveInGit(const std::string& file, const std::string& content) {
        fixture.write(file, content);
        fixture.gitOK({"add", file});
    }
    // Resolves every file of each round the way a model would.
    void roundsResolveFiles() {
        // Only touches the files. What the round reports comes separately from rounds->outcomes,
        // so a test can let the two disagree.
        rounds->onRound = [this](const std::vector<kelvane::WorkingTreeFile>& files) {
            for (const auto& file : files) resolveInGit(file.path(), "resolved\n");
        };
    }
    // A flow ends in one of two ways: its progress is removed, or it stays in place and no longer
    // runs. The caller has to check which. With no batch started this is true at once, so it
    // proves something only after a start.
    bool waitUntilFlowEnded() {
        return processEventsUntil([this] {
            const auto* progress = uiState.batchResolve();
            return !progress || !progress->isRunning();
        });
    }
    std::string rev(const std::string& what) const { return trimmed(fixture.gitOK({"rev-parse", what})); }
    // Asks git again before answering, so it also sees operations that were ended or advanced
    // outside the window's own actions.
    bool inProgress() { return waitForTask(waitForOperation()); }
    QCoro::Task<bool> waitForOperation() {
        auto refreshing = context->conflictManager().refreshConflictState();
        co_await std::move(refreshing);
        co_return context->conflictManager().currentOperation().has_value();
    }

    std::shared_ptr<StubConflictRounds> rounds = std::make_shared<StubConflictRounds>();
};

}  // namespace

// Topic gets two commits that each clash with main, so the rebase stops twice. The batch has to
// resolve f.txt, continue, meet the stop on g.txt, resolve that and continue to the end.
TEST(RepositoryActionsConflictGitTest, ResolvingAllFilesOfARebaseRunsARoundPerStopAndPresentsTheSummary) {
    Stopped s;
    s.fixture.gitOK({"branch", "topic"});
    s.divergeOn("f.txt", "topic");
    s.divergeOn("g.txt", "topic");
    s.fixture.gitOK({"checkout", "-q", "topic"});
    s.roundsResolveFiles();
    s.open();
    // False is the expected result here: the rebase has stopped on its first conflict.
    EXPECT_FALSE(waitForTask(s.actions->rebase(std::nullopt, "main", AnalyticsSource::button)));
    ASSERT_TRUE(s.context->isInConflictMode());

    s.actions->startResolveAllConflicts(AnalyticsSource::button);
    ASSERT_NE(s.uiState.batchResolve(), nullptr);
    ASSERT_TRUE(s.waitUntilFlowEnded());

    // Each round gets only the files of its own stop, and the rounds are numbered from 1. A single
    // flow serves them both instead of a new one per stop.
    EXPECT_EQ(s.rounds->roundPaths, (std::vector<std::vector<std::string>>{{"f.txt"}, {"g.txt"}}));
    EXPECT_EQ(s.rounds->roundNumbers, (std::vector<int>{1, 2}));
    EXPECT_EQ(s.rounds->flowsMade, 1);
    EXPECT_EQ(s.uiState.batchResolve(), nullptr);
    EXPECT_FALSE(s.inProgress());
    EXPECT_EQ(s.fixture.read("f.txt"), "resolved\n");
    EXPECT_EQ(s.fixture.read("g.txt"), "resolved\n");
    // Both topic commits were replayed on top of main, so main is two commits back.
    EXPECT_EQ(s.rev("HEAD~2"), s.rev("main"));
    // git fails the continue that commits f.txt and stops on g.txt; the
    // batch goes on all the same.
    EXPECT_EQ(s.analytics.count("conflict_continue_clicked"), 2);
    // One failure is the rebase stopping on f.txt, the other is the first continue stopping on
    // g.txt. The second continue finishes the rebase and adds none.
    EXPECT_EQ(s.analytics.count("git_operation_failed"), 2);
    ASSERT_TRUE(s.uiState.rebaseSummary().has_value());
    EXPECT_EQ(s.alerts.shownCount(), 0);
}

TEST(RepositoryActionsConflictGitTest, ResolvingAllWithNothingLeftToResolveContinuesTheRebaseAtOnce) {
    Stopped s;
    s.fixture.gitOK({"branch", "topic"});
    s.divergeOn("f.txt", "topic");
    s.fixture.gitOK({"checkout", "-q", "topic"});
    s.open();
    EXPECT_FALSE(waitForTask(s.actions->rebase(std::nullopt, "main", AnalyticsSource::button)));
    s.resolveInGit("f.txt", "by hand\n");
    // The file was resolved behind the window's back, so its list of conflicted files has to be
    // read again before the batch starts from it.
    waitForTask(s.context->refreshWorkingTree());
    ASSERT_TRUE(s.context->workingTreeManager().conflictedFiles().empty());

    s.actions->startResolveAllConflicts(AnalyticsSource::button);
    ASSERT_TRUE(s.waitUntilFlowEnded());

    // No round ran, so the model was not asked, and the content written by hand is still there
    // afterwards.
    EXPECT_TRUE(s.rounds->roundPaths.empty());
    EXPECT_EQ(s.uiState.batchResolve(), nullptr);
    EXPECT_FALSE(s.inProgress());
    EXPECT_EQ(s.fixture.read("f.txt"), "by hand\n");
    EXPECT_TRUE(s.uiState.rebaseSummary().has_value());
}

// Each case must end with its own reason after a single round, leaving the merge unfinished.
TEST(RepositoryActionsConflictGitTest, ABatchEndsShowingWhyWhenARoundOrTheAdvanceDoesNotResolveTheStop) {
    struct Case {
        const char* name;
        RoundOutcome outcome;
        bool resolveFiles;
        Progress::Finish finish;
    };
    // In the first two cases the file is resolved and staged, and the merge could be continued. It
    // still must not be, because the outcome the round reports decides, not the state of the
    // files. The third case is the reverse: the round claims success and git disagrees.
    const std::vector<Case> cases = {
        {"a file needs review", RoundOutcome::needsAttention, true, Progress::Finish::needsAttention},
        {"the round was cancelled", RoundOutcome::cancelled, true, Progress::Finish::cancelled},
        // The files stay unmerged, so git refuses to continue.
        {"the advance failed", RoundOutcome::allResolved, false, Progress::Finish::failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stopped s;
        s.divergeOn("f.txt");
        s.rounds->outcomes = {c.outcome};
        if (c.resolveFiles) s.roundsResolveFiles();
        s.open();
        EXPECT_FALSE(waitForTask(s.actions->merge("other", AnalyticsSource::button)));

        s.actions->startResolveAllConflicts(AnalyticsSource::button);
        ASSERT_TRUE(s.waitUntilFlowEnded());

        // The sheet goes on showing the outcome; the merge waits for the user.
        const auto* progress = s.uiState.batchResolve();
        // Unlike after a full success, the progress has to outlive the flow, since it carries the
        // reason that the sheet shows.
        ASSERT_NE(progress, nullptr);
        EXPECT_EQ(progress->phase(), Progress::Phase::finishedWith(c.finish));
        EXPECT_TRUE(progress->isPresented());
        EXPECT_EQ(s.rounds->roundPaths.size(), 1u);
        EXPECT_TRUE(s.inProgress());
    }
}

TEST(RepositoryActionsConflictGitTest, OneBatchRunsAtATimeAndAnAbortCancelsItFirst) {
    Stopped s;
    s.divergeOn("f.txt");
    // Keeps the first round from returning, so that the batch is still running while the test
    // starts others and aborts.
    s.rounds->holdRounds = true;
    s.open();
    EXPECT_FALSE(waitForTask(s.actions->merge("other", AnalyticsSource::button)));

    s.actions->startResolveAllConflicts(AnalyticsSource::button);
    // Starting a batch returns before its round has begun, so wait until the round is really held.
    ASSERT_TRUE(processEventsUntil([&] { return s.rounds->isHolding(); }));
    auto* progress = s.uiState.batchResolve();
    // Copied out now, because the abort removes the batch and the progress must not be read
    // through this pointer afterwards.
    const auto token = *progress->task();

    // A second start while the first resolves is ignored.
    s.actions->startResolveConflicts(s.context->workingTreeManager().conflictedFiles().front(), AnalyticsSource::button);
    s.actions->startResolveAllConflicts(AnalyticsSource::button);
    // The same progress and a single flow: neither the single-file start nor the second batch
    // replaced the running one.
    EXPECT_EQ(s.uiState.batchResolve(), progress);
    EXPECT_EQ(s.rounds->flowsMade, 1);

    // The abort removes the batch before its git runs.
    auto aborting = s.actions->abortOperation(AnalyticsSource::button);
    // Checked before the abort is awaited. Cancelling and removing the batch must happen during
    // the call itself, so that a round cannot go on writing files while git undoes the merge.
    EXPECT_TRUE(token.isCancelled());
    EXPECT_EQ(s.uiState.batchResolve(), nullptr);
    EXPECT_TRUE(waitForTask(std::move(aborting)));
    // Lets whatever the cancelled flow still has queued run, so that the check below would notice
    // if it put a batch back on the screen.
    nemora::testing::drainEvents();

    EXPECT_EQ(s.uiState.batchResolve(), nullptr);
    EXPECT_FALSE(s.inProgress());
    EXPECT_EQ(s.analytics.count("conflict_aborted"), 1);
}

// Cancelling from the sheet differs from aborting: the progress stays, finished as cancelled, and
// the merge is left as it was.
TEST(RepositoryActionsConflictGitTest, CancellingTheSheetEndsTheRoundAndKeepsTheOutcomeShown) {
    Stopped s;
    s.divergeOn("f.txt");
    s.rounds->holdRounds = true;
    s.open();
    EXPECT_FALSE(waitForTask(s.actions->merge("other", AnalyticsSource::button)));

    s.actions->startResolveAllConflicts(AnalyticsSource::button);
    ASSERT_TRUE(processEventsUntil([&] { return s.rounds->isHolding(); }));
    s.uiState.batchResolve()->cancel();
    ASSERT_TRUE(s.waitUntilFlowEnded());

    ASSERT_NE(s.uiState.batchResolve(), nullptr);
    EXPECT_EQ(s.uiState.batchResolve()->phase(), Progress::Phase::finishedWith(Progress::Finish::cancelled));
    EXPECT_TRUE(s.inProgress());

    // A finished batch is replaced by the next start.
    auto* finished = s.uiState.batchResolve();
    // Both changes have to come before the next start. With rounds still held the new batch would
    // never end, and with the file unresolved git would refuse to continue.
    s.rounds->holdRounds = false;
    s.roundsResolveFiles();
    s.actions->startResolveAllConflicts(AnalyticsSource::button);
    EXPECT_NE(s.uiState.batchResolve(), finished);
    ASSERT_TRUE(s.waitUntilFlowEnded());
    EXPECT_EQ(s.uiState.batchResolve(), nullptr);
    EXPECT_FALSE(s.inProgress());
}

// The one conflicted file is resolved in both cases, so the merge could be finished, but resolving
// a single file must leave that step to the user.
TEST(RepositoryActionsConflictGitTest, SingleFileResolutionNeverContinuesAndHandsAReviewToTheEditor) {
    for (const auto outcome : {RoundOutcome::allResolved, RoundOutcome::needsAttention}) {
        const bool resolved = outcome == RoundOutcome::allResolved;
        SCOPED_TRACE(resolved ? "resolved" : "needs review");
        Stopped s;
        s.divergeOn("f.txt");
        s.rounds->outcomes = {outcome};
        s.roundsResolveFiles();
        s.open();
        EXPECT_FALSE(waitForTask(s.actions->merge("other", AnalyticsSource::button)));
        const auto file = s.context->workingTreeManager().conflictedFiles().at(0);

        s.actions->startResolveConflicts(file, AnalyticsSource::button);
        ASSERT_TRUE(s.waitUntilFlowEnded());

        EXPECT_TRUE(s.inProgress());
        // A continue would have counted as a second started operation.
        EXPECT_EQ(s.analytics.count("git_operation_started"), 1);  // the merge alone
        if (resolved) {
            EXPECT_EQ(s.uiState.batchResolve(), nullptr);
            EXPECT_FALSE(s.selection->selectedFile().has_value());
        } else {
            const auto* progress = s.uiState.batchResolve();
            ASSERT_NE(progress, nullptr);
            EXPECT_EQ(progress->phase(), Progress::Phase::finishedWith(Progress::Finish::needsAttention));
            // Kept but not shown as a sheet, in contrast to a batch over all files: the file is
            // selected instead, so that the user reviews it in the editor.
            EXPECT_FALSE(progress->isPresented());
            ASSERT_TRUE(s.selection->selectedFile().has_value());
            EXPECT_EQ(*s.selection->selectedFile(), GitFile::unstaged(file));
        }
    }
}

// A cherry-pick resolved to main's own content changes nothing, so there is nothing to commit and
// the stop has to be skipped. Any other content is committed by continuing.
TEST(RepositoryActionsConflictGitTest, AResolvedStopIsContinuedOrSkippedWhenNothingIsLeftToCommit) {
    for (const bool keepOurs : {true, false}) {
        SCOPED_TRACE(keepOurs ? "our side kept: nothing to commit" : "a merged resolution");
        Stopped s;
        s.divergeOn("f.txt");
        const std::string picked = s.rev("other");
        const std::string head = s.rev("HEAD");
        s.open();
        EXPECT_FALSE(waitForTask(s.actions->cherryPick(picked, AnalyticsSource::contextMenu)));
        ASSERT_TRUE(s.context->isInConflictMode());
        s.resolveInGit("f.txt", keepOurs ? "main\n" : "merged\n");
        // The stopped cherry-pick has left events of its own, and the check below compares the
        // complete list of names.
        s.analytics.clear();

        EXPECT_TRUE(waitForTask(s.actions->advanceResolvedStop(AnalyticsSource::button)));

        EXPECT_FALSE(s.inProgress());
        const QString step = keepOurs ? "skip" : "continue";
        EXPECT_EQ(s.analytics.names(),
                  QStringList({"conflict_" + step + "_clicked", "git_operation_started", "git_operation_completed",
                               "conflict_" + step + "_completed"}));
        // The second event is the start of the git operation. It reads skip_operation when our
        // side was kept and continue_operation otherwise.
        EXPECT_EQ(s.analytics.events()[1].properties.value("operation")->primitiveValue().toString(),
                  step + "_operation");
        if (keepOurs) {
            // A skip adds no commit, so HEAD has not moved. A continue puts exactly one commit on
            // top of it.
            EXPECT_EQ(s.rev("HEAD"), head);
        } else {
            EXPECT_EQ(s.rev("HEAD~1"), head);
        }
        EXPECT_FALSE(s.uiState.showWorkingTreeView());
    }
}

// `cherry-pick A B` (or `revert A B`) stopped on A and resolved and committed
// in a terminal still has B to do: the window shows the operation with its
// continue (nothing is stopped, so no skip) and abort, the advance of a
// resolved stop continues it, and abort goes back to where it began.
TEST(RepositoryActionsConflictGitTest, ASequenceLeftBetweenStepsByATerminalIsShownContinuedAndAborted) {
    for (const bool revert : {false, true}) {
        for (const bool abort : {false, true}) {
            SCOPED_TRACE(std::string(revert ? "revert" : "cherry-pick") + (abort ? ", aborted" : ", continued"));
            Stopped s;
            std::vector<std::string> command;
            if (revert) {
                // Reverting A would take f.txt away again, but a later commit has changed it, so
                // the revert stops there. B only added g.txt and reverts without a conflict.
                const std::string a = s.fixture.commitFile("f.txt", "A\n", "A");
                const std::string b = s.fixture.commitFile("g.txt", "g\n", "B");
                s.fixture.commitFile("f.txt", "later\n", "later");
                command = {"revert", "--no-edit", a, b};
            } else {
                // Here f.txt conflicts because both branches added it, while B brings in g.txt,
                // which main does not have.
                s.divergeOn("f.txt");
                const std::string a = s.rev("other");
                s.fixture.gitOK({"checkout", "-q", "other"});
                const std::string b = s.fixture.commitFile("g.txt", "g\n", "B");
                s.fixture.gitOK({"checkout", "-q", "main"});
                command = {"cherry-pick", a, b};
            }
            // Taken before the sequence starts. An abort must come back to this commit and drop
            // the one made for A on the way.
            const std::string start = s.rev("HEAD");
            // The command is meant to stop on A, so it goes through the call that hands back the
            // exit code.
            ASSERT_NE(s.fixture.git(command).exitCode, 0);
            s.resolveInGit("f.txt", "resolved\n");
            // Committing by hand ends the stop on A, but B stays in git's list of steps still to
            // do. That is the state in between which the window has to recognise when it opens.
            s.fixture.gitOK({"commit", "-q", "--no-edit"});
            const std::string resolved = s.rev("HEAD");
            s.open();

            waitForTask(s.context->refreshWorkingTree());
            const auto operation = revert ? kelvane::ConflictOperation::revert : kelvane::ConflictOperation::cherryPick;
            EXPECT_EQ(s.context->currentOperation(), operation);
            EXPECT_TRUE(s.context->isInConflictMode());
            EXPECT_TRUE(s.context->canContinueOperation());
            // An empty stop is what calls for a skip. Here no commit is being applied at all, so
            // only continue and abort make sense.
            EXPECT_FALSE(s.context->isEmptyStop());

            if (abort) {
                EXPECT_TRUE(waitForTask(s.actions->abortOperation(AnalyticsSource::button)));
                EXPECT_EQ(s.rev("HEAD"), start);
            } else {
                EXPECT_TRUE(waitForTask(s.actions->advanceResolvedStop(AnalyticsSource::button)));
                // B adds one commit directly on top of the resolved one, which shows that A was
                // not applied a second time.
                EXPECT_EQ(s.rev("HEAD~1"), resolved);
                // The file must exist after the cherry-pick, which brings it in, and must be gone
                // after the revert, which takes it back out. The comparison with revert covers
                // both.
                EXPECT_TRUE(s.fixture.exists("g.txt") != revert);
            }
            EXPECT_FALSE(s.inProgress());
            EXPECT_EQ(s.fixture.gitOK({"status", "--porcelain"}), "");
            EXPECT_EQ(s.alerts.shownCount(), 0);
        }
    }
}

// One side deletes m.txt and the other changes it, so there are three possible results: main's
// "changed\n", no file at all, or the "base\n" that both sides started from.
TEST(RepositoryActionsConflictGitTest, ModifyDeleteConflictsResolveToTheChosenSide) {
    struct Case {
        DeleteConflictChoice choice;
        const char* content;  // nullptr: the file is gone
        const char* reported;
    };
    const std::vector<Case> cases = {
        {DeleteConflictChoice::keepModified, "changed\n", "keep_file"},
        {DeleteConflictChoice::deleteFile, nullptr, "delete_file"},
        {DeleteConflictChoice::keepBase, "base\n", "keep_base"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reported);
        Stopped s;
        // Committed before the branch is made, so that both sides share this version. Without a
        // common version there would be no base to keep, and no deletion to conflict with.
        s.fixture.commitFile("m.txt", "base\n", "m");
        s.fixture.gitOK({"checkout", "-q", "-b", "other"});
        s.fixture.gitOK({"rm", "-q", "m.txt"});
        s.fixture.gitOK({"commit", "-q", "-m", "delete m"});
        s.fixture.gitOK({"checkout", "-q", "main"});
        s.fixture.commitFile("m.txt", "changed\n", "change m");
        s.open();
        EXPECT_FALSE(waitForTask(s.actions->merge("other", AnalyticsSource::button)));
        const auto file = s.context->workingTreeManager().conflictedFiles().at(0);
        // Selected first, so that the empty selection after the resolution shows it was cleared
        // and not merely never set.
        s.selection->setSelectedFile(GitFile::unstaged(file));

        EXPECT_TRUE(waitForTask(s.actions->resolveDeleteConflict("m.txt", c.choice, AnalyticsSource::button)));

        EXPECT_FALSE(s.selection->selectedFile().has_value());
        if (c.content) {
            EXPECT_EQ(s.fixture.read("m.txt"), c.content);
        } else {
            EXPECT_FALSE(s.fixture.exists("m.txt"));
        }
        const auto resolved = s.analytics.last("delete_conflict_resolved");
        ASSERT_TRUE(resolved.has_value());
        EXPECT_EQ(resolved->properties.value("choice")->primitiveValue().toString(), c.reported);
        // The filter lists unmerged paths only. An empty answer means that the choice was also
        // recorded in the index, not just written to the working tree.
        EXPECT_TRUE(s.fixture.gitOK({"diff", "--name-only", "--diff-filter=U"}).empty());
    }
}

}  // namespace repository_actions_conflict_git_tests
