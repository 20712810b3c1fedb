/*
 * Ties a cancellation callback to a scope: construction registers it, or runs it at once on a
 * cancelled token, and destruction removes it, waiting if another thread is running it.
 */
#pragma once

#include <base/CancellationToken.h>

#include <functional>

namespace base {

// Registers a callback for the lifetime of a scope.
class CancellationRegistration {
public:
    CancellationRegistration(const CancellationToken& token, std::function<void()> callback)
        : token_(token), id_(token.onCancel(std::move(callback))) {}
    ~CancellationRegistration() {
        // 0 means nothing was registered.
        if (id_ != 0) token_.removeCallback(id_);
    }
    CancellationRegistration(const CancellationRegistration&) = delete;
    CancellationRegistration& operator=(const CancellationRegistration&) = delete;

private:
    CancellationToken token_;
    CancellationToken::CallbackId id_;
};

}  // namespace base
