#pragma once

// What a test session reports to and runs on: a scripted sign-in, recording
// crash, analytics and error reporters (what the user would be told lands in
// `alerts`) and a clock that moves only when the test says so. The session
// worlds start from it; events still queued when a world goes are run last.

#include "Support/FakeGitHubAuthManager.h"
#include "Support/ManualClock.h"
#include "Support/RecordingAnalyticsReporter.h"
#include "Support/RecordingCrashReporter.h"
#include "Support/RecordingErrorReporter.h"
#include "Support/TaskWait.h"

#include <QString>

namespace nemora::testing {

struct SessionReporters {
    SessionReporters() = default;
    SessionReporters(const SessionReporters&) = delete;
    SessionReporters& operator=(const SessionReporters&) = delete;

    // Every git operation started has reported its outcome.
    bool actionsSettled() const {
        return analytics.count(QStringLiteral("git_operation_started")) ==
               analytics.count(QStringLiteral("git_operation_completed")) +
                   analytics.count(QStringLiteral("git_operation_failed"));
    }

    struct DrainAtEnd {
        ~DrainAtEnd() { drainEvents(); }
    } drainAtEnd;
    FakeGitHubAuthManager auth;
    RecordingCrashReporter crashes;
    RecordingAnalyticsReporter analytics;
    RecordingErrorReporter alerts;
    ManualClock clock;
};

}  // namespace nemora::testing
