// Quitting while a changed file's diff is on screen, over real git: Ctrl+Q,
// a SIGTERM that ends the event loop, and the shown window destroyed as the
// application tears down. Hiding clears the file lists' selection, and the
// diff view that follows must not build its buttons inside a window being
// destroyed.
#include "App/Shell/MainWindow.h"

#include "App/Coordinator/CoordinatorWorld.h"
#include "App/Shell/MainView.h"
#include "App/Shell/QuitSignalWatcher.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Git/RepositoryUIState.h"
#include "Features/Diff/DiffView.h"
#include "Features/WorkingTree/FileListPanel.h"
#include "Features/WorkingTree/UnstagedFilesListView.h"
#include "Features/WorkingTree/WorkingTreeView.h"
#include "Support/GitFixture.h"
#include "Support/WindowClick.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>

// Named apart so that the unity build can join it with other tests.
namespace quit_with_file_selected_window_git_tests {

using namespace nemora;
using nemora::testing::CoordinatorWorld;
using nemora::testing::processEventsUntil;

namespace {

enum class Quit { ctrlQ, sigterm, destroyShown };

struct Scene {
    kelvane::testing::GitFixture git;
    CoordinatorWorld w;
    std::unique_ptr<MainWindow> window;

    ~Scene() {
        window.reset();
        nemora::testing::drainEvents();
    }

    // The repository open in the window, the working tree on screen and its
    // one changed file clicked, its diff shown.
    void openWithFileSelected() {
        git.commitFile("a.txt", "one\n", "a");
        git.write("a.txt", "two\n");
        AppCoordinator::Dependencies dependencies;
        dependencies.sessions = [this](const QUrl& folder, RepositorySession::SignInHandler onNeedsAuth) {
            auto context = std::make_unique<RepositoryContext>(QDir::cleanPath(folder.toLocalFile()).toStdString(),
                                                               *w.auth, *w.crashes);
            return std::make_unique<RepositorySession>(std::move(context), *w.alerts, w.analytics.get(),
                                                       w.crashes.get(), std::move(onNeedsAuth), w.clock);
        };
        auto& coordinator = w.makeCoordinator(std::move(dependencies));
        w.workspaceService->addOrSelectWorkspace(QUrl::fromLocalFile(QString::fromStdString(git.repo().string())));
        coordinator.selectWorkspace(*w.workspaceService->currentWorkspace());
        ASSERT_TRUE(processEventsUntil([&] { return coordinator.route() == AppCoordinator::Route::repository; }));
        AppRootView::Dependencies view;
        view.defaults = &w.defaults;
        view.launchOnShow = false;
        window = std::make_unique<MainWindow>(coordinator, std::move(view));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(processEventsUntil([&] { return window->rootView().mainView() != nullptr; }));
        RepositorySession& session = *coordinator.currentSession();
        session.uiState().setShowWorkingTreeView(true);

        WorkingTreeView* tree = nullptr;
        ASSERT_TRUE(processEventsUntil([&] {
            tree = window->findChild<WorkingTreeView*>();
            return tree && tree->isVisible() && tree->unstagedList()->panel()->files().size() == 1;
        }));
        FileListPanel& unstaged = *tree->unstagedList()->panel();
        ASSERT_TRUE(nemora::testing::clickThroughWindow(unstaged.viewport(),
                                                        unstaged.visualRect(unstaged.model()->index(0, 0)).center()));
        ASSERT_TRUE(processEventsUntil([&] {
            auto* diff = window->findChild<DiffView*>();
            return session.selection().selectedFile().has_value() && diff && diff->isVisible();
        }));
        nemora::testing::drainEvents();
    }
};

}  // namespace

TEST(QuitWithFileSelectedWindowGitTest, QuittingWithADiffOnScreenTearsTheWindowDownCleanly) {
    for (const Quit quit : {Quit::ctrlQ, Quit::sigterm, Quit::destroyShown}) {
        SCOPED_TRACE(static_cast<int>(quit));
        Scene s;
        s.openWithFileSelected();
        if (HasFatalFailure()) return;
        switch (quit) {
        case Quit::ctrlQ:
            QTest::keyClick(s.window.get(), Qt::Key_Q, Qt::ControlModifier);
            EXPECT_FALSE(s.window->isVisible());
            break;
        case Quit::sigterm: {
            // As the application runs: the signal ends the event loop, and
            // the window is destroyed after it.
            QuitSignalWatcher watcher;
            QObject::connect(&watcher, &QuitSignalWatcher::quitRequested, qApp, [] { QApplication::quit(); });
            QTimer giveUp;
            giveUp.setSingleShot(true);
            QObject::connect(&giveUp, &QTimer::timeout, qApp, [] { QApplication::exit(1); });
            giveUp.start(std::chrono::seconds(20));
            QTimer::singleShot(0, [] { ::raise(SIGTERM); });
            EXPECT_EQ(QApplication::exec(), 0);
            break;
        }
        case Quit::destroyShown: EXPECT_TRUE(s.window->isVisible()); break;
        }
        s.window.reset();
        nemora::testing::drainEvents();
    }
}

}  // namespace quit_with_file_selected_window_git_tests
