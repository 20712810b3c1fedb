// The managers over the scripted engine: which engine paths they take, what an
// undo does when its manager is gone or HEAD has moved, and how failures
// leave the state.
#include "Core/Managers/BranchManager.h"
#include "Core/Managers/CommitManager.h"
#include "Core/Managers/RefManager.h"
#include "Core/Managers/UndoError.h"
#include "Core/Services/GitActionHistory.h"
#include <kelvane/GitCommand/GitError.h>
#include "Support/FakeGitRepository.h"
#include "Support/TaskWait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace manager_fake_engine_tests {

using namespace nemora;
using kelvane::GitError;
using nemora::testing::FakeGitRepository;
using nemora::testing::waitForTask;
using Protocol = kelvane::GitRepositoryProtocol;

namespace {

alignas(std::max_align_t) unsigned char contextStorage[64];
// Fills the parameter that undo asks for. No RepositoryContext is ever constructed in these bytes,
// so an undo entry tested here must not read it.
RepositoryContext& unusedContext() {
    return *reinterpret_cast<RepositoryContext*>(contextStorage);
}

kelvane::RefsByCommit localBranches(const std::vector<std::pair<std::string, std::string>>& branches) {
    kelvane::RefsByCommit refs;
    for (const auto& [name, hash] : branches) refs.append(kelvane::GitRef{name, hash, kelvane::RefType::localBranch});
    return refs;
}

// A branch manager that has loaded HEAD ("main" at "h1") and the branches.
std::unique_ptr<BranchManager> loadedBranchManager(const std::shared_ptr<FakeGitRepository>& fake,
                                                   GitActionHistory* history) {
    // HEAD comes through the scripted engine, while the branches are handed over directly and cost
    // no engine call. Tests that compare calls take their mark after this, so the loading does not
    // count. The history is held by pointer and is declared before the manager in the tests, so it
    // outlives it.
    fake->on(&Protocol::getHEADBranch).returns("main");
    fake->on(&Protocol::getHEAD).returns("h1");
    auto manager = std::make_unique<BranchManager>(fake, history);
    waitForTask(manager->loadHEAD());
    manager->updateBranches(localBranches({{"main", "h1"}, {"feature", "f1"}, {"target", "t1"}}));
    return manager;
}

// The calls made since the log held `mark` entries.
std::vector<std::string> callsSince(const FakeGitRepository& fake, std::size_t mark) {
    // One copy of the log supplies both iterators, which must belong to the same vector. The mark
    // has to come from an earlier state of the same log, or it could lie past the end.
    const std::vector<std::string> log = fake.callLog();
    return std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(mark), log.end());
}

// None means that the undo went through. An exception other than UndoError is not caught and fails
// the calling test.
std::optional<UndoError::Case> undoErrorOf(GitActionHistory& history) {
    try {
        waitForTask(history.undo(unusedContext()));
    } catch (const UndoError& error) {
        return error.kind();
    }
    return std::nullopt;
}

}  // namespace

// Over changes git carries them itself (no stash), or refuses changing nothing.
TEST(BranchManagerFakeTest, CheckoutOverChangesLeavesTheCarryingToGit) {
    struct Case {
        const char* label;
        kelvane::WorkingTreeStatus status;
        std::string expectedCall;
    };
    // A status with one untracked file and nothing else, enough to make the working tree count as
    // not clean.
    kelvane::WorkingTreeStatus::Files untrackedOnly;
    untrackedOnly.insertOrAssign("notes", kelvane::WorkingTreeFile("notes", std::nullopt, kelvane::GitChangeType::untracked()));
    // The status answer alone decides the path: a clean tree takes the plain checkout call, a tree
    // with files in it takes a workflow with a single checkout step.
    const std::vector<Case> cases{
        {"clean", kelvane::WorkingTreeStatus{}, "checkoutBranch(feature, false)"},
        {"untracked files only", kelvane::WorkingTreeStatus(untrackedOnly),
         "executeWorkflow(unnamed [checkout])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto fake = std::make_shared<FakeGitRepository>();
        fake->on(&Protocol::getWorkingTreeStatus).returns(c.status);
        GitActionHistory history;
        auto manager = loadedBranchManager(fake, &history);
        const std::size_t mark = fake->callLog().size();

        waitForTask(manager->checkoutBranch("feature", false));
        // The whole list is compared, so a stash or one more read beside the two expected calls
        // would fail the test.
        EXPECT_EQ(callsSince(*fake, mark), (std::vector<std::string>{"getWorkingTreeStatus()", c.expectedCall}));
        ASSERT_TRUE(history.canUndo());
        EXPECT_EQ(history.undoActionName(), QStringLiteral("Check Out “feature”"));
    }
}

TEST(BranchManagerFakeTest, UndoOfAManagerThatIsGoneDoesNothing) {
    auto fake = std::make_shared<FakeGitRepository>();
    GitActionHistory history;
    auto manager = loadedBranchManager(fake, &history);
    waitForTask(manager->checkoutBranch("feature", false));
    // The history still holds the entry the manager recorded, so the undo below runs an entry
    // whose manager no longer exists.
    manager.reset();
    const std::size_t mark = fake->callLog().size();

    waitForTask(history.undo(unusedContext()));
    EXPECT_TRUE(callsSince(*fake, mark).empty());
    // The undo counts as done although it called nothing: the entry has moved over to the redo
    // side.
    EXPECT_TRUE(history.canRedo());
}

TEST(BranchManagerFakeTest, UndoRefusesWithoutResettingWhenHeadIsElsewhere) {
    auto fake = std::make_shared<FakeGitRepository>();
    GitActionHistory history;
    auto manager = loadedBranchManager(fake, &history);
    // HEAD reads as h1 before the merge and "merged" after it. From then on it reads as
    // "moved-on", so the undo finds a commit that is not the one the merge left.
    fake->on(&Protocol::resolveCommit).returnsOnce("h1").returnsOnce("merged").returns("moved-on");
    waitForTask(manager->merge("feature"));

    EXPECT_EQ(undoErrorOf(history), UndoError::Case::headMoved);
    // Both kinds of reset are checked, since either one would move the branch away from the commit
    // somebody else put there. The refused entry stays undoable.
    EXPECT_EQ(fake->callCount(&Protocol::resetKeepingChanges), 0);
    EXPECT_EQ(fake->callCount(&Protocol::reset), 0);
    EXPECT_TRUE(history.canUndo());
}

TEST(BranchManagerFakeTest, UndoResetsWithTheModeThatKeepsWork) {
    struct Case {
        const char* label;
        kelvane::ResetMode mode;
        std::string expectedCall;
    };
    // Soft and mixed resets are undone with their own mode. A hard one goes back through
    // resetKeepingChanges, because a second hard reset would throw away edits made since. All
    // three return to h1, where HEAD was before.
    const std::vector<Case> cases{
        {"soft", kelvane::ResetMode::soft, "reset(h1, soft)"},
        {"mixed", kelvane::ResetMode::mixed, "reset(h1, mixed)"},
        {"hard", kelvane::ResetMode::hard, "resetKeepingChanges(h1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto fake = std::make_shared<FakeGitRepository>();
        GitActionHistory history;
        auto manager = loadedBranchManager(fake, &history);
        // HEAD before and after the reset, HEAD at the undo; no upstream.
        fake->on(&Protocol::resolveCommit)
            .returnsOnce("h1")
            .returnsOnce("older")
            .returnsOnce("older")
            .returns(std::optional<std::string>());
        waitForTask(manager->reset("older", c.mode));
        const std::size_t mark = fake->callLog().size();

        waitForTask(history.undo(unusedContext()));
        // The order matters: HEAD and the upstream are looked at first and the reset comes last,
        // so that a refusal can happen before anything has changed.
        EXPECT_EQ(callsSince(*fake, mark), (std::vector<std::string>{"resolveCommit(HEAD)",
                                                                     "resolveCommit(HEAD@{upstream})", c.expectedCall}));
    }
}

TEST(BranchManagerFakeTest, UndoThatGitRefusesOverLocalChangesSaysSoAndStaysUndoable) {
    auto fake = std::make_shared<FakeGitRepository>();
    GitActionHistory history;
    auto manager = loadedBranchManager(fake, &history);
    // HEAD resolves to the same commit after the merge and at the undo, so the undo gets past its
    // check of HEAD and as far as the reset, which is made to fail once.
    fake->on(&Protocol::resolveCommit).returns("merged");
    fake->on(&Protocol::resetKeepingChanges).throwsOnce(GitError::resetFailed("h1"));
    waitForTask(manager->merge("feature"));

    EXPECT_EQ(undoErrorOf(history), UndoError::Case::localChangesInTheWay);
    EXPECT_TRUE(history.canUndo());
    waitForTask(history.undo(unusedContext()));
    // One refused attempt and one that went through, both from the same history entry.
    EXPECT_EQ(fake->callCount(&Protocol::resetKeepingChanges), 2);
}

TEST(BranchManagerFakeTest, FailedMergeIntoShowsTheTargetAsCurrent) {
    auto fake = std::make_shared<FakeGitRepository>();
    GitActionHistory history;
    auto manager = loadedBranchManager(fake, &history);
    // Scripted after the manager loaded "main": the workflow fails with a conflict, and the engine
    // then reports HEAD on the target, as when git has switched and stopped in the middle of the
    // merge.
    fake->on(&Protocol::executeWorkflow).throws(GitError::conflictDetected());
    fake->on(&Protocol::getHEADBranch).returns("target");
    fake->on(&Protocol::getHEAD).returns("t1");
    QSignalSpy branches(manager.get(), &BranchManager::branchesChanged);

    EXPECT_THROW(waitForTask(manager->merge("feature", "target")), GitError);
    // The exception must not keep the manager from taking over the new HEAD. The name and the
    // branch list have to agree on it, with one signal for the list and nothing recorded to undo.
    EXPECT_EQ(manager->currentBranchName(), "target");
    ASSERT_TRUE(manager->branches());
    EXPECT_EQ(manager->branches()->current, "target");
    EXPECT_EQ(branches.count(), 1);
    EXPECT_FALSE(history.canUndo());

    const std::size_t mark = fake->callLog().size();
    // Merging a branch into itself ends before the first engine call.
    waitForTask(manager->merge("target", "target"));
    EXPECT_TRUE(callsSince(*fake, mark).empty());
}

TEST(CommitManagerFakeTest, FailedLoadKeepsTheListAndAnEmptyPickRecordsNothing) {
    auto fake = std::make_shared<FakeGitRepository>();
    GitActionHistory history;
    kelvane::Commit a;
    a.id = "a";
    // The first load gets one commit and the later ones fail, so the list still standing after the
    // failure can only come from the first.
    fake->on(&Protocol::getAllCommits).returnsOnce({a}).throws(GitError::logFailed("broken"));
    CommitManager manager(fake, &history, nullptr);
    EXPECT_TRUE(waitForTask(manager.loadCommits(10, {})));
    EXPECT_THROW(waitForTask(manager.loadCommits(10, {})), GitError);
    EXPECT_EQ(manager.commitIDs(), std::deque<std::string>{"a"});

    // The engine skips a pick that changes nothing; HEAD stays put.
    fake->on(&Protocol::resolveCommit).returns("a");
    fake->on(&Protocol::getCommit).returns(a);
    QSignalSpy prepended(&manager, &CommitManager::commitPrepended);
    // HEAD resolves to "a" before and after the pick. With no new commit there is nothing to undo
    // and no row to put at the front of the list.
    waitForTask(manager.cherryPick("b"));
    EXPECT_FALSE(history.canUndo());
    EXPECT_EQ(prepended.count(), 0);
}

TEST(RefManagerFakeTest, DeletedTagComesBackFromItsObjectElseLightweight) {
    struct Case {
        const char* label;
        bool objectStillThere;
        std::vector<std::string> undoCalls;
    };
    // The saved tag object is tried first in both cases. If restoring it fails, the tag is made
    // again as a lightweight one on c1, the commit it pointed to, with none for the message.
    const std::vector<Case> cases{
        {"object kept", true, {"restoreTag(v1, tagobject)"}},
        {"object pruned", false, {"restoreTag(v1, tagobject)", "createTag(v1, c1, none)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto fake = std::make_shared<FakeGitRepository>();
        kelvane::RefsByCommit refs;
        refs.append(kelvane::GitRef{"v1", "c1", kelvane::RefType::tag});
        fake->on(&Protocol::getRefs).returns(refs);
        fake->on(&Protocol::resolveCommit).returns("c1");
        fake->on(&Protocol::getTagObject).returns("tagobject");
        if (!c.objectStillThere) fake->on(&Protocol::restoreTag).throws(GitError::tagCreationFailed("v1"));
        GitActionHistory history;
        RefManager manager(fake, &history);
        waitForTask(manager.loadRefs());
        waitForTask(manager.deleteTag("v1"));
        // Taken after the deletion, so only the calls of the undo are compared.
        const std::size_t mark = fake->callLog().size();

        waitForTask(history.undo(unusedContext()));
        EXPECT_EQ(callsSince(*fake, mark), c.undoCalls);
    }
}

}  // namespace manager_fake_engine_tests
