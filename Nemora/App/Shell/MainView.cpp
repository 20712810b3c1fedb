/*
 * Lays out the repository screen as a splitter of sidebar, commit list and inspector, and ties it
 * to the session, the workspaces and the window title. Whether the inspector shows is held in the
 * session's UI state: the key and a drag to zero width write it there, and showInspector() applies
 * it to the splitter when the change is signalled. The inspector's last width is kept here, so
 * reopening restores it. The title is worked out on request, while titleChanged tells listeners to
 * ask again.
 */
#include "App/Shell/MainView.h"

#include "App/Coordinator/AppCoordinator.h"
#include "App/Coordinator/AppEnvironment.h"
#include "App/Coordinator/RepositoryViewModels.h"
#include "App/Shell/InspectorPanel.h"
#include "App/Shell/WorkspaceShortcuts.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Managers/WorkingTreeManager.h"
#include "Core/Services/WorkspaceServiceProtocol.h"
#include "Core/Utilities/Localized.h"
#include "Core/Utilities/VisibleText.h"
#include "DesignSystem/Components/ToolbarButton.h"
#include "DesignSystem/HiddenShortcut.h"
#include "Features/CommitList/BranchPopoverController.h"
#include "Features/CommitList/CommitListViewModel.h"
#include "Features/Toolbar/ToolbarViewModel.h"
#include "Features/Confirmations/PendingConfirmationStore.h"

#include <QDir>
#include <QFileInfo>
#include <QHideEvent>
#include <QToolBar>

#include <algorithm>

namespace nemora {

namespace {

// Indexes into sizes() and the stretch factors; they must match the order of the addWidget() calls
// in buildColumns().
enum Column { sidebarColumn = 0, commitListColumn = 1, inspectorColumn = 2 };

}  // namespace

MainView::MainView(RepositoryViewModels& viewModels, AppCoordinator& coordinator, const MainViewSlots& views,
                   QWidget* parent)
    : QSplitter(Qt::Horizontal, parent),
      viewModels_(viewModels),
      coordinator_(coordinator),
      folder_(viewModels.session().context().repoURL()),
      pendingAction_(new PendingConfirmationStore(this)),
      inspectorWidth_(InspectorPanel::idealColumnWidth) {
    setObjectName(QStringLiteral("mainView"));
    setChildrenCollapsible(false);
    // The context refers to the confirmation store, so the store is made in the initialiser list.
    // The columns come next because followInspector() already uses inspector_.
    const MainViewSlots::Context context{viewModels, coordinator, *pendingAction_};
    buildColumns(context, views);
    followInspector();
    bindWorkspaceShortcuts();
    observeRepository();
}

// The sidebar, the commit list and the inspector, and the toolbar with its inspector button.
void MainView::buildColumns(const MainViewSlots::Context& context, const MainViewSlots& views) {
    sidebar_ = views.sidebar(context, this);
    sidebar_->setMinimumWidth(sidebarMinimumWidth);
    commitList_ = views.commitList(context, this);
    inspector_ = new InspectorPanel(context, views, this);
    // The toolbar is optional twice over: the slot may be unset, or may return null. The screen
    // then runs without one.
    if (views.toolbar) toolbar_ = views.toolbar(context);
    if (toolbar_) {
        auto* inspectorButton = new ToolbarButton(Localized(QStringLiteral("inspector.toolbar.title")),
                                                  QStringLiteral("sidebar.right"), toolbar_);
        inspectorButton->setObjectName(QStringLiteral("inspectorButton"));
        // The key is the screen's (below), so that it works without a toolbar too.
        inspectorButton->setKeyboardShortcut(inspectorShortcut);
        // Clears the button's own key, because Qt treats one key on two active shortcuts as
        // ambiguous and the HiddenShortcut in followInspector() already holds it.
        inspectorButton->setShortcut(QKeySequence());
        inspectorButton->setHelp(Localized(QStringLiteral("inspector.toolbar.help")));
        toolbar_->addWidget(inspectorButton);
        connect(inspectorButton, &QAbstractButton::clicked, this, [this] { viewModels_.toolbar().toggleInspector(); });
    }
    addWidget(sidebar_);
    addWidget(commitList_);
    addWidget(inspector_);
    // An exception to setChildrenCollapsible(false): only the inspector can be dragged down to
    // zero, which columnsMoved() takes as closing it.
    setCollapsible(inspectorColumn, true);
    setStretchFactor(sidebarColumn, 0);
    // The commit list alone has a stretch factor, so it takes up the change when the window is
    // resized.
    setStretchFactor(commitListColumn, 1);
    setStretchFactor(inspectorColumn, 0);
}

void MainView::followInspector() {
    RepositoryUIState& uiState = viewModels_.session().uiState();
    // Applies the stored state once, before connecting, as the signal reports later changes only.
    inspector_->setVisible(uiState.toggleInspector());
    connect(&uiState, &RepositoryUIState::toggleInspectorChanged, this, &MainView::showInspector);
    connect(this, &QSplitter::splitterMoved, this, &MainView::columnsMoved);
    new HiddenShortcut(inspectorShortcut, this, [this] { toggleInspector(); });
}

void MainView::bindWorkspaceShortcuts() {
    // Choosing the workspace on screen again does not reopen it.
    shortcuts_ = new WorkspaceShortcuts(this, [this](const Workspace& workspace) {
        if (workspace.id() == coordinator_.currentWorkspaceID()) return;
        coordinator_.selectWorkspace(workspace);
    });
    shortcuts_->setWorkspaces(coordinator_.sortedWorkspaces());
    WorkspaceServiceProtocol& service = coordinator_.env().workspaceService();
    connect(&service, &WorkspaceServiceProtocol::workspacesChanged, this, &MainView::refreshWorkspaceShortcuts);
    // title() looks the folder up in the workspace list, so a change there can alter the title
    // even when the repository stays the same.
    connect(&service, &WorkspaceServiceProtocol::workspacesChanged, this, &MainView::titleChanged);
}

void MainView::observeRepository() {
    connect(&viewModels_.commitList(), &CommitListViewModel::currentBranchNameChanged, this, &MainView::titleChanged);
    connect(&viewModels_.session().context().workingTreeManager(), &WorkingTreeManager::hasChangesChanged, this,
            &MainView::hasChangesChanged);
}

// The toolbar lives in the window, beside this screen: it goes with it,
// before the confirmation store it uses.
MainView::~MainView() {
    delete toolbar_.data();
    viewModels_.commitList().popover().reset();
}

const KeyboardShortcut MainView::inspectorShortcut{Qt::Key_0, Qt::ControlModifier};

void MainView::hideEvent(QHideEvent* event) {
    QSplitter::hideEvent(event);
    // The screen went away (not the window minimised): the branch popover
    // closes and forgets its chips and pending effects.
    if (!event->spontaneous()) viewModels_.commitList().popover().reset();
}

bool MainView::hasChanges() const {
    return viewModels_.session().context().hasChanges();
}

// Joins a name and the branch, leaving the branch out when it is unknown or empty. For the folder
// /home/u/app with no matching workspace and branch main, the result is "app — main".
QString MainView::title() const {
    const QString folder = QString::fromStdString(folder_.string());
    const QList<Workspace> all = coordinator_.workspaces();
    // The workspace of the folder on screen, not the one being opened next.
    const auto shown = std::find_if(all.begin(), all.end(), [&](const Workspace& workspace) {
        // cleanPath() drops a trailing slash, so a workspace stored as /home/u/app/ still matches
        // the folder /home/u/app.
        return QDir::cleanPath(workspace.path.toLocalFile()) == folder;
    });
    QString name = visibleText(shown != all.end() ? shown->title(all) : QFileInfo(folder).fileName());
    const auto branch = viewModels_.commitList().currentBranchName();
    if (branch && !branch->empty()) name += QStringLiteral(" \u2014 ") + visibleText(QString::fromStdString(*branch));
    return name;
}

void MainView::refreshWorkspaceShortcuts() {
    shortcuts_->setWorkspaces(coordinator_.sortedWorkspaces());
}

void MainView::showEvent(QShowEvent* event) {
    QSplitter::showEvent(event);
    // Initial widths wait for the first show, when width() is meaningful, and are set once, so
    // hiding and showing the screen again keeps the columns as the user left them.
    if (sized_) return;
    sized_ = true;
    // What the sidebar, the inspector and the two handles leave over. At a width of 1200 with 406
    // for the inspector and 5-pixel handles, that is 784 less the sidebar's ideal width; a window
    // too narrow gives 0, not a negative size.
    const int middle = std::max(0, width() - sidebarIdealWidth - inspectorWidth_ - 2 * handleWidth());
    setSizes({sidebarIdealWidth, middle, inspector_->isVisible() ? inspectorWidth_ : 0});
}

void MainView::toggleInspector() {
    RepositoryUIState& uiState = viewModels_.session().uiState();
    // Changes the session's flag only; the panel follows through showInspector().
    uiState.setToggleInspector(!uiState.toggleInspector());
}

void MainView::showInspector() {
    const bool visible = viewModels_.session().uiState().toggleInspector();
    // Being visible is not enough, since a panel dragged shut is still visible at width 0. Both
    // visibility and width must match the state before there is nothing to do.
    if (visible == inspector_->isVisible() && visible == (sizes().value(inspectorColumn) > 0)) return;
    if (!visible) {
        // After a drag to zero the width is already 0, and storing it would lose the last useful
        // one.
        if (sizes().value(inspectorColumn) > 0) inspectorWidth_ = sizes().value(inspectorColumn);
        inspector_->hide();
        return;
    }
    inspector_->show();
    QList<int> widths = sizes();
    if (widths.value(inspectorColumn) == 0) {
        // The reopened inspector takes its room from the commit list, and the sidebar keeps its
        // width. With a remembered width of 406, sizes of 200, 900, 0 become 200, 494, 406; the
        // clamp holds the width between 360 and 640.
        const int width = std::clamp(inspectorWidth_, InspectorPanel::minimumColumnWidth, InspectorPanel::maximumColumnWidth);
        widths[commitListColumn] = std::max(0, widths[commitListColumn] - width);
        widths[inspectorColumn] = width;
        setSizes(widths);
    }
}

void MainView::columnsMoved() {
    // Dragged shut: the session hears of it, as from Ctrl+0.
    if (inspector_->isVisible() && sizes().value(inspectorColumn) == 0) {
        viewModels_.session().uiState().setToggleInspector(false);
    } else if (inspector_->isVisible()) {
        // Remembers each width the user drags to, for the next time the inspector is reopened from
        // zero.
        inspectorWidth_ = sizes().value(inspectorColumn);
    }
}

}  // namespace nemora
