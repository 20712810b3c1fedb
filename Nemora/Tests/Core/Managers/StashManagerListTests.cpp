// The stash manager's list and identity rules, on the scripted engine.
#include "Core/Managers/StashManager.h"
#include "Core/Services/GitActionHistory.h"
#include <kelvane/GitCommand/GitError.h>
#include "Support/FakeGitRepository.h"
#include "Support/TaskWait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace stash_manager_list_tests {

using namespace nemora;
using kelvane::GitRepositoryProtocol;
using nemora::testing::FakeGitRepository;
using nemora::testing::waitForTask;

namespace {

// The message is built from the id, so a test can tell from the text alone which stash it belongs
// to: stash("s2", 1) carries "On main: s2".
kelvane::Stash stash(const std::string& id, std::int64_t index) {
    return kelvane::Stash(id, index, "On main: " + id, {});
}

}  // namespace

// Both scripted answers hold the same single stash. The first load turns an empty list into one
// entry and returns true; the second finds nothing new, returns false and leaves the signal count
// at 1.
TEST(StashManagerListTest, LoadAnnouncesOnlyARealChangeAndKeepsTheListOnFailure) {
    auto fake = std::make_shared<FakeGitRepository>();
    fake->on(&GitRepositoryProtocol::getStashes)
        .returnsOnce({stash("s0", 0)})
        .returnsOnce({stash("s0", 0)});
    GitActionHistory history;
    StashManager manager(fake, &history);
    QSignalSpy changes(&manager, &StashManager::stashesChanged);

    EXPECT_TRUE(waitForTask(manager.loadStashes()));
    EXPECT_FALSE(waitForTask(manager.loadStashes()));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(manager.isStashCommit("s0"));
    EXPECT_FALSE(manager.isStashCommit("s1"));

    // From here the engine throws. The load has to pass the error on, yet the one stash read
    // earlier stays listed and no further signal goes out.
    fake->on(&GitRepositoryProtocol::getStashes).throws(kelvane::GitError::stashFailed());
    EXPECT_THROW(waitForTask(manager.loadStashes()), kelvane::GitError);
    EXPECT_EQ(manager.stashes().size(), 1u);
    EXPECT_EQ(changes.count(), 1);
}

// Every action hands the engine the stash's commit; one that is gone reloads
// the list before the failure goes on, and a stop on conflicts keeps the
// message of the stash applied, never of another.
TEST(StashManagerListTest, ActionsNameTheStashByItsCommitAndKeepWhatAConflictApplied) {
    auto fake = std::make_shared<FakeGitRepository>();
    // After the first load s1 is missing and s2 has moved from index 2 to 1, so a position
    // remembered from the first list would no longer fit.
    fake->on(&GitRepositoryProtocol::getStashes)
        .returnsOnce({stash("s0", 0), stash("s1", 1), stash("s2", 2)})
        .returns({stash("s0", 0), stash("s2", 1)});
    fake->on(&GitRepositoryProtocol::stashDrop).throwsOnce(kelvane::GitError::stashGone());
    fake->on(&GitRepositoryProtocol::stashPop).throwsOnce(kelvane::GitError::stashAppliedWithConflicts());
    GitActionHistory history;
    StashManager manager(fake, &history);
    waitForTask(manager.loadStashes());

    // Turns a task's outcome into a value: the kind of the GitError it threw, or nullopt when it
    // finished. Any other exception passes through and fails the test.
    const auto kind = [](auto&& task) -> std::optional<kelvane::GitError::Case> {
        try {
            waitForTask(std::move(task));
        } catch (const kelvane::GitError& error) {
            return error.kind();
        }
        return std::nullopt;
    };
    // The test does not load again itself; the failed drop's own reload takes the second scripted
    // list, which lacks s1.
    EXPECT_EQ(kind(manager.dropStash("s1")), kelvane::GitError::Case::stashGone);
    EXPECT_FALSE(manager.isStashCommit("s1")) << "the list caught up";

    EXPECT_EQ(kind(manager.popStash("s2")), kelvane::GitError::Case::stashAppliedWithConflicts);
    EXPECT_EQ(manager.conflictedStashMessage(), std::optional<std::string>("On main: s2"));
    // An apply that succeeds must clear the message the conflicted pop left behind.
    EXPECT_EQ(kind(manager.applyStash("s0")), std::nullopt);
    EXPECT_EQ(manager.conflictedStashMessage(), std::nullopt);

    // The exact log also shows that neither the conflicted pop nor the clean apply reads the list
    // again.
    EXPECT_EQ(fake->callLog(), (std::vector<std::string>{"getStashes()", "stashDrop(s1)", "getStashes()",
                                                         "stashPop(s2)", "stashApply(s0)"}));
    EXPECT_FALSE(history.canUndo());
}

TEST(StashManagerListTest, AStashWithoutAnIdRecordsNothing) {
    auto fake = std::make_shared<FakeGitRepository>();
    // The engine reports success but gives no commit id, so an undo entry would have no stash to
    // name.
    fake->on(&GitRepositoryProtocol::stashFile).returns(std::nullopt);
    GitActionHistory history;
    StashManager manager(fake, &history);
    waitForTask(manager.stashFile("a.txt", std::nullopt));
    EXPECT_FALSE(history.canUndo());
}

}  // namespace stash_manager_list_tests
