#pragma once

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Support/FakeGitHubAuthManager.h"
#include "Support/RecordingAnalyticsReporter.h"
#include "Support/RecordingCrashReporter.h"
#include "Support/RecordingErrorReporter.h"

#include <filesystem>
#include <memory>

namespace nemora::testing {

// A real repository open in a session, with recording reporters: what the
// user would be told lands in `alerts`.
struct OpenRepositorySession {
    explicit OpenRepositorySession(const std::filesystem::path& folder)
        : session(std::make_unique<RepositoryContext>(folder, auth, crashes), alerts, &analytics, &crashes, {}) {}
    ~OpenRepositorySession() { session.shutdown(); }

    FakeGitHubAuthManager auth;
    RecordingCrashReporter crashes;
    RecordingAnalyticsReporter analytics;
    RecordingErrorReporter alerts;
    RepositorySession session;
};

}  // namespace nemora::testing
