#pragma once

#include "App/Shell/MainViewSlots.h"
#include "DesignSystem/KeyboardShortcut.h"

#include <QPointer>
#include <QSplitter>
#include <QToolBar>

#include <filesystem>

namespace nemora {

class AppCoordinator;
class InspectorPanel;
class PendingConfirmationStore;
class RepositoryViewModels;
class WorkspaceShortcuts;

// The repository screen: sidebar, commit list and inspector side by side.
// One is made per repository folder and view models; its own state (the
// pending confirmation, column widths) starts fresh with each. The
// inspector's visibility is the session's: Ctrl+0 and the toolbar's
// inspector button flip it, and collapsing the column by dragging turns it
// off. Leaving the screen resets the history's branch popover.
class MainView : public QSplitter {
    Q_OBJECT

public:
    static constexpr int sidebarMinimumWidth = 260;
    static constexpr int sidebarIdealWidth = 300;
    static const KeyboardShortcut inspectorShortcut;

    MainView(RepositoryViewModels& viewModels, AppCoordinator& coordinator, const MainViewSlots& views,
             QWidget* parent = nullptr);
    ~MainView() override;

    RepositoryViewModels& viewModels() const { return viewModels_; }
    const std::filesystem::path& repositoryFolder() const { return folder_; }
    PendingConfirmationStore& pendingAction() const { return *pendingAction_; }
    QWidget* sidebar() const { return sidebar_; }
    QWidget* commitList() const { return commitList_; }
    // The window shows it while this screen is on view; the screen deletes it.
    QToolBar* toolbar() const { return toolbar_; }

    // The working tree has changes: the window marks its title.
    bool hasChanges() const;
    // What the window's title names: the workspace on screen, told apart from
    // others of its name as the sidebar does, and the current branch.
    QString title() const;

signals:
    void hasChangesChanged();
    void titleChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildColumns(const MainViewSlots::Context& context, const MainViewSlots& views);
    void followInspector();
    void bindWorkspaceShortcuts();
    void observeRepository();
    void refreshWorkspaceShortcuts();
    void showInspector();
    void columnsMoved();
    void toggleInspector();

    RepositoryViewModels& viewModels_;
    AppCoordinator& coordinator_;
    std::filesystem::path folder_;
    PendingConfirmationStore* pendingAction_;
    QWidget* sidebar_;
    QWidget* commitList_;
    InspectorPanel* inspector_;
    WorkspaceShortcuts* shortcuts_;
    QPointer<QToolBar> toolbar_;
    int inspectorWidth_;
    bool sized_ = false;
};

}  // namespace nemora
