/*
 * Awaits the context's ref reloads on behalf of the event router; the lifetime guard is made
 * before each await and checked after it, because the handler may be destroyed while suspended.
 */
#include "Core/Git/RepositoryRefEventHandler.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Utilities/LifetimeGuard.h"

#include <utility>

namespace nemora {

QCoro::Task<void> RepositoryRefEventHandler::refresh(base::CancellationToken token) {
    LifetimeGuard guard(this, token);
    auto refreshing = context_.refreshBranches();
    co_await std::move(refreshing);
    guard.throwIfGone();
}

QCoro::Task<void> RepositoryRefEventHandler::refreshAfterFetch(base::CancellationToken token) {
    LifetimeGuard guard(this, token);
    auto refreshing = context_.refreshAfterFetch();
    co_await std::move(refreshing);
    guard.throwIfGone();
}

}  // namespace nemora
