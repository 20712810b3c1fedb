#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace kelvane {

// A shared flag that a caller sets to stop work it started. Copies share the
// same state. Callbacks run once, on the thread that cancels (or at once on
// registration when already cancelled).
class CancellationToken {
public:
    using CallbackId = std::uint64_t;

    CancellationToken();

    // A token nobody can cancel: its cancel() does nothing, since every run
    // that takes no token of its own shares it.
    static const CancellationToken& none();

    void cancel() const;
    bool isCancelled() const;

    // Throws CancellationError when cancelled.
    void throwIfCancelled() const;

    CallbackId onCancel(std::function<void()> callback) const;
    void removeCallback(CallbackId id) const;

private:
    struct Uncancellable {};
    explicit CancellationToken(Uncancellable);

    struct State {
        bool cancellable = true;
        std::atomic<bool> cancelled{false};
        std::mutex mutex;
        CallbackId nextId = 1;
        std::map<CallbackId, std::function<void()>> callbacks;
    };
    std::shared_ptr<State> state_;
};

}  // namespace kelvane
