// The stash manager's list and position rules, on the scripted engine.
#include "Core/Managers/StashManager.h"
#include "Core/Services/GitActionHistory.h"
#include "GitCommand/GitError.h"
#include "Support/FakeGitRepository.h"
#include "Support/TaskWait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// Named apart so that the unity build can join it with other tests.
namespace stash_manager_list_tests {

using namespace nemora;
using kelvane::GitRepositoryProtocol;
using nemora::testing::FakeGitRepository;
using nemora::testing::waitForTask;

namespace {

kelvane::Stash stash(const std::string& id, std::int64_t index) {
    return kelvane::Stash(id, index, "On main: " + id, {});
}

}  // namespace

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

    fake->on(&GitRepositoryProtocol::getStashes).throws(kelvane::GitError::stashFailed());
    EXPECT_THROW(waitForTask(manager.loadStashes()), kelvane::GitError);
    EXPECT_EQ(manager.stashes().size(), 1u);
    EXPECT_EQ(changes.count(), 1);
}

// Pop and drop check the position against the list; apply and the file
// restores leave that to the engine.
TEST(StashManagerListTest, PositionsOutsideTheListReachNoEngine) {
    auto fake = std::make_shared<FakeGitRepository>();
    fake->on(&GitRepositoryProtocol::getStashes).returns({stash("s0", 0), stash("s1", 1)});
    GitActionHistory history;
    StashManager manager(fake, &history);
    waitForTask(manager.loadStashes());

    waitForTask(manager.popStash(2));
    waitForTask(manager.dropStash(-1));
    EXPECT_EQ(fake->callCount(&GitRepositoryProtocol::stashPop), 0u);
    EXPECT_EQ(fake->callCount(&GitRepositoryProtocol::stashDrop), 0u);

    waitForTask(manager.popStash(1));
    waitForTask(manager.applyStash(5));
    waitForTask(manager.applyStashFile(7, "a.txt"));
    EXPECT_EQ(fake->callCount(&GitRepositoryProtocol::stashPop), 1u);
    EXPECT_EQ(fake->callCount(&GitRepositoryProtocol::stashApply), 1u);
    EXPECT_EQ(fake->callCount(&GitRepositoryProtocol::stashRestoreFile), 1u);
    EXPECT_FALSE(history.canUndo());
}

TEST(StashManagerListTest, AStashWithoutAnIdRecordsNothing) {
    auto fake = std::make_shared<FakeGitRepository>();
    fake->on(&GitRepositoryProtocol::stashFile).returns(std::nullopt);
    GitActionHistory history;
    StashManager manager(fake, &history);
    waitForTask(manager.stashFile("a.txt", std::nullopt));
    EXPECT_FALSE(history.canUndo());
}

}  // namespace stash_manager_list_tests
