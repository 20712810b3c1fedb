/*
 * Switches between the screens of the detail pane and feeds the diff model while the pane is
 * visible. Signals from the selection, the batch state and the working tree come in; updateScreen
 * picks the page from the current state, while scheduleLoad and scheduleRefresh queue model work
 * through schedule. Show and hide events bound that work: appear starts the first load and
 * disappear cancels what is outstanding. lastSelection_ remembers the previous file so that
 * analytics can tell an opening from a mere change of file.
 */
#include "Features/Diff/DiffOverlay.h"

#include "Core/Git/ConflictBatchResolveProgress.h"
#include "Core/Git/RepositoryActions.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Managers/WorkingTreeManager.h"
#include "Core/Services/Analytics/AnalyticsReporting.h"
#include "Core/Services/Analytics/GitAnalyticsMapping.h"
#include "Core/Services/Analytics/WorkingTreeAnalyticsEvent.h"
#include "Core/Services/ErrorReporting.h"
#include "Core/Services/Settings/AppSettings.h"
#include "Core/Utilities/DetachedTask.h"
#include "Features/Diff/DiffView.h"
#include "Features/Diff/DiffViewModel.h"

#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace nemora {

namespace {

// False both for no selection and for a conflicted file, so callers that need to tell those two
// apart use isConflicted.
bool showsDiff(const std::optional<GitFile>& file) {
    return file && file->changeType().kind() != kelvane::GitChangeType::Case::conflicted;
}

bool isConflicted(const std::optional<GitFile>& file) { return file && !showsDiff(file); }

// Adapts a task with a result to the void task that startDetached is given here. The task is taken
// by value so that it lives in this coroutine's frame until it finishes.
QCoro::Task<void> overlayIgnoringResult(QCoro::Task<bool> task) { co_await std::move(task); }

// A task with nothing to do, returned by scheduled work that finds its model already destroyed.
QCoro::Task<void> overlayCompleted() { co_return; }

}  // namespace

DiffOverlay::DiffOverlay(RepositorySession& session, DiffViewModel& diffViewModel,
                         ConflictViewModel& conflictViewModel, AppSettings& settings, FileOpening* opener,
                         DiffOverlayScreens screens, QWidget* parent)
    : QWidget(parent),
      session_(session),
      diffViewModel_(diffViewModel),
      conflictViewModel_(conflictViewModel),
      settings_(settings),
      screens_(std::move(screens)) {
    // It covers what lies beneath.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    layout->addWidget(stack_);
    emptyScreen_ = new QWidget(stack_);
    stack_->addWidget(emptyScreen_);
    diffView_ = new DiffView(diffViewModel_, settings_, opener, stack_);
    diffView_->setObjectName(QStringLiteral("diffView"));
    stack_->addWidget(diffView_);

    auto& selection = session_.selection();
    lastSelection_ = selection.selectedFile();
    connect(&selection, &RepositorySelectionController::selectedFileChanged, this, &DiffOverlay::selectionChanged);
    connect(&session_.uiState(), &RepositoryUIState::batchResolveChanged, this, &DiffOverlay::watchBatch);
    auto& workingTree = session_.context().workingTreeManager();
    connect(&workingTree, &WorkingTreeManager::contentPublished, this, &DiffOverlay::scheduleRefresh);
    connect(&workingTree, &WorkingTreeManager::fsTriggeredVersionChanged, this, &DiffOverlay::scheduleRefresh);
    // Picks up a batch that was already running before the connections were made, and chooses the
    // first page.
    watchBatch();
}

DiffOverlay::~DiffOverlay() = default;

bool DiffOverlay::shouldShow(const RepositorySession& session) {
    const auto* batch = session.uiState().batchResolve();
    return session.selection().selectedFile().has_value() || (batch && batch->isPresented());
}

void DiffOverlay::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when the window is minimised or
    // restored. They must not count as the pane opening or closing, or restoring the window would
    // load and report the file again.
    if (!event->spontaneous()) appear();
}

void DiffOverlay::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) disappear();
}

void DiffOverlay::appear() {
    // Guards against a second show without a hide between, which would report and load the same
    // file twice.
    if (active_) return;
    active_ = true;
    const auto file = session_.selection().selectedFile();
    lastSelection_ = file;
    // The previous file is given as none, so a plain file counts as newly opened at each
    // appearance, even if it was selected before the pane was hidden.
    trackSelectionChange(std::nullopt, file);
    // The first load runs directly, in no slot: only hiding cancels it.
    auto token = appearance_.next();
    auto first = diffViewModel_.hunksForSelectedFile(file, token);
    // A failure of this first load goes to logUnexpectedFailure, whereas the loads started by
    // schedule show an alert.
    startDetached(std::move(first), logUnexpectedFailure);
    updateScreen();
}

void DiffOverlay::disappear() {
    if (!active_) return;
    // Cleared first, so selection and working-tree signals that arrive from now on start no model
    // work until the next appear.
    active_ = false;
    appearance_.cancel();
    loads_.cancel();
    refreshes_.cancel();
}

void DiffOverlay::selectionChanged() {
    const auto current = session_.selection().selectedFile();
    // The remembered file is replaced even while hidden, so the next comparison starts from the
    // latest selection.
    const auto old = std::exchange(lastSelection_, current);
    updateScreen();
    // Before the host hears of it: the host shows or hides the overlay inside
    // the signal, and appearing reports and loads the selection by itself.
    if (active_) {
        trackSelectionChange(old, current);
        scheduleLoad(current);
    }
    emit shouldShowChanged();
}

void DiffOverlay::watchBatch() {
    auto* progress = session_.uiState().batchResolve();
    if (progress != batchProgress_) {
        // The pointer is null if the old progress object has already been destroyed, and then
        // there is no connection left to remove.
        if (batchProgress_) disconnect(batchProgress_.data(), nullptr, this, nullptr);
        batchProgress_ = progress;
        // The screen was built for the old progress object, so a new run needs a new one.
        // updateScreen creates it once the run is presented.
        delete batchScreen_;
        batchScreen_ = nullptr;
        if (progress) {
            connect(progress, &ConflictBatchResolveProgress::isPresentedChanged, this, [this] {
                updateScreen();
                emit shouldShowChanged();
            });
        }
    }
    updateScreen();
    emit shouldShowChanged();
}

void DiffOverlay::updateScreen() {
    const auto file = session_.selection().selectedFile();
    QWidget* page = emptyScreen_;
    Screen screen = Screen::none;
    // The order sets the priority: a presented batch hides the selected file, whatever its state,
    // and the file shows again once the batch is dismissed.
    if (batchProgress_ && batchProgress_->isPresented()) {
        if (!batchScreen_) {
            // Kept in a member because the screen receives it by const reference. It is replaced
            // only when no batch screen exists, so a living screen does not see it change.
            batchArguments_ = makeBatchArguments(batchProgress_);
            batchScreen_ = screens_.batchProgressView(batchArguments_, stack_);
            stack_->addWidget(batchScreen_);
        }
        page = batchScreen_;
        screen = Screen::batchProgress;
    } else if (!file) {
        screen = Screen::none;
    } else if (isConflicted(file)) {
        // Made on first need and then reused for later conflicted files. It follows the selection
        // itself, which is why it is given the selection controller rather than the file.
        if (!conflictScreen_) {
            conflictScreen_ = screens_.conflictView(conflictViewModel_, session_.selection(), stack_);
            conflictScreen_->setObjectName(QStringLiteral("conflictScreen"));
            stack_->addWidget(conflictScreen_);
        }
        page = conflictScreen_;
        screen = Screen::conflict;
    } else {
        page = diffView_;
        screen = Screen::diff;
    }
    screen_ = screen;
    stack_->setCurrentWidget(page);
}

// The callbacks capture the session and a guarded pointer to the progress, not the overlay.
// Cancel, close, open and delete check that pointer, as the progress object may be gone when a
// button is pressed.
ConflictBatchProgressArguments DiffOverlay::makeBatchArguments(ConflictBatchResolveProgress* progress) {
    QPointer<ConflictBatchResolveProgress> batch(progress);
    RepositorySession* session = &session_;
    // A cancelled task is an expected end, so it raises no alert.
    const auto handler = [session](std::exception_ptr error) {
        if (!isCancellation(error)) session->errorReporter().showAlert(error);
    };
    ConflictBatchProgressArguments arguments;
    arguments.progress = progress;
    arguments.conflictedPaths = [session] {
        std::set<std::string> paths;
        for (const auto& file : session->context().workingTreeManager().conflictedFiles()) paths.insert(file.path());
        return paths;
    };
    arguments.onCancel = [batch] {
        if (batch) batch->cancel();
    };
    arguments.onClose = [batch] {
        if (batch) batch->setIsPresented(false);
    };
    arguments.onResume = [session] { session->actions().startResolveAllConflicts(AnalyticsSource::button); };
    arguments.onOpen = [batch, session](const kelvane::WorkingTreeFile& file) {
        // The batch has to be dismissed first: while it is presented, updateScreen prefers it and
        // the editor would stay hidden.
        if (batch) batch->setIsPresented(false);
        GitFile review = GitFile::unstaged(file);
        // An editor left open on the file shows it as it was before the run:
        // chosen afresh, it loads what the run wrote and its suggestions.
        if (session->selection().selectedFile() == review) session->selection().deselectFile();
        session->selection().setSelectedFile(std::move(review));
    };
    arguments.onKeep = [session, handler](const kelvane::WorkingTreeFile& file) {
        auto keep = session->actions().resolveDeleteConflict(file.path(), DeleteConflictChoice::keepModified, AnalyticsSource::button);
        startDetached(session, overlayIgnoringResult(std::move(keep)), handler);
    };
    arguments.onDelete = [batch, session, handler](const kelvane::WorkingTreeFile& file) {
        // The batch learns of the deletion before the task that carries it out is created.
        if (batch) batch->markDeleted(file.path());
        auto remove = session->actions().resolveDeleteConflict(file.path(), DeleteConflictChoice::deleteFile, AnalyticsSource::button);
        startDetached(session, overlayIgnoringResult(std::move(remove)), handler);
    };
    return arguments;
}

// The diff counts as opened or closed only when the pane moves between a plain file and something
// else. From plain A to plain B just fileSelected is sent; from B to conflicted C, diffClosed and
// fileSelected; from C back to A, fileSelected and diffOpened.
void DiffOverlay::trackSelectionChange(const std::optional<GitFile>& old, const std::optional<GitFile>& current) {
    auto& analytics = session_.analyticsReporter();
    const auto mode = settings_.isSplitView() ? AnalyticsDiffMode::split : AnalyticsDiffMode::unified;
    // showsDiff(old) also proves that old holds a value, which the line below dereferences.
    if (showsDiff(old) && !showsDiff(current)) {
        analytics.track(WorkingTreeAnalyticsEvent::diffClosed(analyticsSelectionArea(*old), mode));
    }
    if (!current) return;
    analytics.track(WorkingTreeAnalyticsEvent::fileSelected(analyticsSelectionArea(*current)));
    if (isConflicted(current)) return;
    if (!old || isConflicted(old)) {
        analytics.track(WorkingTreeAnalyticsEvent::diffOpened(analyticsSelectionArea(*current), mode));
    }
}

void DiffOverlay::scheduleLoad(std::optional<GitFile> file) {
    // A new selection makes a pending refresh of the previous one moot.
    refreshes_.cancel();
    auto token = loads_.next();
    QPointer<DiffViewModel> model(&diffViewModel_);
    schedule(token, [model, file = std::move(file), token]() -> QCoro::Task<void> {
        if (!model) return overlayCompleted();
        return model->hunksForSelectedFile(file, token);
    });
}

void DiffOverlay::scheduleRefresh() {
    // Changes made while hidden need no refresh, because appear loads the selected file afresh.
    if (!active_) return;
    auto token = refreshes_.next();
    QPointer<DiffViewModel> model(&diffViewModel_);
    schedule(token, [model, token]() -> QCoro::Task<void> {
        if (!model) return overlayCompleted();
        return model->refreshForWorkingTreeChange(token);
    });
}

void DiffOverlay::schedule(base::CancellationToken token, std::function<QCoro::Task<void>()> work) {
    // Started on the next turn of the event loop: of a burst of triggers only
    // the last of each slot is still uncancelled by then.
    QTimer::singleShot(0, this, [this, token, work = std::move(work)] {
        // Tested before work() is called, so a superseded trigger does not even create its task.
        // Three working-tree changes in one turn queue three timers, and the first two find their
        // tokens cancelled.
        if (token.isCancelled()) return;
        startDetached(this, work(), [&reporter = session_.errorReporter()](std::exception_ptr error) {
            if (!isCancellation(error)) reporter.showAlert(error);
        });
    });
}

}  // namespace nemora
