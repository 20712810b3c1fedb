#pragma once

#include "Core/Utilities/Clock.h"

#include <QWidget>

#include <optional>

class QStackedLayout;

namespace nemora {

class AppSettings;
class AvatarLoader;
class BranchChipActions;
class BranchPopoverOverlay;
class CommitListViewModel;
class CommitSearchField;
class CommitTableModel;
class CommitTableView;
class ConfirmationDialogsController;
class HiddenShortcut;
class PendingConfirmationStore;
struct CommitTableRowsChange;

// The commit history of one open repository: the banner when conflicts or
// changes wait, the token search, and the table with its chips and the
// branch popover over it. Its keys (Ctrl+F, Escape, Ctrl+T, Ctrl+Alt+P,
// Ctrl+Backspace, Ctrl+C) belong to this widget and its children, so the
// working tree's own keys never clash with them, and they leave text fields
// alone. While on screen it sets the window's title to "workspace — branch"
// and the window's file path to the repository folder. The view model, the
// store and the settings outlive it.
class CommitListView : public QWidget {
    Q_OBJECT

public:
    CommitListView(CommitListViewModel& viewModel, PendingConfirmationStore& pending, const AppSettings& settings,
                   AvatarLoader* avatars = nullptr, Clock& clock = Clock::steady(), QWidget* parent = nullptr);
    ~CommitListView() override;

    CommitListViewModel& viewModel() const { return viewModel_; }
    CommitTableView& table() const { return *table_; }
    CommitTableModel& tableModel() const { return *model_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTable(AvatarLoader* avatars);
    void buildLayout();
    void connectPopover();
    void observeSelection();
    void connectSearch();
    void observeDisplay(AvatarLoader* avatars);
    void applyRows(const CommitTableRowsChange& change);
    void followOwnedPopover();
    void selectRowOfSelectedCommit();
    void tableSelectionChanged();
    void updateConfiguration();
    void updateBanner();
    void updateShortcuts();
    void scrollToCentre(const std::string& commitID);
    void closePopover();
    void buildShortcuts();
    QWidget* makeBanner(bool isConflicts);

    CommitListViewModel& viewModel_;
    PendingConfirmationStore& pending_;
    const AppSettings& settings_;
    Clock& clock_;
    CommitTableModel* model_;
    BranchChipActions* actions_;
    CommitSearchField* search_;
    CommitTableView* table_;
    BranchPopoverOverlay* overlay_;
    QWidget* conflictsBanner_ = nullptr;
    QWidget* workingTreeBanner_ = nullptr;
    ConfirmationDialogsController* confirmations_;
    HiddenShortcut* escape_ = nullptr;
    HiddenShortcut* showWorkingTree_ = nullptr;
    HiddenShortcut* popStash_ = nullptr;
    HiddenShortcut* deleteRef_ = nullptr;
    HiddenShortcut* checkout_ = nullptr;
    bool isSelectingRow_ = false;
    bool filtersWheel_ = false;
};

}  // namespace nemora
