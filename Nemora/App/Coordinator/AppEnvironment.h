#pragma once

#include <memory>

namespace nemora {

class AnalyticsReporting;
class CrashReporting;
class ErrorPresenter;
class GitHubAuthManager;
class ObservabilityReporting;
class SignInPrompt;
class SoftwareUpdateManager;
class UserDefaults;
class WorkspaceServiceProtocol;

// The application-wide services, built once at start and kept for the life
// of the process by the coordinator. GUI thread.
class AppEnvironment {
public:
    // Every service left empty is built with its default.
    struct Services {
        std::shared_ptr<WorkspaceServiceProtocol> workspaceService;
        std::shared_ptr<GitHubAuthManager> authManager;
        std::shared_ptr<SoftwareUpdateManager> updateManager;
        std::shared_ptr<ErrorPresenter> errorPresenter;
        std::shared_ptr<AnalyticsReporting> analyticsReporter;
        std::shared_ptr<CrashReporting> crashReporter;
        // The process's reporter when empty; tests hand in a recording one.
        std::shared_ptr<ObservabilityReporting> observabilityReporter;
        // The default workspace store's defaults; the standard ones when null.
        UserDefaults* defaults = nullptr;
    };

    // Everything built: the process's reporter serves analytics, crash
    // records and the user id alike.
    AppEnvironment();
    explicit AppEnvironment(Services services);
    ~AppEnvironment();

    AppEnvironment(const AppEnvironment&) = delete;
    AppEnvironment& operator=(const AppEnvironment&) = delete;

    WorkspaceServiceProtocol& workspaceService() const { return *workspaceService_; }
    GitHubAuthManager& authManager() const { return *authManager_; }
    SoftwareUpdateManager& updateManager() const { return *updateManager_; }
    ErrorPresenter& errorPresenter() const { return *errorPresenter_; }
    AnalyticsReporting& analyticsReporter() const { return *analyticsReporter_; }
    CrashReporting& crashReporter() const { return *crashReporter_; }
    ObservabilityReporting& observabilityReporter() const { return *observabilityReporter_; }
    // The application's one sign-in prompt, over the auth manager; the
    // coordinator answers its requests with Settings on the Accounts pane.
    SignInPrompt& signInPrompt() const { return *signInPrompt_; }

private:
    // Declaration order is the order of construction.
    std::shared_ptr<ObservabilityReporting> observabilityReporter_;
    std::shared_ptr<GitHubAuthManager> authManager_;
    std::shared_ptr<AnalyticsReporting> analyticsReporter_;
    std::shared_ptr<WorkspaceServiceProtocol> workspaceService_;
    std::shared_ptr<SoftwareUpdateManager> updateManager_;
    std::shared_ptr<ErrorPresenter> errorPresenter_;
    std::shared_ptr<CrashReporting> crashReporter_;
    std::unique_ptr<SignInPrompt> signInPrompt_;
};

}  // namespace nemora
