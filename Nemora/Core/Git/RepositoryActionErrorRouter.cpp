/*
 * Runs the body of a repository action and turns whatever it throws into one visible outcome.
 * run() awaits the body, keeps its exception and hands it to route(), which asks classify() for a
 * Route and then opens a prompt, reloads state or shows an alert. Classification changes nothing
 * itself; the acting happens in route() and its helpers. The two quiet reloads swallow their own
 * failures, so they cannot replace the error being handled. A missing repository folder is also
 * remembered in the UI state, and while that flag stands run() refuses a body without calling it.
 */
#include "Core/Git/RepositoryActionErrorRouter.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Managers/CarryError.h"
#include "Core/Managers/RemoteError.h"
#include "Core/Managers/RemoteOperationsManager.h"
#include "Core/Managers/WorkingTreeManager.h"
#include "Core/Services/Analytics/AnalyticsReporting.h"
#include "Core/Services/Analytics/AnalyticsType.h"
#include "Core/Services/Analytics/ConflictAnalyticsEvent.h"
#include "Core/Services/Analytics/CrashReportArea.h"
#include "Core/Services/Analytics/CrashReporting.h"
#include "Core/Services/Analytics/GitAnalyticsMapping.h"
#include "Core/Services/Analytics/GitOperationAnalyticsEvent.h"
#include "Core/Services/ErrorReporting.h"
#include "Core/Services/Hosting/AuthenticationRequesting.h"
#include "Core/Services/Hosting/GitHubAuthManaging.h"
#include "Core/Utilities/Cancellation.h"
#include "Core/Utilities/Localized.h"

#include <algorithm>
#include <stdexcept>

namespace nemora {

namespace {

// Counts a prompt by its kind alone, with no value for the event's optional second argument. The
// sign-in, create-remote, force-push, pull-rejected and force-abort routes use it; the carry
// prompt opens without it.
void reportPrompt(AnalyticsReporting& analytics, AnalyticsGitOperationPrompt prompt) {
    analytics.track(GitOperationAnalyticsEvent::promptShown(prompt, std::nullopt));
}

// An exception_ptr cannot be looked into directly, so the error is thrown again and caught by
// type. Anything but a GitError lands in the empty handler and counts as false. The pointer must
// not be null, which run() has checked before routing starts.
bool isFolderMissing(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const kelvane::GitError& git) {
        return git.kind() == kelvane::GitError::Case::repositoryFolderMissing;
    } catch (...) {
    }
    return false;
}

// The remote went silent and git gave up waiting: said in our words, with
// git's own line under them.
std::exception_ptr stalledRemoteAlert(const std::exception_ptr& error) {
    std::string text = Localized(QStringLiteral("errors.remoteStalled")).toStdString();
    try {
        std::rethrow_exception(error);
    } catch (const kelvane::GitError& git) {
        // An empty message from git adds nothing, so the alert does not end in a blank gap. With a
        // message, the text becomes our sentence, an empty line, then git's line.
        if (!git.gitMessage().empty()) text += "\n\n" + git.gitMessage();
    } catch (...) {
    }
    // showAlert takes an exception, so the finished text travels as the message of a
    // runtime_error.
    return std::make_exception_ptr(std::runtime_error(text));
}

}  // namespace

RepositoryActionErrorRouter::RepositoryActionErrorRouter(RepositoryContext& context, RepositoryUIState& uiState,
                                                         ErrorReporting& errorReporter,
                                                         AnalyticsReporting& analyticsReporter,
                                                         CrashReporting& crashReporter,
                                                         AuthenticationRequesting& authenticationRequester)
    : context_(context),
      uiState_(uiState),
      errorReporter_(errorReporter),
      analyticsReporter_(analyticsReporter),
      crashReporter_(crashReporter),
      authenticationRequester_(authenticationRequester) {}

// lifetime_ goes with the other members here, which expires the weak pointer a suspended run()
// holds.
RepositoryActionErrorRouter::~RepositoryActionErrorRouter() = default;

// The body is a parameter of this coroutine and so lives in its frame until the run ends. That
// keeps the captures of a lambda coroutine valid while the task it returned is awaited.
QCoro::Task<bool> RepositoryActionErrorRouter::run(Body body) {
    // The repository may close while its git work runs: then nothing is left
    // to route to, and the action ends as cancelled.
    const std::weak_ptr<const bool> alive = lifetime_;
    // Carried out of the handler because co_await is not allowed inside a catch block, and routing
    // has to await.
    std::exception_ptr failure;
    try {
        // A folder that went away is not acted on until it is back: git
        // would fail there, and nothing may be written anywhere else.
        if (uiState_.folderMissing()) {
            // Thrown inside the try, so this refusal takes the same road as a failure reported by
            // git.
            throw kelvane::GitError::repositoryFolderMissing(context_.repoURL().string());
        }
        // The call itself stands in the try as well: a body that throws before it returns a task
        // is routed like one that fails while awaited.
        auto work = body();
        co_await std::move(work);
    } catch (...) {
        failure = std::current_exception();
    }
    // Must come before any member is used after the suspension. The weak pointer sits in the
    // frame, so it can be read even when the router is gone. A body that succeeded ends as
    // cancelled here too.
    if (alive.expired()) throw base::CancellationError();
    if (!failure) co_return true;
    auto routing = route(failure);
    co_await std::move(routing);
    co_return false;
}

bool RepositoryActionErrorRouter::signInCouldHelp() const {
    // Only an account on the origin's provider hands git a token, and only
    // with an account backend can anyone sign in.
    const GitHubAuthManaging& accounts = context_.authManager();
    // All three conditions are needed. Someone already signed in gets false, so credentials
    // refused by git then lead to an alert and not to another sign-in prompt.
    return context_.remoteOperationsManager().originRemote().has_value() && accounts.canSignIn() &&
           !accounts.isAuthenticated();
}

// Sorts the error first by its type, then by its kind. RemoteError::requiresAuthentication goes
// straight to the sign-in route, while git's authenticationFailed has to pass signInCouldHelp()
// first.
RepositoryActionErrorRouter::Route RepositoryActionErrorRouter::classify(const std::exception_ptr& error) const {
    using Git = kelvane::GitError::Case;
    try {
        std::rethrow_exception(error);
    } catch (const CarryError& carry) {
        // There is no default: a kind outside these three leaves the switch and reaches the alert
        // at the end of the function.
        switch (carry.kind()) {
        case CarryError::Case::wouldConflict: return Route::carryPrompt;
        case CarryError::Case::keptInStash:
        case CarryError::Case::notSwitched: return Route::keptInStash;
        }
    } catch (const RemoteError& remote) {
        switch (remote.kind()) {
        case RemoteError::Case::requiresAuthentication: return Route::authentication;
        // Publishing needs an account backend: without one the sheet could
        // only end in "sign-in is not available", so the alert says instead
        // what is missing and how to add a remote.
        case RemoteError::Case::noRemote:
            return context_.authManager().canSignIn() ? Route::createRemote : Route::noRemoteWithoutBackend;
        case RemoteError::Case::unexpectedCloneURL: return Route::alert;
        }
    } catch (const kelvane::GitError& git) {
        switch (git.kind()) {
        case Git::authenticationFailed:
            // git's own credentials failed: say so, unless signing in is a way out.
            return signInCouldHelp() ? Route::authentication : Route::alert;
        case Git::pushRejected: return Route::forcePush;
        case Git::remoteStalled: return Route::remoteStalled;
        case Git::changedSinceShown: return Route::changedSinceShown;
        case Git::pullRejected: return Route::pullRejected;
        // These kinds share a route that shows no alert: the working tree is read again and the
        // conflicted files in it are counted.
        case Git::rebaseConflict:
        case Git::cherryPickConflict:
        case Git::revertConflict:
        case Git::pullConflict:
        case Git::stashAppliedWithConflicts:
        case Git::conflictDetected: return Route::conflict;
        // Only a merge has a forced way out: a failed merge abort offers it, while the same
        // failure during a rebase stays an alert.
        case Git::operationAbortFailed:
            // An abort failure without its operation is shown.
            if (git.operation() == kelvane::ConflictOperation::merge) return Route::forceAbortMerge;
            return Route::alert;
        case Git::rebaseContinueFailed:
        case Git::rebaseSkipFailed: return Route::continueFailed;
        // repositoryFolderMissing ends here too. route() has set the flag before classifying, so
        // the user gets the alert as well.
        default: return Route::alert;
        }
    } catch (...) {
    }
    return Route::alert;
}

// The error is taken by value because it is still needed after the awaits below. A case that
// returns has made its own crash record; a case that breaks leaves the record and the alert to the
// shared end.
QCoro::Task<void> RepositoryActionErrorRouter::route(std::exception_ptr error) {
    const auto type = analyticsType(error);
    // Set whichever route follows, so that the next run() refuses its body at once.
    if (isFolderMissing(error)) uiState_.setFolderMissing(true);
    switch (classify(error)) {
    case Route::authentication:
        handleAuthenticationRequired();
        co_return;
    case Route::createRemote:
        record(type, CrashReportOutcome::createRemotePrompt);
        reportPrompt(analyticsReporter_, AnalyticsGitOperationPrompt::createRemote);
        uiState_.setShowCreateRemoteRepo(true);
        co_return;
    case Route::forcePush:
        record(type, CrashReportOutcome::forcePushPrompt);
        reportPrompt(analyticsReporter_, AnalyticsGitOperationPrompt::forcePush);
        uiState_.setShowForcePush(true);
        co_return;
    case Route::pullRejected:
        record(type, CrashReportOutcome::pullRejectedPrompt);
        reportPrompt(analyticsReporter_, AnalyticsGitOperationPrompt::pullRejected);
        uiState_.setShowPullRejected(true);
        co_return;
    case Route::forceAbortMerge:
        record(type, CrashReportOutcome::forceAbortMergePrompt);
        reportPrompt(analyticsReporter_, AnalyticsGitOperationPrompt::forceAbortMerge);
        uiState_.setShowForceAbortMerge(true);
        co_return;
    // The braces give the local task its own scope; without them later case labels would jump past
    // its initialisation, which does not compile.
    case Route::conflict: {
        record(type, CrashReportOutcome::conflict);
        auto tracking = refreshAndTrackConflict();
        co_await std::move(tracking);
        co_return;
    }
    case Route::continueFailed: {
        record(type, CrashReportOutcome::operationContinueFailed);
        auto reload = reloadWorkingTreeQuietly();
        co_await std::move(reload);
        co_return;
    }
    case Route::carryPrompt:
        // Nothing was changed; the user decides whether the changes go along.
        record(type, CrashReportOutcome::presented);
        // The request travels inside the CarryError, so the error is thrown once more to reach it.
        // classify() picks this route for a CarryError alone, so one handler is enough.
        try {
            std::rethrow_exception(error);
        } catch (const CarryError& carry) {
            uiState_.setCarryRequest(carry.request());
        }
        co_return;
    case Route::keptInStash: {
        auto reload = reloadAfterCarryQuietly();
        co_await std::move(reload);
        // Breaks where most cases return: the lists are fresh by now and the alert still has to
        // follow.
        break;
    }
    case Route::changedSinceShown: {
        // The alert promises the file as it is now: the lists are read again
        // before it shows, as the diff on screen is by the action's caller.
        auto reload = reloadWorkingTreeQuietly();
        co_await std::move(reload);
        break;
    }
    case Route::remoteStalled:
        record(type, CrashReportOutcome::presented);
        errorReporter_.showAlert(stalledRemoteAlert(error));
        co_return;
    case Route::noRemoteWithoutBackend:
        record(type, CrashReportOutcome::presented);
        errorReporter_.showAlert(
            std::make_exception_ptr(std::runtime_error(Localized(QStringLiteral("errors.noOriginNoBackend")).toStdString())));
        co_return;
    case Route::alert:
        break;
    }
    // Shared end of the alert, keptInStash and changedSinceShown routes. The original error is
    // shown, unlike the two routes above that put their own text in its place.
    record(type, CrashReportOutcome::presented);
    errorReporter_.showAlert(error);
}

// A throw from here would leave route() and cut off the alert or the count that comes after the
// reload.
QCoro::Task<void> RepositoryActionErrorRouter::reloadWorkingTreeQuietly() {
    try {
        auto reload = context_.refreshWorkingTree();
        co_await std::move(reload);
    } catch (...) {
        // Dropped: what was loaded before stays on screen.
    }
}

QCoro::Task<void> RepositoryActionErrorRouter::reloadAfterCarryQuietly() {
    // A failed workflow publishes no event: nothing else reloads these.
    try {
        // One try covers the three reads, so a failure of the first skips the other two.
        auto branches = context_.refreshBranches();
        co_await std::move(branches);
        auto commits = context_.refreshCommits();
        co_await std::move(commits);
        auto stashes = context_.refreshStashes();
        co_await std::move(stashes);
    } catch (...) {
    }
    // Outside the try above, so the working tree is read even when one of the lists failed.
    auto workingTree = reloadWorkingTreeQuietly();
    co_await std::move(workingTree);
}

// The record uses a fresh requiresAuthentication error, not the one caught, so a sign-in reached
// through git's authenticationFailed is filed under the same type as one reached through
// RemoteError.
void RepositoryActionErrorRouter::handleAuthenticationRequired() {
    record(analyticsType(std::make_exception_ptr(RemoteError::requiresAuthentication())),
           CrashReportOutcome::authRequired);
    reportPrompt(analyticsReporter_, AnalyticsGitOperationPrompt::authRequired);
    authenticationRequester_.requestAuthentication(AuthenticationRequestSource::repositoryAction);
}

QCoro::Task<void> RepositoryActionErrorRouter::refreshAndTrackConflict() {
    // Counted with whatever working tree is loaded when the reload fails.
    auto reload = reloadWorkingTreeQuietly();
    co_await std::move(reload);
    const auto& workingTree = context_.workingTreeManager();
    const auto& unstaged = workingTree.unstaged();
    // Conflicts are looked for among the unstaged files, while the total spans both lists. With 5
    // unstaged files, 2 of them conflicted, and 3 staged ones, the event carries 2 and 8.
    const auto conflicted = std::count_if(unstaged.begin(), unstaged.end(), [](const GitFile& file) {
        return file.changeType().is(kelvane::GitChangeType::Case::conflicted);
    });
    const auto total = static_cast<qint64>(unstaged.size() + workingTree.staged().size());
    analyticsReporter_.track(ConflictAnalyticsEvent::detected(analyticsConflictOperation(context_.currentOperation()),
                                                              static_cast<qint64>(conflicted), total));
}

// The area is fixed, so the error type and the outcome are what tell this router's records apart.
void RepositoryActionErrorRouter::record(const QString& errorType, CrashReportOutcome outcome) {
    crashReporter_.record(errorType,
                          AnalyticsProperties{
                              {QStringLiteral("area"), AnalyticsValue::string(rawValue(CrashReportArea::repositoryAction))},
                              {QStringLiteral("outcome"), AnalyticsValue::string(rawValue(outcome))},
                          });
}


}  // namespace nemora
