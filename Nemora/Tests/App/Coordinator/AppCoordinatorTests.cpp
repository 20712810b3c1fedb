// The workspace coordinator over the scripted engine: the newest open wins,
// failed opens fall back to the repository on screen, closing picks the next
// workspace by name, start-up, callbacks, settings and the terminal.
#include "App/Coordinator/AppCoordinator.h"

#include "App/Coordinator/CoordinatorWorld.h"
#include "App/Coordinator/RepositoryOpenFailure.h"
#include "Core/Domain/GitFile.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Managers/RemoteOperationsManager.h"
#include "Core/Services/Authentication/SignInPrompt.h"
#include "Core/Services/BookmarkError.h"
#include "Core/Services/Hosting/AuthenticationRequesting.h"
#include "Core/Services/LocalizedError.h"
#include <kelvane/GitCommand/GitError.h>

#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace app_coordinator_tests {

using namespace nemora;
using namespace std::chrono_literals;
using kelvane::GitError;
using Protocol = kelvane::GitRepositoryProtocol;
using Route = AppCoordinator::Route;
using nemora::testing::CoordinatorWorld;
using nemora::testing::drainEvents;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;

namespace {

// Looks only at the latest event of that name. A missing event and a missing property give
// different placeholder texts instead of a crash, so a failed comparison tells which of the two
// was absent.
QString property(const nemora::testing::RecordingAnalyticsReporter& analytics, const QString& event,
                 const QString& key) {
    const auto last = analytics.last(event);
    if (!last) return QStringLiteral("(no event)");
    const auto value = last->properties.value(key);
    return value ? value->primitiveValue().toString() : QStringLiteral("(none)");
}

// An error whose alert text differs from its what().
class DescribedError : public std::runtime_error, public LocalizedError {
public:
    // The two texts go separate ways: what() comes from the base class and the description from
    // errorDescription(), so a test can tell which of them the code under test looked at.
    DescribedError(const char* what, QString description) : std::runtime_error(what), description_(description) {}
    std::optional<QString> errorDescription() const override { return description_; }

private:
    QString description_;
};

struct OpenedTwo {
    Workspace a;
    Workspace b;
};

}  // namespace

TEST(AppCoordinatorTest, AnOpenShowsLoadingThenTheRepositoryAssigningViewModelsBeforeTheSession) {
    CoordinatorWorld w;
    auto& coordinator = w.makeCoordinator();
    const Workspace a = w.addFolder("alpha");
    // Three signals write into this one list, so a single comparison at the end checks both what
    // was announced and in which order.
    QStringList changes;
    QObject::connect(&coordinator, &AppCoordinator::routeChanged, [&] {
        changes.append(QStringLiteral("route %1").arg(static_cast<int>(coordinator.route())));
    });
    QObject::connect(&coordinator, &AppCoordinator::currentViewModelsChanged, [&] {
        // The new view models are over the session that is about to be current.
        changes.append(coordinator.currentViewModels() && !coordinator.currentSession() ? "view models" : "?");
    });
    QObject::connect(&coordinator, &AppCoordinator::currentSessionChanged, [&] { changes.append("session"); });
    // Set up before the open starts: the engine's status call will stop here until it is released,
    // which keeps the open in its loading state for as long as the test needs.
    auto held = w.engine(a).hold(&Protocol::getWorkingTreeStatus);

    coordinator.selectWorkspace(a);
    ASSERT_TRUE(held.waitUntilEntered());
    EXPECT_TRUE(coordinator.isLoading());
    EXPECT_EQ(w.workspaceName(), "alpha");
    // The world's clock moves only as far as it is told here. Advancing it while the open is held
    // makes the reported duration exactly 1500 ms, however long the test really takes.
    w.clock.advance(1500ms);
    held.release();
    ASSERT_TRUE(processEventsUntil([&] { return coordinator.route() == Route::repository; }));

    // The order matters to listeners: when the session is announced, the view models over it are
    // already in place, and the route follows last, when both can be read. Here route 1 is loading
    // and route 2 is the repository.
    EXPECT_EQ(changes, (QStringList{"route 1", "view models", "session", "route 2"}));
    ASSERT_NE(coordinator.currentSession(), nullptr);
    EXPECT_EQ(&coordinator.currentViewModels()->session(), coordinator.currentSession());
    EXPECT_EQ(w.analytics->names(), (QStringList{"repo_switched", "repo_open_started",
                                                 "working_tree_dirty_changed", "repo_opened"}));
    // selectWorkspace() was given no source, and the event then names the sidebar.
    EXPECT_EQ(property(*w.analytics, "repo_open_started", "source"), "sidebar");
    EXPECT_EQ(property(*w.analytics, "repo_opened", "duration_ms"), "1500");
}

TEST(AppCoordinatorTest, TheFirstOfTwoOpensFinishingLastIsShutDownAndNothingIsReportedForIt) {
    CoordinatorWorld w;
    auto& coordinator = w.makeCoordinator();
    const Workspace a = w.addFolder("alpha");
    const Workspace b = w.addFolder("bravo");
    // Only alpha is held, so bravo can start later and still finish first.
    auto heldA = w.engine(a).hold(&Protocol::getWorkingTreeStatus);

    coordinator.selectWorkspace(a);
    ASSERT_TRUE(heldA.waitUntilEntered());
    w.open(b);
    RepositorySession* second = coordinator.currentSession();
    ASSERT_EQ(w.sessions.size(), 2u);
    // The sessions are listed in the order they were started, so index 0 is alpha's. A QPointer
    // becomes null when its object is deleted, which is how the test sees that the outdated
    // session is gone.
    QPointer<RepositorySession> first = w.sessions[0];
    // Emptied after bravo has opened, so that whatever is recorded from here on comes from alpha's
    // late finish.
    w.analytics->clear();
    QStringList changes;
    // Connected once bravo is on screen, so a single entry would already mean that the outdated
    // open disturbed the screen.
    QObject::connect(&coordinator, &AppCoordinator::routeChanged, [&] { changes.append("route"); });
    QObject::connect(&coordinator, &AppCoordinator::currentSessionChanged, [&] { changes.append("session"); });

    heldA.release();
    ASSERT_TRUE(processEventsUntil([&] { return first.isNull(); }));

    EXPECT_EQ(coordinator.currentSession(), second);
    EXPECT_EQ(coordinator.route(), Route::repository);
    EXPECT_EQ(w.workspaceName(), "bravo");
    EXPECT_TRUE(changes.isEmpty());
    // The outdated session still reads its status once released and reports that change. There
    // must be no repo_opened beside it, since the user never gets to see that repository.
    EXPECT_EQ(w.analytics->names(), QStringList{"working_tree_dirty_changed"});
    EXPECT_EQ(w.crashes->count(), 0u);
}

TEST(AppCoordinatorTest, TheFirstOfTwoOpensFailingLastIsReportedButNotShown) {
    CoordinatorWorld w;
    auto& coordinator = w.makeCoordinator();
    const Workspace a = w.addFolder("alpha");
    const Workspace b = w.addFolder("bravo");
    auto heldA = w.engine(a).hold(&Protocol::getWorkingTreeStatus);

    coordinator.selectWorkspace(a);
    ASSERT_TRUE(heldA.waitUntilEntered());
    w.open(b);
    heldA.releaseWithError(GitError::notARepository());
    // Nothing on screen changes for an outdated failure, so the recorded event is the only sign
    // that it has been dealt with.
    ASSERT_TRUE(processEventsUntil([&] { return w.analytics->count("repo_open_failed") == 1; }));
    // An alert that was still queued would come up here, which gives the check for an empty alert
    // its meaning.
    drainEvents();

    EXPECT_EQ(property(*w.analytics, "repo_open_failed", "error_type"), "notARepository");
    // Only the session's own report appears. A failure the user is still waiting for adds a second
    // one, "workspace_open", as the test of failed opens below shows.
    EXPECT_EQ(w.crashAreas(), QStringList{"repo_session_start"});
    EXPECT_EQ(w.takeAlert(), "");
    // Superseded: the folder is not judged by a failure nobody waits for.
    EXPECT_EQ(w.workspaceNames(), (QStringList{"alpha", "bravo"}));
    EXPECT_EQ(w.workspaceName(), "bravo");
    EXPECT_EQ(coordinator.route(), Route::repository);
}

TEST(AppCoordinatorTest, ClosingTheRepositoryWhileAnOpenLoadsShutsThatSessionDownWhenItStarts) {
    CoordinatorWorld w;
    auto& coordinator = w.makeCoordinator();
    const Workspace a = w.addFolder("alpha");
    auto held = w.engine(a).hold(&Protocol::getWorkingTreeStatus);
    coordinator.selectWorkspace(a);
    ASSERT_TRUE(held.waitUntilEntered());
    // The session exists as soon as its start is under way, well before it becomes current, so it
    // can be tracked while it is still loading.
    QPointer<RepositorySession> opening = w.sessions.at(0);

    // Closing takes effect at once and does not wait for the held start: the route is already back
    // at welcome in the next check.
    coordinator.closeRepo(AnalyticsWorkspaceCloseReason::user);
    EXPECT_EQ(coordinator.route(), Route::welcome);
    EXPECT_EQ(property(*w.analytics, "repo_closed", "reason"), "user");
    // The start now succeeds although nobody wants it any more. The session has to be dropped, not
    // put on screen.
    held.release();
    ASSERT_TRUE(processEventsUntil([&] { return opening.isNull(); }));

    EXPECT_EQ(coordinator.route(), Route::welcome);
    EXPECT_EQ(coordinator.currentSession(), nullptr);
    EXPECT_EQ(coordinator.currentViewModels(), nullptr);
    EXPECT_EQ(w.workspaceName(), "(none)");
    EXPECT_EQ(w.analytics->count("repo_opened"), 0);
}

TEST(AppCoordinatorTest, AFailedOpenForgetsOnlyFoldersThatAreNoRepositoryAndShowsAllButCancellations) {
    // "forgotten" means that the folder leaves the workspace list, "shown" that an alert comes up.
    // The cases keep these apart: most errors are shown without costing the user the list entry.
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool forgotten;
        bool shown;
    };
    const std::vector<Case> cases = {
        {"engine's not-a-repository", std::make_exception_ptr(GitError::notARepository()), true, true},
        // git's words are classified by the engine alone: text that merely
        // reads like them forgets nothing.
        {"log reason", std::make_exception_ptr(GitError::logFailed("fatal: not a git repository (or any parent)")),
         false, true},
        {"description in capitals", std::make_exception_ptr(std::runtime_error("fatal: NOT A GIT REPOSITORY")), false,
         true},
        {"only the alert text says so",
         std::make_exception_ptr(DescribedError("bad folder", "This folder is not a repository.")), false, true},
        {"another git failure", std::make_exception_ptr(GitError::refsFailed()), false, true},
        {"cancelled", std::make_exception_ptr(base::CancellationError()), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CoordinatorWorld w;
        auto& coordinator = w.makeCoordinator();
        const Workspace a = w.addFolder("alpha");
        const Workspace b = w.addFolder("bravo");
        // With alpha on screen first, the failed open of bravo has a repository to fall back to.
        w.open(a);
        RepositorySession* onScreen = coordinator.currentSession();
        w.engine(b).on(&Protocol::getWorkingTreeStatus).throws(c.error);
        w.crashes->clear();

        coordinator.selectWorkspace(b);
        // Two reports are expected for each case, one from the session's start and one from the
        // open around it. The cancelled case gives both as well; it is only kept from the user.
        ASSERT_TRUE(processEventsUntil([&] { return w.crashes->count() == 2; }));

        EXPECT_EQ(w.workspaceNames().contains("bravo"), !c.forgotten);
        EXPECT_EQ(w.workspaceName(), "alpha");
        EXPECT_EQ(coordinator.route(), Route::repository);
        // The same session object has to come back. Opening alpha again would also show the right
        // name, but would load everything a second time.
        EXPECT_EQ(coordinator.currentSession(), onScreen);
        EXPECT_EQ(w.crashAreas(), (QStringList{"repo_session_start", "workspace_open"}));
        EXPECT_EQ(!w.takeAlert().isEmpty(), c.shown);
    }
}

TEST(AppCoordinatorTest, AFailedFirstOpenReturnsToWelcomeWithNothingSelected) {
    CoordinatorWorld w;
    auto& coordinator = w.makeCoordinator();
    const Workspace a = w.addFolder("alpha");
    // The error comes from reading the history and not from the status, so a different step of the
    // start is covered here than in the table above.
    w.engine(a).on(&Protocol::getAllCommits).throws(GitError::refsFailed());

    coordinator.selectWorkspace(a);
    // Waits for any route other than loading, so that a wrong one fails the comparison below with
    // its value instead of running into the time limit. The route has to be loading already when
    // selectWorkspace() returns, or the wait would end at once.
    ASSERT_TRUE(processEventsUntil([&] { return coordinator.route() != Route::loading; }));

    EXPECT_EQ(coordinator.route(), Route::welcome);
    EXPECT_EQ(w.workspaceName(), "(none)");
    EXPECT_EQ(w.takeAlert(), QString::fromUtf8(GitError::refsFailed().what()));
}

TEST(AppCoordinatorTest, AFailureAfterASupersededSelectionRestoresTheWorkspaceOnScreen) {
    // alpha on screen; bravo is selected, then charlie, which fails while
    // bravo still loads: alpha must be current again, here and at next start.
    CoordinatorWorld w;
    auto& coordinator = w.makeCoordinator();
    const Workspace a = w.addFolder("alpha");
    const Workspace b = w.addFolder("bravo");
    const Workspace c = w.addFolder("charlie");
    w.open(a);
    RepositorySession* onScreen = coordinator.currentSession();
    auto heldB = w.engine(b).hold(&Protocol::getWorkingTreeStatus);
    auto heldC = w.engine(c).hold(&Protocol::getWorkingTreeStatus);

    coordinator.selectWorkspace(b);
    ASSERT_TRUE(heldB.waitUntilEntered());
    coordinator.selectWorkspace(c);
    ASSERT_TRUE(heldC.waitUntilEntered());
    // Charlie fails while bravo is still held. The selection just before charlie was bravo, but
    // what must come back is alpha, the workspace whose repository is really on screen.
    heldC.releaseWithError(GitError::refsFailed());
    ASSERT_TRUE(processEventsUntil([&] { return coordinator.route() == Route::repository; }));
    heldB.release();
    // Index 1 is bravo's session, after alpha's at 0. Its late success must end in deletion and
    // not replace alpha.
    ASSERT_TRUE(processEventsUntil([&] { return w.sessions.at(1).isNull(); }));

    EXPECT_EQ(coordinator.currentSession(), onScreen);
    EXPECT_EQ(w.workspaceName(), "alpha");
    // The stored selection is what the next start reopens, so it has to be put back along with the
    // one in memory.
    EXPECT_EQ(w.defaults.string(WorkspaceService::selectedRepositoryKey), a.id());
    EXPECT_FALSE(w.takeAlert().isEmpty());
}

TEST(AppCoordinatorTest, ABookmarkFailureWhileANewerOpenLoadsLeavesTheSelectionToThatOpen) {
    CoordinatorWorld w;
    auto& coordinator = w.makeCoordinator();
    const Workspace a = w.addFolder("alpha");
    const Workspace b = w.addFolder("bravo");
    const Workspace gone = w.addFolder("gone");
    w.open(a);
    // Removed after the workspace was listed: the entry stays valid in the list while its folder
    // no longer exists.
    QDir(QDir::cleanPath(gone.path.toLocalFile())).removeRecursively();
    auto heldB = w.engine(b).hold(&Protocol::getWorkingTreeStatus);

    coordinator.selectWorkspace(b);
    ASSERT_TRUE(heldB.waitUntilEntered());
    // This fails before any session is started, so the alert is already there when the call
    // returns and no events need to be processed.
    coordinator.selectWorkspace(gone);
    EXPECT_FALSE(w.takeAlert().isEmpty());
    // Bravo's open is still running, so the failed selection must neither end the loading nor take
    // the selection away from it.
    EXPECT_EQ(coordinator.route(), Route::loading);
    EXPECT_EQ(w.workspaceName(), "bravo");
    heldB.release();
    ASSERT_TRUE(processEventsUntil([&] { return coordinator.route() == Route::repository; }));

    EXPECT_EQ(w.workspaceName(), "bravo");
    // Alpha's session is at 0 and bravo's at 1, so this also shows that the missing folder did not
    // get a session in between.
    EXPECT_EQ(coordinator.currentSession(), w.sessions.at(1).data());
}

TEST(AppCoordinatorTest, ClosingTheCurrentWorkspaceSelectsTheNextByNameAndOthersAreOnlyRemoved) {
    struct Case {
        const char* closing;
        const char* current;
        const char* selected;
        bool isCurrent;
    };
    // Sorted: Alpha, beta, gamma.
    const std::vector<Case> cases = {
        {"beta", "beta", "gamma", true},
        {"gamma", "gamma", "beta", true},
        {"Alpha", "Alpha", "beta", true},
        {"gamma", "beta", "beta", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.closing);
        CoordinatorWorld w;
        auto& coordinator = w.makeCoordinator();
        std::map<QString, Workspace> byName;
        // Added out of order on purpose. In the order of adding, Alpha would follow beta, and the
        // first case would expect another name.
        for (const char* name : {"beta", "Alpha", "gamma"}) byName[name] = w.addFolder(name);
        w.open(byName.at(c.current));
        w.analytics->clear();

        coordinator.closeWorkspace(byName.at(c.closing));

        // Checked before any event is processed: the successor is selected within closeWorkspace()
        // itself, and only its loading goes on afterwards.
        EXPECT_EQ(w.workspaceName(), c.selected);
        EXPECT_FALSE(w.workspaceNames().contains(c.closing));
        EXPECT_EQ(property(*w.analytics, "workspace_removed", "is_current"), c.isCurrent ? "true" : "false");
        EXPECT_EQ(w.analytics->count("repo_switched"), c.isCurrent ? 1 : 0);
        // Lets the open of the successor end before the world is destroyed. When another workspace
        // than the current one was closed, the repository is still on screen and this passes at
        // once.
        ASSERT_TRUE(processEventsUntil([&] { return coordinator.route() == Route::repository; }));
    }
}

TEST(AppCoordinatorTest, ClosingTheLastOrAnUnlistedCurrentWorkspaceClosesTheRepository) {
    for (bool unlisted : {false, true}) {
        SCOPED_TRACE(unlisted ? "no longer listed" : "the only one");
        CoordinatorWorld w;
        auto& coordinator = w.makeCoordinator();
        const Workspace a = w.addFolder("alpha");
        // Bravo is there only in the second round, to show that it is not picked when the closed
        // workspace has no place in the list from which to find a neighbour.
        if (unlisted) w.addFolder("bravo");
        w.open(a);
        if (unlisted) w.workspaceService->removeWorkspace(a.id());
        // Set after the removal, so that alpha is the current workspace in both rounds, whatever
        // the removal did to the selection.
        w.workspaceService->setCurrentWorkspace(a);
        w.analytics->clear();

        coordinator.closeWorkspace(a);

        // A running session listens to the engine's events. When no stream is left, the session
        // has been shut down and not merely taken off the screen.
        EXPECT_TRUE(processEventsUntil([&] { return w.engine(a).eventStreamCount() == 0; }))
            << "shut down: nothing routed";
        EXPECT_EQ(coordinator.route(), Route::welcome);
        EXPECT_EQ(coordinator.currentSession(), nullptr);
        EXPECT_EQ(w.workspaceName(), "(none)");
        // An exact list: no repo_switched may appear, not even in the round where bravo would have
        // been available.
        EXPECT_EQ(w.analytics->names(), (QStringList{"workspace_removed", "repo_closed"}));
        EXPECT_EQ(property(*w.analytics, "workspace_removed", "is_current"), "true");
    }
}

TEST(AppCoordinatorTest, WhenTheWorkspaceAfterAClosedOneFailsToOpenTheClosedRepositoryLeavesTheScreen) {
    CoordinatorWorld w;
    auto& coordinator = w.makeCoordinator();
    const Workspace a = w.addFolder("alpha");
    const Workspace b = w.addFolder("bravo");
    w.open(a);
    // Prepared before alpha is closed, because closing it selects bravo straight away.
    w.engine(b).on(&Protocol::getWorkingTreeStatus).throws(GitError::refsFailed());
    w.analytics->clear();

    coordinator.closeWorkspace(a);
    // Closing alpha leads to loading bravo, so the wait ends when that attempt has failed. Unlike
    // an ordinary failed open, there is nothing to go back to: the repository on screen belongs to
    // the closed workspace.
    ASSERT_TRUE(processEventsUntil([&] { return coordinator.route() != Route::loading; }));

    EXPECT_FALSE(w.takeAlert().isEmpty());
    EXPECT_EQ(coordinator.route(), Route::welcome);
    EXPECT_EQ(coordinator.currentSession(), nullptr);
    EXPECT_TRUE(processEventsUntil([&] { return w.engine(a).eventStreamCount() == 0; })) << "shut down: nothing routed";
    EXPECT_EQ(w.workspaceName(), "(none)");
    // Alpha is gone because it was closed. Bravo stays listed, since this error does not say that
    // its folder is no repository.
    EXPECT_EQ(w.workspaceNames(), QStringList{"bravo"});
    EXPECT_EQ(w.analytics->names().last(), "repo_closed");
}

TEST(AppCoordinatorTest, SortedWorkspacesIgnoreCaseAndKeepTheOrderOfEqualNames) {
    CoordinatorWorld w;
    auto& coordinator = w.makeCoordinator();
    QList<Workspace> stored;
    for (const char* name : {"beta", "Alpha", "gamma", "BETA", "alpha"}) {
        stored.append(Workspace{name, QUrl(QStringLiteral("file:///%1/").arg(stored.size())), {}});
    }
    w.workspaceService->setWorkspaces(stored);

    QStringList sorted;
    for (const auto& workspace : coordinator.sortedWorkspaces()) sorted.append(workspace.name);
    // "Alpha" was stored before "alpha" and "beta" before "BETA", and both pairs keep that order.
    // A sort that is not stable could swap them, and the sidebar's entries would jump about.
    EXPECT_EQ(sorted, (QStringList{"Alpha", "alpha", "beta", "BETA", "gamma"}));
}

TEST(AppCoordinatorTest, AFolderChoiceOpensItsFirstFolderAndAnEmptyOrFailedOneOnlyAlerts) {
    CoordinatorWorld w;
    auto& coordinator = w.makeCoordinator();
    w.addFolder("alpha");
    const Workspace b = w.addFolder("bravo");

    // Neither a folder nor an error: this is answered like a folder that is no repository.
    coordinator.addOrSelectWorkspace({{}, nullptr}, AnalyticsSource::button);
    EXPECT_EQ(w.takeAlert(), QString::fromUtf8(GitError::notARepository().what()));
    // When the choice itself failed, its error is what the user reads, not the message for an
    // empty choice.
    coordinator.addOrSelectWorkspace({{}, std::make_exception_ptr(BookmarkError("The disk is gone."))},
                                     AnalyticsSource::button);
    EXPECT_EQ(w.takeAlert(), "The disk is gone.");
    // A cancelled choice is an error only technically, so it must stay silent.
    coordinator.addOrSelectWorkspace({{}, std::make_exception_ptr(base::CancellationError())}, AnalyticsSource::button);
    EXPECT_EQ(w.takeAlert(), "");
    EXPECT_EQ(w.analytics->count("repo_open_started"), 0);

    // Two folders are given, with bravo first. One session in total shows that the second folder
    // was not opened in the background.
    coordinator.addOrSelectWorkspace({{b.path, w.folders.begin()->second.url}, nullptr}, AnalyticsSource::welcome);
    ASSERT_TRUE(processEventsUntil([&] { return coordinator.route() == Route::repository; }));
    EXPECT_EQ(w.workspaceName(), "bravo");
    EXPECT_EQ(w.sessions.size(), 1u);
    EXPECT_EQ(property(*w.analytics, "repo_open_started", "source"), "welcome");
}

TEST(AppCoordinatorTest, TheOpenPanelOpensTheChosenFolderAsAButtonActionAndACancelledOneDoesNothing) {
    CoordinatorWorld w;
    const Workspace a = w.addFolder("alpha");
    // Captured by reference in the panel function below, so the test can change the answer between
    // the two calls. The empty string stands for a cancelled panel.
    QString chosen;
    AppCoordinator::Dependencies dependencies;
    dependencies.chooseFolder = [&] { return chosen; };
    auto& coordinator = w.makeCoordinator(std::move(dependencies));

    coordinator.openRepo();
    EXPECT_EQ(w.analytics->count("repo_open_started"), 0);
    chosen = QDir::cleanPath(a.path.toLocalFile());
    coordinator.openRepo();
    ASSERT_TRUE(processEventsUntil([&] { return coordinator.route() == Route::repository; }));
    EXPECT_EQ(property(*w.analytics, "repo_open_started", "source"), "button");
    EXPECT_EQ(w.workspaceName(), "alpha");
}

TEST(AppCoordinatorTest, SwitchingHidesTheWorkingTreeAndClearsTheSelectedFileOfTheRepositoryOnScreen) {
    CoordinatorWorld w;
    auto& coordinator = w.makeCoordinator();
    const Workspace a = w.addFolder("alpha");
    const Workspace b = w.addFolder("bravo");
    w.open(a);
    auto& session = *coordinator.currentSession();
    // Both the view and the selected file are set beforehand, so that the switch has something to
    // reset.
    session.uiState().setShowWorkingTreeView(true);
    session.selection().setSelectedFile(GitFile::unstaged(kelvane::WorkingTreeFile("a.txt", std::nullopt,
                                                                                   kelvane::GitChangeType::modified())));
    // Bravo is kept loading so that the checks run while alpha's session still exists. It shows
    // that the reset belongs to the selection and does not wait for the new repository.
    auto held = w.engine(b).hold(&Protocol::getWorkingTreeStatus);

    coordinator.selectWorkspace(b);

    EXPECT_FALSE(session.uiState().showWorkingTreeView());
    EXPECT_FALSE(session.selection().selectedFile().has_value());
    // Releases the engine call so that it is not left waiting when the world is destroyed.
    held.release();
}

TEST(AppCoordinatorTest, TheEventLoopKeepsTurningWhileASessionStarts) {
    CoordinatorWorld w;
    auto& coordinator = w.makeCoordinator();
    const Workspace a = w.addFolder("alpha");
    // Held in the history read, the step whose length grows with the repository.
    auto held = w.engine(a).hold(&Protocol::getAllCommits);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(1);

    coordinator.selectWorkspace(a);
    ASSERT_TRUE(held.waitUntilEntered());
    // Counting starts only once the engine call is known to be waiting: from 5 ticks, for
    // instance, the wait ends at 8. Earlier ticks would say nothing about the time during which
    // the session starts.
    const int before = ticks;
    ASSERT_TRUE(processEventsUntil([&] { return ticks >= before + 3; }));
    EXPECT_TRUE(coordinator.isLoading());
    held.release();
    ASSERT_TRUE(processEventsUntil([&] { return coordinator.route() == Route::repository; }));
}

TEST(AppCoordinatorTest, StartUpWithoutAWorkspaceOnlyReportsTheLaunchAndStartsTheUpdater) {
    CoordinatorWorld w;
    auto& coordinator = w.makeCoordinator();
    // The folder is listed but never made current. A list entry alone must not cause anything to
    // be opened at start-up.
    w.addFolder("alpha");

    waitForTask(coordinator.bootstrap());

    EXPECT_EQ(w.analytics->names(), QStringList{"app_launched"});
    EXPECT_EQ(w.updater->starts, 1);
    EXPECT_EQ(w.updater->backgroundChecks, 1);
    EXPECT_EQ(coordinator.route(), Route::welcome);
    EXPECT_TRUE(w.sessions.empty());
}

// "--open <folder>" for the folder the start-up reopens, or for the one on
// screen: one session, one history read. Another folder still opens.
TEST(AppCoordinatorTest, OpeningTheFolderOnScreenOrOnItsWayThereLoadsItOnce) {
    CoordinatorWorld w;
    auto& coordinator = w.makeCoordinator();
    const Workspace a = w.addFolder("alpha");
    const Workspace b = w.addFolder("beta");
    w.workspaceService->setCurrentWorkspace(a);

    auto starting = coordinator.bootstrap();
    ASSERT_TRUE(coordinator.isLoading());
    // Asked for while the start-up is still loading the same folder. It has to join that open and
    // not replace it with a second one.
    coordinator.addOrSelectWorkspace({{a.path}, nullptr}, AnalyticsSource::command);
    waitForTask(std::move(starting));
    // A needless second open would begin here at the latest and show up in the two counts below.
    drainEvents();
    EXPECT_EQ(coordinator.route(), Route::repository);
    EXPECT_EQ(w.sessions.size(), 1u) << "while it starts";
    EXPECT_EQ(w.engine(a).callCount(&Protocol::getAllCommits), 1u);

    coordinator.addOrSelectWorkspace({{a.path}, nullptr}, AnalyticsSource::command);
    drainEvents();
    EXPECT_EQ(coordinator.route(), Route::repository);
    EXPECT_EQ(w.sessions.size(), 1u) << "on screen";
    EXPECT_EQ(w.engine(a).callCount(&Protocol::getAllCommits), 1u);

    coordinator.addOrSelectWorkspace({{b.path}, nullptr}, AnalyticsSource::command);
    // The route alone is not enough, since it may still be the one of alpha's screen; nor is the
    // name, which changes while the new folder is loading. Only both together mean that beta is
    // open.
    ASSERT_TRUE(processEventsUntil([&] { return coordinator.route() == Route::repository && w.workspaceName() == "beta"; }));
    EXPECT_EQ(w.sessions.size(), 2u);
}

// "--open <folder>" for another folder than the last one: the asked folder
// starts opening before the start-up, which then leaves the last one unread,
// whether the asked folder is still opening or already on screen.
TEST(AppCoordinatorTest, StartUpWithAnotherFolderAskedForLoadsOnlyThatOne) {
    for (bool openedFirst : {false, true}) {
        SCOPED_TRACE(openedFirst ? "on screen at start-up" : "opening at start-up");
        CoordinatorWorld w;
        auto& coordinator = w.makeCoordinator();
        const Workspace a = w.addFolder("alpha");
        const Workspace b = w.addFolder("beta");
        // Alpha is the stored workspace that an ordinary start would reopen, which makes it the
        // one that must stay untouched.
        w.workspaceService->setCurrentWorkspace(a);

        coordinator.addOrSelectWorkspace({{b.path}, nullptr}, AnalyticsSource::command);
        if (openedFirst) {
            ASSERT_TRUE(processEventsUntil([&] { return coordinator.route() == Route::repository; }));
        }
        waitForTask(coordinator.bootstrap());
        // In the round without the earlier wait, the start-up may end while beta is still loading,
        // so the route is waited for here as well.
        ASSERT_TRUE(processEventsUntil([&] { return coordinator.route() == Route::repository; }));
        drainEvents();

        EXPECT_EQ(w.workspaceName(), "beta");
        EXPECT_EQ(w.sessions.size(), 1u);
        EXPECT_EQ(w.engine(b).callCount(&Protocol::getAllCommits), 1u);
        EXPECT_EQ(w.engine(a).callCount(&Protocol::getAllCommits), 0u);
        // Not even the status was asked for: alpha was never started, as opposed to started and
        // then dropped.
        EXPECT_EQ(w.engine(a).callCount(&Protocol::getWorkingTreeStatus), 0u);
        // Leaving the last workspace alone must not cut the rest of the start-up short: the
        // updater is started and the launch is reported as usual.
        EXPECT_EQ(w.updater->starts, 1);
        EXPECT_TRUE(w.analytics->names().contains("app_launched"));
    }
}

TEST(AppCoordinatorTest, StartUpReopensTheStoredWorkspace) {
    CoordinatorWorld w;
    auto& coordinator = w.makeCoordinator();
    const Workspace a = w.addFolder("alpha");
    w.workspaceService->setCurrentWorkspace(a);

    // The bootstrap task includes the open, so the route can be checked directly after it without
    // processing further events.
    waitForTask(coordinator.bootstrap());

    EXPECT_EQ(coordinator.route(), Route::repository);
    EXPECT_EQ(w.workspaceName(), "alpha");
    EXPECT_EQ(property(*w.analytics, "repo_open_started", "source"), "app_launch");
}

TEST(AppCoordinatorTest, StartUpWithAGoneOrBrokenWorkspaceShowsWhyAndEndsOnWelcome) {
    for (bool gone : {true, false}) {
        SCOPED_TRACE(gone ? "folder gone" : "start fails");
        CoordinatorWorld w;
        auto& coordinator = w.makeCoordinator();
        const Workspace a = w.addFolder("alpha");
        w.workspaceService->setCurrentWorkspace(a);
        if (gone) {
            // Two ways to fail: here the folder cannot be found at all, while in the other branch
            // it is there but its session does not start.
            QDir(QDir::cleanPath(a.path.toLocalFile())).removeRecursively();
        } else {
            w.engine(a).on(&Protocol::getWorkingTreeStatus).throws(GitError::notARepository());
        }

        waitForTask(coordinator.bootstrap());

        EXPECT_FALSE(w.takeAlert().isEmpty());
        EXPECT_EQ(coordinator.route(), Route::welcome);
        EXPECT_EQ(w.workspaceName(), "(none)");
        // With the stored selection removed, the next start does not run into the same failure
        // again.
        EXPECT_FALSE(w.defaults.contains(WorkspaceService::selectedRepositoryKey));
        // The entry stays in both rounds. The second one uses the very error that makes a folder
        // picked by hand disappear from the list, so the start-up is more lenient than an ordinary
        // open.
        EXPECT_EQ(w.workspaceNames(), QStringList{"alpha"});
        EXPECT_EQ(w.crashAreas().last(), "bootstrap");
        EXPECT_EQ(w.analytics->names().last(), "repo_closed");
    }
}

TEST(AppCoordinatorTest, AFoundUpdateAndASessionsSignInRequestOpenSettingsOnTheirPane) {
    CoordinatorWorld w;
    auto& coordinator = w.makeCoordinator();
    const Workspace a = w.addFolder("alpha");
    // Comes first because it starts the updater, whose delegate is used next to announce a new
    // version.
    waitForTask(coordinator.bootstrap());

    w.updater->delegate->foundValidUpdate(UpdateItem{"2.0"});
    EXPECT_TRUE(coordinator.shouldOpenSettings());
    EXPECT_EQ(w.defaults.string(AppCoordinator::settingsInitialTabKey), "updates");

    // Taken back by hand, so that the next true value can only come from the sign-in request.
    coordinator.setShouldOpenSettings(false);
    w.open(a);
    // The session uses the environment's own prompt and not a copy, so a request made through
    // either of them ends up in the same place.
    EXPECT_EQ(&coordinator.currentSession()->signInPrompt(), &w.env->signInPrompt());
    coordinator.currentSession()->authenticationRequester().requestAuthentication(AuthenticationRequestSource::repositoryAction);
    EXPECT_TRUE(coordinator.shouldOpenSettings());
    EXPECT_EQ(w.defaults.string(AppCoordinator::settingsInitialTabKey), "accounts");

    // Without an account backend the prompt says what is missing instead of
    // opening a pane where nobody can sign in.
    coordinator.setShouldOpenSettings(false);
    // Without removing the tab, "accounts" would still be stored from the request above, and the
    // last check of this test would prove nothing.
    w.defaults.remove(AppCoordinator::settingsInitialTabKey);
    w.env->signInPrompt().requireSignIn(QStringLiteral("to push"), std::nullopt, [] {});
    EXPECT_FALSE(coordinator.shouldOpenSettings());
    EXPECT_TRUE(w.alerts->isShowing());
    EXPECT_TRUE(w.alerts->message().contains(QStringLiteral("no account backend is configured")))
        << w.alerts->message().toStdString();
    w.alerts->setIsShowing(false);

    // The same request as before, with only this flag changed: now that signing in is possible, it
    // leads to the settings instead of an alert.
    w.auth->signInPossible = true;
    w.env->signInPrompt().requireSignIn(QStringLiteral("to push"), std::nullopt, [] {});
    EXPECT_TRUE(coordinator.shouldOpenSettings());
    EXPECT_EQ(w.defaults.string(AppCoordinator::settingsInitialTabKey), "accounts");
}

TEST(AppCoordinatorTest, OpenSettingsStoresAGivenTabAndNotifiesOnlyOnChange) {
    CoordinatorWorld w;
    auto& coordinator = w.makeCoordinator();
    int notified = 0;
    QObject::connect(&coordinator, &AppCoordinator::shouldOpenSettingsChanged, [&] { ++notified; });

    coordinator.openSettings(SettingsTab::appearance);
    EXPECT_EQ(w.defaults.string(AppCoordinator::settingsInitialTabKey), "appearance");
    // Without a tab the stored one is kept, so the settings come up where they were last sent. The
    // flag is already set at this point, which is why the signal is counted only once at the end.
    coordinator.openSettings();
    EXPECT_EQ(w.defaults.string(AppCoordinator::settingsInitialTabKey), "appearance");
    EXPECT_TRUE(coordinator.shouldOpenSettings());
    EXPECT_EQ(notified, 1);
}

TEST(AppCoordinatorTest, ASignInCallbackReportsItsEndAndAFailureIsShownFirstButACancellationIsSilent) {
    // "completes" tells whether the account manager takes the callback as the end of a sign-in,
    // and "failure" what it throws, if anything. The remaining fields are what the coordinator has
    // to make of the two.
    struct Case {
        const char* name;
        std::exception_ptr failure;
        bool completes;
        QStringList events;
        bool shown;
    };
    const std::vector<Case> cases = {
        {"completed", nullptr, true, {"auth_sign_in_completed"}, false},
        // Dropped by the account manager: no pending sign-in, wrong state, no fragment.
        {"forged", nullptr, false, {}, false},
        {"failed", std::make_exception_ptr(GitError::authenticationFailed()), true, {"auth_sign_in_failed"}, true},
        {"cancelled", std::make_exception_ptr(base::CancellationError()), true, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CoordinatorWorld w;
        auto& coordinator = w.makeCoordinator();
        w.auth->callbackFailure = c.failure;
        w.auth->callbackCompletes = c.completes;
        // Events already sent when the alert came up.
        std::vector<qsizetype> eventsAtAlert;
        QObject::connect(w.alerts.get(), &ErrorPresenter::isShowingChanged, [&] {
            // The signal also fires when an alert is taken down, so only its appearance is
            // recorded.
            if (w.alerts->isShowing()) eventsAtAlert.push_back(w.analytics->names().size());
        });

        const bool completed =
            waitForTask(coordinator.handleCallback(QUrl(QStringLiteral("nemora://callback?state=x#access_token=t"))));

        // True only for a sign-in that was both accepted and free of errors. A failure does not
        // escape from the task: it is turned into false, an alert or silence.
        EXPECT_EQ(completed, c.completes && !c.failure);
        EXPECT_EQ(w.auth->callbacks, 1);
        EXPECT_EQ(w.analytics->names(), c.events);
        // The single 0 means that no event had been sent when the alert appeared, so the user sees
        // the failure before it is reported. The other cases expect no alert and therefore an
        // empty list.
        EXPECT_EQ(eventsAtAlert, c.shown ? std::vector<qsizetype>{0} : std::vector<qsizetype>{});
        if (c.shown) {
            EXPECT_EQ(property(*w.analytics, "auth_sign_in_failed", "error_type"), "authenticationFailed");
        }
    }
}

TEST(AppCoordinatorTest, RestoringTheSessionSetsTheUserIDAndAFailureIsOnlyAnAlert) {
    CoordinatorWorld w;
    auto& coordinator = w.makeCoordinator();

    waitForTask(coordinator.restoreSession());
    ASSERT_EQ(w.observability->userIDs.size(), 1u);
    // Nobody is signed in here, and that is passed on explicitly as an empty user ID instead of
    // being left out.
    EXPECT_EQ(w.observability->userIDs.back(), std::nullopt);

    w.auth->fetchFailure = std::make_exception_ptr(std::runtime_error("offline"));
    waitForTask(coordinator.restoreSession());
    EXPECT_EQ(w.takeAlert(), "offline");
    // Still the one entry from the first call: when the session cannot be fetched, it is unknown
    // who the user is, so the ID last set is left alone.
    EXPECT_EQ(w.observability->userIDs.size(), 1u);

    coordinator.authDidChange(false);
    EXPECT_EQ(w.observability->userIDs.back(), std::nullopt);
    EXPECT_EQ(w.analytics->names(), QStringList{});
}

TEST(AppCoordinatorTest, TheTerminalOpensInTheCurrentWorkspaceOnly) {
    CoordinatorWorld w;
    auto& coordinator = w.makeCoordinator();
    // The blank in the name shows that the path reaches the terminal whole, neither split nor
    // escaped.
    const Workspace a = w.addFolder("with space");

    coordinator.openInTerminal();
    EXPECT_TRUE(w.terminals.isEmpty());
    EXPECT_EQ(w.analytics->count("terminal_opened"), 0);

    // Setting the current workspace is enough. No repository is opened in this test, so the
    // terminal does not depend on a session.
    w.workspaceService->setCurrentWorkspace(a);
    coordinator.openInTerminal();
    // One entry in the list also confirms that the earlier call without a workspace launched
    // nothing belatedly.
    EXPECT_EQ(w.terminals, QStringList{QDir::cleanPath(a.path.toLocalFile())});
    EXPECT_EQ(w.analytics->count("terminal_opened"), 1);
}

TEST(AppCoordinatorTest, ActivationAndTheIntervalSettingReachTheSessionOnScreen) {
    CoordinatorWorld w;
    auto& coordinator = w.makeCoordinator();
    const Workspace a = w.addFolder("alpha");
    // Nothing open: nothing to do.
    coordinator.resumeAutoFetch();
    coordinator.pauseAutoFetch();
    // Given before a repository is open, this value has nowhere to go, so it is passed again once
    // the session exists.
    coordinator.updateAutoFetchInterval(9);
    w.open(a);
    auto& remote = coordinator.currentSession()->context().remoteOperationsManager();

    coordinator.updateAutoFetchInterval(9);
    EXPECT_EQ(remote.autoFetchInterval(), 9);
    // Changing the stored setting is not what the test relies on to reach the session. Resuming
    // reads the setting anew, which takes the interval from 9 to 12.
    w.settings.setAutoFetchInterval(12);
    coordinator.resumeAutoFetch();
    EXPECT_EQ(remote.autoFetchInterval(), 12);
}

}  // namespace app_coordinator_tests
