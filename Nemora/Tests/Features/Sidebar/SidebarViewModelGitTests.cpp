// The sidebar's double clicks and remote-deletion progress over real git.
// Branches and their remote twins are placed with update-ref and tracked
// through the branch config, so each case is exactly the state it names.
#include "Features/Sidebar/SidebarViewModel.h"

#include "Core/Git/RepositoryActions.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/RefOperationTracker.h"
#include "Core/Services/UserDefaults.h"
#include "Core/Services/WorkspaceService.h"
#include "Features/Sidebar/SidebarTreeModel.h"
#include "Features/Sidebar/WorkspaceListSource.h"
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/GitFixture.h"
#include "Support/GitSessionWorld.h"
#include "Support/TaskWait.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sidebar_view_model_git_tests {

using namespace nemora;
using kelvane::GitRef;
using kelvane::RefType;
using kelvane::testing::GitFixture;
using nemora::testing::drainEvents;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;

namespace {

// Git ends its output with a line break. It has to go before a hash is compared or passed on as an
// argument to the next command.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// main at `base`; `ahead` and `other` are two children of it.
struct Scene : nemora::testing::GitSessionWorld {
    Scene() {
        // Two commits are made on main, then main is set back to the first. The second is then
        // known by its hash alone until a test places a ref on it.
        base = fixture.commitFile("a.txt", "one\n", "base");
        ahead = fixture.commitFile("b.txt", "two\n", "ahead");
        fixture.gitOK({"reset", "-q", "--hard", base});
        // commit-tree writes a commit without touching HEAD, the index or the working tree.
        // Reusing base's tree gives a sibling of `ahead` that changes no file.
        other = trimmed(fixture.gitOK({"commit-tree", "-p", base, "-m", "other", base + "^{tree}"}));
        // Upstreams resolve through the remote's fetch refspec; the bare
        // repository plays origin behind a GitHub URL.
        bare = fixture.addBareOrigin("https://github.com/owner/repo");
    }
    ~Scene() {
        // Work still running must finish before the session goes away. The model refers to the
        // session and is released first, and the events left over are handled while the repository
        // folder still exists. An ASSERT cannot be used in a destructor, hence EXPECT.
        EXPECT_TRUE(processEventsUntil([this] { return actionsSettled(); }));
        model.reset();
        if (session) session->shutdown();
        session.reset();
        drainEvents();
    }

    // Creates the branch or moves it, without checking anything out.
    void branch(const std::string& name, const std::string& commit) {
        fixture.gitOK({"update-ref", "refs/heads/" + name, commit});
    }
    void remoteBranch(const std::string& name, const std::string& commit) {
        fixture.gitOK({"update-ref", "refs/remotes/origin/" + name, commit});
    }
    // Git needs both keys to name an upstream: the remote, and the branch's name on that remote.
    // The test still has to place origin/<name> itself.
    void tracks(const std::string& name) {
        fixture.gitOK({"config", "branch." + name + ".remote", "origin"});
        fixture.gitOK({"config", "branch." + name + ".merge", "refs/heads/" + name});
    }

    // Called after the refs and the config are in place, so that the session loads the finished
    // state.
    void open() {
        openLoaded();
        model = std::make_unique<SidebarViewModel>(*session, WorkspaceListSource::of(workspaces));
    }

    std::string rev(const std::string& what) const { return trimmed(fixture.gitOK({"rev-parse", what})); }
    // Gives the branch's short name, or "HEAD" when no branch is checked out, so a detached
    // checkout fails the comparisons.
    std::string currentBranch() const { return trimmed(fixture.gitOK({"rev-parse", "--abbrev-ref", "HEAD"})); }

    std::string base, ahead, other;
    std::filesystem::path bare;
    // Folder, defaults, workspaces and model are declared in the order in which each needs the one
    // before.
    QTemporaryDir defaultsFolder;
    UserDefaults defaults{defaultsFolder.filePath(QStringLiteral("defaults.json"))};
    WorkspaceService workspaces{defaults};
    std::unique_ptr<SidebarViewModel> model;
};

TEST(SidebarViewModelGitTest, DoubleClickOnARemoteBranchFollowsItsLocalTwin) {
    struct Case {
        const char* label;
        std::function<void(Scene&)> scene;
        bool asks;
        // Where HEAD and feature are afterwards (names of Scene's commits).
        std::string checkedOut;
        // A name such as "ahead", not a hash, because the hashes exist only once a scene has been
        // built.
        std::string featureAt;
    };
    // In each case main is checked out at base. Wherever the user is asked, HEAD and feature
    // therefore have to stay exactly as the scene left them.
    const std::vector<Case> cases{
        {"behind: brought to the remote's state",
         [](Scene& s) {
             // The local branch at base is an ancestor of the remote's commit, so moving it
             // forward loses nothing and no question is needed.
             s.branch("feature", s.base);
             s.tracks("feature");
         },
         false, "feature", "ahead"},
        {"ahead: asks before dropping its commit",
         [](Scene& s) {
             s.branch("feature", s.ahead);
             // Moves the remote back to base, which leaves the local branch with one commit that
             // the remote lacks.
             s.remoteBranch("feature", s.base);
             s.tracks("feature");
         },
         true, "main", "ahead"},
        {"diverged: asks",
         [](Scene& s) {
             // `other` and `ahead` are siblings, so each side has a commit the other one lacks.
             s.branch("feature", s.other);
             s.tracks("feature");
         },
         true, "main", "other"},
        {"in step: nothing",
         [](Scene& s) {
             s.branch("feature", s.ahead);
             s.tracks("feature");
         },
         false, "main", "ahead"},
        {"no twin: made from the remote by name", [](Scene&) {}, false, "feature", "ahead"},
        {"a twin without upstream: checked out as it is", [](Scene& s) { s.branch("feature", s.base); }, false,
         "feature", "base"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scene s;
        // Placed before the case's own setup runs, so that a case can move the remote branch
        // again, as the "ahead" one does.
        s.remoteBranch("feature", s.ahead);
        c.scene(s);
        s.open();
        const GitRef remote("origin/feature", s.rev("origin/feature"), RefType::remoteBranch);
        // A returned action is a question for the caller and nothing has been done yet. An empty
        // result means that the checkout was started right away or that there was nothing to do.
        const auto asked = s.model->handleRemoteBranchDoubleClick(remote);
        if (c.asks) {
            ASSERT_TRUE(asked.has_value());
            // The expected question also carries the commit the local branch stands at now, which
            // is the one that would be given up.
            const PendingConfirmationAction expected{
                PendingConfirmationAction::CheckoutAndResetToRemote{"feature", "origin/feature", s.rev("feature")}};
            EXPECT_EQ(*asked, expected);
        } else {
            EXPECT_FALSE(asked.has_value());
        }
        // Waited for in the asking cases too, so the checks below would notice a checkout started
        // without an answer.
        ASSERT_TRUE(processEventsUntil([&] { return s.actionsSettled(); }));
        // Turns the names of the cases into this scene's hashes; at() throws on a misspelt name
        // instead of comparing with an empty string.
        const std::map<std::string, std::string> commits{{"base", s.base}, {"ahead", s.ahead}, {"other", s.other}};
        EXPECT_EQ(s.currentBranch(), c.checkedOut);
        EXPECT_EQ(s.rev("feature"), commits.at(c.featureAt));
        EXPECT_TRUE(s.alerts.messages().empty());
    }
}

// main tracks origin/main, which is behind it; upstream/main is ahead of
// main. Double clicking upstream/main moves main there once asked, and never
// back to origin's.
TEST(SidebarViewModelGitTest, DoubleClickOnAnotherRemotesBranchMovesTheTwinThereNeverBack) {
    Scene s;
    // main is the checked-out branch here, so it is moved with a hard reset, which brings index
    // and working tree along.
    s.fixture.gitOK({"reset", "-q", "--hard", s.ahead});
    s.remoteBranch("main", s.base);
    s.tracks("main");
    // The history is now one line: origin/main at base, main at ahead, and this commit on top for
    // upstream/main.
    const std::string further =
        trimmed(s.fixture.gitOK({"commit-tree", "-p", s.ahead, "-m", "further", s.ahead + "^{tree}"}));
    s.fixture.gitOK({"update-ref", "refs/remotes/upstream/main", further});
    s.open();

    const auto asked = s.model->handleRemoteBranchDoubleClick(GitRef("upstream/main", further, RefType::remoteBranch));
    // Asked although upstream/main contains everything on main: the branch follows origin, and
    // this would move it to another remote's state.
    ASSERT_TRUE(asked.has_value());
    const PendingConfirmationAction expected{
        PendingConfirmationAction::CheckoutAndResetToRemote{"main", "upstream/main", s.ahead}};
    EXPECT_EQ(*asked, expected);
    EXPECT_EQ(s.rev("main"), s.ahead) << "nothing moved before the answer";

    // Performing the returned action is the user's yes. The task is waited for, because the refs
    // are read right afterwards.
    waitForTask(asked->perform(s.session->actions()));
    EXPECT_EQ(s.currentBranch(), "main");
    EXPECT_EQ(s.rev("main"), further);
    EXPECT_TRUE(s.alerts.messages().empty());
}

TEST(SidebarViewModelGitTest, DoubleClickOnALocalBranchChecksOutAnyButTheCurrentOne) {
    Scene s;
    s.branch("feature", s.ahead);
    s.open();
    s.model->handleLocalBranchDoubleClick(GitRef("main", s.base, RefType::localBranch));
    // Gives a wrongly started checkout the chance to begin before the count of operations is read.
    drainEvents();
    EXPECT_EQ(s.analytics.count(QStringLiteral("git_operation_started")), 0);

    s.model->handleLocalBranchDoubleClick(GitRef("feature", s.ahead, RefType::localBranch));
    // The checkout runs on after the call returns, so HEAD is read only once the actions have
    // settled.
    ASSERT_TRUE(processEventsUntil([&] { return s.actionsSettled(); }));
    EXPECT_EQ(s.currentBranch(), "feature");
}

TEST(SidebarViewModelGitTest, ARemoteBranchShowsProgressWhileItIsDeletedOnTheRemote) {
    Scene s;
    s.auth.signedIn = true;
    // A real push and fetch instead of update-ref, because the deletion needs a branch that truly
    // exists in the remote repository.
    s.fixture.gitOK({"push", "-q", "origin", "main", s.ahead + ":refs/heads/feature"});
    s.fixture.gitOK({"fetch", "-q", "origin"});
    s.open();
    SidebarTreeModel tree(*s.model);
    const GitRef remote("origin/feature", s.ahead, RefType::remoteBranch);
    // Same short name and same commit as the remote branch, to show that the progress is tied to
    // the remote ref alone.
    const GitRef local("feature", s.ahead, RefType::localBranch);

    // What the row and the model say at every change of the tracker.
    std::vector<bool> remoteDeleting, localDeleting;
    std::vector<int> spinningRows;
    // The progress exists only while the deletion runs, so it is sampled inside the signal; after
    // the task has finished there would be nothing left to see.
    QObject::connect(s.model.get(), &SidebarViewModel::deletingRefsChanged, [&] {
        remoteDeleting.push_back(s.model->isDeletingRemoteRef(remote));
        localDeleting.push_back(s.model->isDeletingRemoteRef(local));
        spinningRows.push_back(static_cast<int>(tree.loadingIndexes().size()));
    });
    EXPECT_TRUE(waitForTask(s.session->actions().deleteRemoteBranch("origin/feature", s.ahead, AnalyticsSource::sidebar)));
    drainEvents();

    // front() and back() need at least one sample, so a signal that never came ends the test here.
    ASSERT_FALSE(remoteDeleting.empty());
    EXPECT_TRUE(remoteDeleting.front());
    EXPECT_FALSE(remoteDeleting.back()) << "the progress ends with the deletion";
    // Compared with a list of the same length that is false throughout: at no change did the local
    // branch count as being deleted.
    EXPECT_EQ(localDeleting, std::vector<bool>(localDeleting.size(), false));
    // One row of the whole tree is loading at the first change, and none at the last.
    EXPECT_EQ(spinningRows.front(), 1);
    EXPECT_EQ(spinningRows.back(), 0);
    // Uses git() rather than gitOK() because failure is the wanted outcome: rev-parse --verify
    // exits with a non-zero code once the tracking ref is gone.
    EXPECT_NE(s.fixture.git({"rev-parse", "--verify", "-q", "refs/remotes/origin/feature"}).exitCode, 0);
    EXPECT_TRUE(s.alerts.messages().empty());
}

}  // namespace

}  // namespace sidebar_view_model_git_tests
