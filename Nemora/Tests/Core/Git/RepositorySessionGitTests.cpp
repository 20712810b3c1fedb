// The repository session over real git and real inotify: a commit through the
// facade and one made in a terminal both reach the history, the branches and
// the lists; a folder that is no repository starts nothing.
#include "Core/Git/RepositorySession.h"

#include "Core/Git/RepositoryActions.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Managers/BranchManager.h"
#include "Core/Managers/CommitManager.h"
#include "Core/Managers/RefManager.h"
#include "Core/Managers/WorkingTreeManager.h"
#include "Core/Utilities/Cancellation.h"
#include "Support/FakeGitHubAuthManager.h"
#include "Support/GitFixture.h"
#include "Support/RecordingAnalyticsReporter.h"
#include "Support/RecordingCrashReporter.h"
#include "Support/RecordingErrorReporter.h"
#include "Support/TaskWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

// Named apart so that the unity build can join it with other tests.
namespace repository_session_git_tests {

using namespace nemora;
using kelvane::testing::GitFixture;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;

namespace {

struct Open {
    explicit Open(const std::filesystem::path& folder)
        : session(std::make_unique<RepositoryContext>(folder, auth, crashes), alerts, &analytics, &crashes, {}) {}
    ~Open() { session.shutdown(); }

    const RepositoryContext& context() const { return session.context(); }

    bool listsShow(const std::string& path) const {
        const auto& tree = context().workingTreeManager();
        const auto has = [&](const auto& files) {
            return std::any_of(files.begin(), files.end(), [&](const auto& file) { return file.path() == path; });
        };
        return has(tree.unstaged()) || has(tree.staged());
    }
    bool listsEmpty() const {
        return context().workingTreeManager().unstaged().empty() && context().workingTreeManager().staged().empty();
    }
    bool historyStartsAt(const std::string& commit) const {
        const auto& ids = context().commitManager().commitIDs();
        return !ids.empty() && ids.front() == commit;
    }
    bool branchAt(const std::string& branch, const std::string& commit) const {
        const auto* refs = context().refManager().refsByCommit().find(commit);
        return refs && std::any_of(refs->begin(), refs->end(), [&](const kelvane::GitRef& ref) {
                   return ref.name == branch && ref.type == kelvane::RefType::localBranch;
               });
    }
    std::vector<bool> dirtyReports() const {
        std::vector<bool> values;
        for (const auto& event : analytics.events()) {
            if (event.name != QStringLiteral("working_tree_dirty_changed")) continue;
            values.push_back(event.properties.value(QStringLiteral("has_changes"))->primitiveValue().toBool());
        }
        return values;
    }

    nemora::testing::FakeGitHubAuthManager auth;
    nemora::testing::RecordingCrashReporter crashes;
    nemora::testing::RecordingAnalyticsReporter analytics;
    nemora::testing::RecordingErrorReporter alerts;
    RepositorySession session;
};

}  // namespace

TEST(RepositorySessionGitTest, ACommitThroughTheFacadeUpdatesHistoryBranchesAndLists) {
    GitFixture git;
    git.commitFile("a.txt", "one\n", "first");
    git.write("a.txt", "two\n");
    git.write("b.txt", "b\n");
    Open open(git.repo());
    waitForTask(open.session.start(300, 0));
    EXPECT_TRUE(open.listsShow("a.txt") && open.listsShow("b.txt"));
    EXPECT_EQ(open.dirtyReports(), std::vector<bool>{true});
    open.session.uiState().setShowWorkingTreeView(true);

    EXPECT_TRUE(waitForTask(open.session.actions().stageAllFiles(AnalyticsSource::button)));
    EXPECT_TRUE(waitForTask(open.session.actions().commit("second", AnalyticsSource::button)));
    const std::string head = git.head();

    EXPECT_TRUE(processEventsUntil([&] {
        return open.historyStartsAt(head) && open.branchAt("main", head) &&
               open.context().branchManager().currentBranchHash() == head && open.listsEmpty() &&
               !open.context().hasChanges();
    }));
    // The clean tree hides the working-tree view and is reported once.
    EXPECT_TRUE(processEventsUntil([&] { return !open.session.uiState().showWorkingTreeView(); }));
    EXPECT_EQ(open.dirtyReports(), (std::vector<bool>{true, false}));
    EXPECT_EQ(open.alerts.shownCount(), 0);
}

TEST(RepositorySessionGitTest, OutsideEditsAndTerminalCommitsReachTheOpenSession) {
    GitFixture git;
    git.commitFile("a.txt", "one\n", "first");
    Open open(git.repo());
    waitForTask(open.session.start(300, 0));

    git.write("src/new/b.txt", "b\n");
    EXPECT_TRUE(processEventsUntil([&] { return open.listsShow("src/new/b.txt"); }));

    git.gitOK({"add", "-A"});
    git.gitOK({"commit", "-q", "-m", "second"});
    const std::string head = git.head();
    EXPECT_TRUE(processEventsUntil([&] { return open.listsEmpty() && open.historyStartsAt(head); }));
    // The branch chip follows the terminal commit past the engine's ref cache.
    EXPECT_TRUE(processEventsUntil([&] {
        return open.context().branchManager().currentBranchHash() == head && open.branchAt("main", head);
    }));
    EXPECT_EQ(open.dirtyReports(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(open.crashes.count(), 0u);
}

TEST(RepositorySessionGitTest, AFolderThatIsNoRepositoryStartsNothing) {
    GitFixture git(false);
    const auto folder = git.root() / "plain";
    std::filesystem::create_directories(folder);
    Open open(folder);

    std::exception_ptr failure;
    try {
        waitForTask(open.session.start(300, 5));
    } catch (...) {
        failure = std::current_exception();
    }
    ASSERT_TRUE(failure);
    EXPECT_FALSE(isCancellation(failure));
    EXPECT_EQ(open.session.eventRouter(), nullptr);
    EXPECT_EQ(open.session.workingTreeWatcher(), nullptr);
    EXPECT_TRUE(open.context().backgroundTasks().tasks().isEmpty());
    EXPECT_TRUE(open.dirtyReports().empty());
}

}  // namespace repository_session_git_tests
