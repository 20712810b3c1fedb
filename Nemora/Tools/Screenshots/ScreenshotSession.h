#pragma once

#include <QTemporaryDir>

#include <filesystem>
#include <memory>

namespace nemora {

class ErrorReporting;
class GitHubAuthManager;
class NoopAnalyticsReporter;
class NoopCrashReporter;
class RepositorySession;
class UserDefaults;

// A session over the real engine for one stand-alone scene: a scratch
// defaults file, an account manager that keeps no secret, and alerts, crash
// reports and analytics that go nowhere. Loading is the scene's own.
class ScreenshotSession {
public:
    explicit ScreenshotSession(const std::filesystem::path& repository);
    // Shuts the session down: make the scene's models and views go first.
    ~ScreenshotSession();

    ScreenshotSession(const ScreenshotSession&) = delete;
    ScreenshotSession& operator=(const ScreenshotSession&) = delete;

    UserDefaults& defaults() const { return *defaults_; }
    RepositorySession& session() const { return *session_; }

private:
    QTemporaryDir folder_;
    std::unique_ptr<UserDefaults> defaults_;
    std::unique_ptr<GitHubAuthManager> auth_;
    std::unique_ptr<NoopCrashReporter> crashes_;
    std::unique_ptr<ErrorReporting> alerts_;
    std::unique_ptr<NoopAnalyticsReporter> analytics_;
    std::unique_ptr<RepositorySession> session_;
};

}  // namespace nemora
