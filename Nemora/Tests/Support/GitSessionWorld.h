#pragma once

// A repository session over real git in a scratch repository (`fixture`),
// with the recording reporters. A test's world sets the repository up, then
// opens the session as the screen it tests would.

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Support/GitFixture.h"
#include "Support/SessionReporters.h"
#include "Support/TaskWait.h"

#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>

#include <cstdint>
#include <memory>

namespace nemora::testing {

struct GitSessionWorld : SessionReporters {
    ~GitSessionWorld() {
        if (session) session->shutdown();
    }

    // Opens the repository on the manual clock and loads up to `commitLimit`
    // commits, with the loading's background work cancelled so that nothing
    // lands later.
    RepositorySession& openLoaded(ConflictBatchResolveFlowProtocol::Factory resolveFlows = {},
                                  std::int64_t commitLimit = 1000) {
        auto repo = std::make_shared<kelvane::GitRepository>(fixture.repo(), std::make_shared<kelvane::ObjectCache>());
        session = std::make_unique<RepositorySession>(
            std::make_unique<RepositoryContext>(repo, fixture.repo(), auth, crashes, clock), alerts, analytics,
            crashes, [] {}, clock, std::move(resolveFlows));
        waitForTask(session->context().loadInitialData(commitLimit));
        session->context().cancelBackgroundWork();
        return *session;
    }

    // Opens and starts the repository as a window does, on the real clock.
    RepositorySession& openStarted() {
        session = std::make_unique<RepositorySession>(std::make_unique<RepositoryContext>(fixture.repo(), auth, crashes),
                                                      alerts, analytics, crashes, [] {});
        waitForTask(session->start(300, 0));
        return *session;
    }

    kelvane::testing::GitFixture fixture;
    std::unique_ptr<RepositorySession> session;
};

}  // namespace nemora::testing
