#pragma once

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Support/SessionReporters.h"
#include "Support/TaskWait.h"

#include <filesystem>
#include <memory>

namespace nemora::testing {

// A real repository open in a session on the real clock, with recording
// reporters: what the user would be told lands in `alerts`.
struct OpenRepositorySession : SessionReporters {
    explicit OpenRepositorySession(const std::filesystem::path& folder)
        : session(std::make_unique<RepositoryContext>(folder, auth, crashes), alerts, analytics, crashes, {}) {}
    explicit OpenRepositorySession(const kelvane::RepositoryLocation& location)
        : session(std::make_unique<RepositoryContext>(location, auth, crashes), alerts, analytics, crashes, {}) {}
    ~OpenRepositorySession() { session.shutdown(); }

    // Loads the repository and starts watching it, as a window does.
    void start() { waitForTask(session.start(300, 0)); }

    RepositorySession session;
};

}  // namespace nemora::testing
