// Repositories whose origin accepts and never answers, over real git: closed
// sessions leave no git behind, local work never waits on the network, and
// a stalled run ends, said to the user only when the user started it.
#include "Core/Git/RepositorySession.h"

#include "Core/Git/RepositoryActions.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Managers/RemoteOperationsManager.h"
#include "Core/Services/Analytics/AnalyticsSource.h"
#include "Core/Services/Settings/AppSettings.h"
#include "Core/Services/UserDefaults.h"
#include "Core/Utilities/DetachedTask.h"
#include "Support/GitFixture.h"
#include "Support/SessionReporters.h"
#include "Support/SessionShell.h"
#include "Support/SilentRemote.h"
#include "Support/TaskWait.h"

#include <kelvane/GitCommand/CommandRunner.h>
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

namespace repository_session_silent_remote_tests {

using namespace nemora;
using namespace std::chrono_literals;
using kelvane::testing::GitFixture;
using kelvane::testing::SilentRemote;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;
namespace fs = std::filesystem;

namespace {

// Processes working in `folder`: git runs there, and so does what it starts.
int processesIn(const fs::path& folder) {
    const fs::path wanted = fs::canonical(folder);
    int count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const fs::path cwd = fs::read_symlink(entry.path() / "cwd", error);
        if (!error && cwd == wanted) ++count;
    }
    return count;
}

QCoro::Task<void> noteEnd(QCoro::Task<bool> task, bool& ended) {
    co_await std::move(task);
    ended = true;
}

struct World : nemora::testing::SessionReporters {
    QTemporaryDir scratch;
    UserDefaults defaults{scratch.filePath(QStringLiteral("defaults.json"))};
    AppSettings settings{defaults};
    SilentRemote remote;
    GitFixture fixture;

    World() {
        fixture.commitFile("f.txt", "one\n", "first");
        fixture.gitOK({"remote", "add", "origin", remote.url()});
        fixture.gitOK({"config", "branch.main.remote", "origin"});
        fixture.gitOK({"config", "branch.main.merge", "refs/heads/main"});
    }

    // A session over the engine as the application builds it, but with runs
    // on the remote ending after `stallBound`.
    std::unique_ptr<RepositorySession> session(std::chrono::seconds stallBound) {
        auto runner = std::make_shared<kelvane::CommandRunner>(fixture.repo(),
                                                               kelvane::CommandRunner::GitLookup::standard(), stallBound);
        auto engine = std::make_shared<kelvane::GitRepository>(fixture.repo(), std::make_shared<kelvane::ObjectCache>(),
                                                               runner, runner);
        return std::make_unique<RepositorySession>(
            std::make_unique<RepositoryContext>(engine, fixture.repo(), auth, crashes, clock), alerts, analytics,
            crashes, [] {}, clock);
    }
};

}  // namespace

TEST(RepositorySessionSilentRemoteTest, ClosedOpensLeaveNoGitWaitingAndLocalWorkGoesOn) {
    World w;
    w.settings.setAutoFetchInterval(5);
    nemora::testing::SessionShell shell(w.settings, w.alerts, w.analytics, w.crashes, w.clock);
    // Each open starts the automatic fetch and the tag lookup; each close
    // must end both, well before the remote's stall bound would.
    for (int open = 0; open < 20; ++open) {
        waitForTask(shell.open(std::make_unique<RepositoryContext>(w.fixture.repo(), w.auth, w.crashes)), 60s);
    }
    ASSERT_TRUE(SilentRemote::waitUntil([&] { return w.remote.open() >= 1; }, 30s)) << "no git reached the remote";

    GitFixture local;
    local.commitFile("a.txt", "one\n", "first");
    local.write("a.txt", "two\n");
    waitForTask(shell.open(std::make_unique<RepositoryContext>(local.repo(), w.auth, w.crashes)), 30s);
    EXPECT_TRUE(waitForTask(shell.current()->actions().stageFile("a.txt", AnalyticsSource::button), 30s));
    EXPECT_EQ(local.gitOK({"diff", "--cached", "--name-only"}), "a.txt\n");

    EXPECT_TRUE(SilentRemote::waitUntil([&] { return w.remote.open() == 0; }, 10s)) << w.remote.open() << " still open";
    EXPECT_TRUE(SilentRemote::waitUntil([&] { return processesIn(w.fixture.repo()) == 0; }, 10s))
        << processesIn(w.fixture.repo()) << " processes still in the repository";
    EXPECT_EQ(w.alerts.shownCount(), 0) << w.alerts.messages().join(QStringLiteral("\n")).toStdString();
}

TEST(RepositorySessionSilentRemoteTest, AStalledFetchIsToldOnlyWhenTheUserStartedIt) {
    World w;
    auto session = w.session(1s);
    auto& remote = session->context().remoteOperationsManager();

    // Nobody watches the automatic fetch: it ends without a word.
    waitForTask(remote.fetchIfNeeded(), 30s);
    EXPECT_FALSE(remote.isFetching());
    EXPECT_EQ(w.alerts.shownCount(), 0);

    EXPECT_FALSE(waitForTask(session->actions().fetch(AnalyticsSource::button), 30s));
    EXPECT_FALSE(remote.isFetching()) << "the spinner would go on";
    ASSERT_EQ(w.alerts.shownCount(), 1);
    EXPECT_TRUE(w.alerts.messages().front().startsWith(QStringLiteral("The remote stopped answering.")))
        << w.alerts.messages().front().toStdString();
    EXPECT_GE(w.remote.accepted(), 2);
}

// Pulling takes the repository's write lock only once the remote has
// answered: the user stages beside a pull that waits.
TEST(RepositorySessionSilentRemoteTest, StagingGoesThroughWhileAPullWaitsOnTheRemote) {
    World w;
    auto session = w.session(10s);
    waitForTask(session->context().loadInitialData(100), 30s);
    // The tag lookup the load began is not what this test waits on.
    session->context().cancelBackgroundWork();
    ASSERT_TRUE(SilentRemote::waitUntil([&] { return w.remote.open() == 0; }, 10s));
    w.fixture.write("g.txt", "new\n");

    bool pulled = false;
    startDetached(noteEnd(session->actions().pull(AnalyticsSource::button), pulled), logUnexpectedFailure);
    ASSERT_TRUE(processEventsUntil([&] { return w.remote.open() == 1; }, 30s));

    EXPECT_TRUE(waitForTask(session->actions().stageFile("g.txt", AnalyticsSource::button), 8s));
    EXPECT_FALSE(pulled) << "the stage waited for the pull";
    EXPECT_EQ(w.fixture.gitOK({"diff", "--cached", "--name-only"}), "g.txt\n");

    // The pull itself ends at the stall bound, saying why.
    ASSERT_TRUE(processEventsUntil([&] { return pulled; }, 30s));
    ASSERT_EQ(w.alerts.shownCount(), 1);
    EXPECT_TRUE(w.alerts.messages().front().startsWith(QStringLiteral("The remote stopped answering.")));
}

}  // namespace repository_session_silent_remote_tests
