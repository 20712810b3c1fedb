/*
 * Combines a weak pointer to an owner with a cancellation token; either one ending makes the guard
 * report gone.
 */
#include "Core/Utilities/LifetimeGuard.h"

namespace nemora {

LifetimeGuard::LifetimeGuard(const QObject* owner, base::CancellationToken token)
    : owner_(owner), hadOwner_(owner != nullptr), token_(std::move(token)) {}

LifetimeGuard::LifetimeGuard(const QPointer<const QObject>& owner, base::CancellationToken token)
    : owner_(owner), hadOwner_(true), token_(std::move(token)) {}

bool LifetimeGuard::isAlive() const {
    // owner_ is null both for a guard made without an owner and after the owner's destruction;
    // hadOwner_ tells them apart.
    if (hadOwner_ && owner_.isNull()) return false;
    return !token_.isCancelled();
}

void LifetimeGuard::throwIfGone() const {
    if (!isAlive()) throw base::CancellationError();
}

}  // namespace nemora
