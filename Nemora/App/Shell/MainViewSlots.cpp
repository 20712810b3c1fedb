/*
 * Builds the views of the repository screen out of the coordinator, the screen's view models and
 * its shared pending confirmation. The factories wire views and coordinator together with signals:
 * the coordinator's route and the session's state flow into the views, and the user's choices flow
 * back as calls on the coordinator or the selection. State is pushed once by hand when a view is
 * made, because signals report only later changes. Helper objects that a view's constructor needs
 * are created first and handed to that view as children afterwards, so that they are deleted with
 * it.
 */
#include "App/Shell/MainViewSlots.h"

#include "App/Coordinator/AppCoordinator.h"
#include "App/Coordinator/AppEnvironment.h"
#include "App/Coordinator/RepositoryViewModels.h"
#include "Core/Git/ConflictBatchResolveProgress.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Services/ErrorPresenter.h"
#include "Core/Services/Settings/AppSettings.h"
#include "Core/Services/SystemFileOpener.h"
#include "DesignSystem/Components/AvatarLoader.h"
#include "Features/CommitDetail/CommitView.h"
#include "Features/CommitList/CommitListView.h"
#include "Features/CommitList/CommitListViewModel.h"
#include "Features/Conflict/Batch/ConflictBatchProgressView.h"
#include "Features/Conflict/DeleteConflict/DeleteConflictDialog.h"
#include "Features/Conflict/Suggestions/ConflictSuggestionsSheet.h"
#include "Features/Conflict/View/ConflictView.h"
#include "Features/Diff/DiffOverlay.h"
#include "Features/Publish/CreateRemoteRepoPresenter.h"
#include "Features/RebaseSummary/RebaseSummaryPresenter.h"
#include "Features/Sidebar/SidebarView.h"
#include "Features/Toolbar/ToolbarView.h"
#include "Features/WorkingTree/WorkingTreeView.h"

#include <QPalette>
#include <QPointer>
#include <QStackedLayout>
#include <QWidget>

namespace nemora {

namespace {

// The user hears why the editor they chose was not started.
SystemFileOpener* makeFileOpener(AppCoordinator& coordinator, QObject* parent = nullptr) {
    // With no parent given, the opener belongs to nobody until the caller calls setParent on it;
    // the inspector's factories do so once their view exists.
    auto* opener = new SystemFileOpener(coordinator.appSettings(), parent);
    ErrorPresenter* alerts = &coordinator.env().errorPresenter();
    QObject::connect(opener, &SystemFileOpener::editorRefused, alerts, [alerts](const QString& message) {
        // The text goes in before the alert is switched on, so whatever reacts to the switch finds
        // the new message.
        alerts->setMessage(message);
        alerts->setIsShowing(true);
    });
    return opener;
}

// Two-way wiring: the coordinator's route sets the selected row and the loading state, while
// selections, closings, open and clone requests go back to the coordinator.
QWidget* makeSidebar(const MainViewSlots::Context& context, QWidget* parent) {
    AppCoordinator& coordinator = context.coordinator;
    auto* view = new SidebarView(context.viewModels.sidebar(), context.pendingAction,
                                 coordinator.appSettings().defaults(), parent);
    view->setObjectName(QStringLiteral("sidebar"));
    view->setFileOpening(makeFileOpener(coordinator, view));
    // These two lines repeat what the routeChanged handler does, since a route already set before
    // this view existed sends no signal for it.
    view->setSelectedWorkspace(coordinator.sidebarSelectedWorkspace());
    view->setLoading(coordinator.isLoading());
    // The view is the connection's context, so the connection ends with the view and the captured
    // pointer is not used after its deletion.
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
    // The guarded pointer covers a sidebar that is still alive after the history's view model has
    // gone. Clearing the branch first makes the second call a change even for the same ref:
    // picking main twice goes from main to nothing to main.
    QObject::connect(view, &SidebarView::refSelected, view, [history](const QString& ref) {
        if (!history) return;
        history->setSelectedBranch(std::nullopt);
        history->setSelectedBranch(ref.toStdString());
    });
    return view;
}

// The conflict editor for the selected conflicted file; it follows the
// selection and hands back the file it closes.
QWidget* makeConflictView(ConflictViewModel& model, RepositorySelectionController& selection, QWidget* parent) {
    // The model and the selection are held by reference in the connections below, so both have to
    // outlive the view's use of them.
    auto* view = new ConflictView(model, parent);
    view->setCurrentFile(selection.selectedFile());
    QObject::connect(&selection, &RepositorySelectionController::selectedFileChanged, view,
                     [view, &selection] { view->setCurrentFile(selection.selectedFile()); });
    // The way back: the editor's choice, which may be no file at all, is written to the selection,
    // whose own change signal then reaches the editor through the connection above.
    QObject::connect(view, &ConflictView::currentFileChosen, &selection,
                     [&selection](const std::optional<GitFile>& file) { selection.setSelectedFile(file); });
    QObject::connect(view, &ConflictView::suggestionsRequested, view,
                     [view, &model](const ConflictResolveSummary& summary, const std::optional<GitFile>& file) {
                         // The sheet keeps this callback, so it checks through a guarded pointer
                         // that the editor still exists before moving it to the suggested
                         // conflict.
                         const auto onShow = [view = QPointer(view)](int index) {
                             if (view) view->showSuggestedConflict(index);
                         };
                         // Each request makes a new sheet on the heap. open() returns at once
                         // instead of waiting for the user, so the sheet must outlive this handler
                         // and deletes itself when closed.
                         auto* sheet = new ConflictSuggestionsSheet(model, summary, file, onShow, view);
                         sheet->setAttribute(Qt::WA_DeleteOnClose);
                         sheet->open();
                     });
    return view;
}

// Without a progress to show, the caller still gets a plain empty widget rather than null.
// Otherwise the view's buttons are tied straight to the handlers in the arguments.
QWidget* makeBatchProgressView(const ConflictBatchProgressArguments& arguments, QWidget* parent) {
    if (!arguments.progress) return new QWidget(parent);
    auto* view = new ConflictBatchProgressView(*arguments.progress, Clock::steady(), parent);
    QObject::connect(view, &ConflictBatchProgressView::cancelRequested, view, arguments.onCancel);
    QObject::connect(view, &ConflictBatchProgressView::closeRequested, view, arguments.onClose);
    QObject::connect(view, &ConflictBatchProgressView::resumeRequested, view, arguments.onResume);
    QObject::connect(view, &ConflictBatchProgressView::openRequested, view, arguments.onOpen);
    QObject::connect(view, &ConflictBatchProgressView::keepRequested, view, arguments.onKeep);
    QObject::connect(view, &ConflictBatchProgressView::deleteRequested, view, arguments.onDelete);
    // Copies the path function instead of referring to the arguments, which may be gone when a
    // later signal runs this. The paths are read now and again at each change of files or phase.
    const auto readPaths = [view, paths = arguments.conflictedPaths] {
        if (paths) view->setConflictedPaths(paths());
    };
    readPaths();
    QObject::connect(arguments.progress, &ConflictBatchResolveProgress::filesChanged, view, readPaths);
    QObject::connect(arguments.progress, &ConflictBatchResolveProgress::phaseChanged, view, readPaths);
    return view;
}

// The history, with the selected file's diff (or its conflict editor, or
// the batch resolution) laid over it while there is one to show.
QWidget* makeCommitList(const MainViewSlots::Context& context, QWidget* parent) {
    // The history and the diff overlay share one stacked layout that shows one of them at a time,
    // and the session decides which. The column owns both, so the screen handles a single widget.
    AppCoordinator& coordinator = context.coordinator;
    RepositoryViewModels& viewModels = context.viewModels;
    auto* column = new QWidget(parent);
    column->setObjectName(QStringLiteral("historyColumn"));
    auto* stack = new QStackedLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);

    // The list view needs the loader in its constructor, so the loader is made first and adopted
    // after. As a child it is deleted by the QObject base, after the view's own destructor body
    // and members are done, so it remains valid throughout them.
    auto* avatars = new AvatarLoader(coordinator.appSettings());
    auto* view = new CommitListView(viewModels.commitList(), context.pendingAction, coordinator.appSettings(),
                                    avatars, Clock::steady(), column);
    avatars->setParent(view);
    view->setObjectName(QStringLiteral("commitList"));
    stack->addWidget(view);

    auto* opener = makeFileOpener(coordinator, column);
    RepositorySession& session = viewModels.session();
    // The overlay receives the two factories above rather than finished views, together with the
    // opener owned by the column.
    auto* overlay = new DiffOverlay(session, viewModels.diff(), viewModels.conflict(), coordinator.appSettings(),
                                    opener, DiffOverlayScreens{makeConflictView, makeBatchProgressView}, column);
    overlay->setObjectName(QStringLiteral("diffOverlay"));
    stack->addWidget(overlay);
    // Asks the session anew at each call instead of keeping a flag. The cast gives both arms of
    // the conditional one type, as the two view classes are unrelated pointers to the compiler.
    const auto follow = [stack, view, overlay, &session] {
        stack->setCurrentWidget(DiffOverlay::shouldShow(session) ? static_cast<QWidget*>(overlay) : view);
    };
    QObject::connect(overlay, &DiffOverlay::shouldShowChanged, column, follow);
    // Picks the first page by hand, for a session that already has something to show.
    follow();

    // The sheets the history shows when the session asks for them.
    new RebaseSummaryPresenter(session.uiState(), column);
    // The workspace name is passed as a function, so it is read when the presenter asks for it and
    // not fixed at the moment the column is built.
    new CreateRemoteRepoPresenter(
        session, column, [&coordinator] { return coordinator.currentWorkspaceName(); },
        &coordinator.env().authManager());
    return column;
}

}  // namespace

// Fills all five slots. The lambdas capture nothing and take everything from the context, so one
// set of slots can serve many screens.
MainViewSlots MainViewSlots::standard() {
    MainViewSlots views;
    views.sidebar = makeSidebar;
    views.commitList = makeCommitList;
    views.workingTree = [](const Context& context, QWidget* parent) -> QWidget* {
        AppSettings& settings = context.coordinator.appSettings();
        // Created without a parent because the view takes it by reference in its constructor; it
        // joins the view right after.
        auto* opener = makeFileOpener(context.coordinator);
        auto* view = new WorkingTreeView(context.viewModels.workingTree(), &context.viewModels.composer(),
                                         context.viewModels.session(), settings, *opener, Clock::steady(), parent);
        opener->setParent(view);
        view->setObjectName(QStringLiteral("workingTree"));
        view->setDeleteConflictPrompt([](QWidget* dialogParent, const GitFile& file, ConflictKind kind,
                                         WorkingTreeView::DeleteConflictAnswer answer) {
            // Turns a choice into a callback without arguments that passes that choice to the
            // answer; an empty choice stands for no decision.
            const auto choose = [answer](std::optional<DeleteConflictChoice> choice) {
                return [answer, choice] { answer(choice); };
            };
            // The callbacks go by position: keep modified, delete file, keep base, then the empty
            // choice. Changing their order would attach an answer to the wrong button.
            DeleteConflictDialog::ask(dialogParent, file, kind,
                                      {choose(DeleteConflictChoice::keepModified), choose(DeleteConflictChoice::deleteFile),
                                       choose(DeleteConflictChoice::keepBase), choose(std::nullopt)});
        });
        return view;
    };
    views.commitDetail = [](const Context& context, QWidget* parent) -> QWidget* {
        auto& viewModels = context.viewModels;
        auto* opener = makeFileOpener(context.coordinator);
        // This view uses the shared avatar loader, which must not be reparented here, unlike the
        // opener and the history's own loader.
        auto* view = new CommitView(viewModels.commit(), viewModels.session().selection(), *opener,
                                    &AvatarLoader::shared(), RelativeDateFormatter(), parent);
        opener->setParent(view);
        view->setObjectName(QStringLiteral("commitDetail"));
        return view;
    };
    views.toolbar = [](const Context& context) -> QToolBar* {
        AppCoordinator& coordinator = context.coordinator;
        // Made without a parent: the window adopts it when it adds it to its toolbar area.
        auto* toolbar = new ToolbarView(&context.viewModels.toolbar(), context.pendingAction,
                                        [&coordinator] { coordinator.openInTerminal(); });
        toolbar->setObjectName(QStringLiteral("toolbar"));
        return toolbar;
    };
    return views;
}

}  // namespace nemora
