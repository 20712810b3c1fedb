/*
 * Ties the filter field, the tree and its model together and turns clicks, keys and menu choices
 * on a row into signals, view model calls or pending confirmations. Filter text goes to the view
 * model first and to the tree model next, and then the open state of sections and groups is
 * applied again. That state comes from the user defaults for sections and from the expansion
 * object for groups, while a search overrides both. The view opens and closes rows itself under a
 * flag, so that only the user's own toggles are remembered.
 */
#include "Features/Sidebar/SidebarView.h"

#include "Core/Git/RepositorySession.h"
#include "Core/Services/FileOpening.h"
#include "Core/Services/UserDefaults.h"
#include "Core/Utilities/Localized.h"
#include "Core/Utilities/VisibleText.h"
#include "DesignSystem/ConfirmationDialog.h"
#include "DesignSystem/HiddenShortcut.h"
#include "DesignSystem/ItemViewContextMenu.h"
#include "DesignSystem/KeyboardShortcut.h"
#include "Features/Confirmations/ConfirmationDialogsController.h"
#include "Features/Confirmations/PendingConfirmationStore.h"
#include "Features/ContextMenus/CommitContextMenu.h"
#include "Features/ContextMenus/MenuBuilder.h"
#include "Features/ContextMenus/StashContextMenu.h"
#include "Features/ContextMenus/TagContextMenu.h"
#include "Features/Sidebar/SidebarBranchGroupExpansion.h"
#include "Features/Sidebar/SidebarItemDelegate.h"
#include "Features/Sidebar/SidebarTreeModel.h"
#include "Features/Sidebar/SidebarTreeView.h"
#include "Features/Sidebar/SidebarViewModel.h"

#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QVBoxLayout>

namespace nemora {

using Kind = SidebarRow::Kind;

namespace {

// Only these two sections hold prefix groups, so only their children need an open state of their
// own.
bool isBranchSection(SidebarSection section) {
    return section == SidebarSection::local || section == SidebarSection::remote;
}

}  // namespace

SidebarView::SidebarView(SidebarViewModel& viewModel, PendingConfirmationStore& pending, UserDefaults& defaults,
                         QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), pending_(pending), defaults_(defaults) {
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("sidebarSearchField"));
    search_->setPlaceholderText(Localized(QStringLiteral("sidebar.search.placeholder")));
    search_->setToolTip(plainToolTip(Localized(QStringLiteral("sidebar.search.prompt"))));
    search_->setClearButtonEnabled(true);

    tree_ = new SidebarTreeView(this);
    delegate_ = new SidebarItemDelegate(tree_);
    tree_->setItemDelegate(delegate_);
    model_ = new SidebarTreeModel(viewModel_, this);
    tree_->setModel(model_);
    expansion_ = new SidebarBranchGroupExpansion(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 4, 0);
    layout->setSpacing(6);
    layout->addWidget(search_);
    layout->addWidget(tree_, 1);

    new HiddenShortcut(KeyboardShortcut{Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier}, this, [this] {
        search_->setFocus(Qt::ShortcutFocusReason);
        // With the old text selected, the next typed character replaces it.
        search_->selectAll();
    });

    connect(search_, &QLineEdit::textChanged, this, &SidebarView::searchChanged);
    connect(tree_, &SidebarTreeView::hoveredIndexChanged, this,
            [this] { delegate_->setHoveredIndex(tree_->hoveredIndex()); });
    connect(tree_, &QTreeView::clicked, this, [this](const QModelIndex& index) { activateRow(index, true); });
    connect(tree_, &SidebarTreeView::rowActivatedByKey, this,
            [this](const QModelIndex& index) { activateRow(index, false); });
    connect(tree_, &QTreeView::doubleClicked, this, &SidebarView::rowDoubleClicked);
    ItemViewContextMenu::install(*tree_, [this](const ItemViewContextMenu::Target& target) {
        showContextMenu(target.index, target.globalPoint);
    });
    // Both signals also fire when the view itself opens or closes a row; userExpansionChanged
    // tells the two apart by applyingExpansion_.
    connect(tree_, &QTreeView::expanded, this, [this](const QModelIndex& index) { userExpansionChanged(index, true); });
    connect(tree_, &QTreeView::collapsed, this,
            [this](const QModelIndex& index) { userExpansionChanged(index, false); });
    // The list is laid out once after a change, not once per moved run.
    connect(model_, &QAbstractItemModel::rowsAboutToBeInserted, tree_, &SidebarTreeView::deferLayout);
    connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, tree_, &SidebarTreeView::deferLayout);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &SidebarView::rowsInserted);
    connect(&viewModel_, &SidebarViewModel::deletingRefsChanged, this, &SidebarView::updateSpinner);
    // A row inserted while its ref is being deleted has to join the spinning rows, so an insert
    // refreshes them as well as a change of the running deletions.
    connect(model_, &QAbstractItemModel::rowsInserted, this, &SidebarView::updateSpinner);

    // One full turn takes 400 ms and repeats until updateSpinner stops it.
    spinner_.setStartValue(0.0);
    spinner_.setEndValue(360.0);
    spinner_.setDuration(400);
    spinner_.setLoopCount(-1);
    connect(&spinner_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        delegate_->setSpinnerRotation(value.toReal());
        // Only the spinning rows repaint.
        for (const QPersistentModelIndex& row : std::as_const(loadingRows_)) {
            // Removing a row does not run updateSpinner, so an index kept here may have gone
            // invalid since the list was filled.
            if (row.isValid()) tree_->viewport()->update(tree_->visualRect(row));
        }
    });

    confirmations_ = new ConfirmationDialogsController(pending_, viewModel_.session(), this);
    // Rows the model held before the connections above were made were never announced to this
    // view, so their open state is applied once by hand.
    applyExpansion();
    updateSpinner();
}

SidebarView::~SidebarView() = default;

// Text made of spaces alone does not count as a search.
bool SidebarView::isSearchActive() const { return !search_->text().trimmed().isEmpty(); }

void SidebarView::setSelectedWorkspace(const std::optional<Workspace>& workspace) {
    model_->setSelectedWorkspaceID(workspace ? workspace->id() : QString());
}

void SidebarView::setLoading(bool loading) {
    if (loading == loading_) return;
    loading_ = loading;
    delegate_->setWorkspaceLoading(loading);
    tree_->viewport()->update();
}

// The order matters. The view model refilters at once, so its lists fit the new text when the tree
// model decides which sections to show. Groups are forgotten before applyExpansion reads them,
// which is why they come back closed after a search. The two arguments of setSearchState differ
// for a text of two spaces: no search is active, yet the commands are hidden because the raw text
// is not empty.
void SidebarView::searchChanged(const QString& text) {
    viewModel_.setSearchQuery(text);
    const bool active = isSearchActive();
    if (!active) expansion_->collapseAll();
    model_->setSearchState(active, text.isEmpty());
    applyExpansion();
}

// The flag has to cover the whole loop, as QTreeView emits expanded and collapsed during the
// calls. Without it the states set here would be stored as if the user had chosen them.
void SidebarView::applyExpansion() {
    applyingExpansion_ = true;
    tree_->deferLayout();
    for (int row = 0; row < model_->rowCount(); ++row) applyExpansion(model_->index(row, 0));
    applyingExpansion_ = false;
}

// Sets one row and, for a branch section, the groups directly below it; other kinds of row have
// nothing to open. A section with no stored value starts open. During a search everything opens,
// but the stored values stay untouched and are read again when it ends.
void SidebarView::applyExpansion(const QModelIndex& index) {
    const SidebarRow* row = model_->row(index);
    if (!row) return;
    const bool searching = isSearchActive();
    if (row->kind == Kind::section) {
        const bool stored = defaults_.boolean(defaultsKey(row->section)).value_or(true);
        setExpanded(index, searching || stored);
        if (!isBranchSection(row->section)) return;
        for (int child = 0; child < model_->rowCount(index); ++child) applyExpansion(model_->index(child, 0, index));
    } else if (row->kind == Kind::branchGroup) {
        const QString id = index.data(SidebarTreeModel::expansionIDRole).toString();
        setExpanded(index, searching || expansion_->isExpanded(id));
    }
}

void SidebarView::setExpanded(const QModelIndex& index, bool expanded) {
    if (tree_->isExpanded(index) != expanded) tree_->setExpanded(index, expanded);
}

// The tree shows new rows closed, so each inserted row gets its remembered state here. The former
// flag is put back rather than cleared, so that an insert arriving in the middle of applyExpansion
// does not end the guard of the outer loop.
void SidebarView::rowsInserted(const QModelIndex& parent, int first, int last) {
    const bool wasApplying = applyingExpansion_;
    applyingExpansion_ = true;
    for (int row = first; row <= last; ++row) applyExpansion(model_->index(row, 0, parent));
    applyingExpansion_ = wasApplying;
}

void SidebarView::userExpansionChanged(const QModelIndex& index, bool expanded) {
    // While a search holds rows open, a toggle by the user changes only what is on screen and is
    // not remembered.
    if (applyingExpansion_ || isSearchActive()) return;
    const SidebarRow* row = model_->row(index);
    if (!row) return;
    if (row->kind == Kind::section) {
        defaults_.setBool(defaultsKey(row->section), expanded);
    } else if (row->kind == Kind::branchGroup) {
        expansion_->setExpanded(index.data(SidebarTreeModel::expansionIDRole).toString(), expanded);
    }
}

void SidebarView::activateRow(const QModelIndex& index, bool byMouse) {
    const SidebarRow* row = model_->row(index);
    if (!row) return;
    switch (row->kind) {
    case Kind::section:
    // The toggle runs outside the guard, so it reaches userExpansionChanged and is remembered like
    // a click on the row's own arrow.
    case Kind::branchGroup: tree_->setExpanded(index, !tree_->isExpanded(index)); return;
    case Kind::workspace: {
        if (loading_ || !row->workspace) return;
        // A copy, because the row belongs to the model and slots run by the signals below may
        // change the model's rows.
        const Workspace workspace = *row->workspace;
        // The close button counts only for a mouse click on the hovered row whose point lies
        // inside the button's rectangle. Both that rectangle and the stored point are in viewport
        // coordinates.
        const bool onClose = byMouse && QModelIndex(tree_->hoveredIndex()) == index &&
                             SidebarItemDelegate::closeButtonRect(tree_->visualRect(index))
                                 .contains(tree_->lastClickPosition());
        if (onClose) {
            emit workspaceCloseRequested(workspace);
            return;
        }
        emit workspaceSelected(workspace);
        // Clearing the filter runs searchChanged, which can insert and remove rows, so neither row
        // nor index may be used after it.
        search_->clear();
        return;
    }
    case Kind::openCommand: emit openRequested(); return;
    case Kind::cloneCommand: emit cloneRequested(); return;
    case Kind::branch:
    case Kind::tag: emit refSelected(QString::fromStdString(row->ref->name)); return;
    case Kind::stash:
        if (row->stash) emit refSelected(QString::fromStdString(row->stash->hash));
        return;
    }
}

// The first click of the pair has already revealed the branch through activateRow. A local branch
// is handled entirely by the view model; a remote one may give back an action, which waits in the
// pending store until the user confirms it.
void SidebarView::rowDoubleClicked(const QModelIndex& index) {
    const SidebarRow* row = model_->row(index);
    if (!row || row->kind != Kind::branch) return;
    const kelvane::GitRef ref = *row->ref;
    if (row->section == SidebarSection::local) {
        viewModel_.handleLocalBranchDoubleClick(ref);
    } else if (auto action = viewModel_.handleRemoteBranchDoubleClick(ref)) {
        pending_.pend(std::move(*action));
    }
}

std::vector<MenuItem> SidebarView::contextMenuItems(const QModelIndex& index) {
    const SidebarRow* row = model_->row(index);
    if (!row) return {};
    RepositorySession* session = &viewModel_.session();
    switch (row->kind) {
    case Kind::branch: {
        const CommitContext context =
            viewModel_.resolveCommitContext(row->ref->name, CommitContextSource{CommitContextSource::BranchChip{*row->ref}});
        return CommitContextMenu{context, session, pending_}.items();
    }
    case Kind::stash: {
        if (!row->stash) return {};
        // The id is captured by value, since the menu can stay open after the row it came from is
        // gone. The store is captured by pointer, as it must outlive the view anyway.
        const std::string stashId = row->stash->id();
        return StashContextMenu{session, stashId,
                                [store = &pending_, stashId] {
                                    store->pend(PendingConfirmationAction::DropStash{stashId});
                                }}
            .items();
    }
    case Kind::tag: {
        const auto& branches = viewModel_.branches();
        // Before the branches are loaded, or when none is current, the tag menu gets an empty
        // name.
        const std::string current = branches && branches->current ? *branches->current : std::string();
        return TagContextMenu{*row->ref, current, session, pending_}.items();
    }
    case Kind::workspace: {
        if (!row->workspace) return {};
        const Workspace workspace = *row->workspace;
        MenuItem reveal = MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.file.showInFinder")),
                                           [opening = fileOpening_, path = workspace.path.toLocalFile()] {
                                               if (opening) opening->reveal({path});
                                           });
        reveal.enabled = fileOpening_ != nullptr;
        MenuItem close = MenuItem::button(LocalizedKey(QStringLiteral("sidebar.workspace.close")),
                                          [self = QPointer<SidebarView>(this), workspace] {
                                              if (self) emit self->workspaceCloseRequested(workspace);
                                          });
        return {std::move(reveal), std::move(close)};
    }
    // Sections, prefix groups and the two commands have no menu, and showContextMenu opens none
    // for an empty list.
    default: return {};
    }
}

void SidebarView::showContextMenu(const QModelIndex& index, const QPoint& globalPosition) {
    if (loading_ && model_->row(index) && model_->row(index)->kind == Kind::workspace) return;
    const auto items = contextMenuItems(index);
    if (items.empty()) return;
    QMenu* menu = MenuBuilder::build(items, this);
    // popup returns at once, so the menu must live on the heap and delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

// Collects the rows that show progress afresh each time and runs the animation only while there
// are some. An animation already running is left alone, so the angle carries on smoothly when
// another row joins.
void SidebarView::updateSpinner() {
    loadingRows_.clear();
    for (const QModelIndex& index : model_->loadingIndexes()) loadingRows_.append(QPersistentModelIndex(index));
    if (loadingRows_.isEmpty()) {
        spinner_.stop();
    } else if (spinner_.state() != QAbstractAnimation::Running) {
        spinner_.start();
    }
}

}  // namespace nemora
