// A repository folder renamed or deleted while it is open: the session says
// so as soon as the watcher sees its top go, acts on nothing (no git runs in
// the folder's new place, nothing is written at the old path) and picks up
// again once the folder is back.
#include "Core/Git/RepositoryActions.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Git/RepositoryWatcher.h"
#include "Core/Managers/WorkingTreeManager.h"
#include <kelvane/GitCommand/GitError.h>
#include "Support/GitFixture.h"
#include "Support/OpenRepositorySession.h"
#include "Support/TaskWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace repository_folder_gone_tests {

using namespace nemora;
using kelvane::GitError;
using kelvane::testing::GitFixture;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;
using namespace std::chrono_literals;

namespace fs = std::filesystem;

namespace {

// The folder watcher batches what changed by its latency; its top going away
// is told at once, so the latency bounds the wait (with room for a loaded
// machine).
constexpr auto watcherDelay = RepositoryWatcher::defaultLatency + Clock::Duration(500);

using Open = nemora::testing::OpenRepositorySession;

bool allSayGone(const QStringList& messages) {
    return !messages.isEmpty() && std::all_of(messages.begin(), messages.end(), [](const QString& message) {
        return message.contains(QStringLiteral("is gone")) && !message.contains(QStringLiteral("launching"));
    });
}

}  // namespace

TEST(RepositoryFolderGoneTest, ARenamedFolderIsNoticedAndNothingActsInItsNewPlaceUntilItIsBack) {
    GitFixture git;
    git.commitFile("README", "hello\n", "initial");
    Open open(git.repo());
    waitForTask(open.session.start(300, 0));
    const std::string head = git.head();

    const fs::path moved = git.root() / "moved";
    fs::rename(git.repo(), moved);
    // Within the watcher's delay, with nothing asked of git.
    ASSERT_TRUE(processEventsUntil([&] { return !open.alerts.messages().isEmpty(); },
                                   watcherDelay));
    EXPECT_TRUE(open.session.uiState().folderMissing());
    EXPECT_TRUE(allSayGone(open.alerts.messages())) << open.alerts.messages().join(" | ").toStdString();
    EXPECT_EQ(open.alerts.errorsOf<GitError>().front().kind(), GitError::Case::repositoryFolderMissing);

    // Every action is refused with the same words; the folder in its new
    // place is left exactly as it was, and nothing appears at the old path.
    std::ofstream(moved / "new.txt") << "new\n";
    auto& actions = open.session.actions();
    EXPECT_FALSE(waitForTask(actions.stageFile("new.txt", AnalyticsSource::button)));
    EXPECT_FALSE(waitForTask(actions.stageAllFiles(AnalyticsSource::button)));
    EXPECT_FALSE(waitForTask(actions.commit("elsewhere", AnalyticsSource::button)));
    EXPECT_FALSE(waitForTask(actions.createTag("v1", "HEAD", std::nullopt, AnalyticsSource::button)));
    EXPECT_FALSE(waitForTask(actions.discardAllFiles(AnalyticsSource::button)));
    EXPECT_TRUE(allSayGone(open.alerts.messages())) << open.alerts.messages().join(" | ").toStdString();
    EXPECT_EQ(git.gitIn(moved, {"status", "--porcelain"}).out, "?? new.txt\n");
    EXPECT_EQ(git.gitIn(moved, {"rev-parse", "HEAD"}).out, head + "\n");
    EXPECT_EQ(git.gitIn(moved, {"tag"}).out, "");
    EXPECT_FALSE(fs::exists(git.repo()));

    // Back under its name: watched and acted on again.
    fs::rename(moved, git.repo());
    ASSERT_TRUE(processEventsUntil([&] { return !open.session.uiState().folderMissing(); }, 10s));
    ASSERT_TRUE(processEventsUntil([&] {
        const auto& unstaged = open.session.context().workingTreeManager().unstaged();
        return std::any_of(unstaged.begin(), unstaged.end(), [](const auto& f) { return f.path() == "new.txt"; });
    }));
    EXPECT_TRUE(waitForTask(actions.stageFile("new.txt", AnalyticsSource::button)));
    EXPECT_EQ(git.git({"status", "--porcelain"}).out, "A  new.txt\n");
}

TEST(RepositoryFolderGoneTest, ADeletedFolderIsNoticedToo) {
    GitFixture git;
    git.commitFile("README", "hello\n", "initial");
    Open open(git.repo());
    waitForTask(open.session.start(300, 0));

    fs::remove_all(git.repo());
    ASSERT_TRUE(processEventsUntil([&] { return open.session.uiState().folderMissing(); },
                                   watcherDelay));
    EXPECT_TRUE(allSayGone(open.alerts.messages())) << open.alerts.messages().join(" | ").toStdString();
    EXPECT_FALSE(waitForTask(open.session.actions().fetch(AnalyticsSource::button)));
    EXPECT_TRUE(allSayGone(open.alerts.messages())) << open.alerts.messages().join(" | ").toStdString();
    EXPECT_FALSE(fs::exists(git.repo()));
}

}  // namespace repository_folder_gone_tests
