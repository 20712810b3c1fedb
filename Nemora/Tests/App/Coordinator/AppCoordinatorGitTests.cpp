// The coordinator over real git: cloning (and refusing addresses that would
// not make a new folder), and opening a folder that is no repository.
#include "App/Coordinator/AppCoordinator.h"

#include "App/Coordinator/CoordinatorWorld.h"
#include "App/Shell/MainWindow.h"
#include "Core/Git/RepositoryActions.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositoryWatcher.h"
#include "Core/Utilities/BlockingCall.h"
#include "Core/Managers/WorkingTreeManager.h"
#include "Core/Utilities/Localized.h"
#include <kelvane/GitCommand/GitError.h>
#include <kelvane/GitRepository/GitRepository.h>
#include "Support/GitFixture.h"

#include <QDirIterator>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

namespace app_coordinator_git_tests {

using namespace nemora;
using kelvane::GitError;
using kelvane::testing::GitFixture;
using Route = AppCoordinator::Route;
using nemora::testing::CoordinatorWorld;
using nemora::testing::drainEvents;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;

namespace {

// Hidden entries are listed and only "." and ".." are left out, so a stray .git folder would show
// up in the comparisons with an empty list.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}


}  // namespace

// Every test gets its own scratch repository from GitFixture and its own CoordinatorWorld, so
// lists such as the recorded events start fresh in each one. The coordinators come from
// makeCoordinator(), which runs real git unless a test hands in its own cloner.
class AppCoordinatorGitTest : public ::testing::Test {
protected:
    GitFixture git;
    CoordinatorWorld w;

    // Builds the coordinator over the real engine.
    AppCoordinator& makeCoordinator(AppCoordinator::Cloner cloner = {}) {
        // A default-constructed cloner tests false, so a call without an argument falls through to
        // the real clone below. A cloner that is handed in replaces it completely and leaves the
        // clone count at zero.
        if (cloner) return w.makeGitCoordinator(std::move(cloner));
        return w.makeGitCoordinator(
            [this](const std::string& url, const std::filesystem::path& to, const base::CancellationToken& token) {
                // Counted before git runs, so a clone that throws is counted as well. That makes a
                // count of zero mean that the cloner was never reached.
                ++clones;
                return kelvane::GitRepository::clone(url, to, token);
            });
    }

    // mkpath also succeeds when the folder is already there, so tests may call this as often as
    // they like and get the same folder back with its contents kept.
    QString parent() {
        const QString path = w.scratch.filePath(QStringLiteral("clones"));
        QDir().mkpath(path);
        return path;
    }

    // Atomic because the cloner may be run on another thread than the test that reads the count.
    std::atomic<int> clones{0};
};

TEST_F(AppCoordinatorGitTest, AnAddressThatGivesNoNewFolderIsRefusedBeforeAnythingIsCreatedOrRun) {
    auto& coordinator = makeCoordinator();
    // Empty and blank addresses give no folder name, "." and ".." would name a folder that already
    // exists, and the last two start with a dash, which git could read as options instead of an
    // address.
    for (const char* url : {"", "   ", "https://example.com/..", "https://example.com/.",
                            "..", "--upload-pack=x", "-u touch /tmp/x"}) {
        SCOPED_TRACE(url);
        // One coordinator serves the whole loop, so the recorders are emptied before each address.
        // Without this the exact one-entry lists below would hold the entries of earlier addresses
        // too.
        w.analytics->clear();
        w.crashes->clear();
        try {
            waitForTask(coordinator.clone(QString::fromUtf8(url), QUrl::fromLocalFile(parent()),
                                          AnalyticsSource::button));
            // Reached only when the clone did not throw. ADD_FAILURE notes the failure without
            // leaving the test, so the remaining addresses are still tried.
            ADD_FAILURE() << "the clone was accepted";
        } catch (const GitError& error) {
            EXPECT_EQ(error.kind(), GitError::Case::cloneFailed);
            EXPECT_EQ(QString::fromStdString(error.value()), Localized(QStringLiteral("welcome.clone.invalidURL")));
        }
        EXPECT_EQ(w.analytics->names(), QStringList{"repo_clone_failed"});
        EXPECT_EQ(w.crashAreas(), QStringList{"clone"});
        // parent() itself creates the folder, so what must be empty is its content: no half-made
        // clone may be left in it.
        EXPECT_EQ(entries(parent()), QStringList{});
        EXPECT_EQ(entries(w.scratch.path()).contains("x"), false);
    }
    // The counter is not reset inside the loop, so this covers all seven addresses at once.
    EXPECT_EQ(clones, 0);
}

TEST_F(AppCoordinatorGitTest, ALocalCloneLandsInANewFolderNamedAfterTheRepositoryAndOpens) {
    // The order matters: the commit has to exist before it can be pushed, and the bare origin has
    // to exist to receive it. A clone of an unpushed origin would have no README.md to look for.
    git.commitFile("README.md", "hello\n", "First");
    const auto origin = git.addBareOrigin();
    git.gitOK({"push", "origin", "main"});
    auto& coordinator = makeCoordinator();

    waitForTask(coordinator.clone(QString::fromStdString(origin.string()), QUrl::fromLocalFile(parent()),
                                  AnalyticsSource::button));
    // The expected folder name is taken from the engine's own rule for the address, not from a
    // literal, so the test does not depend on how the fixture names its origin.
    const QString name = QString::fromStdString(*kelvane::GitRepository::repoName(origin.string()));
    // The end of the clone task does not by itself say that the repository is on screen, so the
    // route is waited for separately before anything about the open is checked.
    ASSERT_TRUE(processEventsUntil([&] { return coordinator.route() == Route::repository; }));

    EXPECT_EQ(clones, 1);
    // An exact list, so a temporary folder left beside the clone would fail the test too.
    EXPECT_EQ(entries(parent()), QStringList{name});
    EXPECT_TRUE(QFile::exists(parent() + "/" + name + "/README.md"));
    EXPECT_EQ(w.workspaceName(), name);
    EXPECT_TRUE(w.analytics->names().contains("repo_cloned"));
    // The source given to clone() has to travel on to the open that follows it.
    EXPECT_EQ(w.analytics->last("repo_open_started")->properties.value("source")->primitiveValue().toString(),
              "button");
}

TEST_F(AppCoordinatorGitTest, AFailedCloneIsReportedAndRethrown) {
    auto& coordinator = makeCoordinator();
    // The address ends in a usable folder name, but nothing was ever created there, so this
    // differs from the refused addresses above: the failure comes from cloning.
    const QString missing = QString::fromStdString((git.root() / "missing.git").string());

    EXPECT_THROW(waitForTask(coordinator.clone(missing, QUrl::fromLocalFile(parent()), AnalyticsSource::button)),
                 GitError);

    EXPECT_EQ(w.analytics->names(), QStringList{"repo_clone_failed"});
    EXPECT_EQ(w.crashAreas(), QStringList{"clone"});
    EXPECT_EQ(coordinator.route(), Route::welcome);
}

TEST_F(AppCoordinatorGitTest, TheEventLoopKeepsTurningWhileAClonePassesItsProgressOn) {
    // The test keeps the continuation, and with it decides when progress arrives and when the
    // clone ends.
    auto [stream, continuation] = kelvane::AsyncStream<kelvane::CloneProgress>::makeStream();
    // Sharing the stream through a pointer keeps the cloner lambda copyable, and lets its body
    // move the stream out although a lambda's captures are const by default.
    auto pending = std::make_shared<kelvane::AsyncStream<kelvane::CloneProgress>>(std::move(stream));
    auto& coordinator = makeCoordinator([this, pending](const std::string&, const std::filesystem::path& to,
                                                        const base::CancellationToken&) {
        // What the clone leaves: a repository git finds, as the open checks.
        git.gitIn(to.parent_path(), {"init", "-q", to.filename().string()});
        // Moving the stream out leaves nothing for a second call, so this cloner serves exactly
        // one clone.
        return std::move(*pending);
    });
    int ticks = 0;
    QTimer timer;
    // The timer fires only while the event loop runs, so a growing count proves that the clone is
    // not blocking the main thread.
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(1);
    std::vector<std::string> stages;
    bool done = false;

    // The lambda is kept in a variable because a coroutine's captures live in the lambda object
    // and not in the coroutine's frame. Calling a temporary would leave them dangling after the
    // first suspension.
    auto cloning = [&]() -> QCoro::Task<void> {
        auto clone = coordinator.clone(QStringLiteral("https://example.com/owner/slow.git"),
                                       QUrl::fromLocalFile(parent()), AnalyticsSource::button,
                                       [&](const kelvane::CloneProgress& progress) { stages.push_back(progress.stage); });
        co_await std::move(clone);
        done = true;
    };
    // A QCoro::Task starts running when it is created, so the clone is already under way before
    // the loop below turns.
    auto task = cloning();

    ASSERT_TRUE(processEventsUntil([&] { return ticks >= 3; }));
    continuation.yield(*kelvane::CloneProgress::parse("Receiving objects:  50% (1/2)"));
    ASSERT_TRUE(processEventsUntil([&] { return stages.size() == 1; }));
    // The ticks are counted afresh after the progress has arrived: if 7 have passed by now, the
    // wait ends at 10. This shows that the loop still turns between a progress report and the end
    // of the clone.
    const int before = ticks;
    ASSERT_TRUE(processEventsUntil([&] { return ticks >= before + 3; }));
    // The stream is still open, so the clone must not have returned yet, however much progress it
    // has passed on.
    EXPECT_FALSE(done);
    continuation.finish();
    waitForTask(std::move(task));

    EXPECT_EQ(stages, std::vector<std::string>{"Receiving objects"});
    // Git is asked where the repository's top is before it is remembered.
    EXPECT_TRUE(processEventsUntil([&] { return w.workspaceName() == "slow"; })) << w.workspaceName().toStdString();
}

TEST_F(AppCoordinatorGitTest, AFolderThatIsNoRepositoryIsForgottenAndTheErrorShown) {
    auto& coordinator = makeCoordinator();
    const QString plain = w.scratch.filePath(QStringLiteral("plain"));
    QDir().mkpath(plain);

    // The choice consists of the chosen folders and an error, where a null error means that the
    // choosing itself went well. The call returns before the open has ended, hence the wait for
    // the alert.
    coordinator.addOrSelectWorkspace({{QUrl::fromLocalFile(plain)}, nullptr}, AnalyticsSource::button);
    ASSERT_TRUE(processEventsUntil([&] { return w.alerts->isShowing(); }));

    const QString alert = w.takeAlert();
    EXPECT_FALSE(alert.isEmpty());
    // Case is ignored because git writes "git" and the application's own text writes "Git"; either
    // wording will do here.
    EXPECT_TRUE(alert.contains(QStringLiteral("not a git repository"), Qt::CaseInsensitive)) << alert.toStdString();
    EXPECT_TRUE(w.workspaceService->workspaces().isEmpty());
    EXPECT_TRUE(w.workspaceService->recentWorkspaces().isEmpty());
    EXPECT_EQ(w.workspaceName(), "(none)");
    EXPECT_EQ(coordinator.route(), Route::welcome);
}

TEST_F(AppCoordinatorGitTest, AFolderInsideAWorkTreeOpensItsTopAndOnesWithoutAWorkTreeSayWhy) {
    git.commitFile("src/a.txt", "a\n", "first");
    // Made beside the work tree inside the fixture's root, so that the same test can choose a
    // repository that has history but no files checked out.
    git.gitIn(git.root(), {"clone", "-q", "--bare", git.repo().string(), "bare.git"});
    auto& coordinator = makeCoordinator();
    const auto choose = [&](const std::filesystem::path& folder) {
        coordinator.addOrSelectWorkspace({{QUrl::fromLocalFile(QString::fromStdString(folder.string()))}, nullptr},
                                         AnalyticsSource::button);
    };

    // The chosen folder is src, yet the workspace must be called "repo": the top that git reports
    // is what gets stored, not the folder that was picked.
    choose(git.repo() / "src");
    ASSERT_TRUE(processEventsUntil([&] { return coordinator.route() == Route::repository; }));
    EXPECT_EQ(w.workspaceNames(), QStringList{QStringLiteral("repo")});
    EXPECT_EQ(QDir::cleanPath(coordinator.currentWorkspace()->path.toLocalFile()),
              QString::fromStdString(git.repo().string()));
    EXPECT_EQ(w.takeAlert(), QString());

    choose(git.root() / "bare.git");
    ASSERT_TRUE(processEventsUntil([&] { return w.alerts->isShowing(); }));
    const QString alert = w.takeAlert();
    EXPECT_TRUE(alert.contains(QStringLiteral("is a bare Git repository"))) << alert.toStdString();
    // A bare repository has to be told apart from a folder without any repository, so the two
    // messages must not be mixed.
    EXPECT_FALSE(alert.contains(QStringLiteral("not a git repository"), Qt::CaseInsensitive)) << alert.toStdString();
    // The repository on screen stays; the refused folder is not remembered.
    EXPECT_EQ(coordinator.route(), Route::repository);
    EXPECT_EQ(w.workspaceNames(), QStringList{QStringLiteral("repo")});
}

// core.worktree names another folder: the folder chosen is remembered (git
// finds the repository from it), the window shows the work tree git names,
// and the next start opens it the same way.
TEST_F(AppCoordinatorGitTest, ARepositoryWhoseWorkTreeIsElsewhereOpensThatWorkTreeNowAndAtTheNextStart) {
    git.commitFile("a.txt", "a\n", "first");
    const auto chosen = git.cloneWithWorkTreeElsewhere("moved", "elsewhere");
    const auto workTree = git.root() / "elsewhere";
    // Writing into the separate work tree gives it exactly one unstaged change. Seeing that change
    // in the session proves that the status was read from there and not from the chosen folder.
    std::ofstream(workTree / "a.txt") << "changed\n";
    const auto shows = [&](AppCoordinator& coordinator) {
        const RepositorySession* session = coordinator.currentSession();
        // The session is null until one is current, so it is checked before it is used below.
        if (coordinator.route() != Route::repository || !session) return false;
        const auto& tree = session->context().workingTreeManager();
        std::error_code error;
        // equivalent() compares the folders themselves and not how their paths are spelled, and
        // with an error code it returns false instead of throwing while a path cannot be read.
        return std::filesystem::equivalent(session->context().repoURL(), workTree, error) &&
               tree.unstaged().size() == 1 &&
               tree.unstaged().front().path() == "a.txt";
    };

    auto& first = makeCoordinator();
    first.addOrSelectWorkspace({{QUrl::fromLocalFile(QString::fromStdString(chosen.string()))}, nullptr},
                               AnalyticsSource::button);
    ASSERT_TRUE(processEventsUntil([&] { return shows(first); }));
    EXPECT_EQ(w.takeAlert(), QString());
    EXPECT_EQ(w.workspaceNames(), QStringList{QStringLiteral("moved")});
    // The stored path stays the chosen folder even though the session works on the other one.
    // Storing the work tree instead would lose the way back to the repository.
    EXPECT_EQ(QDir::cleanPath(first.currentWorkspace()->path.toLocalFile()), QString::fromStdString(chosen.string()));

    // A second coordinator over the same world plays the next start: what the first one stored is
    // all it has to go on.
    auto& next = makeCoordinator();
    waitForTask(next.bootstrap());
    ASSERT_TRUE(processEventsUntil([&] { return shows(next); }));
    EXPECT_EQ(w.takeAlert(), QString());
    EXPECT_EQ(w.workspaceNames(), QStringList{QStringLiteral("moved")});
}

TEST_F(AppCoordinatorGitTest, APlainFolderOpenedOverARepositoryIsNamedInTheAlertAndTheRepositoryKeepsItsName) {
    git.commitFile("README.md", "hello\n", "First");
    auto& coordinator = makeCoordinator();
    coordinator.addOrSelectWorkspace({{QUrl::fromLocalFile(QString::fromStdString(git.repo().string()))}, nullptr},
                                     AnalyticsSource::button);
    ASSERT_TRUE(processEventsUntil([&] { return coordinator.route() == Route::repository; }));
    const QString repository = w.workspaceName();
    AppRootView::Dependencies dependencies;
    dependencies.defaults = &w.defaults;
    dependencies.launchOnShow = false;
    MainWindow window(coordinator, std::move(dependencies));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The workspace and its branch, unmarked: the tree is clean.
    ASSERT_TRUE(processEventsUntil([&] { return window.windowTitle() == repository + QStringLiteral(" \u2014 main"); }))
        << window.windowTitle().toStdString();
    const QString plain = w.scratch.filePath(QStringLiteral("notes"));
    QDir().mkpath(plain);

    // The name each screen was built under: the repository screen comes back
    // once the attempt fails, and must not name the plain folder.
    QStringList namesOnScreen;
    // Connected only after the repository is on screen, so the list holds nothing but returns to
    // that screen. The loading screen in between is not recorded, which leaves exactly one entry
    // for the failed attempt.
    QObject::connect(&coordinator, &AppCoordinator::routeChanged, &coordinator, [&] {
        if (coordinator.route() == Route::repository) namesOnScreen << coordinator.currentWorkspaceName();
    });
    coordinator.addOrSelectWorkspace({{QUrl::fromLocalFile(plain)}, nullptr}, AnalyticsSource::button);
    ASSERT_TRUE(processEventsUntil([&] { return w.alerts->isShowing(); }));

    EXPECT_EQ(w.takeAlert(), Localized(QStringLiteral("workspace.open.notARepository"), QDir::toNativeSeparators(plain)));
    // Spells the text out once. The comparison above uses the same key on both sides and would
    // hold for whatever text that key gives.
    EXPECT_EQ(Localized(QStringLiteral("workspace.open.notARepository"), QStringLiteral("/x")),
              QStringLiteral("/x is not a Git repository"));
    EXPECT_EQ(coordinator.route(), Route::repository);
    EXPECT_EQ(w.workspaceName(), repository);
    EXPECT_EQ(namesOnScreen, QStringList{repository});
    // Lets updates that are still queued reach the title first, so that a late change to the wrong
    // name would be seen.
    drainEvents();
    EXPECT_TRUE(window.windowTitle().contains(repository)) << window.windowTitle().toStdString();
    EXPECT_FALSE(window.windowTitle().contains(QStringLiteral("notes"))) << window.windowTitle().toStdString();
    EXPECT_EQ(w.workspaceNames(), QStringList{repository});
}

TEST_F(AppCoordinatorGitTest, AFolderGitDoesNotTrustShowsGitsReasonAndTheCommandItSuggests) {
    git.commitFile("README", "hello\n", "initial");
    // The folder becomes another user's, as a repository on a shared or
    // mounted disk is; only a privileged test can arrange that.
    constexpr uid_t otherUser = 4242;
    const auto giveAway = [&](uid_t owner) {
        // lchown changes a symbolic link itself and not what it points to. After the first failure
        // the && stops further attempts, and the result is false.
        bool given = ::lchown(git.repo().c_str(), owner, owner) == 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(git.repo())) {
            given = given && ::lchown(entry.path().c_str(), owner, owner) == 0;
        }
        return given;
    };
    if (!giveAway(otherUser)) GTEST_SKIP() << "this machine cannot give a folder to another user";
    // The destructor runs on each way out, including the skip below and the early return of a
    // failed ASSERT. It hands the files back before the fixture's own members are torn down.
    struct GiveBack {
        std::function<void()> back;
        ~GiveBack() { back(); }
    } giveBack{[&] { giveAway(::geteuid()); }};
    if (git.git({"status"}).exitCode == 0) GTEST_SKIP() << "git here trusts folders of other users";

    auto& coordinator = makeCoordinator();
    const QString folder = QString::fromStdString(git.repo().string());
    coordinator.addOrSelectWorkspace({{QUrl::fromLocalFile(folder)}, nullptr}, AnalyticsSource::button);
    ASSERT_TRUE(processEventsUntil([&] { return w.alerts->isShowing(); }));

    const QString alert = w.takeAlert();
    EXPECT_TRUE(alert.contains(QStringLiteral("detected dubious ownership"))) << alert.toStdString();
    EXPECT_TRUE(alert.contains(QStringLiteral("git config --global --add safe.directory ") + folder))
        << alert.toStdString();
    // Not a folder without a repository: it stays in the list.
    EXPECT_TRUE(w.workspaceNames().contains(QStringLiteral("repo"))) << w.workspaceNames().join(" ").toStdString();
}

TEST_F(AppCoordinatorGitTest, TheWindowSaysWhenTheOpenRepositorysFolderIsRenamedAndRunsNoGitInItsNewPlace) {
    git.commitFile("README", "hello\n", "initial");
    auto& coordinator = makeCoordinator();
    coordinator.addOrSelectWorkspace({{QUrl::fromLocalFile(QString::fromStdString(git.repo().string()))}, nullptr},
                                     AnalyticsSource::button);
    ASSERT_TRUE(processEventsUntil([&] { return coordinator.currentSession() && !coordinator.isLoading(); }));
    RepositorySession* session = coordinator.currentSession();
    ASSERT_TRUE(session);
    // The watcher may come up after loading has ended. A rename before that would have nobody to
    // notice it.
    ASSERT_TRUE(processEventsUntil([&] { return session->workingTreeWatcher(); }));
    // Any alert from the open itself has to surface here, so that the next one can only come from
    // the rename.
    drainEvents();
    ASSERT_FALSE(w.alerts->isShowing()) << w.takeAlert().toStdString();

    const std::filesystem::path moved = git.root() / "renamed";
    std::filesystem::rename(git.repo(), moved);
    // The folder watcher reports its batches after its latency; the top
    // going away is told at once.
    ASSERT_TRUE(processEventsUntil([&] { return w.alerts->isShowing(); },
                                   RepositoryWatcher::defaultLatency + Clock::Duration(500)));
    const QString alert = w.takeAlert();
    EXPECT_TRUE(alert.contains(QStringLiteral("is gone"))) << alert.toStdString();
    EXPECT_TRUE(alert.contains(QString::fromStdString(git.repo().string()))) << alert.toStdString();

    // A real change in the moved folder gives staging and committing something to pick up, should
    // git be run there after all.
    std::ofstream(moved / "README") << "edited in its new place\n";
    EXPECT_FALSE(waitForTask(session->actions().stageAllFiles(AnalyticsSource::button)));
    EXPECT_FALSE(waitForTask(session->actions().commit("elsewhere", AnalyticsSource::button)));
    const QString refused = w.takeAlert();
    EXPECT_TRUE(refused.contains(QStringLiteral("is gone"))) << refused.toStdString();
    // The user must be told that the folder is gone, not that a process failed to launch in it.
    EXPECT_FALSE(refused.contains(QStringLiteral("launching"))) << refused.toStdString();
    // The blank in the first column means that nothing is staged and the M in the second that the
    // file is changed, so staging had no effect. The single commit counted next is the initial
    // one.
    EXPECT_EQ(git.gitIn(moved, {"status", "--porcelain"}).out, " M README\n");
    EXPECT_EQ(git.gitIn(moved, {"rev-list", "--count", "HEAD"}).out, "1\n");
    EXPECT_FALSE(std::filesystem::exists(git.repo()));
}

}  // namespace app_coordinator_git_tests
