/*
 * Applies single repository events to the context's commit manager: a new id is read through the
 * engine and added as a commit, a dropped id is removed, and a full reload is handed to the
 * context.
 */
#include "Core/Git/RepositoryCommitEventHandler.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Managers/CommitManager.h"
#include "Core/Utilities/LifetimeGuard.h"

#include <utility>

namespace nemora {

RepositoryCommitEventHandler::RepositoryCommitEventHandler(RepositoryContext& context, QObject* parent)
    : QObject(parent), context_(context), engine_(context.repository(), this) {}

QCoro::Task<void> RepositoryCommitEventHandler::append(std::string id, base::CancellationToken token) {
    const auto commit = co_await engine_.call(token, &kelvane::CommitReadable::getCommit, id);
    if (commit) context_.commitManager().addCommit(*commit);
}

void RepositoryCommitEventHandler::remove(const std::string& id) { context_.commitManager().removeCommit(id); }

QCoro::Task<void> RepositoryCommitEventHandler::refresh(base::CancellationToken token) {
    LifetimeGuard guard(this, token);
    // The reload takes no token, so cancelling does not stop it; the guard is asked only once it
    // has ended.
    auto refreshing = context_.refreshCommits();
    co_await std::move(refreshing);
    guard.throwIfGone();
}

}  // namespace nemora
