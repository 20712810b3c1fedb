// The commit list's chip double clicks and shortcuts over real git, with a
// local bare repository as origin: a local branch with commits of its own
// keeps them, and the shortcuts pop, delete and check out what they say.
#include "Features/CommitList/CommitListViewModel.h"

#include "Core/Git/RepositoryActions.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Services/GitActionHistory.h"
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/GitFixture.h"
#include "Support/GitSessionWorld.h"
#include "Support/TaskWait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace commit_list_view_model_git_tests {

using namespace nemora;
using kelvane::GitRef;
using kelvane::RefType;
using kelvane::testing::GitFixture;
using nemora::testing::drainEvents;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;
namespace fs = std::filesystem;

namespace {

// Git ends its output with a line break, so a hash read from it would never equal one without. The
// empty check comes before back(), which must not be called on an empty string; output of nothing
// but line breaks gives "".
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// A repository on main with one commit pushed to its bare origin.
struct Scene : nemora::testing::GitSessionWorld {
    // The commit comes first because a push needs something to send. The session isn't opened
    // here: each test first shapes branches, remotes and stashes with plain git, then calls
    // open().
    Scene() {
        fixture.commitFile("a.txt", "one\n", "first");
        bare = fixture.pushToBareOrigin();
    }
    ~Scene() {
        // A session must not go while an action it started still runs.
        EXPECT_TRUE(processEventsUntil([this] { return actionsSettled(); }));
        // The session is null when a test ended before open(). The model was built over *session,
        // so it has to go before the session does.
        if (session) session->shutdown();
        model.reset();
        session.reset();
        // Delivers what the teardown queued while the fixture and the other base class members
        // still exist; they are destroyed only after this body.
        drainEvents();
    }

    // Opens the repository as the screen would, once the scene is set.
    void open() {
        // Must run before the model is made, since it fills the session that the next line
        // dereferences.
        openLoaded();
        model = std::make_unique<CommitListViewModel>(*session);
    }

    // A failed ASSERT leaves only this helper, not the test that called it, so the checks after
    // the call still run.
    void waitForActions() { ASSERT_TRUE(processEventsUntil([this] { return actionsSettled(); })); }

    std::string rev(const std::string& what) const { return trimmed(fixture.gitOK({"rev-parse", what})); }
    // With a detached HEAD this gives "HEAD", so a checkout of the bare commit instead of its
    // branch fails a comparison with the branch name.
    std::string currentBranch() const { return trimmed(fixture.gitOK({"rev-parse", "--abbrev-ref", "HEAD"})); }
    // Uses git() and reads the exit code because a missing branch is a normal answer here. The
    // full refs/heads/ path keeps a tag or remote branch of the same name from counting.
    bool hasBranch(const std::string& name) const {
        return fixture.git({"rev-parse", "--verify", "-q", "refs/heads/" + name}).exitCode == 0;
    }
    std::string stashList() const { return fixture.gitOK({"stash", "list"}); }

    // A chip double click as the table makes it.
    std::optional<PendingConfirmationAction> doubleClick(const GitRef& ref) const {
        // A returned value is the question to ask before anything may run. An empty one means no
        // question, and a checkout may still be under way, so callers use waitForActions() before
        // they look at the repository.
        return model->makeBranchRowConfig(std::nullopt, std::nullopt).checkout(ref, AnalyticsSource::button);
    }

    fs::path bare;
    // Null until open() has run; doubleClick() dereferences it unchecked.
    std::unique_ptr<CommitListViewModel> model;
};

}  // namespace

// Whatever the double click leads to, feature must still point at its own last commit. That commit
// exists only locally, so a reset to the remote branch would take it off the branch.
TEST(CommitListViewModelGitTest, DoubleClicksOnARemoteChipKeepTheLocalTwinsOwnCommits) {
    struct Case {
        const char* label;
        std::function<void(Scene&)> scene;
        std::string chip;
        bool asks;
        // The branch checked out afterwards; none: nothing ran.
        std::optional<std::string> checkedOut;
    };
    const std::vector<Case> cases{
        {"a twin ahead of origin asks first",
         [](Scene& s) {
             s.fixture.gitOK({"checkout", "-q", "-b", "feature"});
             // With -u the branch tracks origin/feature, and the commit after the push puts it 1
             // ahead and 0 behind. Fast-forwarding can't apply, so the click has to ask.
             s.fixture.gitOK({"push", "-q", "-u", "origin", "feature"});
             s.fixture.commitFile("b.txt", "mine\n", "local only");
             s.fixture.gitOK({"checkout", "-q", "main"});
         },
         "origin/feature", true, std::nullopt},
        {"a twin without upstream is checked out as it is",
         [](Scene& s) {
             s.fixture.gitOK({"checkout", "-q", "-b", "feature"});
             // Pushed without -u: origin/feature exists, but feature has no upstream to be counted
             // against. The click takes the local branch without asking and leaves its commit
             // alone.
             s.fixture.gitOK({"push", "-q", "origin", "feature"});
             s.fixture.commitFile("b.txt", "mine\n", "local only");
             s.fixture.gitOK({"checkout", "-q", "main"});
         },
         "origin/feature", false, "feature"},
        // The twin follows origin: its counts say nothing of this branch.
        {"a chip of another remote asks before any reset",
         [](Scene& s) {
             // The same bare repository under a second name, so after the fetch upstream/feature
             // points at the same commit as origin/feature while the twin tracks only the latter.
             s.fixture.gitOK({"remote", "add", "upstream", s.bare.string()});
             s.fixture.gitOK({"checkout", "-q", "-b", "feature"});
             s.fixture.gitOK({"push", "-q", "-u", "origin", "feature"});
             s.fixture.gitOK({"fetch", "-q", "upstream"});
             s.fixture.commitFile("b.txt", "mine\n", "local only");
             s.fixture.gitOK({"checkout", "-q", "main"});
         },
         "upstream/feature", true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scene s;
        c.scene(s);
        // Read before the session opens, so it is the state that the click must leave unchanged.
        const std::string tip = s.rev("feature");
        s.open();
        const GitRef chip(c.chip, s.rev(c.chip), RefType::remoteBranch);
        const auto asked = s.doubleClick(chip);
        EXPECT_EQ(asked.has_value(), c.asks);
        // Waits in the asking cases too: an action started by mistake would otherwise end after
        // the checks and go unnoticed.
        s.waitForActions();
        // Each scene ends on main, so still being on main shows that no checkout ran.
        EXPECT_EQ(s.currentBranch(), c.checkedOut.value_or("main"));
        EXPECT_EQ(s.rev("feature"), tip);
        EXPECT_TRUE(s.alerts.messages().empty());
    }
}

// main is ahead of origin/main, which it tracks, and behind upstream/main:
// the chip of upstream/main asks, then moves main there, never back to origin's.
TEST(CommitListViewModelGitTest, AChipOfAnotherRemoteMovesTheTwinToItNeverBack) {
    Scene s;
    const std::string pushed = s.rev("main");
    const std::string local = s.fixture.commitFile("b.txt", "two\n", "local");
    // commit-tree writes a commit on top of local with the same tree, without moving a branch or
    // touching the working tree. The history is then pushed, local, further: main is 1 ahead of
    // origin/main and 1 behind upstream/main.
    const std::string further =
        trimmed(s.fixture.gitOK({"commit-tree", "-p", local, "-m", "further", local + "^{tree}"}));
    // Writes the remote branch's ref directly; no remote named upstream has to be configured for
    // the chip to have a commit.
    s.fixture.gitOK({"update-ref", "refs/remotes/upstream/main", further});
    s.open();

    const auto asked = s.doubleClick(GitRef("upstream/main", further, RefType::remoteBranch));
    ASSERT_TRUE(asked.has_value());
    // The third value is the commit main had when the question was made, not the one it would move
    // to.
    const PendingConfirmationAction expected{
        PendingConfirmationAction::CheckoutAndResetToRemote{"main", "upstream/main", local}};
    EXPECT_EQ(*asked, expected);
    // Asking alone moves nothing; only perform() below does.
    EXPECT_EQ(s.rev("main"), local);

    waitForTask(asked->perform(s.session->actions()));
    EXPECT_EQ(s.rev("main"), further);
    // A reset to the twin's own upstream, origin/main, would have landed on pushed.
    EXPECT_NE(s.rev("main"), pushed);
    EXPECT_TRUE(s.alerts.messages().empty());
}

TEST(CommitListViewModelGitTest, ADoubleClickMakesOrFastForwardsTheTwinFromOrigin) {
    for (const bool withTwin : {false, true}) {
        SCOPED_TRACE(withTwin ? "a twin behind origin" : "no twin yet");
        Scene s;
        s.fixture.gitOK({"checkout", "-q", "-b", "feature"});
        s.fixture.commitFile("b.txt", "two\n", "on origin");
        s.fixture.gitOK({"push", "-q", "-u", "origin", "feature"});
        s.fixture.gitOK({"checkout", "-q", "main"});
        if (withTwin) {
            // Moves feature back to main's commit, which git allows because main is the branch
            // checked out. The twin is then 0 ahead and 1 behind, so it can be fast-forwarded
            // without losing a commit.
            s.fixture.gitOK({"branch", "-q", "-f", "feature", "main"});
            s.fixture.gitOK({"branch", "-q", "--set-upstream-to=origin/feature", "feature"});
        } else {
            // Removes only the local branch; origin/feature stays and still gives the chip its
            // commit.
            s.fixture.gitOK({"branch", "-q", "-D", "feature"});
        }
        s.open();
        const std::string remoteTip = s.rev("origin/feature");
        EXPECT_FALSE(s.doubleClick(GitRef("origin/feature", remoteTip, RefType::remoteBranch)));
        s.waitForActions();
        // One double click reports one completed operation, whether it made the branch or moved an
        // existing one.
        EXPECT_EQ(s.analytics.count(QStringLiteral("git_operation_completed")), 1);
        EXPECT_EQ(s.currentBranch(), "feature");
        EXPECT_EQ(s.rev("feature"), remoteTip);
    }
}

TEST(CommitListViewModelGitTest, ShortcutsPopTheNewestStashDeleteAnotherBranchAndCheckOutTheSelectedOne) {
    Scene s;
    const std::string first = s.rev("HEAD");
    // Both branches stay on the first commit while main goes on to the second, so selecting the
    // first commit offers two local branches that are not checked out.
    s.fixture.gitOK({"branch", "-q", "old"});
    s.fixture.gitOK({"branch", "-q", "feature"});
    const std::string second = s.fixture.commitFile("b.txt", "two\n", "second");
    s.fixture.write("a.txt", "changed\n");
    s.fixture.gitOK({"stash", "-q"});
    s.open();
    ASSERT_TRUE(s.model->canPopLatestStash());

    // A stash commit selected: Ctrl+Backspace asks; nothing is dropped.
    const std::string stash = s.rev("stash@{0}");
    s.model->selectCommit(stash);
    std::vector<PendingConfirmationAction> asked;
    const auto confirm = [&](const PendingConfirmationAction& action) { asked.push_back(action); };
    waitForTask(s.model->deleteSelectedRef(confirm));
    EXPECT_EQ(asked, (std::vector<PendingConfirmationAction>{{PendingConfirmationAction::DropStash{stash}}}));
    EXPECT_FALSE(s.stashList().empty());

    waitForTask(s.model->popLatestStash());
    EXPECT_TRUE(s.stashList().empty());
    EXPECT_EQ(s.fixture.read("a.txt"), "changed\n");
    // The pop left a.txt modified. Restoring it gives the branch steps below a clean working tree.
    s.fixture.gitOK({"checkout", "-q", "--", "a.txt"});

    // The first commit carries old and feature: the first other local branch goes at once, with its undo.
    s.model->selectCommit(first);
    ASSERT_TRUE(processEventsUntil([&] { return !s.model->tableRows().empty(); }));
    waitForTask(s.model->deleteSelectedRef(confirm));
    // The one entry is still the stash question from above; deleting the branch added none.
    EXPECT_EQ(asked.size(), 1u);
    // On two bools != means exactly one is left. The test doesn't fix which of the two goes, so
    // the name is worked out below.
    EXPECT_TRUE(s.hasBranch("old") != s.hasBranch("feature"));
    EXPECT_TRUE(s.session->context().actionHistory().canUndo());

    // Ctrl+C on the first commit checks the remaining branch out.
    const std::string remaining = s.hasBranch("old") ? "old" : "feature";
    // Polls because the deletion reaches the view model's refs later; until then the selected ref
    // could still be the deleted branch.
    ASSERT_TRUE(processEventsUntil([&] {
        const auto ref = s.model->selectedCheckoutRef();
        return ref && ref->name == remaining;
    }));
    s.model->checkoutSelectedBranch([&](const PendingConfirmationAction&) { ADD_FAILURE() << "a plain checkout asks nothing"; });
    s.waitForActions();
    EXPECT_EQ(s.currentBranch(), remaining);
    // HEAD was on second before, so first here shows that the working tree really moved.
    EXPECT_EQ(s.rev("HEAD"), first);
    EXPECT_NE(first, second);
}

}  // namespace commit_list_view_model_git_tests
