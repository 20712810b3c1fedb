#include <base/CancellationToken.h>

#include <base/CancellationError.h>

namespace base {

CancellationToken::CancellationToken() : state_(std::make_shared<State>()) {}

CancellationToken::CancellationToken(Uncancellable) : state_(std::make_shared<State>()) {
    state_->cancellable = false;
}

const CancellationToken& CancellationToken::none() {
    // Never destroyed: git runs and HTTP calls still on a worker thread while
    // the process exits hold it by reference.
    static const CancellationToken* token = new CancellationToken(Uncancellable{});
    return *token;
}

void CancellationToken::cancel() const {
    if (!state_->cancellable) return;
    State& state = *state_;
    std::unique_lock lock(state.mutex);
    if (state.cancelled.exchange(true)) return;
    state.cancellingThread = std::this_thread::get_id();
    // One at a time, in the order they came, each taken out under the lock:
    // a removal either finds it still waiting or waits for it to end.
    struct Finish {
        State& state;
        std::unique_lock<std::mutex>& lock;
        ~Finish() {
            if (!lock.owns_lock()) lock.lock();
            state.running = 0;
            state.cancellingThread = {};
            state.callbackFinished.notify_all();
        }
    } finish{state, lock};
    while (!state.callbacks.empty()) {
        auto entry = state.callbacks.extract(state.callbacks.begin());
        state.running = entry.key();
        lock.unlock();
        entry.mapped()();
        lock.lock();
        state.running = 0;
        state.callbackFinished.notify_all();
    }
}

bool CancellationToken::isCancelled() const {
    return state_->cancelled.load();
}

void CancellationToken::throwIfCancelled() const {
    if (isCancelled()) throw CancellationError();
}

CancellationToken::CallbackId CancellationToken::onCancel(std::function<void()> callback) const {
    if (!state_->cancellable) return 0;
    {
        std::lock_guard lock(state_->mutex);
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
    if (id == 0) return;
    State& state = *state_;
    std::unique_lock lock(state.mutex);
    state.callbacks.erase(id);
    if (state.cancellingThread == std::this_thread::get_id()) return;
    state.callbackFinished.wait(lock, [&state, id] { return state.running != id; });
}

}  // namespace base
