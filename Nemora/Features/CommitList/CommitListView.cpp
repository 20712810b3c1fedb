#include "Features/CommitList/CommitListView.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Services/ErrorReporting.h"
#include "Core/Services/Settings/AppSettings.h"
#include "Core/Utilities/Localized.h"
#include "Core/Utilities/VisibleText.h"
#include "DesignSystem/ColorResource.h"
#include "DesignSystem/Components/AvatarLoader.h"
#include "DesignSystem/Components/BannerButton.h"
#include "DesignSystem/ConfirmationDialog.h"
#include "DesignSystem/DesignKit.h"
#include "DesignSystem/HiddenShortcut.h"
#include "DesignSystem/WarningTapeBackground.h"
#include "Features/CommitList/BranchChipActions.h"
#include "Features/CommitList/BranchChipCell.h"
#include "Features/CommitList/BranchPopoverController.h"
#include "Features/CommitList/BranchPopoverOverlay.h"
#include "Features/CommitList/CommitListViewModel.h"
#include "Features/CommitList/CommitSearchField.h"
#include "Features/CommitList/CommitTableDelegate.h"
#include "Features/CommitList/CommitTableModel.h"
#include "Features/CommitList/CommitTableView.h"
#include "Features/Confirmations/ConfirmationDialogsController.h"
#include "Features/Confirmations/PendingConfirmationStore.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace nemora {

CommitListView::CommitListView(CommitListViewModel& viewModel, PendingConfirmationStore& pending,
                               const AppSettings& settings, AvatarLoader* avatars, Clock& clock, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), pending_(pending), settings_(settings), clock_(clock),
      model_(new CommitTableModel(this)), actions_(new BranchChipActions(viewModel, pending, this)),
      search_(new CommitSearchField(this)) {
    search_->setObjectName(QStringLiteral("commitSearchField"));
    buildTable(avatars);
    buildLayout();
    connectPopover();
    observeSelection();
    connectSearch();
    observeDisplay(avatars);
    buildShortcuts();
    // The table's own keys give way to a text field's editing keys.
    connect(qApp, &QApplication::focusChanged, this, &CommitListView::updateShortcuts);
    updateConfiguration();
    updateBanner();
    search_->setText(viewModel_.searchQuery());
    selectRowOfSelectedCommit();
    updateShortcuts();
}

// The table over the model, the popover overlay on its viewport and the banners.
void CommitListView::buildTable(AvatarLoader* avatars) {
    model_->setShowsAvatars(settings_.showAuthorAvatars());
    model_->reset(viewModel_.tableRows());
    table_ = new CommitTableView(viewModel_, *model_, *actions_, clock_, this);
    table_->chipDelegate().setAvatarLoader(avatars);
    overlay_ = new BranchPopoverOverlay(viewModel_, *actions_, clock_, table_->viewport());
    overlay_->setObjectName(QStringLiteral("branchPopover"));
    conflictsBanner_ = makeBanner(true);
    workingTreeBanner_ = makeBanner(false);
}

void CommitListView::buildLayout() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(conflictsBanner_);
    layout->addWidget(workingTreeBanner_);
    layout->addWidget(search_);
    layout->addWidget(table_, 1);
}

void CommitListView::connectPopover() {
    // A chip pinned for a delete confirmation is released whatever the answer.
    BranchPopoverController* popover = &viewModel_.popover();
    confirmations_ = new ConfirmationDialogsController(pending_, viewModel_.repositorySession(), this,
                                                       [popover = QPointer(popover)] {
                                                           if (popover) popover->releasePin();
                                                       });
    connect(popover, &BranchPopoverController::isPinnedChanged, this, [popover] {
        if (!popover->isPinned()) popover->unpinned();
    });
    connect(popover, &BranchPopoverController::stateChanged, this, [this] {
        const auto& state = viewModel_.popover().state();
        table_->chipDelegate().setPopoverOwner(state ? std::optional(state->commitID) : std::nullopt);
        table_->viewport()->update();
    });
}

// The rows, the selected commit and the selected branch, both ways.
void CommitListView::observeSelection() {
    connect(&viewModel_, &CommitListViewModel::tableRowsChanged, this, &CommitListView::applyRows);
    connect(&viewModel_, &CommitListViewModel::selectedCommitIdChanged, this, [this] {
        selectRowOfSelectedCommit();
        closePopover();
        updateShortcuts();
    });
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CommitListView::tableSelectionChanged);
    connect(&viewModel_, &CommitListViewModel::selectedBranchChanged, this, [this] {
        QPointer<CommitListView> self(this);
        viewModel_.selectBranch(viewModel_.selectedBranch(), [self](const std::string& id) {
            // After the selection has been applied.
            QMetaObject::invokeMethod(
                self, [self, id] { if (self) self->scrollToCentre(id); }, Qt::QueuedConnection);
        });
    });
}

void CommitListView::connectSearch() {
    connect(&viewModel_, &CommitListViewModel::searchQueryChanged, this, [this] {
        search_->setText(viewModel_.searchQuery());
        viewModel_.deselectFile();
        closePopover();
    });
    connect(search_, &CommitSearchField::textEdited, this,
            [this](const QString& text) { viewModel_.setSearchQuery(text); });
    connect(search_, &CommitSearchField::tokensChanged, this, [this](const QList<SearchToken>& tokens) {
        viewModel_.setSearchTokens(tokens);
        viewModel_.deselectFile();
        closePopover();
    });
    connect(search_, &CommitSearchField::searchingStarted, this, [this] { viewModel_.refreshSuggestedTokens(); });
    connect(&viewModel_, &CommitListViewModel::suggestedTokensChanged, this,
            [this] { search_->setSuggestions(viewModel_.suggestedTokens()); });
}

// What the rows, banners and keys show beyond the rows themselves.
void CommitListView::observeDisplay(AvatarLoader* avatars) {
    connect(&viewModel_, &CommitListViewModel::branchChipOperationEffectChanged, this,
            &CommitListView::updateConfiguration);
    connect(&viewModel_, &CommitListViewModel::currentBranchNameChanged, this, &CommitListView::updateConfiguration);
    connect(&viewModel_, &CommitListViewModel::activeBannerChanged, this, [this] {
        updateBanner();
        updateShortcuts();
    });
    connect(&viewModel_, &CommitListViewModel::selectedFileChanged, this, [this] {
        overlay_->sync();
        updateShortcuts();
    });
    connect(&viewModel_, &CommitListViewModel::canPopLatestStashChanged, this, &CommitListView::updateShortcuts);
    connect(&settings_, &AppSettings::showAuthorAvatarsChanged, this,
            [this] { model_->setShowsAvatars(settings_.showAuthorAvatars()); });
    if (avatars) {
        connect(avatars, &AvatarLoader::imageReady, table_->viewport(), [this] { table_->viewport()->update(); });
    }
}

CommitListView::~CommitListView() {
    if (filtersWheel_) qApp->removeEventFilter(this);
}

QWidget* CommitListView::makeBanner(bool isConflicts) {
    const QColor base = isConflicts ? DesignKit::Color::red() : DesignKit::Color::yellow();
    const QColor stripe = isConflicts ? ColorResource::conflict() : ColorResource::banner();
    auto* tape = new WarningTapeBackground(base, stripe, clock_, this);
    auto* layout = new QVBoxLayout(tape);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* button = new BannerButton(
        Localized(isConflicts ? QStringLiteral("commitList.banner.conflicts") : QStringLiteral("commitList.banner.workingTree")),
        isConflicts ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("text.page.fill"),
        isConflicts ? QColor(Qt::white) : DesignKit::Color::red(), [](QPainter&, const QRect&) {}, tape);
    layout->addWidget(button);
    connect(button, &QAbstractButton::clicked, this, [this] { viewModel_.showWorkingTreeIfNeeded(); });
    tape->hide();
    return tape;
}

void CommitListView::buildShortcuts() {
    const auto failure = [reporter = &viewModel_.repositorySession().errorReporter()](std::exception_ptr error) {
        reporter->showAlert(error);
    };
    const auto confirm = [this](const PendingConfirmationAction& action) { pending_.pend(action); };
    auto* find = new HiddenShortcut({Qt::Key_F, Qt::ControlModifier}, this, [this] { search_->activate(); });
    escape_ = new HiddenShortcut({Qt::Key_Escape, Qt::NoModifier}, this, [this] {
        viewModel_.selectCommit(std::nullopt);
        // Even a pinned popover.
        viewModel_.popover().setState(std::nullopt);
    });
    showWorkingTree_ = new HiddenShortcut({Qt::Key_T, Qt::ControlModifier}, this,
                                          [this] { viewModel_.showWorkingTreeIfNeeded(); });
    popStash_ = HiddenShortcut::makeAsync({Qt::Key_P, Qt::ControlModifier | Qt::AltModifier}, this,
                                          [this] { return viewModel_.popLatestStash(); }, failure);
    deleteRef_ = HiddenShortcut::makeAsync({Qt::Key_Backspace, Qt::ControlModifier}, this,
                                           [this, confirm] { return viewModel_.deleteSelectedRef(confirm); }, failure);
    checkout_ = new HiddenShortcut({Qt::Key_C, Qt::ControlModifier}, this,
                                   [this, confirm] { viewModel_.checkoutSelectedBranch(confirm); });
    for (HiddenShortcut* shortcut : {find, escape_, showWorkingTree_, popStash_, deleteRef_, checkout_}) {
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    }
}

void CommitListView::updateShortcuts() {
    // Escape belongs to the diff overlay while a file is shown.
    escape_->setDisabled(viewModel_.selectedFile().has_value());
    showWorkingTree_->setDisabled(!viewModel_.activeBanner().has_value());
    popStash_->setDisabled(!viewModel_.canPopLatestStash());
    // Ctrl+Backspace deletes a word and Ctrl+C copies there.
    const bool inTextField = HiddenShortcut::isTextField(QApplication::focusWidget());
    deleteRef_->setDisabled(inTextField || !viewModel_.hasSelectedCommit());
    checkout_->setDisabled(inTextField || !viewModel_.selectedCheckoutRef().has_value());
}

void CommitListView::updateBanner() {
    const auto banner = viewModel_.activeBanner();
    conflictsBanner_->setVisible(banner == CommitListViewModel::Banner::conflicts);
    workingTreeBanner_->setVisible(banner == CommitListViewModel::Banner::workingTree);
}

void CommitListView::updateConfiguration() {
    table_->chipDelegate().setConfiguration(
        viewModel_.makeBranchRowConfig(viewModel_.branchChipOperationEffect(), std::nullopt));
    table_->viewport()->update();
    overlay_->update();
}

void CommitListView::applyRows(const CommitTableRowsChange& change) {
    const std::vector<CommitTableRow>& rows = viewModel_.tableRows();
    if (!change.isReset) {
        model_->apply(rows, change);
    } else {
        // The row at the top stays where it was, and the selection with it.
        std::optional<std::string> anchor;
        int anchorOffset = 0;
        const int top = table_->rowAt(0);
        if (top >= 0) {
            anchor = model_->row(top).id();
            anchorOffset = table_->rowViewportPosition(top);
        }
        isSelectingRow_ = true;
        model_->apply(rows, change);
        isSelectingRow_ = false;
        if (anchor) {
            const int row = model_->rowOf(*anchor);
            if (row >= 0) table_->verticalScrollBar()->setValue(row * CommitTableModel::rowHeight - anchorOffset);
        }
        selectRowOfSelectedCommit();
    }
    followOwnedPopover();
    updateShortcuts();
}

void CommitListView::followOwnedPopover() {
    BranchPopoverController& popover = viewModel_.popover();
    const auto& state = popover.state();
    if (!state) return;
    const int row = model_->rowOf(state->commitID);
    if (row < 0) return;
    const BranchChipCell cell = table_->chipCellAt(row);
    BranchPopoverState next = *state;
    next.chips = cell.chips;
    next.filteredChips = cell.filteredChips;
    popover.setState(std::move(next));
}

void CommitListView::selectRowOfSelectedCommit() {
    const auto& id = viewModel_.selectedCommitId();
    const int row = id ? model_->rowOf(*id) : -1;
    QItemSelectionModel* selection = table_->selectionModel();
    const QModelIndex current = selection->selectedRows().value(0);
    if ((row < 0 && !current.isValid()) || (current.isValid() && current.row() == row)) return;
    isSelectingRow_ = true;
    if (row < 0) {
        selection->clearSelection();
    } else {
        selection->select(model_->index(row, 0),
                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows | QItemSelectionModel::Current);
    }
    isSelectingRow_ = false;
}

void CommitListView::tableSelectionChanged() {
    if (isSelectingRow_) return;
    const QModelIndex index = table_->selectionModel()->selectedRows().value(0);
    if (!index.isValid()) return;
    const std::string id = model_->row(index.row()).id();
    if (viewModel_.selectedCommitId() != id) viewModel_.selectCommit(id);
}

void CommitListView::scrollToCentre(const std::string& commitID) {
    const int row = model_->rowOf(commitID);
    if (row < 0) return;
    table_->scrollTo(model_->index(row, 0), QAbstractItemView::PositionAtCenter);
}

void CommitListView::closePopover() {
    if (viewModel_.popover().state()) viewModel_.popover().setState(std::nullopt);
}

void CommitListView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The history opens with the table's keys live, not in the search text.
    if (!isAncestorOf(QApplication::focusWidget())) table_->setFocus();
    if (!filtersWheel_) {
        qApp->installEventFilter(this);
        filtersWheel_ = true;
    }
}

void CommitListView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (filtersWheel_) {
        qApp->removeEventFilter(this);
        filtersWheel_ = false;
    }
}

bool CommitListView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        // Any wheel in the window closes the popover, pinned or not; the event goes on.
        table_->noteScrolling(static_cast<QWheelEvent*>(event)->globalPosition().toPoint());
        viewModel_.popover().closeForScroll();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace nemora
