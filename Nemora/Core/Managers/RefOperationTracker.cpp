/*
 * Keeps the list of ref operations in progress and runs each one as body, then optional reload,
 * with the entry removed at the end whether they succeed or throw. An entry goes from running to
 * done once its body succeeds, and stays listed through the reload, so duplicates are refused
 * until that ends too. The work suspends, so the tracker may be destroyed meanwhile; a guard is
 * asked before its members are used again.
 */
#include "Core/Managers/RefOperationTracker.h"

#include "Core/Utilities/LifetimeGuard.h"

#include <algorithm>
#include <exception>

namespace nemora {

RefOperationTracker::RefOperationTracker(QObject* parent) : QObject(parent) {}

bool RefOperationTracker::isRunning(const RefOperation::Kind& kind) const {
    return std::any_of(operations_.begin(), operations_.end(),
                       [&](const RefOperation& operation) { return operation.kind == kind; });
}

QCoro::Task<bool> RefOperationTracker::perform(RefOperation::Kind kind, std::optional<std::string> refName,
                                               Operation body, Operation reload) {
    // The test and the append below happen without a suspension between
    // them, so two requests for the same operation can never both pass.
    for (const RefOperation& entry : operations_) {
        if (entry.kind == kind && (entry.isSync() || RefOperation::sameRefName(entry.refName, refName))) {
            co_return false;
        }
    }
    operations_.push_back(RefOperation{kind, refName, RefOperation::Phase::running});
    emit operationsChanged();

    LifetimeGuard guard(this);
    std::exception_ptr failure;
    try {
        // Called inside the try, so a body that throws before it returns a task, as a failed
        // authorization does, is cleaned up like one that fails later.
        auto work = body();
        co_await std::move(work);
        guard.throwIfGone();
        markDone(kind, refName);
        if (reload) {
            auto reloading = reload();
            co_await std::move(reloading);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Comes before the rethrow, so the caller that sees the failure no longer finds the entry
    // listed.
    if (guard) remove(kind, refName);
    if (failure) std::rethrow_exception(failure);
    guard.throwIfGone();
    co_return true;
}

void RefOperationTracker::markDone(const RefOperation::Kind& kind, const std::optional<std::string>& refName) {
    const RefOperation running{kind, refName, RefOperation::Phase::running};
    const auto found = std::find(operations_.begin(), operations_.end(), running);
    if (found == operations_.end()) return;
    found->phase = RefOperation::Phase::done;
    emit operationsChanged();
}

void RefOperationTracker::remove(const RefOperation::Kind& kind, const std::optional<std::string>& refName) {
    // The phase is not compared: the entry is still running after a failed body and done after a
    // reload.
    std::erase_if(operations_, [&](const RefOperation& entry) {
        return entry.kind == kind && RefOperation::sameRefName(entry.refName, refName);
    });
    // Observers hear of it even when nothing matched.
    emit operationsChanged();
}

}  // namespace nemora
