#pragma once

#include <coroutine>

namespace nemora {

// Resumes a suspended coroutine on a later turn of the GUI thread's event loop.
void resumeOnEventLoop(std::coroutine_handle<> coroutine);

// `co_await yieldToEventLoop();` lets queued events run before continuing.
struct YieldToEventLoop {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> coroutine) const { resumeOnEventLoop(coroutine); }
    void await_resume() const noexcept {}
};

inline YieldToEventLoop yieldToEventLoop() {
    return {};
}

}  // namespace nemora
