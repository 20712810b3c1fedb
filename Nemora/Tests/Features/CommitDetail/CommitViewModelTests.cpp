// The commit detail model over the scripted engine: which load is shown when
// loads overlap, what clearing and failing leave, the path order and filter,
// and the stash entry a file is restored from.
#include "Features/CommitDetail/CommitViewModel.h"

#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/StashManager.h"
#include <kelvane/GitCommand/GitError.h>
#include "Support/SessionWorld.h"
#include "Support/TaskWait.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

namespace commit_view_model_tests {

using namespace nemora;
using kelvane::CommittedFile;
using kelvane::CommittedFiles;
using kelvane::GitChangeType;
using kelvane::GitError;
using Protocol = kelvane::GitRepositoryProtocol;
using nemora::testing::drainEvents;
using nemora::testing::waitForTask;

namespace {

CommittedFiles filesAt(const std::vector<std::string>& paths) {
    CommittedFiles files;
    for (const auto& path : paths) files.insertOrAssign(path, CommittedFile(path, GitChangeType::modified()));
    return files;
}

std::vector<std::string> paths(const std::vector<CommittedFile>& files) {
    std::vector<std::string> result;
    for (const auto& file : files) result.push_back(file.path());
    return result;
}

struct World : nemora::testing::SessionWorld {
    CommitViewModel model{session};

    // Every commit is itself, changes "<id>.txt" and has one added line.
    World() {
        fake->on(&Protocol::getCommit).answers([](const std::string& id) {
            kelvane::Commit commit;
            commit.id = id;
            commit.title = "title of " + id;
            return std::optional<kelvane::Commit>(commit);
        });
        fake->on(&Protocol::getCommittedFiles).answers([](const std::string& id) { return filesAt({id + ".txt"}); });
        fake->on(&Protocol::getLineStats).returns(kelvane::LineStats{1, 0});
    }
    ~World() { session.shutdown(); }

    void select(std::optional<std::string> id) { session.selection().setSelectedCommitId(id); }
    void show(std::optional<std::string> id) {
        select(std::move(id));
        waitForTask(model.selectCommit());
    }
    std::string shownId() const { return model.selectedCommit() ? model.selectedCommit()->id : "none"; }
};

}  // namespace

TEST(CommitViewModelTest, TheNewestSelectionIsShownWhicheverLoadEndsFirst) {
    for (const bool olderEndsFirst : {true, false}) {
        SCOPED_TRACE(olderEndsFirst ? "A ends first" : "B ends first");
        World w;
        auto heldA = w.fake->hold(&Protocol::getCommit);
        auto heldB = w.fake->hold(&Protocol::getCommit);
        w.select("A");
        auto loadA = w.model.selectCommit();
        ASSERT_TRUE(heldA.waitUntilEntered());
        w.select("B");
        auto loadB = w.model.selectCommit();
        ASSERT_TRUE(heldB.waitUntilEntered());
        // Until a load ends, the pane keeps what it had.
        EXPECT_EQ(w.shownId(), "none");
        if (olderEndsFirst) {
            heldA.release();
            waitForTask(std::move(loadA));
            EXPECT_EQ(w.shownId(), "none");
            heldB.release();
            waitForTask(std::move(loadB));
        } else {
            heldB.release();
            waitForTask(std::move(loadB));
            heldA.release();
            waitForTask(std::move(loadA));
        }
        EXPECT_EQ(w.shownId(), "B");
        EXPECT_EQ(paths(w.model.filteredFiles()), std::vector<std::string>{"B.txt"});
        EXPECT_EQ(w.alerts.shownCount(), 0);
    }
}

TEST(CommitViewModelTest, ClearingTheSelectionEmptiesAtOnceAndDropsTheLateLoad) {
    World w;
    w.show("A");
    ASSERT_EQ(w.shownId(), "A");
    auto held = w.fake->hold(&Protocol::getCommittedFiles);
    w.select("B");
    auto loadB = w.model.selectCommit();
    ASSERT_TRUE(held.waitUntilEntered());

    w.show(std::nullopt);
    EXPECT_EQ(w.shownId(), "none");
    EXPECT_TRUE(w.model.changedFiles().empty());
    EXPECT_TRUE(w.model.filteredFiles().empty());
    EXPECT_EQ(w.model.lineStats(), (kelvane::LineStats{0, 0}));

    held.release();
    waitForTask(std::move(loadB));
    EXPECT_EQ(w.shownId(), "none");
    EXPECT_TRUE(w.model.filteredFiles().empty());
}

TEST(CommitViewModelTest, AFailedReadAlertsOnceAndKeepsTheShownCommit) {
    struct Case {
        const char* name;
        std::function<void(nemora::testing::FakeGitRepository&)> fail;
    };
    const Case cases[] = {
        {"commit", [](auto& fake) { fake.on(&Protocol::getCommit).throwsOnce(GitError::commitFailed()); }},
        {"files",
         [](auto& fake) { fake.on(&Protocol::getCommittedFiles).throwsOnce(GitError::commitFailed()); }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        World w;
        w.show("A");
        testCase.fail(*w.fake);
        w.show("B");
        EXPECT_EQ(w.alerts.shownCount(), 1);
        EXPECT_EQ(w.shownId(), "A");
        EXPECT_EQ(paths(w.model.filteredFiles()), std::vector<std::string>{"A.txt"});
        EXPECT_FALSE(w.model.lineStatsPending());
        // The next load shows again.
        w.show("C");
        EXPECT_EQ(w.shownId(), "C");
    }
}

// The list does not wait for the line counts, which git can take many times
// longer to give on a large commit.
TEST(CommitViewModelTest, TheListShowsBeforeTheCountsAndANewerSelectionDropsBoth) {
    World w;
    w.show("A");
    auto heldCounts = w.fake->hold(&Protocol::getLineStats);
    w.select("B");
    auto loadB = w.model.selectCommit();
    ASSERT_TRUE(heldCounts.waitUntilEntered());
    ASSERT_TRUE(nemora::testing::processEventsUntil([&] { return w.shownId() == "B"; }));
    EXPECT_EQ(paths(w.model.filteredFiles()), std::vector<std::string>{"B.txt"});
    // A's counts are not B's: they wait hidden.
    EXPECT_TRUE(w.model.lineStatsPending());
    heldCounts.release();
    waitForTask(std::move(loadB));
    EXPECT_FALSE(w.model.lineStatsPending());
    EXPECT_EQ(w.model.lineStats(), (kelvane::LineStats{1, 0}));

    // Superseded while its counts run: C's list and counts, never B's late ones.
    w.fake->on(&Protocol::getLineStats).answers([](const std::optional<std::string>& id) {
        return kelvane::LineStats{id == std::optional<std::string>("C") ? 3 : 2, 0};
    });
    auto heldAgain = w.fake->hold(&Protocol::getLineStats);
    w.select("D");
    auto loadD = w.model.selectCommit();
    ASSERT_TRUE(heldAgain.waitUntilEntered());
    w.show("C");
    heldAgain.release();
    waitForTask(std::move(loadD));
    EXPECT_EQ(w.shownId(), "C");
    EXPECT_EQ(w.model.lineStats(), (kelvane::LineStats{3, 0}));
    EXPECT_FALSE(w.model.lineStatsPending());

    // Counts that fail leave the list of their commit, with one alert.
    w.fake->on(&Protocol::getLineStats).throwsOnce(GitError::diffFailed());
    w.show("E");
    EXPECT_EQ(w.shownId(), "E");
    EXPECT_EQ(w.alerts.shownCount(), 1);
    EXPECT_TRUE(w.model.lineStatsPending());
}

TEST(CommitViewModelTest, FilesSortByPathBytesAndTheFilterIgnoresCaseAndOuterSpaces) {
    World w;
    w.fake->on(&Protocol::getCommittedFiles)
        .returns(filesAt({"src/main.c", "lib/Src/util.c", "lib/main.c", "b.txt", "B.txt", "a.txt"}));
    w.show("A");
    // Upper-case ASCII sorts before lower-case; the engine's order is kept
    // apart. No search text yet: every file is listed.
    EXPECT_EQ(paths(w.model.filteredFiles()),
              (std::vector<std::string>{"B.txt", "a.txt", "b.txt", "lib/Src/util.c", "lib/main.c", "src/main.c"}));
    EXPECT_EQ(w.model.changedFiles()[0].first, "src/main.c");

    const struct {
        const char* query;
        std::vector<std::string> expected;
    } cases[] = {
        {"SRC", {"lib/Src/util.c", "src/main.c"}},
        {" main.c ", {"lib/main.c", "src/main.c"}},
        {"   ", {"B.txt", "a.txt", "b.txt", "lib/Src/util.c", "lib/main.c", "src/main.c"}},
        {"b.TXT", {"B.txt", "b.txt"}},
        {"nothing", {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.query);
        w.model.setFileSearchQuery(QString::fromUtf8(testCase.query));
        EXPECT_EQ(paths(w.model.filteredFiles()), testCase.expected);
    }
    // A new commit's files pass through the filter still set.
    w.model.setFileSearchQuery(QStringLiteral("lib"));
    w.fake->on(&Protocol::getCommittedFiles).returns(filesAt({"lib/x", "y"}));
    w.show("B");
    EXPECT_EQ(paths(w.model.filteredFiles()), std::vector<std::string>{"lib/x"});
}

// git lists a commit's files in byte order, which is taken as it is only
// where it equals the sort by composed paths; the rest is sorted.
TEST(CommitViewModelTest, TheListingIsTakenAsSortedOnlyWhereItSortsSo) {
    const std::string decomposed = "e\xCC\x81.txt";  // "é" decomposed: its key is composed
    const std::string emoji = "\xF0\x9F\x98\x80.txt";
    const std::string notUTF8 = "\xFF.txt";  // sorts as U+FFFD, before the emoji
    const struct {
        const char* name;
        std::vector<std::string> listed;
        std::vector<std::string> sorted;
    } cases[] = {
        {"ascending, case, folders beside files",
         {"A/z.txt", "B.txt", "a b.txt", "a-b/c", "a.txt", "a/b.txt", "a0"},
         {"A/z.txt", "B.txt", "a b.txt", "a-b/c", "a.txt", "a/b.txt", "a0"}},
        {"ascending bytes, a decomposed name", {decomposed, "f.txt", "z.txt"}, {"f.txt", "z.txt", decomposed}},
        {"ascending bytes, a name that is not UTF-8", {emoji, notUTF8}, {notUTF8, emoji}},
        {"tracked, then untracked", {"b.txt", "d.txt", "a.txt", "c.txt"}, {"a.txt", "b.txt", "c.txt", "d.txt"}},
    };
    World w;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        w.fake->on(&Protocol::getCommittedFiles).returns(filesAt(testCase.listed));
        w.show(testCase.name);
        EXPECT_EQ(paths(w.model.filteredFiles()), testCase.sorted);
        EXPECT_EQ(w.model.changedFiles()[0].first, testCase.listed[0]);
    }
    // A rename sorts by its new path and keeps where it came from.
    kelvane::CommittedFiles renamed;
    renamed.insertOrAssign("a.txt", CommittedFile("a.txt", GitChangeType::added()));
    renamed.insertOrAssign("m.txt", CommittedFile("m.txt", GitChangeType::renamed("z.txt")));
    w.fake->on(&Protocol::getCommittedFiles).returns(renamed);
    w.show("renamed");
    EXPECT_EQ(paths(w.model.filteredFiles()), (std::vector<std::string>{"a.txt", "m.txt"}));
    EXPECT_EQ(w.model.filteredFiles()[1].changeType, GitChangeType::renamed("z.txt"));
}

// Names stored decomposed (as some file systems write them) are found by a
// composed query, and the other way round, as sorting already treats them.
TEST(CommitViewModelTest, TheFilterFindsNamesWhateverTheirNormalisation) {
    World w;
    const std::string decomposed = "docs/E\xCC\x81t\xC3\xA9.md";  // "E" + combining acute, then a composed "é"
    const std::string composed = "notes/\xC3\x89t\xC3\xA9.txt";      // "Été" composed
    w.fake->on(&Protocol::getCommittedFiles).returns(filesAt({decomposed, composed, "other.txt"}));
    w.show("A");
    const struct {
        const char* query;
        std::vector<std::string> expected;
    } cases[] = {
        {"\xC3\x89", {decomposed, composed}},            // "É" typed composed
        {"E\xCC\x81", {decomposed, composed}},           // "É" typed decomposed
        {"\xC3\xA9t\xC3\xA9", {decomposed, composed}}, // "été", ignoring case
        {"other", {"other.txt"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.query);
        w.model.setFileSearchQuery(QString::fromUtf8(testCase.query));
        auto found = paths(w.model.filteredFiles());
        std::sort(found.begin(), found.end());
        auto expected = testCase.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected);
    }
    EXPECT_TRUE(CommitViewModel::matches(QString::fromUtf8(decomposed), QString::fromUtf8("\xC3\x89")));
}

TEST(CommitViewModelTest, AStashListsItsOwnFilesAndRestoresByItsCommit) {
    World w;
    const auto now = std::chrono::system_clock::now();
    const std::vector<kelvane::Stash> three{{"s0", 0, "zero", now}, {"s1", 1, "one", now}, {"s2", 2, "two", now}};
    w.fake->on(&Protocol::getStashes).returnsOnce(three).returns({three[0], three[2]});
    waitForTask(w.session.context().stashManager().loadStashes());
    w.fake->on(&Protocol::getStashedFiles).returns(filesAt({"tracked.txt", "untracked.txt"}));

    w.show("s1");
    EXPECT_TRUE(w.model.isStashCommit());
    EXPECT_EQ(w.fake->callCount(&Protocol::getStashedFiles), 1);
    EXPECT_EQ(w.fake->callCount(&Protocol::getCommittedFiles), 0);
    EXPECT_EQ(paths(w.model.filteredFiles()), (std::vector<std::string>{"tracked.txt", "untracked.txt"}));

    waitForTask(w.model.applyStashFile("untracked.txt"));
    waitForTask(w.model.applyStashFiles({"tracked.txt", "untracked.txt"}));
    const auto log = w.fake->callLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "stashRestoreFile(s1, untracked.txt)"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "stashRestoreFiles(s1, [tracked.txt, untracked.txt])"), log.end());

    // Dropped elsewhere and the list reloaded: no longer a stash, nothing
    // applied, and the user hears why.
    waitForTask(w.session.context().stashManager().loadStashes());
    EXPECT_FALSE(w.model.isStashCommit());
    waitForTask(w.model.applyStashFile("tracked.txt"));
    EXPECT_EQ(w.fake->callCount(&Protocol::stashRestoreFile), 1);
    EXPECT_EQ(w.alerts.shownCount(), 1);
}

}  // namespace commit_view_model_tests
