// The facade over real git: conflicts reaching conflict mode, and the rebase
// summary after finished and stopped rebases.
#include "Core/Git/RepositoryActions.h"

#include "Core/Git/RepositoryActionErrorRouter.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Managers/StashManager.h"
#include "Core/Managers/WorkingTreeManager.h"
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/GitFixture.h"
#include "Support/NoSignIn.h"
#include "Support/SessionReporters.h"
#include "Support/TaskWait.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace repository_actions_git_tests {

using namespace nemora;
using kelvane::testing::GitFixture;
using nemora::testing::waitForTask;

namespace {

using nemora::testing::NoSignIn;

// Members are initialised in declaration order, and those built from others take ones above them
// or the reporters of the base (auth, crashes, clock, alerts, analytics). Moving a member up could
// hand it an object that is not constructed yet. The constructor body runs last, so the commits
// are made when repo and context already exist.
struct Opened : nemora::testing::SessionReporters {
    GitFixture fixture;
    std::shared_ptr<kelvane::GitRepository> repo =
        std::make_shared<kelvane::GitRepository>(fixture.repo(), std::make_shared<kelvane::ObjectCache>());
    NoSignIn signIn;
    RepositoryContext context{repo, fixture.repo(), auth, crashes, clock};
    RepositoryUIState uiState;
    RepositoryActionErrorRouter router{context, uiState, alerts, analytics, crashes, signIn};
    RepositorySelectionController selection{context, uiState, analytics};
    RepositoryActions actions{context, uiState, selection, router, analytics, clock};
    // Name of the branch the fixture starts on, read from git so that the tests don't depend on
    // the configured default branch.
    std::string base;

    // base; `topic` adds one.txt and two.txt; checked out on the base branch.
    Opened() {
        fixture.commitFile("base.txt", "base\n", "base");
        // Asked only after the first commit: HEAD can't be resolved on a branch without commits.
        base = trimmed(fixture.gitOK({"rev-parse", "--abbrev-ref", "HEAD"}));
        fixture.gitOK({"checkout", "-q", "-b", "topic"});
        fixture.commitFile("one.txt", "one\n", "one");
        fixture.commitFile("two.txt", "two\n", "two");
        fixture.gitOK({"checkout", "-q", base});
    }
    // Strips trailing newlines only. Git ends its output with one, which would spoil the text as
    // an argument or in a comparison.
    static std::string trimmed(std::string text) {
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }
    // Precondition: the event was recorded and carries the key, since both lookups are
    // dereferenced unchecked. Assert that the event exists before calling this.
    qint64 integer(const QString& event, const char* key) const {
        return analytics.last(event)->properties.value(QString::fromLatin1(key))->primitiveValue().toLongLong();
    }
};

}  // namespace

TEST(RepositoryActionsGitTest, CherryPickStoppingOnConflictsSwitchesToConflictMode) {
    Opened o;
    // The picked commit changes two.txt, which conflicts, and adds three.txt,
    // which git stages.
    o.fixture.gitOK({"checkout", "-q", "topic"});
    o.fixture.write("three.txt", "three\n");
    o.fixture.gitOK({"add", "three.txt"});
    // three.txt is already staged, so this commit carries both files.
    o.fixture.commitFile("two.txt", "two, again\n", "two and three");
    o.fixture.gitOK({"checkout", "-q", o.base});
    // The pick now has three versions of two.txt: "two" in the picked commit's parent, "two,
    // again" in the commit itself and "other" here. Both sides changed the same line, so git
    // stops.
    o.fixture.commitFile("two.txt", "other\n", "conflicting two");

    EXPECT_FALSE(waitForTask(o.actions.cherryPick(o.trimmed(o.fixture.gitOK({"rev-parse", "topic"})),
                                                  AnalyticsSource::contextMenu)));

    EXPECT_TRUE(o.context.isInConflictMode());
    ASSERT_TRUE(o.analytics.last("conflict_detected").has_value());
    EXPECT_EQ(o.analytics.last("conflict_detected")->properties.value("operation")->primitiveValue().toString(),
              "cherry_pick");
    EXPECT_EQ(o.integer("conflict_detected", "conflicted_file_count"), 1);
    // The total also counts three.txt, which applied without conflict; only two.txt is in the
    // conflicted count.
    EXPECT_EQ(o.integer("conflict_detected", "total_file_count"), 2);
    EXPECT_EQ(o.crashes.lastContextText("outcome"), QStringLiteral("conflict"));
    // Conflict mode takes the place of an alert here, yet the operation is still counted as
    // failed, once.
    EXPECT_EQ(o.alerts.shownCount(), 0);
    EXPECT_EQ(o.analytics.count("git_operation_failed"), 1);
}

TEST(RepositoryActionsGitTest, RebaseSummaryFollowsWhatTheRebaseDid) {
    struct Case {
        const char* name;
        const char* upstreamFile;
        const char* upstreamContent;
        bool succeeds;
        std::vector<std::string> dropped;  // empty with `hasSummary` false: none
        bool hasSummary;
    };
    // Upstream gains one commit while topic holds "one" and "two". With main.txt both are
    // replayed, and a plain success leaves no summary. With an identical one.txt, the patch of
    // "one" is already upstream, so git drops it and replays only "two". With a different two.txt,
    // both sides add the same file, so the rebase stops on "two" and leaves no summary either.
    const std::vector<Case> cases = {
        {"unchanged patches", "main.txt", "main\n", true, {}, false},
        {"already applied commit", "one.txt", "one\n", true, {"one"}, true},
        {"stopped on conflicts", "two.txt", "other\n", false, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Opened o;
        o.fixture.commitFile(c.upstreamFile, c.upstreamContent, "upstream");
        o.fixture.gitOK({"checkout", "-q", "topic"});

        EXPECT_EQ(waitForTask(o.actions.rebase(std::nullopt, o.base, AnalyticsSource::button)), c.succeeds);

        // Fatal because the summary is dereferenced below; a failure here also ends the test,
        // skipping the remaining cases.
        ASSERT_EQ(o.uiState.rebaseSummary().has_value(), c.hasSummary);
        if (c.hasSummary) {
            std::vector<std::string> dropped;
            for (const auto& entry : o.uiState.rebaseSummary()->dropped()) dropped.push_back(entry.subject);
            EXPECT_EQ(dropped, c.dropped);
        }
    }
}

TEST(RepositoryActionsGitTest, UndoAndRedoBringTheWorkingTreeForwardOnlyWhenItHasChanges) {
    using Step = std::function<QCoro::Task<bool>(RepositoryActions&)>;
    const Step undo = [](RepositoryActions& a) { return a.performUndo(AnalyticsSource::keyboardShortcut); };
    const Step redo = [](RepositoryActions& a) { return a.performRedo(AnalyticsSource::menu); };
    struct Case {
        const char* name;
        Step action;        // recorded for undo
        // Run in order after the view flags and events are cleared; each must return true.
        std::vector<Step> then;
        // Expected final state of both the working tree view and the inspector.
        bool shown;
    };
    const std::vector<Case> cases = {
        // The undone discard brings the edit back.
        {"undone discard", [](RepositoryActions& a) { return a.discardFile("base.txt", AnalyticsSource::button); },
         {undo}, true},
        {"undone tag", [](RepositoryActions& a) { return a.createTag("v1", "HEAD", std::nullopt, AnalyticsSource::button); },
         {undo}, false},
        // Redoing a mixed reset leaves the reset commit's changes unstaged.
        {"redone reset",
         [](RepositoryActions& a) { return a.reset("HEAD~1", kelvane::ResetMode::mixed, AnalyticsSource::button); },
         {undo, redo}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Opened o;
        // Only the discard case keeps this edit, as it needs something to discard. The others
        // restore the file to start clean, and the reset case moves to topic, whose tip has a
        // parent for HEAD~1 to name.
        o.fixture.write("base.txt", "edited\n");
        if (std::string(c.name) != "undone discard") o.fixture.gitOK({"checkout", "--", "base.txt"});
        if (std::string(c.name) == "redone reset") o.fixture.gitOK({"checkout", "-q", "topic"});
        waitForTask(o.context.loadInitialData(100));
        ASSERT_TRUE(waitForTask(c.action(o.actions)));
        // Settle what the action left, as the event router would.
        waitForTask(o.context.refreshWorkingTree());
        // Cleared after the action, so whatever is shown or counted below comes from the undo and
        // redo steps alone.
        o.uiState.setShowWorkingTreeView(false);
        o.uiState.setToggleInspector(false);
        o.analytics.clear();

        for (const auto& step : c.then) EXPECT_TRUE(waitForTask(step(o.actions)));

        EXPECT_EQ(o.uiState.showWorkingTreeView(), c.shown);
        EXPECT_EQ(o.uiState.toggleInspector(), c.shown);
        // Counted over all the steps together: undo followed by redo of the reset must give one
        // event, not two.
        EXPECT_EQ(o.analytics.count("working_tree_opened"), c.shown ? 1 : 0);
    }
}

// A switch whose target changes the files the user changed: the user is
// asked first (no alert, nothing changed); carried anyway, the switch happens,
// the user is told plainly where the changes are, and the stash list shows
// the kept copy.
TEST(RepositoryActionsGitTest, ClashingSwitchIsAskedFirstAndACarryEndsShownInTheStashList) {
    Opened o;
    o.fixture.gitOK({"checkout", "-q", "topic"});
    o.fixture.commitFile("base.txt", "topic's\n", "base on topic");
    o.fixture.gitOK({"checkout", "-q", o.base});
    o.fixture.write("base.txt", "mine\n");
    o.fixture.gitOK({"add", "base.txt"});
    // The index now holds "mine" and the working tree "mine, and more", so a switch that lost or
    // merged either version would show up in the state.
    o.fixture.write("base.txt", "mine, and more\n");
    waitForTask(o.context.loadInitialData(100));
    // Joins the commit, the staged diff, the unstaged diff and the stash list, so one comparison
    // covers them all. Untracked files are not part of it.
    const auto state = [&o] {
        return o.fixture.gitOK({"rev-parse", "HEAD"}) + o.fixture.gitOK({"diff", "--cached"}) +
               o.fixture.gitOK({"diff"}) + o.fixture.gitOK({"stash", "list"});
    };
    const std::string before = state();

    EXPECT_FALSE(waitForTask(o.actions.checkoutBranch("topic", false, AnalyticsSource::sidebar)));
    // Fatal because the request is dereferenced here and then handed to carryChanges as the user's
    // answer.
    ASSERT_TRUE(o.uiState.carryRequest().has_value());
    EXPECT_EQ(o.uiState.carryRequest()->name, "topic");
    EXPECT_EQ(o.alerts.shownCount(), 0);
    EXPECT_EQ(state(), before);

    // False even though the branch did change: the carried edit and topic's version both rewrite
    // the single line of base.txt, so the file ends up unmerged.
    EXPECT_FALSE(waitForTask(o.actions.carryChanges(*o.uiState.carryRequest(), AnalyticsSource::button)));
    EXPECT_EQ(o.trimmed(o.fixture.gitOK({"rev-parse", "--abbrev-ref", "HEAD"})), "topic");
    ASSERT_EQ(o.alerts.messages().size(), 1);
    EXPECT_TRUE(o.alerts.messages().front().contains(QStringLiteral("stash list")));
    // The stash entry stays as the copy of the user's changes while the conflict is unresolved.
    EXPECT_EQ(o.context.stashManager().stashes().size(), 1u);
    EXPECT_TRUE(o.context.workingTreeManager().hasUnmergedFiles());
}

// Ignoring through a linked ".gitignore" is refused with a sentence the user
// can act on, and the file the link names keeps its bytes, inside the
// repository or out of it.
TEST(RepositoryActionsGitTest, IgnoreThroughALinkedIgnoreFileTellsTheUserAndWritesNothing) {
    // A relative link resolves from the folder that holds it, here the repository root, so the
    // first target lies inside the repository and the second beside it.
    for (const std::string target : {"rules/ignore", "../home/.bashrc"}) {
        SCOPED_TRACE(target);
        Opened o;
        // Written before the link is made, so the link has an existing file with known content to
        // compare afterwards.
        o.fixture.write(target, "alias ls='ls -F'\n");
        std::filesystem::create_symlink(target, o.fixture.repo() / ".gitignore");

        EXPECT_FALSE(waitForTask(o.actions.ignore("/$(touch pwned)", AnalyticsSource::contextMenu)));
        // Comparing the whole list also proves that exactly one alert was shown.
        EXPECT_EQ(o.alerts.messages(),
                  QStringList{QStringLiteral("'.gitignore' is a symbolic link or lies in a linked folder, so it was "
                                             "not changed: writing through the link could change a file outside the "
                                             "repository.")});
        EXPECT_EQ(o.fixture.read(target), "alias ls='ls -F'\n");
        // The link itself must survive too: replacing it with a regular file would leave the
        // target's bytes intact and still change the repository.
        EXPECT_TRUE(std::filesystem::is_symlink(o.fixture.repo() / ".gitignore"));
    }
}

}  // namespace repository_actions_git_tests
