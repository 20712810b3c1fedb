#pragma once

#include "Core/Services/Analytics/CrashReportOutcome.h"

#include <kelvane/GitCommand/GitError.h>

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

namespace nemora {

class AnalyticsReporting;
class AuthenticationRequesting;
class CrashReporting;
class ErrorReporting;
class RepositoryContext;
class RepositoryUIState;

// Runs the body of a repository action and turns its failure into what the
// user sees: a sign-in request, one of the screen's prompts, a refresh of the
// conflict state, a reload, or an alert. Every failure leaves one crash
// record. Never throws. GUI thread; all collaborators must outlive it.
class RepositoryActionErrorRouter {
public:
    using Body = std::function<QCoro::Task<void>()>;

    RepositoryActionErrorRouter(RepositoryContext& context, RepositoryUIState& uiState, ErrorReporting& errorReporter,
                                AnalyticsReporting& analyticsReporter, CrashReporting& crashReporter,
                                AuthenticationRequesting& authenticationRequester);
    ~RepositoryActionErrorRouter();
    RepositoryActionErrorRouter(const RepositoryActionErrorRouter&) = delete;
    RepositoryActionErrorRouter& operator=(const RepositoryActionErrorRouter&) = delete;

    // True when the body returned normally, false when it threw, whatever
    // became of the error. Throws base::CancellationError when the router went
    // while the body ran.
    QCoro::Task<bool> run(Body body);

private:
    enum class Route {
        authentication,
        createRemote,
        noRemoteWithoutBackend,
        forcePush,
        pullRejected,
        forceAbortMerge,
        conflict,
        continueFailed,
        carryPrompt,
        keptInStash,
        changedSinceShown,
        remoteStalled,
        alert,
    };

    Route classify(const std::exception_ptr& error) const;
    // A failure to authenticate is met with the sign-in prompt only when an
    // account could give git a token for origin.
    bool signInCouldHelp() const;
    QCoro::Task<void> route(std::exception_ptr error);
    void handleAuthenticationRequired();
    QCoro::Task<void> refreshAndTrackConflict();
    QCoro::Task<void> reloadWorkingTreeQuietly();
    // After a carried switch left its changes in the stash: everything it
    // touched, the stash list included, is read again.
    QCoro::Task<void> reloadAfterCarryQuietly();
    void record(const QString& errorType, CrashReportOutcome outcome);

    RepositoryContext& context_;
    RepositoryUIState& uiState_;
    ErrorReporting& errorReporter_;
    AnalyticsReporting& analyticsReporter_;
    CrashReporting& crashReporter_;
    AuthenticationRequesting& authenticationRequester_;
    // Watched by the runs: expired once the router is gone.
    std::shared_ptr<const bool> lifetime_ = std::make_shared<const bool>(true);
};

}  // namespace nemora
