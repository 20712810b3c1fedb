// The repository session over the scripted engine and a manual clock, with
// the tests playing the shell: start order, failed and superseded opens, the
// working tree's change flag, shutdown, and the automatic fetch following
// activation and the interval setting.
#include "Core/Git/RepositorySession.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositoryEventRouter.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Git/RepositoryWatcher.h"
#include "Core/Git/WorkingTreeWatcher.h"
#include "Core/Managers/RefManager.h"
#include "Core/Managers/RemoteOperationsManager.h"
#include "Core/Services/AppActivationMonitor.h"
#include "Core/Services/Authentication/SignInPrompt.h"
#include "Core/Services/Hosting/AuthenticationRequesting.h"
#include "Core/Services/Settings/AppSettings.h"
#include "Core/Services/UserDefaults.h"
#include "Core/Utilities/BlockingCall.h"
#include "Core/Utilities/DetachedTask.h"
#include <kelvane/GitCommand/GitError.h>
#include "Support/FakeGitRepository.h"
#include "Support/SessionReporters.h"
#include "Support/SessionShell.h"
#include "Support/TaskWait.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace repository_session_tests {

using namespace nemora;
using namespace std::chrono_literals;
using kelvane::ConflictOperation;
using kelvane::GitChangeType;
using kelvane::GitError;
using kelvane::WorkingTreeFile;
using Protocol = kelvane::GitRepositoryProtocol;
using nemora::testing::drainEvents;
using nemora::testing::FakeGitRepository;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;

namespace {

kelvane::WorkingTreeStatus statusOf(const std::vector<std::string>& modified) {
    kelvane::WorkingTreeStatus::Files files;
    for (const auto& path : modified) {
        files.insertOrAssign(path, WorkingTreeFile(path, std::nullopt, GitChangeType::modified()));
    }
    return kelvane::WorkingTreeStatus(std::move(files));
}

// Whether a task started with run() ended, and how.
struct Run {
    bool done = false;
    std::exception_ptr error;
};

QCoro::Task<void> observe(QCoro::Task<void> task, std::shared_ptr<Run> run) {
    try {
        co_await std::move(task);
    } catch (...) {
        run->error = std::current_exception();
    }
    run->done = true;
}

std::shared_ptr<Run> run(QCoro::Task<void> task) {
    auto state = std::make_shared<Run>();
    startDetached(observe(std::move(task), state), [](std::exception_ptr) {});
    return state;
}

// One repository folder with a GitHub origin, over the scripted engine.
struct Repository {
    Repository() {
        QDir(folder.path()).mkpath(QStringLiteral(".git"));
        QFile config(folder.filePath(QStringLiteral(".git/config")));
        if (!config.open(QIODevice::WriteOnly)) ADD_FAILURE() << "cannot write the config";
        config.write("[remote \"origin\"]\n\turl = https://github.com/owner/repo.git\n");
    }

    QTemporaryDir folder;
    std::filesystem::path path = folder.path().toStdString();
    std::shared_ptr<FakeGitRepository> fake = std::make_shared<FakeGitRepository>(path);
};

// Its queued events run last: stopped loops end on a later event-loop turn.
struct World : nemora::testing::SessionReporters {
    QTemporaryDir scratch;
    UserDefaults defaults{scratch.filePath(QStringLiteral("defaults.json"))};
    AppSettings settings{defaults};
    Repository repository;

    std::unique_ptr<RepositoryContext> context(Repository& r) {
        return std::make_unique<RepositoryContext>(r.fake, r.path, auth, crashes, clock);
    }
    std::unique_ptr<RepositorySession> session(Repository& r, std::function<void()> onNeedsAuth = {}) {
        return std::make_unique<RepositorySession>(context(r), alerts, analytics, crashes, std::move(onNeedsAuth),
                                                   clock);
    }

    std::size_t fetches() const { return repository.fake->callCount(&Protocol::fetch); }

    // The has_changes values reported, in order.
    std::vector<bool> dirtyReports() const {
        std::vector<bool> values;
        for (const auto& event : analytics.events()) {
            if (event.name != QStringLiteral("working_tree_dirty_changed")) continue;
            values.push_back(event.properties.value(QStringLiteral("has_changes"))->primitiveValue().toBool());
        }
        return values;
    }

    void workingTree(const std::vector<std::string>& modified, std::optional<ConflictOperation> operation = {}) {
        repository.fake->on(&Protocol::getWorkingTreeStatus).returns(statusOf(modified));
        repository.fake->on(&Protocol::conflictOperation).returns(operation);
    }
};

// Nothing the session may start is running.
void expectNothingRunning(const RepositorySession& session, const World& w, const Repository& r) {
    drainEvents();  // a stopped loop lets go of its timer on a later turn
    EXPECT_EQ(session.workingTreeWatcher(), nullptr);
    EXPECT_EQ(w.clock.pendingTimerCount(), 0u) << "an automatic-fetch timer or a watcher's wait";
    EXPECT_TRUE(processEventsUntil([&] { return r.fake->eventStreamCount() == 0; }, 2s)) << "events still read";
}

}  // namespace

TEST(RepositorySessionTest, StartLoadsFirstThenReportsFetchesRoutesObservesAndWatches) {
    World w;
    auto session = w.session(w.repository);
    // Built: nothing loaded, observed or started.
    drainEvents();
    EXPECT_TRUE(w.repository.fake->calls().empty());
    EXPECT_EQ(w.repository.fake->eventStreamCount(), 0u) << "no events read";

    w.workingTree({"a.txt"});
    auto held = w.repository.fake->hold(&Protocol::getWorkingTreeStatus);
    auto started = run(session->start(100, 5));
    ASSERT_TRUE(held.waitUntilEntered());
    drainEvents();
    // While the initial load runs, nothing else has begun.
    EXPECT_TRUE(w.dirtyReports().empty());
    EXPECT_EQ(w.fetches(), 0u);
    expectNothingRunning(*session, w, w.repository);
    EXPECT_EQ(w.repository.fake->callCount(&Protocol::getRemoteTagNames), 0u) << "no tag-name load yet";

    held.release(statusOf({"a.txt"}));
    ASSERT_TRUE(processEventsUntil([&] { return started->done; }));
    ASSERT_FALSE(started->error);
    EXPECT_EQ(w.dirtyReports(), std::vector<bool>{true});
    ASSERT_GT(w.repository.fake->eventStreamCount(), 0u) << "the router reads the engine's events";
    ASSERT_NE(session->workingTreeWatcher(), nullptr);
    EXPECT_EQ(session->context().remoteOperationsManager().autoFetchInterval(), 5);

    // The check right after start fetches (none was made yet), after every
    // read of the initial load.
    ASSERT_TRUE(processEventsUntil([&] { return w.fetches() == 1u && !session->context().isFetching(); }));
    const auto log = w.repository.fake->callLog();
    const auto fetchAt = std::find_if(log.begin(), log.end(), [](const auto& c) { return c.rfind("fetch(", 0) == 0; });
    for (const char* read : {"getAllCommits", "getStashes", "getRefs", "getHEAD", "getWorkingTreeStatus"}) {
        const auto at = std::find_if(log.begin(), log.end(), [&](const auto& c) { return c.rfind(read, 0) == 0; });
        ASSERT_NE(at, log.end()) << read;
        EXPECT_LT(at, fetchAt) << read;
    }
    // The timer runs: one period later the next check, which is due by then.
    w.clock.advance(5min);
    EXPECT_TRUE(processEventsUntil([&] { return w.fetches() == 2u; }));

    // The router reads the engine's events.
    w.repository.fake->clearCalls();
    w.repository.fake->sendEvent(kelvane::GitEvent{kelvane::GitEvent::BranchChanged{"main"}});
    EXPECT_TRUE(w.repository.fake->waitForCall(&Protocol::getRefs));
    session->shutdown();
}

TEST(RepositorySessionTest, AFailedStartRethrowsAndLeavesNothingRunning) {
    struct Case {
        const char* name;
        std::function<void(FakeGitRepository&)> script;
    };
    const std::vector<Case> cases = {
        {"not a repository", [](FakeGitRepository& f) { f.on(&Protocol::getAllCommits).throws(GitError::notARepository()); }},
        {"unreadable status",
         [](FakeGitRepository& f) { f.on(&Protocol::getWorkingTreeStatus).throws(GitError::notARepository()); }},
        {"unreadable refs", [](FakeGitRepository& f) { f.on(&Protocol::getRefs).throws(GitError::logFailed("refs")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        c.script(*w.repository.fake);
        auto session = w.session(w.repository);
        EXPECT_THROW(waitForTask(session->start(100, 5)), GitError);
        drainEvents();
        expectNothingRunning(*session, w, w.repository);
        EXPECT_TRUE(w.dirtyReports().empty());
        // No fetch check, now or later; no event is routed.
        w.clock.advance(1h);
        w.repository.fake->clearCalls();
        w.repository.fake->sendEvent(kelvane::GitEvent{kelvane::GitEvent::Committed{"c1"}});
        drainEvents();
        EXPECT_EQ(w.fetches(), 0u);
        EXPECT_TRUE(w.repository.fake->calls().empty());
    }
}

TEST(RepositorySessionTest, EachChangeOfTheChangeFlagIsReportedOnce) {
    World w;
    w.workingTree({});
    auto session = w.session(w.repository);
    waitForTask(session->start(100, 0));
    EXPECT_EQ(w.dirtyReports(), std::vector<bool>{false});

    struct Step {
        std::vector<std::string> modified;
        std::vector<bool> reports;
    };
    const std::vector<Step> steps = {
        {{"a.txt"}, {false, true}},
        {{"a.txt", "b.txt"}, {false, true}},  // still dirty: no change
        {{}, {false, true, false}},
        {{}, {false, true, false}},
        {{"c.txt"}, {false, true, false, true}},
    };
    for (const auto& step : steps) {
        w.workingTree(step.modified);
        waitForTask(session->context().refreshWorkingTree());
        drainEvents();
        EXPECT_EQ(w.dirtyReports(), step.reports);
    }
    session->shutdown();
}

TEST(RepositorySessionTest, ACleanTreeHidesTheWorkingTreeViewOnlyWithNoOperationInProgress) {
    struct Case {
        const char* name;
        std::optional<ConflictOperation> operation;
        bool staysShown;
    };
    const std::vector<Case> cases = {
        {"nothing in progress", std::nullopt, false},
        {"rebase stopped", ConflictOperation::rebase, true},
        {"merge stopped", ConflictOperation::merge, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.workingTree({"a.txt"}, c.operation);
        auto session = w.session(w.repository);
        waitForTask(session->start(100, 0));
        session->uiState().setShowWorkingTreeView(true);

        w.workingTree({}, c.operation);
        waitForTask(session->context().refreshWorkingTree());
        drainEvents();
        EXPECT_EQ(session->uiState().showWorkingTreeView(), c.staysShown);
        EXPECT_EQ(w.dirtyReports(), (std::vector<bool>{true, false}));

        // Dirty again: only reported, the view is not brought back.
        w.workingTree({"b.txt"}, c.operation);
        waitForTask(session->context().refreshWorkingTree());
        drainEvents();
        EXPECT_EQ(session->uiState().showWorkingTreeView(), c.staysShown);
        EXPECT_EQ(w.dirtyReports(), (std::vector<bool>{true, false, true}));
        session->shutdown();
    }
}

TEST(RepositorySessionTest, ShutdownStopsWhatStartBeganAndASecondOneChangesNothing) {
    World w;
    auto session = w.session(w.repository);
    // The tag-name load of the initial load stays in the engine.
    auto tagNames = w.repository.fake->hold(&Protocol::getRemoteTagNames);
    waitForTask(session->start(100, 5));
    ASSERT_TRUE(tagNames.waitUntilEntered());
    ASSERT_TRUE(processEventsUntil([&] { return w.fetches() == 1u && !session->context().isFetching(); }));

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first shutdown" : "second shutdown");
        session->shutdown();
        expectNothingRunning(*session, w, w.repository);
    }
    // The tag-name load was cancelled: git's late answer is dropped.
    tagNames.release({"v1"});
    blockingCallPool().waitForDone();
    drainEvents();
    EXPECT_FALSE(session->context().refManager().hasRemoteTag("v1"));
    // No routing, no timer, no watcher: an hour and an engine event later,
    // the engine saw nothing more.
    w.repository.fake->clearCalls();
    w.repository.fake->sendEvent(kelvane::GitEvent{kelvane::GitEvent::Committed{"c1"}});
    w.clock.advance(1h);
    drainEvents();
    EXPECT_TRUE(w.repository.fake->calls().empty());
    // A closed session is not woken by activation.
    session->resumeAutoFetch(5);
    session->updateAutoFetchInterval(7);
    drainEvents();
    EXPECT_EQ(w.clock.pendingTimerCount(), 0u);
    EXPECT_EQ(w.fetches(), 0u);
    EXPECT_EQ(w.alerts.shownCount(), 0);
}

TEST(RepositorySessionTest, AShutdownDuringTheInitialLoadStartsNothing) {
    World w;
    auto session = w.session(w.repository);
    auto held = w.repository.fake->hold(&Protocol::getWorkingTreeStatus);
    auto started = run(session->start(100, 5));
    ASSERT_TRUE(held.waitUntilEntered());
    session->shutdown();
    held.release(statusOf({}));
    ASSERT_TRUE(processEventsUntil([&] { return started->done; }));
    EXPECT_TRUE(isCancellation(started->error));
    drainEvents();
    expectNothingRunning(*session, w, w.repository);
    EXPECT_TRUE(w.dirtyReports().empty());
}

TEST(RepositorySessionTest, TheSignInRequesterCallsTheShellsHandler) {
    World w;
    int requests = 0;
    auto session = w.session(w.repository, [&] { ++requests; });
    session->authenticationRequester().requestAuthentication(AuthenticationRequestSource::repositoryAction);
    session->authenticationRequester().requestAuthentication(AuthenticationRequestSource::commitMessageGeneration);
    EXPECT_EQ(requests, 2);
}

// The shell's part: opens, where the newest wins.

TEST(RepositorySessionShellTest, ANewerOpenWinsAndTheOlderSessionIsShutDown) {
    World w;
    Repository second;
    nemora::testing::SessionShell shell(w.settings, w.alerts, w.analytics, w.crashes, w.clock);

    // The first open is still loading when the second one completes.
    auto held = w.repository.fake->hold(&Protocol::getWorkingTreeStatus);
    auto first = run(shell.open(w.context(w.repository)));
    ASSERT_TRUE(held.waitUntilEntered());
    waitForTask(shell.open(w.context(second)));
    ASSERT_NE(shell.current(), nullptr);
    EXPECT_EQ(shell.current()->context().repository(), second.fake);

    held.release(statusOf({}));
    ASSERT_TRUE(processEventsUntil([&] { return first->done; }));
    EXPECT_FALSE(first->error);
    // The superseded session started, then was shut down; the current one runs.
    ASSERT_EQ(shell.superseded.size(), 1u);
    EXPECT_EQ(shell.superseded.front()->context().repository(), w.repository.fake);
    EXPECT_TRUE(processEventsUntil([&] { return w.repository.fake->eventStreamCount() == 0; })) << "still routed";
    EXPECT_EQ(shell.superseded.front()->workingTreeWatcher(), nullptr);
    EXPECT_EQ(shell.current()->context().repository(), second.fake);
    EXPECT_GT(second.fake->eventStreamCount(), 0u) << "the current session routes";

    // Opening another repository replaces the current session.
    Repository third;
    waitForTask(shell.open(w.context(third)));
    ASSERT_EQ(shell.replaced.size(), 1u);
    EXPECT_TRUE(processEventsUntil([&] { return second.fake->eventStreamCount() == 0; })) << "still routed";
    EXPECT_EQ(shell.replaced.front()->workingTreeWatcher(), nullptr);
    EXPECT_EQ(shell.current()->context().repository(), third.fake);

    // A failed open leaves the current session as it was.
    Repository broken;
    broken.fake->on(&Protocol::getAllCommits).throws(GitError::notARepository());
    EXPECT_THROW(waitForTask(shell.open(w.context(broken))), GitError);
    EXPECT_EQ(shell.current()->context().repository(), third.fake);
    EXPECT_GT(third.fake->eventStreamCount(), 0u) << "the current session still routes";
    EXPECT_EQ(shell.replaced.size(), 1u);

    // The session's sign-in requests reach the shell.
    shell.current()->authenticationRequester().requestAuthentication(AuthenticationRequestSource::repositoryAction);
    EXPECT_EQ(shell.signInRequests, 1);
}

TEST(RepositorySessionShellTest, ActivationAndTheIntervalSettingDriveTheAutomaticFetch) {
    World w;
    w.settings.setAutoFetchInterval(5);
    nemora::testing::SessionShell shell(w.settings, w.alerts, w.analytics, w.crashes, w.clock);
    waitForTask(shell.open(w.context(w.repository)));
    auto* session = shell.current();
    ASSERT_NE(session, nullptr);
    const auto fetched = [&](std::size_t count) {
        drainEvents();
        return processEventsUntil([&] { return w.fetches() >= count && !session->context().isFetching(); }, 5s) &&
               w.fetches() == count;
    };
    const auto resign = [] { emit qApp->applicationStateChanged(Qt::ApplicationInactive); };
    const auto activate = [] { emit qApp->applicationStateChanged(Qt::ApplicationActive); };
    activate();  // the monitor may have been left inactive by another test
    ASSERT_TRUE(AppActivationMonitor::shared().isActive());
    EXPECT_TRUE(fetched(1)) << "the check right after start";

    // Resigning active stops the timer: no fetch however long.
    resign();
    drainEvents();
    EXPECT_EQ(w.clock.pendingTimerCount(), 0u);
    w.clock.advance(1h);
    EXPECT_TRUE(fetched(1));

    // Becoming active again restarts it and checks at once (due by now).
    activate();
    EXPECT_TRUE(fetched(2));
    EXPECT_EQ(w.clock.pendingTimerCount(), 1u);
    // Again right away: the check finds nothing due, and the period restarts.
    w.clock.advance(3min);
    resign();
    activate();
    EXPECT_TRUE(fetched(2));
    w.clock.advance(4min);  // 7 min after the fetch, 4 after the restart
    EXPECT_TRUE(fetched(2));
    w.clock.advance(1min);
    EXPECT_TRUE(fetched(3));

    // The same interval again: nothing, not even a check of a due fetch.
    resign();
    w.clock.advance(20min);
    activate();
    EXPECT_TRUE(fetched(4));
    resign();
    w.clock.advance(20min);
    w.settings.setAutoFetchInterval(5);
    EXPECT_TRUE(fetched(4));
    EXPECT_EQ(w.clock.pendingTimerCount(), 0u) << "the timer stays stopped";
    // A changed one is stored, restarts the timer and checks.
    w.settings.setAutoFetchInterval(15);
    EXPECT_EQ(session->context().remoteOperationsManager().autoFetchInterval(), 15);
    EXPECT_TRUE(fetched(5));
    EXPECT_EQ(w.clock.pendingTimerCount(), 1u);
    w.clock.advance(15min);
    EXPECT_TRUE(fetched(6));

    // Off: no timer, and the check does nothing.
    w.settings.setAutoFetchInterval(0);
    drainEvents();
    EXPECT_EQ(w.clock.pendingTimerCount(), 0u);
    w.clock.advance(1h);
    activate();
    EXPECT_TRUE(fetched(6));
    resign();
    activate();
    EXPECT_TRUE(fetched(6));
    EXPECT_EQ(w.clock.pendingTimerCount(), 0u);
    EXPECT_EQ(w.crashes.count(), 0u);
}

TEST(RepositorySessionShellTest, StartWithTheIntervalOffRunsNoTimerAndNoFetch) {
    World w;
    w.settings.setAutoFetchInterval(0);
    nemora::testing::SessionShell shell(w.settings, w.alerts, w.analytics, w.crashes, w.clock);
    waitForTask(shell.open(w.context(w.repository)));
    drainEvents();
    EXPECT_EQ(w.clock.pendingTimerCount(), 0u);
    w.clock.advance(24h);
    drainEvents();
    EXPECT_EQ(w.fetches(), 0u);
}

TEST(RepositorySessionTest, RefWritesReloadHistoryOnlyWhenTheRefsReadDifferFromTheShownOnes) {
    struct Case {
        const char* name;
        bool refsMoved;
    };
    // Right after an event of the window either way: what was read decides,
    // not when.
    const std::vector<Case> cases = {
        {"the window's own move, shown already", false},
        {"git in a terminal", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        auto& fake = *w.repository.fake;
        QDir(w.repository.folder.path()).mkpath(QStringLiteral(".git/refs/heads"));
        auto session = w.session(w.repository);
        waitForTask(session->start(100, 0));
        drainEvents();
        fake.clearCalls();

        fake.sendEvent(kelvane::GitEvent{kelvane::GitEvent::FileStaged{"a.txt"}});
        // Events are read in order: the stash list a dropped stash reloads
        // shows the staging was read before it.
        fake.sendEvent(kelvane::GitEvent{kelvane::GitEvent::StashDropped{"stash@{0}"}});
        ASSERT_TRUE(fake.waitForCall(&Protocol::getStashes));
        drainEvents();
        fake.clearCalls();
        const std::string moved = "0123456789012345678901234567890123456789";
        if (c.refsMoved) {
            kelvane::RefsByCommit refs;
            refs.append(kelvane::GitRef("main", moved, kelvane::RefType::localBranch));
            fake.on(&Protocol::getRefs).returns(refs);
        }
        QFile ref(w.repository.folder.filePath(QStringLiteral(".git/refs/heads/main")));
        ASSERT_TRUE(ref.open(QIODevice::WriteOnly));
        ref.write(QByteArray::fromStdString(moved + "\n"));
        ref.close();
        // The folder batch, then the quiet period, on the manual clock.
        ASSERT_TRUE(processEventsUntil([&] { return w.clock.pendingTimerCount() > 0; }, 5s));
        bool settled = false;
        QObject::connect(session->workingTreeWatcher(), &WorkingTreeWatcher::refreshesSettled,
                         [&settled] { settled = true; });
        w.clock.advance(RepositoryWatcher::defaultLatency);
        drainEvents();
        w.clock.advance(RepositorySession::workingTreeQuietPeriod);
        ASSERT_TRUE(fake.waitForCall(&Protocol::getWorkingTreeStatus));
        ASSERT_TRUE(processEventsUntil([&] { return settled; }, 5s));
        drainEvents();
        // Staging needs no routed refresh, so these reads are the watcher's.
        EXPECT_GT(fake.callCount(&Protocol::getRefs), 0u);
        EXPECT_EQ(fake.callCount(&Protocol::getAllCommits) > 0, c.refsMoved);
        session->shutdown();
    }
}

// Before the shell hands over the application's prompt, the session's own
// shows sign-in the way its actions ask for it; afterwards the shared one
// takes every request.
TEST(RepositorySessionTest, HandsOutItsOwnSignInPromptUntilTheApplicationsIsSet) {
    World w;
    w.auth.signedIn = false;
    int shellSignIns = 0;
    auto session = w.session(w.repository, [&] { ++shellSignIns; });
    int ownRetries = 0;
    session->signInPrompt().requireSignIn("reason", std::nullopt, [&] { ++ownRetries; });
    EXPECT_EQ(shellSignIns, 1);
    w.auth.setSignedIn(true);
    EXPECT_EQ(ownRetries, 1);

    int sharedShown = 0;
    w.auth.signedIn = false;
    {
        SignInPrompt shared(w.auth);
        QObject::connect(&shared, &SignInPrompt::signInRequested, [&] { ++sharedShown; });
        session->setSignInPrompt(&shared);
        EXPECT_EQ(&session->signInPrompt(), &shared);
        session->signInPrompt().requireSignIn("reason", std::nullopt, [] {});
        EXPECT_EQ(sharedShown, 1);
        EXPECT_EQ(shellSignIns, 1);
    }
    // The application's prompt gone, the session's own serves again.
    session->signInPrompt().requireSignIn("reason", std::nullopt, [] {});
    EXPECT_EQ(shellSignIns, 2);
}

}  // namespace repository_session_tests
