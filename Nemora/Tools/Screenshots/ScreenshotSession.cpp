/*
 * Opens a repository session on the real engine, with settings kept in a temporary folder and with
 * credentials and alerts discarded. The constructor makes the helpers first because the session is
 * built from them, and the destructor ends the session while they still exist.
 */
#include "Tools/Screenshots/ScreenshotSession.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Services/Analytics/NoopAnalyticsReporter.h"
#include "Core/Services/Analytics/NoopCrashReporter.h"
#include "Core/Services/ErrorReporting.h"
#include "Core/Services/Hosting/GitHubAuthManager.h"
#include "Core/Services/UserDefaults.h"
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include <kelvane/Protocols/CredentialWritable.h>

namespace nemora {

namespace {

// The photograph signs nobody in and keeps no secret.
class NoCredentials final : public kelvane::CredentialWritable {
public:
    void storeCredential(const std::string&, const std::string&, const std::string&) override {}
    void eraseCredential(const std::string&, const std::string&) override {}
};

// An error raised during a scene opens no dialog that could cover the picture, and it leaves no
// message here either.
class QuietAlerts final : public ErrorReporting {
public:
    void showAlert(std::exception_ptr) override {}
};

}  // namespace

ScreenshotSession::ScreenshotSession(const std::filesystem::path& repository)
    : defaults_(std::make_unique<UserDefaults>(folder_.filePath(QStringLiteral("defaults.json")))),
      crashes_(std::make_unique<NoopCrashReporter>()),
      alerts_(std::make_unique<QuietAlerts>()),
      analytics_(std::make_unique<NoopAnalyticsReporter>()) {
    // The manager gets a bare pointer to the defaults, so defaults_ must outlive auth_; the
    // declaration order in the class sees to that.
    GitHubAuthManager::Dependencies dependencies{std::make_shared<NoCredentials>()};
    dependencies.defaults = defaults_.get();
    auth_ = std::make_unique<GitHubAuthManager>(std::move(dependencies));
    auto engine = std::make_shared<kelvane::GitRepository>(repository, std::make_shared<kelvane::ObjectCache>());
    session_ = std::make_unique<RepositorySession>(
        std::make_unique<RepositoryContext>(engine, repository, *auth_, *crashes_, Clock::steady()), *alerts_,
        *analytics_, *crashes_, [] {});
}

// After this body the other members go in reverse order of declaration, so folder_, which holds
// the defaults file, is removed last.
ScreenshotSession::~ScreenshotSession() {
    session_->shutdown();
    session_.reset();
}

}  // namespace nemora
