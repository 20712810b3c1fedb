// The remote operations manager over the scripted engine: preconditions,
// records of failed reloads, the clone URL check and the automatic fetch on a
// manual clock.
#include "Core/Managers/RemoteOperationsManager.h"

#include "Core/Managers/RefOperationTracker.h"
#include "Core/Managers/RemoteError.h"
#include <kelvane/GitCommand/GitError.h>
#include "Support/FakeGitHubAuthManager.h"
#include "Support/FakeGitRepository.h"
#include "Support/ManualClock.h"
#include "Support/ManualEvent.h"
#include "Support/RecordingCrashReporter.h"
#include "Support/TaskWait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

namespace remote_operations_manager_tests {

using namespace nemora;
using namespace std::chrono_literals;
using kelvane::GitError;
using Protocol = kelvane::GitRepositoryProtocol;
using nemora::testing::drainEvents;
using nemora::testing::FakeGitHubAuthManager;
using nemora::testing::FakeGitRepository;
using nemora::testing::ManualClock;
using nemora::testing::ManualEvent;
using nemora::testing::processEventsUntil;
using nemora::testing::RecordingCrashReporter;
using nemora::testing::waitForTask;

namespace {

constexpr auto gitHubOrigin = "https://github.com/owner/repo.git";

// A repository folder whose config names `originURL` (none: no origin), over
// the scripted engine.
struct Remote {
    // The members, manager included, are built before this body writes the config, so the tests
    // rely on the origin being looked up when an operation runs, not at construction. A null URL
    // leaves just the [core] section, which is how a test gets a repository without origin.
    explicit Remote(const char* originURL = gitHubOrigin) {
        QDir(folder.path()).mkpath(QStringLiteral(".git"));
        QFile config(folder.filePath(QStringLiteral(".git/config")));
        if (!config.open(QIODevice::WriteOnly)) ADD_FAILURE() << "cannot write the config";
        config.write("[core]\n\tbare = false\n");
        if (originURL) config.write(QByteArray("[remote \"origin\"]\n\turl = ") + originURL + "\n");
    }

    // Destroyed last: a stopped loop ends on a later event-loop turn, which
    // must come before the test ends.
    struct DrainAtEnd {
        // Members are destroyed in reverse order of declaration, so standing first makes this run
        // after the manager and the clock are gone.
        ~DrainAtEnd() { drainEvents(); }
    } drainAtEnd;
    // The order of these members matters: the path is taken from the folder, the engine from the
    // path, and the manager from all that precede it. The manager is also the first to be
    // destroyed, while its collaborators still exist.
    QTemporaryDir folder;
    std::filesystem::path path = folder.path().toStdString();
    // Shared with the manager, so the calls it makes can be counted and scripted from the test.
    std::shared_ptr<FakeGitRepository> fake = std::make_shared<FakeGitRepository>(path);
    FakeGitHubAuthManager signIn;
    RecordingCrashReporter crashes;
    RefOperationTracker tracker;
    ManualClock clock;
    RemoteOperationsManager manager{fake, path, signIn, crashes, tracker, clock};

    std::size_t fetches() const { return fake->callCount(&Protocol::fetch); }
    // The loop sleeps again (its timer is set) and no fetch runs.
    bool settled() const { return !manager.isFetching() && clock.pendingTimerCount() == 1; }
};

using Operation = std::function<QCoro::Task<void>(RemoteOperationsManager&)>;

// An operation paired with the label that SCOPED_TRACE prints when its case fails. It receives the
// manager as an argument, so one table can run against a fresh Remote per case.
struct NamedOperation {
    const char* name;
    Operation run;
};

// The operations that fail with noRemote when there is no origin. Fetch and createAndPush are left
// out because they behave differently there: fetch quietly does nothing, and createAndPush is the
// way to get an origin.
const std::vector<NamedOperation>& originOperations() {
    static const std::vector<NamedOperation> operations = {
        {"push", [](RemoteOperationsManager& m) { return m.push(); }},
        {"push of a named branch", [](RemoteOperationsManager& m) { return m.push(std::string("main")); }},
        {"force push", [](RemoteOperationsManager& m) { return m.forcePush(); }},
        {"pull", [](RemoteOperationsManager& m) { return m.pull(); }},
        {"tag push", [](RemoteOperationsManager& m) { return m.pushTag("v1", false); }},
        {"remote tag deletion", [](RemoteOperationsManager& m) { return m.deleteRemoteTag("v1"); }},
        {"remote branch deletion", [](RemoteOperationsManager& m) { return m.deleteRemoteBranch("origin/topic", std::nullopt); }},
    };
    return operations;
}

// Runs the task to its end and returns the kind of the RemoteError it threw, or nullopt if it
// succeeded. Any other exception passes through and fails the test. The provider is written only
// when a RemoteError was caught.
std::optional<RemoteError::Case> remoteErrorOf(QCoro::Task<void> task, GitAuthProvider* provider = nullptr) {
    try {
        waitForTask(std::move(task));
    } catch (const RemoteError& error) {
        if (provider) *provider = error.provider();
        return error.kind();
    }
    return std::nullopt;
}

// Sums the engine calls that change the remote or the local setup, so 0 means an operation was
// stopped before git and 1 that it made a single such call. Fetches are counted separately by
// Remote::fetches().
std::size_t remoteWrites(const FakeGitRepository& fake) {
    return fake.callCount(&Protocol::push) + fake.callCount(&Protocol::pull) +
           fake.callCount(FakeGitRepository::pushTagOperation) + fake.callCount(&Protocol::deleteRemoteTag) +
           fake.callCount(&Protocol::deleteRemoteBranch) + fake.callCount(&Protocol::addRemote);
}

}  // namespace

TEST(RemoteOperationsManagerTest, RemoteWorkNeedsAnOriginAndNoAccount) {
    // Without an origin nothing reaches git; the provider comes along for the
    // offer to create one.
    for (const NamedOperation& operation : originOperations()) {
        SCOPED_TRACE(std::string("no origin, ") + operation.name);
        Remote remote(nullptr);
        remote.signIn.provider = GitAuthProvider::gitlab;
        // Starts out different from the expected value, so finding gitlab afterwards proves that
        // the error carried it.
        GitAuthProvider provider = GitAuthProvider::github;
        EXPECT_EQ(remoteErrorOf(operation.run(remote.manager), &provider), RemoteError::Case::noRemote);
        EXPECT_EQ(provider, GitAuthProvider::gitlab);
        EXPECT_EQ(remoteWrites(*remote.fake), 0u);
        // A refused precondition must not leave an entry behind, which would block later
        // operations of that kind.
        EXPECT_TRUE(remote.tracker.operations().empty());
    }

    // An origin of any host, or a path, is all it takes: git brings the
    // credentials, signed in or not.
    for (const char* origin : {gitHubOrigin, "https://git.example.org/owner/repo.git", "/srv/git/repo.git"}) {
        for (const NamedOperation& operation : originOperations()) {
            SCOPED_TRACE(std::string(origin) + ", " + operation.name);
            Remote remote(origin);
            remote.signIn.signedIn = false;
            remote.signIn.accountBackend = false;
            EXPECT_EQ(remoteErrorOf(operation.run(remote.manager)), std::nullopt);
            EXPECT_EQ(remoteWrites(*remote.fake), 1u);
        }
        // Fetch is not in the table above, so it gets its own check with a fresh call count.
        Remote remote(origin);
        remote.signIn.signedIn = false;
        waitForTask(remote.manager.fetch());
        EXPECT_EQ(remote.fetches(), 1u);
    }

    // Creating a repository needs the sign-in.
    Remote signedOut(nullptr);
    // This repository has no origin either, yet the expected error is the missing sign-in: for
    // createAndPush a missing origin is no obstacle.
    signedOut.signIn.signedIn = false;
    EXPECT_EQ(remoteErrorOf(signedOut.manager.createAndPush(QStringLiteral("repo"), true)),
              RemoteError::Case::requiresAuthentication);
    // The sign-in is checked before anything is created on the host.
    EXPECT_TRUE(signedOut.signIn.createdNames.isEmpty());

    // Fetching without an origin runs nothing and fails nothing.
    Remote nowhere(nullptr);
    // waitForTask would rethrow a failure here, so returning normally is part of the check.
    waitForTask(nowhere.manager.fetch());
    EXPECT_EQ(nowhere.fetches(), 0u);
}

TEST(RemoteOperationsManagerTest, NoRemoteSaysWhichProviderAndSignInHasNoMessage) {
    const RemoteError noRemote = RemoteError::noRemote(GitAuthProvider::gitlab);
    // An assertion rather than an expectation, because the next lines dereference the optional.
    ASSERT_TRUE(noRemote.errorDescription());
    EXPECT_TRUE(noRemote.errorDescription()->contains(QStringLiteral("GitLab")));
    EXPECT_FALSE(noRemote.errorDescription()->contains(QStringLiteral("errors.")));
    EXPECT_FALSE(RemoteError::requiresAuthentication().errorDescription());
}

TEST(RemoteOperationsManagerTest, AFailedReloadAfterASuccessIsRecordedNotThrown) {
    const struct {
        NamedOperation operation;
        // The operation name expected in the crash record. A force push is recorded as "push", the
        // same as a plain one.
        const char* recorded;
    } cases[] = {
        {{"pull", [](RemoteOperationsManager& m) { return m.pull(); }}, "pull"},
        {{"push", [](RemoteOperationsManager& m) { return m.push(); }}, "push"},
        {{"force push", [](RemoteOperationsManager& m) { return m.forcePush(); }}, "push"},
        {{"tag push", [](RemoteOperationsManager& m) { return m.pushTag("v1", true); }}, "push_tag"},
        {{"remote tag deletion", [](RemoteOperationsManager& m) { return m.deleteRemoteTag("v1"); }},
         "delete_remote_tag"},
        {{"remote branch deletion", [](RemoteOperationsManager& m) { return m.deleteRemoteBranch("origin/x", std::nullopt); }},
         "delete_remote_branch"},
        {{"create and push",
          [](RemoteOperationsManager& m) { return m.createAndPush(QStringLiteral("repo"), false); }},
         "create_remote"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation.name);
        Remote remote;
        // Selects which of the two reload hooks is to be the first that fails.
        const bool isPull = std::string(c.recorded) == "pull";
        // After a pull the refs reload and then the commits; here the second fails.
        remote.manager.setRefreshRefs([isPull]() -> QCoro::Task<void> {
            if (!isPull) throw GitError::refsFailed();
            co_return;
        });
        // This hook throws in every case. For the operations other than pull the refs hook has
        // already failed, so the single record must carry refsFailed; for a pull the refs hook
        // succeeds and logFailed is expected.
        remote.manager.setRefreshCommits([]() -> QCoro::Task<void> {
            throw GitError::logFailed("bad object");
            co_return;
        });
        // The remote operation itself has succeeded by the time the reload fails, and reporting an
        // error would tell the caller that the push or deletion had not happened.
        EXPECT_NO_THROW(waitForTask(c.operation.run(remote.manager)));

        // Must hold before last() is dereferenced, and shows that one failed reload makes one
        // record.
        ASSERT_EQ(remote.crashes.count(), 1u);
        const auto record = *remote.crashes.last();
        EXPECT_EQ(record.errorType, isPull ? QStringLiteral("logFailed") : QStringLiteral("refsFailed"));
        EXPECT_EQ(record.context, (AnalyticsProperties{
                                      {QStringLiteral("area"), AnalyticsValue::string(QStringLiteral("remote_refresh"))},
                                      {QStringLiteral("outcome"),
                                       AnalyticsValue::string(QStringLiteral("post_operation_refresh_failed"))},
                                      {QStringLiteral("operation"), AnalyticsValue::string(QString::fromLatin1(c.recorded))},
                                  }));
    }
}

TEST(RemoteOperationsManagerTest, APushStaysListedThroughItsReloadAndRefusesASecondPush) {
    Remote remote;
    ManualEvent reloadGate;
    bool reloading = false;
    remote.manager.setRefreshRefs([&]() -> QCoro::Task<void> {
        // Set when the reload begins, which is after the engine's push; from here on the push is
        // held by the reload alone.
        reloading = true;
        co_await reloadGate.wait();
    });
    auto first = remote.manager.push();
    ASSERT_TRUE(processEventsUntil([&] { return reloading; }));
    EXPECT_TRUE(remote.manager.isPushing());
    EXPECT_TRUE(remote.manager.isSyncing());

    // The refused push ends normally without an error, so the call count is what shows that it
    // never reached the engine.
    waitForTask(remote.manager.push());
    EXPECT_EQ(remote.fake->callCount(&Protocol::push), 1u);

    // The gate has to open before the first push is waited for, or its reload would never end.
    reloadGate.set();
    waitForTask(std::move(first));
    EXPECT_FALSE(remote.manager.isPushing());
    EXPECT_FALSE(remote.manager.isSyncing());
}

TEST(RemoteOperationsManagerTest, OnlyHttpsCloneURLsOnTheProviderBecomeOrigin) {
    const struct {
        const char* url;
        GitAuthProvider provider;
        bool accepted;
    } cases[] = {
        {"https://github.com/owner/repo.git", GitAuthProvider::github, true},
        {"https://gitlab.com/group/sub/repo.git", GitAuthProvider::gitlab, true},
        {"https://gitlab.com/owner/repo.git", GitAuthProvider::github, false},
        {"ext::sh -c touch% /tmp/owned", GitAuthProvider::github, false},
        {"http://github.com/owner/repo.git", GitAuthProvider::github, false},
        {"git@github.com:owner/repo.git", GitAuthProvider::github, false},
        {"https://github.com.example.org/owner/repo.git", GitAuthProvider::github, false},
        {"https://github.com@example.org/owner/repo.git", GitAuthProvider::github, false},
        {"https://github.com/", GitAuthProvider::github, false},
        {"https://github.com/owner/repo.git\n[core]", GitAuthProvider::github, false},
        {"", GitAuthProvider::github, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RemoteOperationsManager::isAcceptedCloneURL(QString::fromUtf8(c.url), c.provider), c.accepted)
            << c.url;
    }

    // Refused after the repository was created, before git hears of it.
    Remote remote(nullptr);
    // Replaces the address that the fake host returns for the repository it creates.
    remote.signIn.cloneURL = QStringLiteral("ext::sh -c touch% /tmp/owned");
    try {
        waitForTask(remote.manager.createAndPush(QStringLiteral("repo"), true));
        ADD_FAILURE() << "the clone URL was accepted";
    } catch (const RemoteError& error) {
        EXPECT_EQ(error.kind(), RemoteError::Case::unexpectedCloneURL);
        ASSERT_TRUE(error.errorDescription());
        // The message has to say that the repository exists, since the failure comes after its
        // creation and does not undo it.
        EXPECT_TRUE(error.errorDescription()->contains(QStringLiteral("was created on GitHub")));
    }
    EXPECT_EQ(remote.signIn.createdNames, QStringList{QStringLiteral("repo")});
    // Includes addRemote, so the refused address was never handed to the engine.
    EXPECT_EQ(remoteWrites(*remote.fake), 0u);
}

TEST(RemoteOperationsManagerTest, AFetchIsDueOneFullIntervalAfterTheLastOne) {
    Remote remote;
    // A check before any fetch completed fetches.
    waitForTask(remote.manager.fetchIfNeeded());
    EXPECT_EQ(remote.fetches(), 1u);

    // The interval in force without any setting is 300 s. At 299 s nothing is due; one second
    // later the elapsed time equals the interval, and that already counts as due.
    remote.clock.advance(299s);
    waitForTask(remote.manager.fetchIfNeeded());
    EXPECT_EQ(remote.fetches(), 1u);
    remote.clock.advance(1s);
    waitForTask(remote.manager.fetchIfNeeded());
    EXPECT_EQ(remote.fetches(), 2u);

    // The loop's first check comes one full period after its start.
    remote.manager.startAutoFetch();
    // The loop starts at 300 s on the manual clock, the moment of the second fetch, so its first
    // check falls at 600 s and nothing may happen at 599 s.
    remote.clock.advance(299s);
    drainEvents();
    EXPECT_EQ(remote.fetches(), 2u);
    remote.clock.advance(1s);
    // Waiting for settled() matters as much as the count: the loop must have set its next timer
    // before the clock moves again, or the following 300 s would not be measured from here.
    ASSERT_TRUE(processEventsUntil([&] { return remote.fetches() == 3u && remote.settled(); }));
    remote.clock.advance(300s);
    ASSERT_TRUE(processEventsUntil([&] { return remote.fetches() == 4u && remote.settled(); }));
    EXPECT_EQ(remote.crashes.count(), 0u);
}

// Intervals are given in minutes, so 5 means 300 s and 10 means 600 s. Zero sets no timer and also
// turns fetchIfNeeded() into a no-op, even though no fetch has ever completed.
TEST(RemoteOperationsManagerTest, IntervalZeroIsOffAndAChangedIntervalRestartsTheLoop) {
    Remote remote;
    remote.manager.setAutoFetchInterval(0);
    remote.manager.startAutoFetch();
    EXPECT_EQ(remote.clock.pendingTimerCount(), 0u);
    waitForTask(remote.manager.fetchIfNeeded());
    remote.clock.advance(24h);
    drainEvents();
    EXPECT_EQ(remote.fetches(), 0u);

    // No second startAutoFetch() is needed: the loop was started while the interval was zero, and
    // a usable interval sets it going.
    remote.manager.setAutoFetchInterval(5);
    EXPECT_EQ(remote.clock.pendingTimerCount(), 1u);
    // Stops 100 s short of the first check under the old interval.
    remote.clock.advance(200s);
    // The old period is dropped; the new one counts from now (600 s).
    remote.manager.setAutoFetchInterval(10);
    // Gives the replaced loop a turn to end, so that the one timer left belongs to the new period.
    drainEvents();
    EXPECT_EQ(remote.clock.pendingTimerCount(), 1u);
    // Passes the point where the old period would have ended, 100 s after the change, and reaches
    // 500 s of the new 600 s.
    remote.clock.advance(500s);
    // The same value again does not restart it.
    remote.manager.setAutoFetchInterval(10);
    // Now at 599 s. Had setting the same value restarted the loop, the count would stand at 99 s
    // and the fetch expected one second later would not come.
    remote.clock.advance(99s);
    drainEvents();
    EXPECT_EQ(remote.fetches(), 0u);
    remote.clock.advance(1s);
    ASSERT_TRUE(processEventsUntil([&] { return remote.fetches() == 1u && remote.settled(); }));
}

TEST(RemoteOperationsManagerTest, AStoppedLoopNeverFetches) {
    Remote remote;
    remote.manager.startAutoFetch();
    // Stops the loop in the middle of a period, while its timer is pending.
    remote.clock.advance(100s);
    remote.manager.stopAutoFetch();
    // The stopped loop ends on a later event-loop turn, so the timer count is read only after
    // draining.
    drainEvents();
    EXPECT_EQ(remote.clock.pendingTimerCount(), 0u);
    // A day would hold 288 periods of 300 s, so a loop still alive would show itself.
    remote.clock.advance(24h);
    drainEvents();
    EXPECT_EQ(remote.fetches(), 0u);
}

TEST(RemoteOperationsManagerTest, AFailedAutomaticFetchIsRecordedAndRetriedAtTheNextCheck) {
    Remote remote;
    // Only the first fetch fails; later ones succeed, which lets the retry at the end go through.
    remote.fake->on(&Protocol::fetch).throwsOnce(GitError::fetchFailed());
    remote.manager.startAutoFetch();
    remote.clock.advance(300s);
    // One record together with settled() shows that the failure did not end the loop: it has set a
    // timer for its next check.
    ASSERT_TRUE(processEventsUntil([&] { return remote.crashes.count() == 1u && remote.settled(); }));
    const auto record = *remote.crashes.last();
    EXPECT_EQ(record.errorType, QStringLiteral("fetchFailed"));
    // The outcome differs from that of a reload failing after a user's operation, which is
    // recorded as post_operation_refresh_failed, so the two can be told apart.
    EXPECT_EQ(record.context, (AnalyticsProperties{
                                  {QStringLiteral("area"), AnalyticsValue::string(QStringLiteral("remote_refresh"))},
                                  {QStringLiteral("outcome"),
                                   AnalyticsValue::string(QStringLiteral("background_refresh_failed"))},
                                  {QStringLiteral("operation"), AnalyticsValue::string(QStringLiteral("fetch"))},
                              }));

    // The failure left no fetch date: the next check fetches at once.
    waitForTask(remote.manager.fetchIfNeeded());
    // The count includes the failed attempt. The clock has not moved since, so a failure treated
    // like a completed fetch would have left this at 1.
    EXPECT_EQ(remote.fetches(), 2u);
    EXPECT_EQ(remote.crashes.count(), 1u);
}

}  // namespace remote_operations_manager_tests
