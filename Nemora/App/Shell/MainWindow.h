#pragma once

#include "App/Shell/AppRootView.h"

#include <QMainWindow>
#include <QPointer>

class QAction;
class QToolBar;

namespace nemora {

class AppCoordinator;

// The application's main window: the root view, the File menu (open, clone,
// terminal, Settings, Quit) and the Help menu (keyboard shortcuts, About),
// and the title: the workspace on screen (or the application's name),
// marked "• " while it has changes.
// Closing it quits the application.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int defaultWidth = 1280;
    static constexpr int defaultHeight = 800;
    static constexpr auto titleMarker = "\u2022 ";

    MainWindow(AppCoordinator& coordinator, AppRootView::Dependencies dependencies, QWidget* parent = nullptr);
    ~MainWindow() override;

    AppCoordinator& coordinator() const { return coordinator_; }
    AppRootView& rootView() const { return *rootView_; }

    // The window's toolbar; the one set before leaves the window. Whoever
    // made a toolbar deletes it: the window follows.
    void setToolbar(QToolBar* toolbar);
    QToolBar* toolbar() const { return toolbar_; }


protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void updateTitle();

    AppCoordinator& coordinator_;
    AppRootView* rootView_;
    QPointer<QToolBar> toolbar_;
    QAction* open_ = nullptr;
    QAction* clone_ = nullptr;
    QAction* openInTerminal_ = nullptr;
    QAction* settings_ = nullptr;
    QAction* quit_ = nullptr;
    QAction* shortcuts_ = nullptr;
    QAction* about_ = nullptr;
};

}  // namespace nemora
