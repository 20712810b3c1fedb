/*
 * Builds the panes and ties them to the model and the session through signals, most of which are
 * also read once at construction because they report later changes only. A non-spontaneous show
 * starts a load followed by a line count. A delete conflict travels from the model's alert flag
 * through the installed prompt and back into the model as a choice or a cancellation. The progress
 * object of a batch resolution can be replaced, so its phase signal is reconnected each time that
 * happens.
 */
#include "Features/WorkingTree/WorkingTreeView.h"

#include "Core/Git/ConflictBatchResolveProgress.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Managers/BranchManager.h"
#include "Core/Services/ErrorReporting.h"
#include "Core/Utilities/DetachedTask.h"
#include "Core/Utilities/LifetimeGuard.h"
#include "DesignSystem/DesignKit.h"
#include "Features/WorkingTree/CommitSectionView.h"
#include "Features/WorkingTree/CommitSectionViewModel.h"
#include "Features/WorkingTree/FileListPanel.h"
#include "Features/WorkingTree/StagedFilesListView.h"
#include "Features/WorkingTree/UnstagedFilesListView.h"
#include "Features/WorkingTree/WorkingTreeHeader.h"
#include "Features/WorkingTree/WorkingTreeSelectionSync.h"
#include "Features/WorkingTree/WorkingTreeViewModel.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QShortcut>
#include <QShowEvent>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace nemora {

WorkingTreeView::WorkingTreeView(WorkingTreeViewModel& viewModel, CommitSectionViewModel* composer,
                                 RepositorySession& session, AppSettings& settings, FileOpening& opener, Clock& clock,
                                 QWidget* parent)
    : QWidget(parent),
      viewModel_(viewModel),
      session_(session),
      unstaged_(new UnstagedFilesListView(viewModel, opener, this)),
      staged_(new StagedFilesListView(viewModel, opener, this)),
      splitter_(new QSplitter(Qt::Vertical, this)),
      escape_(new QShortcut(QKeySequence(Qt::Key_Escape), this)),
      sync_(new WorkingTreeSelectionSync(viewModel, session.selection(), this)) {
    unstaged_->setObjectName(QStringLiteral("unstagedList"));
    staged_->setObjectName(QStringLiteral("stagedList"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->addWidget(splitter_);
    // Together with the minimum heights this keeps the user from dragging a pane down to nothing.
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(unstaged_);
    splitter_->addWidget(staged_);
    unstaged_->setMinimumHeight(90);
    staged_->setMinimumHeight(90);
    // Without a composer model `composer_` stays null, so later uses have to check it.
    if (composer) {
        composer_ = new CommitSectionView(*composer, settings, clock, this, splitter_);
        composer_->setMinimumHeight(150);
        splitter_->addWidget(composer_);
    }
    splitter_->setStretchFactor(0, 3);
    splitter_->setStretchFactor(1, 2);
    if (composer_) splitter_->setStretchFactor(2, 2);

    unstaged_->setJumpToStaged([this] { return jumpToStaged(); });
    staged_->setJumpToUnstaged([this] { return jumpToUnstaged(); });
    // The list hides the screen when the tree is clean; the screen drops the file.
    connect(unstaged_->header(), &WorkingTreeHeader::discardFinished, this, &WorkingTreeView::afterDiscard);

    // Escape acts only while the focus is in this view or one of its children.
    escape_->setContext(Qt::WidgetWithChildrenShortcut);
    // Otherwise holding the key down would clear the selection and then hide the screen in a
    // single press.
    escape_->setAutoRepeat(false);
    connect(escape_, &QShortcut::activated, this, &WorkingTreeView::cancel);

    RepositoryContext& context = session_.context();
    const auto showBranch = [this, &context] { unstaged_->setCurrentBranch(context.currentBranchName()); };
    connect(&context.branchManager(), &BranchManager::currentBranchNameChanged, this, showBranch);
    // The signal reports later changes only, so the present branch is shown by hand.
    showBranch();

    // The progress object itself has changed here: the phase connection moves to the new one
    // before the panes are brought in line with it.
    connect(&session_.uiState(), &RepositoryUIState::batchResolveChanged, this, [this] {
        observeBatchResolve();
        refreshResolvingAll();
    });
    // Covers a batch that was already running when the view was built.
    observeBatchResolve();
    refreshResolvingAll();

    // Only a raised flag is acted on; the lowering in answerDeleteConflict passes through here
    // without effect.
    connect(&viewModel_, &WorkingTreeViewModel::showDeleteConflictAlertChanged, this, [this] {
        // Asked on the next turn: the model is still inside its own change.
        if (viewModel_.showDeleteConflictAlert()) QTimer::singleShot(0, this, &WorkingTreeView::presentDeleteConflict);
    });
}

WorkingTreeView::~WorkingTreeView() = default;

// A question raised before the prompt was installed is asked right here, as no further change
// signal would announce it.
void WorkingTreeView::setDeleteConflictPrompt(DeleteConflictPrompt prompt) {
    deleteConflictPrompt_ = std::move(prompt);
    if (viewModel_.showDeleteConflictAlert()) presentDeleteConflict();
}

// False means there is no staged file, and then neither the selection nor the focus has moved.
bool WorkingTreeView::jumpToStaged() {
    if (!viewModel_.selectFirstStagedRow()) return false;
    staged_->setFocus(Qt::OtherFocusReason);
    return true;
}

// The last row is taken because the unstaged list sits above the staged one, so the highlight
// crosses to the nearest row.
bool WorkingTreeView::jumpToUnstaged() {
    if (!viewModel_.selectLastUnstagedRow()) return false;
    unstaged_->panel()->setFocus(Qt::OtherFocusReason);
    return true;
}

// Clearing the file also makes the selection sync drop a single selected row; a multi-selection
// stays.
void WorkingTreeView::afterDiscard() {
    session_.selection().setSelectedFile(std::nullopt);
}

void WorkingTreeView::clearSelections() {
    viewModel_.setSelectedUnstagedRows({});
    viewModel_.setSelectedStagedRows({});
}

// One press does one thing: with two rows selected the first Escape empties the selection and the
// second hides the screen.
void WorkingTreeView::cancel() {
    if (viewModel_.hasSelectedRows()) {
        clearSelections();
        return;
    }
    RepositoryUIState& ui = session_.uiState();
    if (ui.showWorkingTreeView()) ui.setShowWorkingTreeView(false);
}

void WorkingTreeView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimized window is
    // restored, and do not reload the tree.
    if (event->spontaneous()) return;
    startDetached(this, loadThenCount(),
                  [reporter = &viewModel_.errorReporter()](std::exception_ptr error) { reporter->showAlert(error); });
}

// View and model can each go away during the wait, hence two guards. The model is held in a local
// reference so that nothing is read through `this` after the wait.
QCoro::Task<void> WorkingTreeView::loadThenCount() {
    LifetimeGuard guard(this);
    WorkingTreeViewModel& model = viewModel_;
    LifetimeGuard modelGuard(&model);
    auto loading = model.loadWorkingTree();
    co_await std::move(loading);
    // Gone with the view: nothing more is wanted.
    if (guard && modelGuard) model.refreshLineStats();
}

void WorkingTreeView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A later appearance starts with no selected rows.
    if (!event->spontaneous()) clearSelections();
}

void WorkingTreeView::observeBatchResolve() {
    // Without this a replaced progress object would go on triggering refreshes. Disconnecting an
    // empty or already broken connection does nothing.
    disconnect(batchPhaseConnection_);
    if (auto* progress = session_.uiState().batchResolve()) {
        batchPhaseConnection_ = connect(progress, &ConflictBatchResolveProgress::phaseChanged, this,
                                        &WorkingTreeView::refreshResolvingAll);
    }
}

void WorkingTreeView::refreshResolvingAll() {
    const auto* progress = session_.uiState().batchResolve();
    const bool resolving = progress && progress->isRunning();
    // Several phases can pass while the batch runs; only a switch between running and not running
    // may start a new fade.
    if (resolving == isResolvingAll_) return;
    isResolvingAll_ = resolving;
    for (QWidget* pane : {static_cast<QWidget*>(unstaged_), static_cast<QWidget*>(staged_),
                          static_cast<QWidget*>(composer_)}) {
        if (pane) dim(pane, resolving);
    }
}

// Input is blocked or restored at once, while the opacity follows in an animation. The effect is
// created on first use and then stays on the pane.
void WorkingTreeView::dim(QWidget* pane, bool dimmed) {
    pane->setEnabled(!dimmed);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(pane->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(pane);
        effect->setOpacity(1);
        pane->setGraphicsEffect(effect);
    }
    // The running fade goes first, so that two never write the same opacity. The new one starts
    // from the value reached: a fade to 0.5 interrupted at 0.7 returns from 0.7 to 1.0.
    delete effect->findChild<QAbstractAnimation*>();
    auto* fading = new QVariantAnimation(effect);
    fading->setStartValue(effect->opacity());
    fading->setEndValue(dimmed ? dimmedOpacity : 1.0);
    connect(fading, &QVariantAnimation::valueChanged, effect,
            [effect](const QVariant& value) { effect->setOpacity(value.toDouble()); });
    QAbstractAnimation* started = DesignKit::Animation::bouncy200().apply(fading);
    // As a child of the effect the animation can be found by the next call and is destroyed
    // together with the pane.
    started->setParent(effect);
    started->start(QAbstractAnimation::DeleteWhenStopped);
}

void WorkingTreeView::presentDeleteConflict() {
    // Both the timer and setDeleteConflictPrompt lead here, so the question may already be open,
    // or the flag may have been lowered since the timer was set.
    if (isAsking_ || !deleteConflictPrompt_ || !viewModel_.showDeleteConflictAlert()) return;
    const auto& file = viewModel_.pendingDeleteConflictFile();
    if (!file) return;
    // Set before the prompt runs, because the prompt may answer before it returns and
    // answerDeleteConflict ignores answers while this is false.
    isAsking_ = true;
    // The answer may come after the view is destroyed and is then dropped.
    QPointer<WorkingTreeView> self(this);
    deleteConflictPrompt_(this, *file, viewModel_.deleteConflictKind(), [self](std::optional<DeleteConflictChoice> choice) {
        if (self) self->answerDeleteConflict(choice);
    });
}

void WorkingTreeView::answerDeleteConflict(std::optional<DeleteConflictChoice> choice) {
    // A second answer to the same question ends here.
    if (!isAsking_) return;
    isAsking_ = false;
    // Lowered before the model goes on, so the next conflict raises the flag anew and is
    // signalled; setting a flag that is still up would notify nobody.
    viewModel_.setShowDeleteConflictAlert(false);
    if (!choice) {
        viewModel_.cancelDeleteConflict();
        return;
    }
    startDetached(this, viewModel_.resolveDeleteConflict(*choice, AnalyticsSource::button),
                  [reporter = &viewModel_.errorReporter()](std::exception_ptr error) { reporter->showAlert(error); });
}

}  // namespace nemora
