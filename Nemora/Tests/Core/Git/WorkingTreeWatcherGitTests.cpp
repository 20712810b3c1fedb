// The working-tree watcher over a real repository, real git and real
// inotify: changes made outside the window reach the managers.
#include "Core/Git/WorkingTreeWatcher.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Managers/BranchManager.h"
#include "Core/Managers/CommitManager.h"
#include "Core/Managers/RefManager.h"
#include "Core/Managers/WorkingTreeManager.h"
#include "Support/FakeGitHubAuthManager.h"
#include "Support/GitFixture.h"
#include "Support/RecordingCrashReporter.h"
#include "Support/TaskWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace working_tree_watcher_git_tests {

using namespace nemora;
using nemora::testing::FakeGitHubAuthManager;
using nemora::testing::processEventsUntil;
using nemora::testing::RecordingCrashReporter;
using nemora::testing::waitForTask;

namespace {

// Looks at the unstaged list only, so a file that is staged or committed counts as not shown. The
// path must match in full, as it is written from the repository root.
bool listsShow(const RepositoryContext& context, const std::string& path) {
    const auto& files = context.workingTreeManager().unstaged();
    return std::any_of(files.begin(), files.end(), [&](const auto& file) { return file.path() == path; });
}

// Finds the refs on that commit and asks for a local branch among them. The type check matters,
// because a tag or remote branch of the same name on the commit must not pass for the branch
// having moved.
bool branchAt(const RepositoryContext& context, const std::string& branch, const std::string& commit) {
    const auto refs = context.refManager().refsByCommit().find(commit);
    return std::any_of(refs.begin(), refs.end(), [&](const auto& ref) {
               return ref.name == branch && ref.type == kelvane::RefType::localBranch;
           });
}

// Opens a folder much as a window would, with a context and a watcher joined by the references
// callback. The watcher runs on the steady clock with a quiet period of 150 ms, so the tests wait
// in real time, through processEventsUntil, rather than moving a clock.
struct OpenRepository {
    explicit OpenRepository(const std::filesystem::path& folder)
        : context(folder, signIn, crashes),
          watcher(context.workingTreeManager(), crashes, Clock::steady(), Clock::Duration{150}) {
        // The watcher goes first (declared after the context).
        watcher.setReferencesRefresh([repository = &context] { return repository->refreshRefsMovedOutside(); });
        // The first load is finished before watching starts, so the lists already hold the state
        // on disk and the changes a test makes afterwards have to arrive through the watcher.
        waitForTask(context.loadInitialData(300));
        waitForTask(watcher.start(QString::fromStdString(folder.string())));
    }

    // The order of these members is needed: the context is built from the sign-in and the crash
    // reporter, and the watcher from the context's manager. Destruction runs the other way, so
    // each goes before what it was built from.
    FakeGitHubAuthManager signIn;
    RecordingCrashReporter crashes;
    RepositoryContext context;
    WorkingTreeWatcher watcher;
};

}  // namespace

TEST(WorkingTreeWatcherGitTest, OutsideEditsAndTerminalCommitsReachListsHistoryAndBranches) {
    kelvane::testing::GitFixture git;
    git.commitFile("a.txt", "one\n", "first");
    OpenRepository open(git.repo());

    git.write("a.txt", "two\n");
    EXPECT_TRUE(processEventsUntil([&] { return listsShow(open.context, "a.txt"); }));

    // Neither folder exists when the watcher starts, so this also needs folders made later to be
    // followed. The list has to name the file itself, not just its new top folder.
    git.write("new/folder/b.txt", "b\n");
    EXPECT_TRUE(processEventsUntil([&] { return listsShow(open.context, "new/folder/b.txt"); }));

    git.gitOK({"add", "-A"});
    git.gitOK({"commit", "-q", "-m", "second"});
    const std::string head = git.head();
    // The history shows the new commit and the branch chip sits on it.
    EXPECT_TRUE(processEventsUntil([&] {
        // All the parts are awaited in one condition, since they need not be refreshed at the same
        // moment. The check for an empty history must come before front(), which may not be called
        // on an empty list.
        return open.context.workingTreeManager().unstaged().empty() &&
               open.context.workingTreeManager().staged().empty() &&
               !open.context.commitManager().commitIDs().empty() &&
               open.context.commitManager().commitIDs().front() == head &&
               open.context.branchManager().currentBranchHash() == head;
    }));
    EXPECT_TRUE(branchAt(open.context, "main", head));
    EXPECT_EQ(open.context.currentBranchName(), "main");

    // A branch switch in the terminal moves the current branch too.
    git.gitOK({"checkout", "-q", "-b", "side", "HEAD~1"});
    // The new branch starts at HEAD~1, so its tip is the first commit and the current hash has to
    // move back from "second", not only change its name.
    const std::string sideTip = git.head();
    EXPECT_TRUE(processEventsUntil([&] {
        return open.context.currentBranchName() == "side" &&
               open.context.branchManager().currentBranchHash() == sideTip && branchAt(open.context, "side", sideTip);
    }));
    EXPECT_EQ(open.crashes.count(), 0u);
}

TEST(WorkingTreeWatcherGitTest, RepositoryUnderTargetFolderFollowsTrackedLockFileEdits) {
    kelvane::testing::GitFixture git(false);
    const auto folder = git.root() / "target" / "project";
    std::filesystem::create_directories(folder);
    git.gitIn(folder, {"init", "-q", "-b", "main"});
    std::ofstream(folder / "Cargo.lock") << "v1\n";
    git.gitIn(folder, {"add", "Cargo.lock"});
    git.gitIn(folder, {"commit", "-q", "-m", "lock"});
    OpenRepository open(folder);
    // The lock file is committed, so it must not be listed yet. Without this check the last
    // expectation could pass with no edit having been noticed.
    ASSERT_FALSE(listsShow(open.context, "Cargo.lock"));

    std::ofstream(folder / "Cargo.lock") << "v2\n";
    EXPECT_TRUE(processEventsUntil([&] { return listsShow(open.context, "Cargo.lock"); }));
}

TEST(WorkingTreeWatcherGitTest, AnIdleRepositoryDoesNotReloadItself) {
    kelvane::testing::GitFixture git;
    git.commitFile("a.txt", "one\n", "first");
    OpenRepository open(git.repo());

    // One outside change, so that our own status has run at least once.
    git.write("a.txt", "two\n");
    ASSERT_TRUE(processEventsUntil([&] { return listsShow(open.context, "a.txt"); }));
    // The condition is never true, so this just runs the event loop for the whole second. The
    // return value says nothing here.
    processEventsUntil([] { return false; }, std::chrono::milliseconds(1000));  // let the burst settle
    // If a reload's own traces in the repository were reported as changes, each reload would lead
    // to the next and this number would keep moving with nobody touching a file.
    const auto settled = open.context.workingTreeManager().fsTriggeredVersion();

    // Longer than a folder latency and a quiet period, several times over.
    processEventsUntil([] { return false; }, std::chrono::milliseconds(2000));
    EXPECT_EQ(open.context.workingTreeManager().fsTriggeredVersion(), settled);
}

}  // namespace working_tree_watcher_git_tests
