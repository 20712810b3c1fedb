#include "Core/Git/RepositorySession.h"

#include "Core/Git/RepositoryActionErrorRouter.h"
#include "Core/Git/RepositoryActions.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositoryEventRouter.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Git/WorkingTreeWatcher.h"
#include "Core/Managers/RemoteOperationsManager.h"
#include "Core/Managers/WorkingTreeManager.h"
#include "Core/Services/Analytics/AnalyticsReporting.h"
#include "Core/Services/Analytics/WorkingTreeAnalyticsEvent.h"
#include "Core/Services/Authentication/SignInPrompt.h"
#include "Core/Services/ErrorReporting.h"
#include "Core/Services/Hosting/ClosureAuthenticationRequester.h"
#include "Core/Utilities/Cancellation.h"
#include "Core/Utilities/DetachedTask.h"
#include "Core/Utilities/LifetimeGuard.h"
#include "Core/Utilities/PathText.h"

#include <kelvane/GitCommand/GitError.h>

#include <QMetaObject>
#include <QString>

#include <filesystem>
#include <utility>

namespace nemora {

namespace {

}  // namespace

RepositorySession::RepositorySession(std::unique_ptr<RepositoryContext> context, ErrorReporting& errorReporter,
                                     AnalyticsReporting& analyticsReporter, CrashReporting& crashReporter,
                                     SignInHandler onNeedsAuth, Clock& clock,
                                     ConflictBatchResolveFlowProtocol::Factory resolveFlows, QObject* parent)
    : QObject(parent),
      context_(std::move(context)),
      errorReporter_(errorReporter),
      analyticsReporter_(analyticsReporter),
      crashReporter_(crashReporter),
      clock_(clock),
      // Where the request came from does not change what the shell shows.
      authenticationRequester_(std::make_unique<ClosureAuthenticationRequester>(
          [onNeedsAuth = std::move(onNeedsAuth)](AuthenticationRequestSource) {
              if (onNeedsAuth) onNeedsAuth();
          })),
      ownSignInPrompt_(std::make_unique<SignInPrompt>(context_->authManager())),
      uiState_(std::make_unique<RepositoryUIState>()),
      selection_(std::make_unique<RepositorySelectionController>(*context_, *uiState_, analyticsReporter_)),
      errorRouter_(std::make_unique<RepositoryActionErrorRouter>(*context_, *uiState_, errorReporter_,
                                                                 analyticsReporter_, crashReporter_,
                                                                 *authenticationRequester_)),
      actions_(std::make_unique<RepositoryActions>(*context_, *uiState_, *selection_, *errorRouter_,
                                                   analyticsReporter_, clock_, std::move(resolveFlows))) {
    connect(uiState_.get(), &RepositoryUIState::folderMissingChanged, this, &RepositorySession::folderMissingChanged);
    connect(ownSignInPrompt_.get(), &SignInPrompt::signInRequested, this, [this] {
        authenticationRequester_->requestAuthentication(AuthenticationRequestSource::commitMessageGeneration);
    });
}

RepositorySession::~RepositorySession() = default;

SignInPrompt& RepositorySession::signInPrompt() const {
    return sharedSignInPrompt_ ? *sharedSignInPrompt_ : *ownSignInPrompt_;
}

void RepositorySession::setSignInPrompt(SignInPrompt* prompt) {
    sharedSignInPrompt_ = prompt;
}

QCoro::Task<void> RepositorySession::start(std::int64_t commitLimit, int autoFetchInterval) {
    LifetimeGuard guard(this);
    auto load = context_->loadInitialData(commitLimit);
    co_await std::move(load);
    guard.throwIfGone();
    // Closed while loading: nothing may start behind the shell's back, not
    // even the tag-name load the initial load just began.
    if (shutDown_) {
        context_->cancelBackgroundWork();
        throw base::CancellationError();
    }

    const bool hasChanges = context_->hasChanges();
    reportedHasChanges_ = hasChanges;
    analyticsReporter_.track(WorkingTreeAnalyticsEvent::dirtyChanged(hasChanges));

    startAutoFetch(autoFetchInterval);

    eventRouter_ = std::make_unique<RepositoryEventRouter>(*context_, *selection_, errorReporter_);
    eventRouter_->start();

    observeWorkingTreeChanges();

    workingTreeWatcher_ = std::make_unique<WorkingTreeWatcher>(context_->workingTreeManager(), crashReporter_, clock_,
                                                               workingTreeQuietPeriod);
    // Refs moved, by git outside the window or by the window itself; the
    // refresh tells the two apart by what it reads. The watcher is ours and
    // goes before the context.
    workingTreeWatcher_->setReferencesRefresh(
        [context = context_.get()] { return context->refreshRefsMovedOutside(); });
    // Queued: the reaction stops the watcher, which is still reading events.
    connect(workingTreeWatcher_.get(), &WorkingTreeWatcher::repositoryFolderGone, this, &RepositorySession::folderGone,
            Qt::QueuedConnection);
    auto watching = workingTreeWatcher_->start(pathText(context_->repoURL().native()), gitFolderText());
    // A shutdown meanwhile destroys the watcher, whose start then ends with
    // base::CancellationError.
    co_await std::move(watching);
    guard.throwIfGone();
}

void RepositorySession::shutdown() {
    shutDown_ = true;
    folderCheck_.cancel();
    if (workingTreeWatcher_) {
        workingTreeWatcher_->stop();
        workingTreeWatcher_.reset();
    }
    if (eventRouter_) {
        eventRouter_->stop();
        eventRouter_.reset();
    }
    context_->remoteOperationsManager().stopAutoFetch();
    context_->remoteOperationsManager().stopBackgroundRuns();
    context_->cancelBackgroundWork();
}

void RepositorySession::resumeAutoFetch(int interval) {
    // A closed session restarts no timer.
    if (shutDown_) return;
    autoFetchPaused_ = false;
    autoFetchInterval_ = interval;
    // A folder that went away is not fetched into; its return restarts it.
    if (uiState_->folderMissing()) return;
    startAutoFetch(interval);
}

void RepositorySession::pauseAutoFetch() {
    autoFetchPaused_ = true;
    context_->remoteOperationsManager().stopAutoFetch();
}

void RepositorySession::updateAutoFetchInterval(int interval) {
    if (shutDown_) return;
    autoFetchInterval_ = interval;
    if (uiState_->folderMissing()) return;
    auto& remote = context_->remoteOperationsManager();
    if (remote.autoFetchInterval() == interval) return;
    // The manager restarts its timer on the change (none below 1).
    remote.setAutoFetchInterval(interval);
    checkFetchDue();
}

void RepositorySession::startAutoFetch(int interval) {
    autoFetchInterval_ = interval;
    auto& remote = context_->remoteOperationsManager();
    remote.setAutoFetchInterval(interval);
    // Restarted even when the interval was the same: the period counts from now.
    remote.startAutoFetch();
    checkFetchDue();
}

void RepositorySession::checkFetchDue() {
    // fetchIfNeeded records its own failures; a cancellation means the
    // repository closed meanwhile.
    startDetached(this, context_->remoteOperationsManager().fetchIfNeeded(),
                  [&reporter = errorReporter_](std::exception_ptr error) {
                      if (!isCancellation(error)) reporter.showAlert(error);
                  });
}

void RepositorySession::observeWorkingTreeChanges() {
    if (std::exchange(observing_, true)) return;
    connect(&context_->workingTreeManager(), &WorkingTreeManager::hasChangesChanged, this, [this] {
        // Handled on a later turn, once the whole reload has been published:
        // hiding looks at the operation in progress too.
        if (std::exchange(flagCheckQueued_, true)) return;
        QMetaObject::invokeMethod(this, &RepositorySession::workingTreeChangeFlagChanged, Qt::QueuedConnection);
    });
}

void RepositorySession::workingTreeChangeFlagChanged() {
    flagCheckQueued_ = false;
    selection_->hideWorkingTreeIfClean();
    const bool hasChanges = context_->hasChanges();
    // A flag that flipped back within one turn is no change.
    if (reportedHasChanges_ == hasChanges) return;
    reportedHasChanges_ = hasChanges;
    analyticsReporter_.track(WorkingTreeAnalyticsEvent::dirtyChanged(hasChanges));
}

void RepositorySession::folderGone() {
    if (shutDown_ || uiState_->folderMissing()) return;
    errorReporter_.showAlert(
        std::make_exception_ptr(kelvane::GitError::repositoryFolderMissing(context_->repoURL().string())));
    uiState_->setFolderMissing(true);
}

void RepositorySession::folderMissingChanged() {
    if (shutDown_) return;
    if (uiState_->folderMissing()) {
        // Whatever is at work in the folder's place stays untouched: no
        // watching, no fetch, until the folder is back.
        if (workingTreeWatcher_) workingTreeWatcher_->stop();
        context_->remoteOperationsManager().stopAutoFetch();
        checkFolderBack();
        return;
    }
    folderCheck_.cancel();
    if (!workingTreeWatcher_) return;  // not started yet: start() does the rest
    startDetached(this, workingTreeWatcher_->start(pathText(context_->repoURL().native()), gitFolderText()), logUnexpectedFailure);
    if (!autoFetchPaused_) startAutoFetch(autoFetchInterval_);
    // Anything may have changed while it was away.
    startDetached(this, reloadAfterReturn(),
                  [&reporter = errorReporter_](std::exception_ptr error) { reporter.showAlert(error); });
}

QCoro::Task<void> RepositorySession::reloadAfterReturn() {
    LifetimeGuard guard(this);
    auto workingTree = context_->refreshWorkingTree();
    co_await std::move(workingTree);
    guard.throwIfGone();
    auto references = context_->refreshRefsMovedOutside();
    co_await std::move(references);
}

void RepositorySession::checkFolderBack() {
    folderCheck_.cancel();
    folderCheck_ = clock_.singleShot(missingFolderCheckInterval, this, [this] {
        if (shutDown_ || !uiState_->folderMissing()) return;
        if (folderIsBack()) {
            uiState_->setFolderMissing(false);
        } else {
            checkFolderBack();
        }
    });
}

bool RepositorySession::folderIsBack() const {
    std::error_code error;
    const std::filesystem::path& folder = context_->repoURL();
    const auto& gitFolder = context_->gitDirectory();
    return std::filesystem::is_directory(folder, error) &&
           (gitFolder ? std::filesystem::is_directory(*gitFolder, error)
                      : std::filesystem::exists(std::filesystem::symlink_status(folder / ".git", error)));
}

QString RepositorySession::gitFolderText() const {
    const auto& gitFolder = context_->gitDirectory();
    return gitFolder ? pathText(gitFolder->native()) : QString();
}

}  // namespace nemora
