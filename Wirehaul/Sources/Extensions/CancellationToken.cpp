/*
 * Keeps the flag and the callback table behind one shared pointer, so cancel() on one copy shows
 * in the others. The mutex orders registering against cancelling: a callback is either in the
 * table when cancel() takes it or is run by onCancel() itself.
 */
#include "Extensions/CancellationToken.h"

#include "Extensions/CancellationError.h"

namespace wirehaul {

CancellationToken::CancellationToken() : state_(std::make_shared<State>()) {}

const CancellationToken& CancellationToken::none() {
    static const CancellationToken token;
    return token;
}

void CancellationToken::cancel() const {
    std::lock_guard lock(state_->mutex);
    // The exchange lets one call through; later ones return without running anything.
    if (state_->cancelled.exchange(true)) return;
    auto callbacks = std::move(state_->callbacks);
    state_->callbacks.clear();
    for (auto& [id, callback] : callbacks) callback();
}

bool CancellationToken::isCancelled() const {
    return state_->cancelled.load();
}

void CancellationToken::throwIfCancelled() const {
    if (isCancelled()) throw CancellationError();
}

CancellationToken::CallbackId CancellationToken::onCancel(std::function<void()> callback) const {
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->cancelled.load()) {
            CallbackId id = state_->nextId++;
            state_->callbacks.emplace(id, std::move(callback));
            return id;
        }
    }
    callback();
    // Ids start at 1, so 0 means nothing was registered.
    return 0;
}

void CancellationToken::removeCallback(CallbackId id) const {
    std::lock_guard lock(state_->mutex);
    state_->callbacks.erase(id);
}

}  // namespace wirehaul
