#pragma once

#include "Core/Domain/Workspace.h"
#include "Features/ContextMenus/MenuItem.h"

#include <QPersistentModelIndex>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>
#include <vector>

class QLineEdit;

namespace nemora {

class ConfirmationDialogsController;
class FileOpening;
class PendingConfirmationStore;
class SidebarBranchGroupExpansion;
class SidebarItemDelegate;
class SidebarTreeModel;
class SidebarTreeView;
class SidebarViewModel;
class UserDefaults;

// The repository window's sidebar: a filter field above one list of five
// sections (workspaces, local and remote branches, stashes, tags). While the
// filter holds text every section with a match and every prefix group is
// open and the others are gone; clearing it brings back the sections as the
// user left them, with every group closed. The open state of each section is
// remembered across restarts. Destructive menu choices are confirmed here.
class SidebarView : public QWidget {
    Q_OBJECT

public:
    // All must outlive the view.
    SidebarView(SidebarViewModel& viewModel, PendingConfirmationStore& pending, UserDefaults& defaults,
                QWidget* parent = nullptr);
    ~SidebarView() override;

    // The workspace shown as selected (the one on screen or being opened).
    void setSelectedWorkspace(const std::optional<Workspace>& workspace);
    // While a workspace opens, the workspace rows are dimmed and inert.
    void setLoading(bool loading);
    bool isLoading() const { return loading_; }
    // Reveals workspace folders; without one the item is disabled.
    void setFileOpening(FileOpening* opening) { fileOpening_ = opening; }

    SidebarTreeView* treeView() const { return tree_; }
    SidebarTreeModel& model() const { return *model_; }

    // The context menu of a row; empty for rows without one.
    std::vector<MenuItem> contextMenuItems(const QModelIndex& index);

signals:
    void workspaceSelected(const nemora::Workspace& workspace);
    void workspaceCloseRequested(const nemora::Workspace& workspace);
    // A branch, tag or stash to reveal in the history: the ref's name, or the
    // stash's commit.
    void refSelected(const QString& ref);
    void openRequested();
    void cloneRequested();

private:
    void searchChanged(const QString& text);
    void applyExpansion();
    void applyExpansion(const QModelIndex& index);
    void setExpanded(const QModelIndex& index, bool expanded);
    void rowsInserted(const QModelIndex& parent, int first, int last);
    void userExpansionChanged(const QModelIndex& index, bool expanded);
    // A click (or Return) on the row; only a click can land on a close button.
    void activateRow(const QModelIndex& index, bool byMouse);
    void rowDoubleClicked(const QModelIndex& index);
    void showContextMenu(const QModelIndex& index, const QPoint& globalPosition);
    void updateSpinner();
    bool isSearchActive() const;

    SidebarViewModel& viewModel_;
    PendingConfirmationStore& pending_;
    UserDefaults& defaults_;
    FileOpening* fileOpening_ = nullptr;
    QLineEdit* search_ = nullptr;
    SidebarTreeView* tree_ = nullptr;
    SidebarItemDelegate* delegate_ = nullptr;
    SidebarTreeModel* model_ = nullptr;
    SidebarBranchGroupExpansion* expansion_ = nullptr;
    ConfirmationDialogsController* confirmations_ = nullptr;
    QVariantAnimation spinner_;
    QList<QPersistentModelIndex> loadingRows_;
    bool loading_ = false;
    // Set while the view opens or closes rows itself, not the user.
    bool applyingExpansion_ = false;
};

}  // namespace nemora
