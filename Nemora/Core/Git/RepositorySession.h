#pragma once

#include "Core/Git/ConflictBatchResolveFlowProtocol.h"
#include "Core/Utilities/Cancellation.h"
#include "Core/Utilities/Clock.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace nemora {

class AnalyticsReporting;
class AuthenticationRequesting;
class CrashReporting;
class ErrorReporting;
class RepositoryActionErrorRouter;
class RepositoryActions;
class RepositoryContext;
class RepositoryEventRouter;
class RepositorySelectionController;
class RepositoryUIState;
class SignInPrompt;
class WorkingTreeWatcher;

// Everything that lives only while one repository is open: its context, the
// screen state and selection, the action facade, the event router, the
// working-tree watcher and the automatic fetch. The shell builds one per
// open, starts it, and shuts it down when the repository closes or is
// replaced. GUI thread; the reporters must outlive it.
class RepositorySession : public QObject {
    Q_OBJECT

public:
    using SignInHandler = std::function<void()>;

    static constexpr Clock::Duration workingTreeQuietPeriod{150};
    // How often a folder that went away is looked for again.
    static constexpr Clock::Duration missingFolderCheckInterval{1000};

    // Builds the screen state, the selection, the error router and the facade;
    // loads, observes and starts nothing. `onNeedsAuth` is called on the GUI
    // thread whenever an action needs the user to sign in.
    RepositorySession(std::unique_ptr<RepositoryContext> context, ErrorReporting& errorReporter,
                      AnalyticsReporting& analyticsReporter, CrashReporting& crashReporter, SignInHandler onNeedsAuth,
                      Clock& clock = Clock::steady(), ConflictBatchResolveFlowProtocol::Factory resolveFlows = {},
                      QObject* parent = nullptr);
    ~RepositorySession() override;

    // The initial load, then the automatic fetch (minutes; below 1 is off),
    // the event router, the observation of the working tree's change flag and
    // the folder watcher, in that order. A failed load is rethrown with nothing
    // started. A shutdown meanwhile ends it with base::CancellationError.
    QCoro::Task<void> start(std::int64_t commitLimit, int autoFetchInterval);
    // Stops the watcher, the event router, the automatic fetch and the
    // context's background work. Harmless when repeated.
    void shutdown();

    // The application became active: restart the timer and check at once.
    void resumeAutoFetch(int interval);
    void pauseAutoFetch();
    // A changed interval restarts the timer and checks; the same one does nothing.
    void updateAutoFetchInterval(int interval);

    RepositoryContext& context() const { return *context_; }
    RepositoryUIState& uiState() const { return *uiState_; }
    RepositorySelectionController& selection() const { return *selection_; }
    RepositoryActions& actions() const { return *actions_; }
    ErrorReporting& errorReporter() const { return errorReporter_; }
    AnalyticsReporting& analyticsReporter() const { return analyticsReporter_; }
    CrashReporting& crashReporter() const { return crashReporter_; }
    // What the screens of this repository time their delays by.
    Clock& clock() const { return clock_; }
    AuthenticationRequesting& authenticationRequester() const { return *authenticationRequester_; }
    // The application's sign-in prompt once the shell has handed it over;
    // until then one of the session's own, which shows sign-in the way
    // authenticationRequester() does.
    SignInPrompt& signInPrompt() const;
    // Not owned; it must outlive the session. Null returns to the session's own.
    void setSignInPrompt(SignInPrompt* prompt);

    // Null before a successful start and after shutdown.
    WorkingTreeWatcher* workingTreeWatcher() const { return workingTreeWatcher_.get(); }

private:
    void startAutoFetch(int interval);
    void startWatchingFolder();
    // The folder went away: say so once, stop the watcher and the automatic
    // fetch, and look for it until it is back.
    void folderGone();
    void folderMissingChanged();
    void checkFolderBack();
    // The git folder the watcher is given; empty where ".git" leads to it.
    QString gitFolderText() const;
    bool folderIsBack() const;
    void checkFetchDue();
    void observeWorkingTreeChanges();
    void workingTreeChangeFlagChanged();

    QCoro::Task<void> reloadAfterReturn();

    // Declaration order is construction order: everything below the context
    // refers to it and goes first.
    std::unique_ptr<RepositoryContext> context_;
    ErrorReporting& errorReporter_;
    AnalyticsReporting& analyticsReporter_;
    CrashReporting& crashReporter_;
    Clock& clock_;
    std::unique_ptr<AuthenticationRequesting> authenticationRequester_;
    std::unique_ptr<SignInPrompt> ownSignInPrompt_;
    QPointer<SignInPrompt> sharedSignInPrompt_;
    std::unique_ptr<RepositoryUIState> uiState_;
    std::unique_ptr<RepositorySelectionController> selection_;
    std::unique_ptr<RepositoryActionErrorRouter> errorRouter_;
    std::unique_ptr<RepositoryActions> actions_;
    std::unique_ptr<RepositoryEventRouter> eventRouter_;
    std::unique_ptr<WorkingTreeWatcher> workingTreeWatcher_;

    base::CancellationToken folderCheck_ = base::CancellationToken::none();
    int autoFetchInterval_ = 0;
    bool autoFetchPaused_ = false;
    bool observing_ = false;
    bool flagCheckQueued_ = false;
    std::optional<bool> reportedHasChanges_;
    bool shutDown_ = false;
};

}  // namespace nemora
