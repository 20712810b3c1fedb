/*
 * Runs the reloads after a stash change strictly in sequence: commit list where it is affected,
 * then stash list, then working tree where files may have changed. An exception in one step skips
 * the rest.
 */
#include "Core/Git/RepositoryStashEventHandler.h"

#include "Core/Git/RepositoryCommitEventHandler.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositoryWorkingTreeEventHandler.h"
#include "Core/Utilities/LifetimeGuard.h"

#include <utility>

namespace nemora {

QCoro::Task<void> RepositoryStashEventHandler::refreshStashes(base::CancellationToken token) {
    LifetimeGuard guard(this, token);
    auto refreshing = context_.refreshStashes();
    co_await std::move(refreshing);
    // Callers go on to use members, so a handler destroyed during the reload has to end them here
    // with an exception.
    guard.throwIfGone();
}

QCoro::Task<void> RepositoryStashEventHandler::stashed(std::string id, base::CancellationToken token) {
    auto appending = commits_.append(id, token);
    co_await std::move(appending);
    auto refreshing = refreshStashes(token);
    co_await std::move(refreshing);
    // Stashing can leave changes behind, such as untracked files, hence hiding only on a clean
    // tree.
    auto tree = workingTree_.refreshAndHideIfClean(token);
    co_await std::move(tree);
}

// Dropping a stash leaves the files alone, so no working-tree refresh follows.
QCoro::Task<void> RepositoryStashEventHandler::dropped(std::string id, base::CancellationToken token) {
    commits_.remove(id);
    auto refreshing = refreshStashes(token);
    co_await std::move(refreshing);
}

QCoro::Task<void> RepositoryStashEventHandler::popped(std::string id, base::CancellationToken token) {
    commits_.remove(id);
    auto refreshing = refreshStashes(token);
    co_await std::move(refreshing);
    auto tree = workingTree_.refreshAndShow(token);
    co_await std::move(tree);
}

QCoro::Task<void> RepositoryStashEventHandler::applied(base::CancellationToken token) {
    auto refreshing = refreshStashes(token);
    co_await std::move(refreshing);
    auto tree = workingTree_.refreshAndShow(token);
    co_await std::move(tree);
}

}  // namespace nemora
