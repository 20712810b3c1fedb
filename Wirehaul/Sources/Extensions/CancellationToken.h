#pragma once

// Same folder, found first: the engine has a header of this name too.
#include "CancellationError.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace wirehaul {

// A shared flag that a caller sets to stop a call it started; copies share the
// same state. Callbacks run once, on the cancelling thread, while the token's
// lock is held: once removeCallback() returns, that callback is not running and
// never will, so a callback may safely point at stack state of the remover.
// Callbacks must therefore be short and must not touch the token themselves.
class CancellationToken {
public:
    using CallbackId = std::uint64_t;

    CancellationToken();

    // A token nobody can cancel.
    static const CancellationToken& none();

    void cancel() const;
    bool isCancelled() const;

    // Throws CancellationError when cancelled.
    void throwIfCancelled() const;

    // Runs the callback at once (and returns 0) when already cancelled.
    CallbackId onCancel(std::function<void()> callback) const;
    void removeCallback(CallbackId id) const;

private:
    struct State {
        std::atomic<bool> cancelled{false};
        std::mutex mutex;
        CallbackId nextId = 1;
        std::map<CallbackId, std::function<void()>> callbacks;
    };
    std::shared_ptr<State> state_;
};

// Registers a callback for the lifetime of a scope.
class CancellationRegistration {
public:
    CancellationRegistration(const CancellationToken& token, std::function<void()> callback)
        : token_(token), id_(token.onCancel(std::move(callback))) {}
    ~CancellationRegistration() {
        if (id_ != 0) token_.removeCallback(id_);
    }
    CancellationRegistration(const CancellationRegistration&) = delete;
    CancellationRegistration& operator=(const CancellationRegistration&) = delete;

private:
    CancellationToken token_;
    CancellationToken::CallbackId id_;
};

}  // namespace wirehaul
