/*
 * Puts together the application's shared services, keeping those handed in and building a default
 * for each one left out. The observability reporter comes first because analytics and crash
 * reporting fall back to it, and the auth manager precedes the sign-in prompt built over it. Two
 * routes then lead to the error presenter: a failed save of the user defaults and the prompt's
 * signInUnavailable signal both set its message and show it.
 */
#include "App/Coordinator/AppEnvironment.h"

#include "Core/Services/Analytics/ObservabilityBootstrap.h"
#include "Core/Services/Authentication/SignInPrompt.h"
#include "Core/Services/Authentication/SupabaseTokenProvider.h"
#include "Core/Services/ErrorPresenter.h"
#include "Core/Services/Hosting/GitHubAuthManager.h"
#include "Core/Services/SoftwareUpdate/SoftwareUpdateManager.h"
#include "Core/Services/UserDefaults.h"
#include "Core/Services/WorkspaceService.h"
#include "Core/Utilities/Localized.h"

#include <kelvane/GitRepository/GitCredentialStore.h>

namespace nemora {

AppEnvironment::AppEnvironment() : AppEnvironment(Services{}) {}

AppEnvironment::AppEnvironment(Services services) {
    observabilityReporter_ = services.observabilityReporter ? std::move(services.observabilityReporter)
                                                            : ObservabilityBootstrap::makeReporter();
    // Noted before the move below empties the field: tested afterwards, a manager handed in would
    // look like one built here and get the shared token provider.
    const bool buildsAuthManager = !services.authManager;
    authManager_ = buildsAuthManager
                       ? std::make_shared<GitHubAuthManager>(std::make_shared<kelvane::GitCredentialStore>())
                       : std::move(services.authManager);
    analyticsReporter_ = services.analyticsReporter ? std::move(services.analyticsReporter) : observabilityReporter_;
    // A given manager comes with its own account session (tests keep theirs
    // away from the process's stored one).
    if (buildsAuthManager) authManager_->setSupabaseTokenProvider(SupabaseTokenProvider::shared());
    UserDefaults& defaults = services.defaults ? *services.defaults : UserDefaults::standard();
    workspaceService_ = services.workspaceService ? std::move(services.workspaceService)
                                                  : std::make_shared<WorkspaceService>(defaults);
    updateManager_ =
        services.updateManager ? std::move(services.updateManager) : std::make_shared<SoftwareUpdateManager>();
    errorPresenter_ = services.errorPresenter ? std::move(services.errorPresenter) : std::make_shared<ErrorPresenter>();
    crashReporter_ = services.crashReporter ? std::move(services.crashReporter) : observabilityReporter_;
    signInPrompt_ = std::make_unique<SignInPrompt>(*authManager_);
    // Settings and workspaces that cannot be saved would come back changed
    // at the next start; the user hears of it when it happens.
    defaults.setSaveFailureHandler([presenter = std::weak_ptr<ErrorPresenter>(errorPresenter_)](const QString& message) {
        // The handler is stored in defaults this class does not own, so it holds the presenter
        // weakly; a failure reported after the presenter is gone shows nothing.
        if (auto shown = presenter.lock()) {
            shown->setMessage(message);
            shown->setIsShowing(true);
        }
    });
    // The presenter is also the context object, so Qt drops the connection when it is destroyed
    // and the raw pointer is not used after that.
    QObject::connect(signInPrompt_.get(), &SignInPrompt::signInUnavailable, errorPresenter_.get(),
                     [presenter = errorPresenter_.get()] {
                         presenter->setMessage(Localized(QStringLiteral("errors.accountBackendNotConfigured")));
                         presenter->setIsShowing(true);
                     });
}

// Defined here, where SignInPrompt is a complete type, as its unique_ptr needs for deletion.
AppEnvironment::~AppEnvironment() = default;

}  // namespace nemora
