#pragma once

// The main window over a real repository, sized as a user might keep it:
// a wide window with a 600 px sidebar, so every pane right of it sits far
// from the window's left edge, where offset faults show.

#include "App/Coordinator/CoordinatorWorld.h"
#include "App/Shell/AppRootView.h"
#include "App/Shell/MainView.h"
#include "App/Shell/MainWindow.h"
#include "Core/Git/RepositorySession.h"
#include "Support/GitFixture.h"
#include "Support/TaskWait.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace nemora::testing {

struct GitWindowWorld {
    static constexpr int sidebarWidth = 600;

    explicit GitWindowWorld(kelvane::testing::GitFixture& repository) : git(repository) {
        w.makeGitCoordinator();
    }

    ~GitWindowWorld() {
        // Closed first, as a user closes it.
        if (window) window->close();
        drainEvents();
        window.reset();
        drainEvents();
    }

    // Opens the repository in a window of `size` and lays the sidebar at 600 px
    // (or leaves the window's own widths).
    void open(QSize size = {1800, 900}, bool wideSidebar = true) {
        AppRootView::Dependencies dependencies;
        dependencies.defaults = &w.defaults;
        dependencies.launchOnShow = false;
        window = std::make_unique<MainWindow>(*w.coordinator, std::move(dependencies));
        window->resize(size);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        w.workspaceService->addOrSelectWorkspace(QUrl::fromLocalFile(QString::fromStdString(git.repo().string())));
        w.coordinator->selectWorkspace(*w.workspaceService->currentWorkspace());
        ASSERT_TRUE(processEventsUntil([&] {
            return w.coordinator->route() == AppCoordinator::Route::repository && window->rootView().mainView();
        }));
        drainEvents();
        if (wideSidebar) layOutSidebar(*window);
    }

    // Widens the repository screen's sidebar to 600 px, the middle column giving way.
    static void layOutSidebar(MainWindow& window) {
        MainView& main = *window.rootView().mainView();
        QList<int> widths = main.sizes();
        ASSERT_EQ(widths.size(), 3);
        widths[1] += widths[0] - sidebarWidth;
        widths[0] = sidebarWidth;
        main.setSizes(widths);
        drainEvents();
        ASSERT_EQ(main.sidebar()->width(), sidebarWidth);
    }

    RepositorySession& session() const { return *w.coordinator->currentSession(); }

    kelvane::testing::GitFixture& git;
    CoordinatorWorld w;
    std::unique_ptr<MainWindow> window;
};

}  // namespace nemora::testing
