/*
 * Reloads the working tree through the context and only then lets the selection controller hide or
 * show the view; both variants await refresh(), so a reload that throws leaves the view untouched.
 */
#include "Core/Git/RepositoryWorkingTreeEventHandler.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Utilities/LifetimeGuard.h"

#include <utility>

namespace nemora {

QCoro::Task<void> RepositoryWorkingTreeEventHandler::refresh(base::CancellationToken token) {
    LifetimeGuard guard(this, token);
    auto refreshing = context_.refreshWorkingTree();
    co_await std::move(refreshing);
    // Throws before a caller reaches selection_ if this object went away during the reload.
    guard.throwIfGone();
}

QCoro::Task<void> RepositoryWorkingTreeEventHandler::refreshAndHideIfClean(base::CancellationToken token) {
    auto refreshing = refresh(token);
    co_await std::move(refreshing);
    selection_.hideWorkingTreeIfClean();
}

QCoro::Task<void> RepositoryWorkingTreeEventHandler::refreshAndShow(base::CancellationToken token) {
    auto refreshing = refresh(token);
    co_await std::move(refreshing);
    selection_.showWorkingTreeIfNeeded();
}

}  // namespace nemora
