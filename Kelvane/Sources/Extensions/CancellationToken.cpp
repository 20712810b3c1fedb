/*
 * Lets one caller signal many holders to stop, through state that all copies of a token share.
 * Holders either poll the flag or register a callback. One mutex orders registration against
 * cancelling, and callbacks are called with it released.
 */
#include "Extensions/CancellationToken.h"

#include "Extensions/CancellationError.h"

#include <vector>

namespace kelvane {

CancellationToken::CancellationToken() : state_(std::make_shared<State>()) {}

CancellationToken::CancellationToken(Uncancellable) : state_(std::make_shared<State>()) {
    state_->cancellable = false;
}

const CancellationToken& CancellationToken::none() {
    // Never destroyed: git runs still on a worker thread while the process
    // exits hold it by reference.
    static const CancellationToken* token = new CancellationToken(Uncancellable{});
    return *token;
}

void CancellationToken::cancel() const {
    if (!state_->cancellable) return;
    std::map<CallbackId, std::function<void()>> callbacks;
    {
        std::lock_guard lock(state_->mutex);
        // The exchange lets just the first cancel go on; later calls return here, so no callback
        // runs twice.
        if (state_->cancelled.exchange(true)) return;
        callbacks.swap(state_->callbacks);
    }
    // Running outside the lock lets a callback call onCancel or removeCallback on this token
    // without deadlock. Once the map is swapped out, removeCallback finds nothing to erase and
    // does not stop or wait for a callback.
    for (auto& [id, callback] : callbacks) callback();
}

bool CancellationToken::isCancelled() const {
    return state_->cancelled.load();
}

void CancellationToken::throwIfCancelled() const {
    if (isCancelled()) throw CancellationError();
}

CancellationToken::CallbackId CancellationToken::onCancel(std::function<void()> callback) const {
    // Real ids start at 1, so 0 means nothing was stored, and passing it to removeCallback is
    // harmless.
    if (!state_->cancellable) return 0;
    {
        std::lock_guard lock(state_->mutex);
        // The flag is read again under the lock that cancel() takes, so a callback is either in
        // the map before the swap or called below, never lost between the two.
        if (!state_->cancelled.load()) {
            CallbackId id = state_->nextId++;
            state_->callbacks.emplace(id, std::move(callback));
            return id;
        }
    }
    callback();
    return 0;
}

void CancellationToken::removeCallback(CallbackId id) const {
    std::lock_guard lock(state_->mutex);
    state_->callbacks.erase(id);
}

}  // namespace kelvane
