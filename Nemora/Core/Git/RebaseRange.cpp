/*
 * Finds the two commits of a rebase, either by resolving names beforehand or by reading the state
 * of one in progress. Both functions await engine calls one after another and turn any missing
 * piece or exception into none.
 */
#include "Core/Git/RebaseRange.h"

#include "Core/Git/EngineClient.h"

namespace nemora {

QCoro::Task<std::optional<RebaseRange>> rebaseRange(std::shared_ptr<kelvane::GitRepositoryProtocol> repository,
                                                    std::optional<std::string> branch, std::string onto) {
    // A null owner ties the calls to no object's lifetime. A null repository makes the first call
    // throw, which also ends as none.
    const EngineClient engine(repository, nullptr);
    try {
        const auto head = co_await engine.call(&kelvane::CommitReadable::getCommit, branch.value_or("HEAD"));
        if (!head) co_return std::nullopt;
        const auto target = co_await engine.call(&kelvane::CommitReadable::getCommit, onto);
        if (!target) co_return std::nullopt;
        // Commit ids are returned rather than names, because the rebase itself moves the branch.
        co_return RebaseRange{head->id, target->id};
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<RebaseRange>> rebaseInProgressRange(
    std::shared_ptr<kelvane::GitRepositoryProtocol> repository) {
    const EngineClient engine(repository, nullptr);
    try {
        const auto operation = co_await engine.call(&kelvane::ConflictReadable::conflictOperation);
        // Another operation, such as a merge, also leaves conflicts, so the kind is checked before
        // any rebase state is read.
        if (operation != kelvane::ConflictOperation::rebase) co_return std::nullopt;
        const auto originalHead = co_await engine.call(&kelvane::ConflictReadable::rebaseOriginalHead);
        const auto onto = co_await engine.call(&kelvane::ConflictReadable::rebaseOnto);
        if (!originalHead || !onto) co_return std::nullopt;
        co_return RebaseRange{*originalHead, *onto};
    } catch (...) {
        co_return std::nullopt;
    }
}

}  // namespace nemora
