#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace base {

// A shared flag that a caller sets to stop work it started; copies share the
// same state. Callbacks run once, on the thread that cancels (or at once on
// registration when already cancelled), outside the token's lock, so a
// callback may cancel other tokens or remove callbacks. Once removeCallback()
// returns, that callback is not running and never will (unless it is the
// remover itself), so a callback may point at stack state of the remover.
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

    // Runs the callback at once (and returns 0) when already cancelled.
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
        // The callback cancel() is running now, and on which thread.
        CallbackId running = 0;
        std::thread::id cancellingThread;
        std::condition_variable callbackFinished;
    };
    std::shared_ptr<State> state_;
};

}  // namespace base
