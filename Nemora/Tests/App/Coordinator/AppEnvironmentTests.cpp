/*
 * Builds an AppEnvironment from a few given services and checks what it fills in for the rest and
 * how its error presenter reports trouble. Both tests keep one order: a fake secret store is
 * installed before the auth manager is made, the environment lives in an inner block, and
 * afterwards the manager is released, pending events are drained and the store is taken out again.
 * The defaults object is handed over as a raw pointer, so it is declared before its users and
 * outlives them.
 */
#include "App/Coordinator/AppEnvironment.h"

#include "Core/Services/Analytics/NoopObservabilityReporter.h"
#include "Core/Services/Authentication/SignInPrompt.h"
#include "Core/Services/ErrorPresenter.h"
#include "Core/Services/SoftwareUpdate/SoftwareUpdateManager.h"
#include "Core/Services/UserDefaults.h"
#include "Core/Services/WorkspaceService.h"
#include "Support/FakeSecretStore.h"
#include "Support/KeychainAnswer.h"
#include "Support/SmallDisk.h"
#include "Support/TaskWait.h"

#include "Core/Services/Authentication/KeychainService.h"
#include "Core/Services/Hosting/GitHubAuthManager.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace app_environment_tests {

using namespace nemora;

TEST(AppEnvironmentTest, WithoutTheHostedServiceOneNoOpReporterServesAllThreeRoles) {
    QTemporaryDir scratch;
    UserDefaults defaults(scratch.filePath("defaults.json"));
    KeychainService::setSecretStore(std::make_shared<nemora::testing::FakeSecretStore>());
    GitHubAuthManager::Dependencies dependencies;
    dependencies.defaults = &defaults;
    dependencies.apiConfig = APIConfig{"", "", {}};
    auto auth = std::make_shared<GitHubAuthManager>(std::move(dependencies));
    ASSERT_TRUE(nemora::testing::waitForKeychainAnswer(*auth));
    {
        AppEnvironment::Services services;
        services.authManager = auth;
        services.defaults = &defaults;
        AppEnvironment env(std::move(services));

        auto* reporter = &env.observabilityReporter();
        EXPECT_NE(dynamic_cast<NoopObservabilityReporter*>(reporter), nullptr);
        // The pointer is converted to the role's own base class before comparing, since with
        // several bases the address of one base part can differ from that of another.
        EXPECT_EQ(&env.analyticsReporter(), static_cast<AnalyticsReporting*>(reporter));
        EXPECT_EQ(&env.crashReporter(), static_cast<CrashReporting*>(reporter));
        EXPECT_EQ(&env.authManager(), auth.get());
        EXPECT_NE(dynamic_cast<WorkspaceService*>(&env.workspaceService()), nullptr);
        EXPECT_FALSE(env.errorPresenter().isShowing());

        // Without an account backend nobody could sign in: the prompt says
        // what is missing and how to provide it, and opens no sign-in place.
        int shown = 0;
        QObject::connect(&env.signInPrompt(), &SignInPrompt::signInRequested, [&] { ++shown; });
        env.signInPrompt().requireSignIn(QStringLiteral("to push"), std::nullopt, [] {});
        EXPECT_EQ(shown, 0);
        EXPECT_TRUE(env.errorPresenter().isShowing());
        // The text has to name the settings file, and defaults.json is the name UserDefaults was
        // given above.
        EXPECT_TRUE(env.errorPresenter().message().contains(QStringLiteral("defaults.json")))
            << env.errorPresenter().message().toStdString();
    }
    // The environment went with the block, so this drops the test's own reference. Draining then
    // lets deferred work run while the fake store is still installed.
    auth.reset();
    nemora::testing::drainEvents();
    KeychainService::setSecretStore(nullptr);
}

// The workspace list is written back at every start: on a full disk that
// write fails, and the application's alert says so, naming the cause.
TEST(AppEnvironmentTest, SettingsThatCannotBeSavedAreToldInTheAlert) {
    QTemporaryDir scratch;
    nemora::testing::SmallDisk disk(scratch.filePath("config").toStdString(), "64k");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    UserDefaults defaults(scratch.filePath("config/defaults.json"));
    // Filled after UserDefaults is constructed and before the environment is, so the writes made
    // at start find no room left.
    disk.fillLeaving(0);
    KeychainService::setSecretStore(std::make_shared<nemora::testing::FakeSecretStore>());
    GitHubAuthManager::Dependencies dependencies;
    dependencies.defaults = &defaults;
    dependencies.apiConfig = APIConfig{"", "", {}};
    auto auth = std::make_shared<GitHubAuthManager>(std::move(dependencies));
    {
        AppEnvironment::Services services;
        services.authManager = auth;
        services.defaults = &defaults;
        AppEnvironment env(std::move(services));
        // Nothing here asks for a save: building the environment is enough. The alert is awaited
        // because it may come only once events are processed.
        ASSERT_TRUE(nemora::testing::processEventsUntil([&] { return env.errorPresenter().isShowing(); }));
        EXPECT_TRUE(env.errorPresenter().message().contains(QStringLiteral("is full")))
            << env.errorPresenter().message().toStdString();
    }
    auth.reset();
    nemora::testing::drainEvents();
    KeychainService::setSecretStore(nullptr);
}

}  // namespace app_environment_tests
