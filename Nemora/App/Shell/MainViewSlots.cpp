#include "App/Shell/MainViewSlots.h"

#include "App/Coordinator/AppCoordinator.h"
#include "App/Coordinator/RepositoryViewModels.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Services/SystemFileOpener.h"
#include "DesignSystem/Components/AvatarLoader.h"
#include "Features/CommitDetail/CommitView.h"
#include "Features/CommitList/CommitListView.h"
#include "Features/CommitList/CommitListViewModel.h"
#include "Features/Conflict/DeleteConflict/DeleteConflictDialog.h"
#include "Features/Settings/AppSettings.h"
#include "Features/Sidebar/SidebarView.h"
#include "Features/Toolbar/ToolbarView.h"
#include "Features/WorkingTree/WorkingTreeView.h"

#include <QPalette>
#include <QPointer>
#include <QWidget>

namespace nemora {

namespace {

QWidget* makeSidebar(const MainViewSlots::Context& context, QWidget* parent) {
    AppCoordinator& coordinator = context.coordinator;
    auto* view = new SidebarView(context.viewModels.sidebar(), context.pendingAction,
                                 coordinator.appSettings().defaults(), parent);
    view->setObjectName(QStringLiteral("sidebar"));
    view->setFileOpening(new SystemFileOpener(coordinator.appSettings(), view));
    view->setSelectedWorkspace(coordinator.sidebarSelectedWorkspace());
    view->setLoading(coordinator.isLoading());
    QObject::connect(&coordinator, &AppCoordinator::routeChanged, view, [view, &coordinator] {
        view->setSelectedWorkspace(coordinator.sidebarSelectedWorkspace());
        view->setLoading(coordinator.isLoading());
    });
    QObject::connect(view, &SidebarView::workspaceSelected, &coordinator, [&coordinator](const Workspace& workspace) {
        // Choosing the workspace on screen again does not reopen it.
        if (workspace.id() == coordinator.currentWorkspaceID()) return;
        coordinator.selectWorkspace(workspace);
    });
    QObject::connect(view, &SidebarView::workspaceCloseRequested, &coordinator, &AppCoordinator::closeWorkspace);
    QObject::connect(view, &SidebarView::openRequested, &coordinator, &AppCoordinator::openRepo);
    QObject::connect(view, &SidebarView::cloneRequested, &coordinator,
                     [&coordinator] { coordinator.setIsPresentingClone(true); });
    // A pick reveals the ref in the history; picking it again after moving
    // away reveals it again.
    QPointer<CommitListViewModel> history(&context.viewModels.commitList());
    QObject::connect(view, &SidebarView::refSelected, view, [history](const QString& ref) {
        if (!history) return;
        history->setSelectedBranch(std::nullopt);
        history->setSelectedBranch(ref.toStdString());
    });
    return view;
}

QWidget* makeCommitList(const MainViewSlots::Context& context, QWidget* parent) {
    AppCoordinator& coordinator = context.coordinator;
    auto* avatars = new AvatarLoader(coordinator.appSettings());
    auto* view = new CommitListView(context.viewModels.commitList(), context.pendingAction, coordinator.appSettings(),
                                    avatars, Clock::steady(), parent);
    avatars->setParent(view);
    view->setObjectName(QStringLiteral("commitList"));
    view->setWorkspaceName(coordinator.currentWorkspaceName());
    return view;
}

}  // namespace

MainViewSlots MainViewSlots::standard() {
    MainViewSlots views;
    views.sidebar = makeSidebar;
    views.commitList = makeCommitList;
    views.workingTree = [](const Context& context, QWidget* parent) -> QWidget* {
        AppSettings& settings = context.coordinator.appSettings();
        auto* opener = new SystemFileOpener(settings);
        auto* view = new WorkingTreeView(context.viewModels.workingTree(), context.viewModels.session(), settings,
                                         *opener, Clock::steady(), parent);
        opener->setParent(view);
        view->setObjectName(QStringLiteral("workingTree"));
        view->setDeleteConflictPrompt([](QWidget* dialogParent, const GitFile& file, ConflictKind kind,
                                         std::function<void(DeleteConflictChoice)> answer) {
            const auto choose = [answer](DeleteConflictChoice choice) { return [answer, choice] { answer(choice); }; };
            DeleteConflictDialog::ask(dialogParent, file, kind,
                                      {choose(DeleteConflictChoice::keepModified), choose(DeleteConflictChoice::deleteFile),
                                       choose(DeleteConflictChoice::keepBase), choose(DeleteConflictChoice::cancel)});
        });
        return view;
    };
    views.commitDetail = [](const Context& context, QWidget* parent) -> QWidget* {
        auto& viewModels = context.viewModels;
        auto* opener = new SystemFileOpener(context.coordinator.appSettings());
        auto* view = new CommitView(viewModels.commit(), viewModels.session().selection(), *opener,
                                    &AvatarLoader::shared(), RelativeDateFormatter(), parent);
        opener->setParent(view);
        view->setObjectName(QStringLiteral("commitDetail"));
        return view;
    };
    views.toolbar = [](const Context& context) -> QToolBar* {
        AppCoordinator& coordinator = context.coordinator;
        auto* toolbar = new ToolbarView(&context.viewModels.toolbar(), context.pendingAction,
                                        [&coordinator] { coordinator.openInTerminal(); });
        toolbar->setObjectName(QStringLiteral("toolbar"));
        return toolbar;
    };
    return views;
}

}  // namespace nemora
