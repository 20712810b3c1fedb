#pragma once

#include <functional>

class QToolBar;
class QWidget;

namespace nemora {

class AppCoordinator;
class PendingConfirmationStore;
class RepositoryViewModels;

// Where the repository screen gets the views of its columns. Each factory
// makes one view, parented to `parent`, for one repository screen; the
// screen keeps it for its life. standard() is the application's choice.
struct MainViewSlots {
    struct Context {
        RepositoryViewModels& viewModels;
        AppCoordinator& coordinator;
        // The screen's one pending confirmation, shared by the sidebar and
        // the commit list.
        PendingConfirmationStore& pendingAction;
    };
    using Factory = std::function<QWidget*(const Context& context, QWidget* parent)>;
    // The window's toolbar while the screen is on view; the screen deletes it.
    using ToolbarFactory = std::function<QToolBar*(const Context& context)>;

    Factory sidebar;
    Factory commitList;
    // The inspector's two contents.
    Factory workingTree;
    Factory commitDetail;
    ToolbarFactory toolbar;

    // The views the application shows; columns whose views have not come
    // yet are empty panels.
    static MainViewSlots standard();
};

}  // namespace nemora
