// Quitting while a changed file's diff is on screen, over real git: Ctrl+Q,
// a SIGTERM that ends the event loop, and the shown window destroyed as the
// application tears down. Hiding clears the file lists' selection, and the
// diff view that follows must not build its buttons inside a window being
// destroyed.
#include "App/Shell/MainWindow.h"

#include "App/Shell/GitWindowWorld.h"
#include "App/Shell/QuitSignalWatcher.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Git/RepositoryUIState.h"
#include "Features/Diff/DiffView.h"
#include "Features/WorkingTree/FileListPanel.h"
#include "Features/WorkingTree/UnstagedFilesListView.h"
#include "Features/WorkingTree/WorkingTreeView.h"
#include "Support/GitFixture.h"
#include "Support/NamedChild.h"
#include "Support/WindowClick.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <utility>

namespace quit_with_file_selected_window_git_tests {

using namespace nemora;
using nemora::testing::GitWindowWorld;
using nemora::testing::processEventsUntil;

namespace {

enum class Quit { ctrlQ, sigterm, destroyShown };

// The repository open in the window, the working tree on screen and its one
// changed file clicked, its diff shown.
void openWithFileSelected(GitWindowWorld& world) {
    world.git.commitFile("a.txt", "one\n", "a");
    world.git.write("a.txt", "two\n");
    world.open();
    if (::testing::Test::HasFatalFailure()) return;
    world.session().uiState().setShowWorkingTreeView(true);
    WorkingTreeView* tree = nullptr;
    const auto unstagedOf = [](const WorkingTreeView* view) -> FileListPanel& {
        return *nemora::testing::namedChild<UnstagedFilesListView>(view, QStringLiteral("unstagedList")).panel();
    };
    ASSERT_TRUE(processEventsUntil([&] {
        tree = world.window->findChild<WorkingTreeView*>();
        return tree && tree->isVisible() && unstagedOf(tree).files().size() == 1;
    }));
    FileListPanel& unstaged = unstagedOf(tree);
    ASSERT_TRUE(nemora::testing::clickThroughWindow(unstaged.viewport(),
                                                    unstaged.visualRect(unstaged.model()->index(0, 0)).center()));
    ASSERT_TRUE(processEventsUntil([&] {
        auto* diff = world.window->findChild<DiffView*>();
        return world.session().selection().selectedFile().has_value() && diff && diff->isVisible();
    }));
    nemora::testing::drainEvents();
}

}  // namespace

TEST(QuitWithFileSelectedWindowGitTest, QuittingWithADiffOnScreenTearsTheWindowDownCleanly) {
    const std::pair<Quit, const char*> cases[] = {
        {Quit::ctrlQ, "Ctrl+Q"}, {Quit::sigterm, "SIGTERM"}, {Quit::destroyShown, "destroyed while shown"}};
    for (const auto& [quit, name] : cases) {
        SCOPED_TRACE(name);
        kelvane::testing::GitFixture git;
        GitWindowWorld world(git);
        openWithFileSelected(world);
        if (HasFatalFailure()) return;
        switch (quit) {
        case Quit::ctrlQ:
            QTest::keyClick(world.window.get(), Qt::Key_Q, Qt::ControlModifier);
            EXPECT_FALSE(world.window->isVisible());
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
        case Quit::destroyShown: EXPECT_TRUE(world.window->isVisible()); break;
        }
        world.window.reset();
        nemora::testing::drainEvents();
    }
}

}  // namespace quit_with_file_selected_window_git_tests
