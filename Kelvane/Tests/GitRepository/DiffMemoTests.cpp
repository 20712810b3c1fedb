#include <kelvane/GitRepository/DiffMemo.h>

#include <kelvane/GitCommand/GitError.h>
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/GitFixture.h"
#include "Support/SimpleGitRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace diff_memo_tests {

using namespace kelvane;
using kelvane::testing::GitFixture;

namespace {

const auto later = [] { return DiffMemo::Clock::now() + std::chrono::hours(1); };

DiffMemo::Diff diffOf(int hunks) {
    auto list = std::make_shared<std::vector<DiffHunk>>(static_cast<std::size_t>(hunks));
    return DiffMemo::Diff{list, false, false};
}

}  // namespace

// Anything git's diff of the path reads changes the state; nothing else does.
TEST(DiffMemoTest, TheStateFollowsTheIndexEntryTheWorkingFileAndHead) {
    GitFixture fixture;
    fixture.commitFile("a.txt", "a\n", "base");
    fixture.commitFile("b.txt", "b\n", "other");
    DiffMemo memo(fixture.repo());
    auto unstaged = memo.stateOf("a.txt", false, later());
    auto staged = memo.stateOf("a.txt", true);
    ASSERT_TRUE(unstaged && staged);
    EXPECT_NE(unstaged, staged);
    EXPECT_EQ(memo.stateOf("a.txt", false, later()), unstaged);

    fixture.write("b.txt", "B\n");
    fixture.gitOK({"add", "b.txt"});
    EXPECT_EQ(memo.stateOf("a.txt", false, later()), unstaged);
    EXPECT_EQ(memo.stateOf("a.txt", true), staged);

    fixture.write("a.txt", "x\n");  // same size
    auto edited = memo.stateOf("a.txt", false, later());
    EXPECT_NE(edited, unstaged);
    EXPECT_EQ(memo.stateOf("a.txt", true), staged);

    fixture.gitOK({"add", "a.txt"});
    EXPECT_NE(memo.stateOf("a.txt", false, later()), edited);
    auto stagedEdit = memo.stateOf("a.txt", true);
    EXPECT_NE(stagedEdit, staged);

    fixture.gitOK({"commit", "-q", "-m", "edit"});
    EXPECT_NE(memo.stateOf("a.txt", true), stagedEdit);

    std::filesystem::remove(fixture.repo() / "a.txt");
    EXPECT_TRUE(memo.stateOf("a.txt", false, later()));
    // Written within the window before the read: its status could hide a
    // second write in the same tick.
    fixture.write("a.txt", "y\n");
    EXPECT_FALSE(memo.stateOf("a.txt", false, DiffMemo::Clock::now()));

    // An index this reader does not follow gives no state, for any path.
    fixture.gitOK({"update-index", "--split-index"});
    for (const char* path : {"a.txt", "a.txt", "b.txt"}) EXPECT_FALSE(memo.stateOf(path, true)) << path;
}

// Taken before git runs and checked after it: any write in between, to the
// index, the working file or HEAD, leaves the run's diff without a state.
TEST(DiffMemoTest, AnOutlineGivesTheStateOnlyWhenNothingChangedSince) {
    GitFixture fixture;
    fixture.commitFile("a.txt", "a\n", "base");
    fixture.commitFile("b.txt", "b\n", "other");
    DiffMemo memo(fixture.repo());
    for (bool staged : {false, true}) {
        auto outline = memo.outlineOf("a.txt", staged, later());
        ASSERT_TRUE(outline);
        EXPECT_EQ(memo.stateSince("a.txt", staged, *outline), memo.stateOf("a.txt", staged)) << staged;
    }

    auto outline = memo.outlineOf("a.txt", false, later());
    fixture.write("b.txt", "B\n");
    fixture.gitOK({"add", "b.txt"});
    EXPECT_FALSE(memo.stateSince("a.txt", false, *outline));

    outline = memo.outlineOf("a.txt", false, later());
    fixture.write("a.txt", "x\n");  // same size
    EXPECT_FALSE(memo.stateSince("a.txt", false, *outline));

    auto stagedOutline = memo.outlineOf("a.txt", true, later());
    fixture.gitOK({"update-ref", "HEAD", "HEAD~1"});
    EXPECT_FALSE(memo.stateSince("a.txt", true, *stagedOutline));

    EXPECT_FALSE(memo.outlineOf("a.txt", false, DiffMemo::Clock::now()));
}

TEST(DiffMemoTest, KeepsTheLatestDiffPerPathAndSideAndDropsTheOldest) {
    GitFixture fixture(false);
    DiffMemo memo(fixture.repo());
    memo.remember("a", false, "s1", diffOf(1));
    memo.remember("a", true, "s1", diffOf(2));
    ASSERT_TRUE(memo.find("a", false, "s1"));
    EXPECT_EQ(memo.find("a", false, "s1")->hunks->size(), 1u);
    EXPECT_EQ(memo.find("a", true, "s1")->hunks->size(), 2u);
    EXPECT_FALSE(memo.find("a", false, "s2"));

    memo.remember("a", false, "s2", diffOf(3));
    EXPECT_FALSE(memo.find("a", false, "s1"));
    EXPECT_EQ(memo.find("a", false, "s2")->hunks->size(), 3u);

    for (std::size_t i = 0; i < DiffMemo::maxEntries; ++i) memo.remember("p" + std::to_string(i), false, "s", diffOf(1));
    EXPECT_FALSE(memo.find("a", false, "s2"));
    EXPECT_TRUE(memo.find("p0", false, "s"));
}

// Staging from a remembered diff runs only the apply, and an edit made
// since, even one that keeps the size, still makes the hunk stale.
TEST(DiffMemoTest, ARememberedDiffSavesTheCheckButNeverHidesAnEdit) {
    GitFixture fixture;
    auto runner = std::make_shared<kelvane::testing::SimpleGitRunner>(fixture.repo());
    // The memo trusts a working file's status only once it has settled: the
    // repository's clock runs past the window instead of the test waiting.
    GitRepository repo{fixture.repo(), std::make_shared<ObjectCache>(), runner, runner, std::nullopt,
                       [] { return DiffMemo::Clock::now() + DiffMemo::racyWindow + std::chrono::seconds(1); }};
    fixture.commitFile("a.txt", "a\nb\nc\n", "base");
    fixture.write("a.txt", "a\nB\nc\n");
    const WorkingTreeFile unstaged("a.txt", std::nullopt, GitChangeType::modified());
    const WorkingTreeFile staged("a.txt", GitChangeType::modified(), std::nullopt);

    auto hunks = repo.getUnstagedDiff(unstaged);
    ASSERT_EQ(hunks.size(), 1u);
    int before = runner->runCount();
    repo.stageHunk(hunks[0], unstaged);
    EXPECT_EQ(runner->runCount() - before, 1);
    EXPECT_EQ(fixture.git({"show", ":a.txt"}).out, "a\nB\nc\n");

    auto stagedHunks = repo.getStagedDiff(staged);
    ASSERT_EQ(stagedHunks.size(), 1u);
    before = runner->runCount();
    repo.unstageHunk(stagedHunks[0], staged);
    EXPECT_EQ(runner->runCount() - before, 1);
    EXPECT_EQ(fixture.git({"show", ":a.txt"}).out, "a\nb\nc\n");

    fixture.write("a.txt", "a\nX\nc\n");
    EXPECT_THROW(repo.stageHunk(hunks[0], unstaged), GitError);
    EXPECT_THROW(repo.discardHunk(hunks[0], unstaged), GitError);
    EXPECT_EQ(fixture.git({"show", ":a.txt"}).out, "a\nb\nc\n");
    EXPECT_EQ(fixture.read("a.txt"), "a\nX\nc\n");
}

}  // namespace diff_memo_tests
