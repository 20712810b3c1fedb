/*
 * Builds a cancellable coroutine sleep on the virtual singleShot and hands out one shared
 * SteadyClock. The timer callback, the cancellation callback and the awaiter work on one shared
 * state block. Whichever callback finishes first marks the state resumed, drops the other and
 * resumes the coroutine; await_resume then either returns or throws.
 */
#include "Core/Utilities/Clock.h"

#include "Core/Utilities/SteadyClock.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <memory>

namespace nemora {

namespace {

// The timer and the token race to resume the sleeper; both go through the
// GUI thread, and only the first one resumes it.
struct SleepState {
    std::coroutine_handle<> sleeper;
    bool resumed = false;
    bool cancelled = false;
    base::CancellationToken timer;
    base::CancellationToken token;
    base::CancellationToken::CallbackId cancelCallback = 0;
};

struct SleepAwaiter {
    Clock* clock;
    Clock::Duration delay;
    std::shared_ptr<SleepState> state;

    bool await_ready() const { return state->token.isCancelled(); }

    void await_suspend(std::coroutine_handle<> sleeper) {
        state->sleeper = sleeper;
        auto finish = [](const std::shared_ptr<SleepState>& shared, bool cancelled) {
            if (shared->resumed) return;
            shared->resumed = true;
            shared->cancelled = cancelled;
            // Everything is settled before resume, because the coroutine may run to its end inside
            // that call.
            shared->timer.cancel();
            shared->token.removeCallback(shared->cancelCallback);
            shared->sleeper.resume();
        };
        state->timer = clock->singleShot(delay, QCoreApplication::instance(), [state = state, finish] {
            finish(state, false);
        });
        // Held weakly, so a queued cancellation that outlives the state finds nothing to lock and
        // does nothing.
        std::weak_ptr<SleepState> weak = state;
        state->cancelCallback = state->token.onCancel([weak, finish] {
            // May run on any thread, or right here when already cancelled.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak, finish] {
                    if (auto shared = weak.lock()) finish(shared, true);
                },
                Qt::QueuedConnection);
        });
    }

    void await_resume() const {
        // The token is asked as well, since await_ready skips suspension for a cancelled token and
        // then no callback has set the flag.
        if (state->cancelled || state->token.isCancelled()) throw base::CancellationError();
    }
};

}  // namespace

QCoro::Task<void> Clock::sleep(Duration delay, base::CancellationToken token) {
    auto state = std::make_shared<SleepState>();
    state->token = token;
    SleepAwaiter awaiter{this, delay, std::move(state)};
    co_await awaiter;
}

Clock& Clock::steady() {
    static SteadyClock clock;
    return clock;
}

}  // namespace nemora
